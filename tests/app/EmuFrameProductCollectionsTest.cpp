/*
 * Drives the collections frame of a product with key presses and clicks, and follows the result
 * into its list, its parent view model and the calls the emulated store receives. A test opens a
 * product that lacks some custom collection, then loads the model of manual collections, which
 * feeds the search edit its suggestions. Choosing a title adds an item, an item's delete button
 * removes one, and Save sends both changes. The product has to be open before a choice is made,
 * because the list is compared with its state after opening.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "../storedata/MutationTestFixture.h"
#include "../storedata/ViewModelTestRecorder.h"
#include "Frame.Product.Collections.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Edit.Style.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.Registration.h"
#include "Qel.MainThread.h"
#include "Shopify.Model.Collection.Manual.h"
#include "Shopify.ViewModel.ProductCollections.h"

using namespace qel::test;

namespace {
// The collections frame over the emulator's store, its parent view model recorded.
class EmuFrameProductCollections : public EmuMutationTest
{
protected:
    void SetUp() override
    {
        EmuMutationTest::SetUp();
        qel::RegisterLibraryClasses();
        FFrame = std::make_unique<TFrameProductCollections>();
        FFrame->AfterConstruction();
        FFrame->SetParentViewModel(&FParent);
        FFrame->resize(500, 400);
        FFrame->Show();
    }
    void TearDown() override
    {
        // The frame goes first, while the models still exist. Clearing the factory then keeps a
        // loaded collection model from reaching the next test, where the suggestions must start
        // out empty.
        FFrame.reset();
        ModelFactory().Clear();
        EmuMutationTest::TearDown();
    }

    TStyledAutocompleteEdit *Presentation() const
    {
        return TStyledAutocompleteEdit::Of(FFrame->SearchEdit());
    }
    // A product in at least one custom collection, shown, and a custom collection it is not in.
    QString OpenProductInCollection(QString &AOther)
    {
        // One query fetches both sides: products with up to ten collections each, and the ids of
        // the custom collections. The search below takes the first product that is in a collection
        // and lacks a custom one. With a product in A and the custom collections A, B and C, it
        // returns that product and sets AOther to B.
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("{ products(first: 30) { edges { node { id collections(first: 10) { "
                           "edges { node { id } } } } } } "
                           "collections(first: 50, query: \"collection_type:custom\") { edges { "
                           "node { id } } } }"));
        const QJsonObject data = reply[QStringLiteral("data")].toObject();
        QStringList custom;
        for (const QJsonValue &edge :
             data[QStringLiteral("collections")][QStringLiteral("edges")].toArray())
            custom << edge[QStringLiteral("node")][QStringLiteral("id")].toString();
        for (const QJsonValue &edge :
             data[QStringLiteral("products")][QStringLiteral("edges")].toArray()) {
            QStringList member;
            for (const QJsonValue &c : edge[QStringLiteral("node")][QStringLiteral("collections")]
                                           [QStringLiteral("edges")]
                                               .toArray())
                member << c[QStringLiteral("node")][QStringLiteral("id")].toString();
            if (member.isEmpty())
                continue;
            for (const QString &id : custom)
                if (!member.contains(id)) {
                    AOther = id;
                    const QString product =
                        edge[QStringLiteral("node")][QStringLiteral("id")].toString();
                    // The recorder has to listen before UpdateView, or a quick vmDataShown would
                    // be missed and the wait would run into its 30 seconds. A timeout gives an
                    // empty id, the same as when no product fits.
                    TViewModelRecorder recorder(*FFrame->GetViewModel());
                    FFrame->UpdateView({{QStringLiteral("ProductID"), product}});
                    if (!TMainThread::WaitFor([&] { return recorder.Count(qel::vmDataShown) > 0; },
                                              30000))
                        return QString();
                    return product;
                }
        }
        return QString();
    }
    TModelCollectionManual *LoadManualCollections()
    {
        auto *model = ModelFactory().ModelOf<TModelCollectionManual>();
        model->Refresh();
        TMainThread::WaitFor([&] { return model->State() == TModelState::Done; }, 30000);
        // Reaching Done does not mean that each listener has run yet, so the main thread gets
        // another 50 ms to deliver what is queued.
        TMainThread::WaitFor(nullptr, 50);
        return model;
    }
    QStringList ListIDs() const
    {
        QStringList ids;
        // The ids come in the order shown, and the tests compare whole lists, so a changed order
        // fails too.
        for (int i = 0; i < FFrame->ListData()->count(); ++i)
            ids << FFrame->ListData()->item(i)->data(qel::ItemTagRole).toString();
        return ids;
    }
    // Types the text into the search edit and takes the first suggestion.
    void Choose(const QString &AText)
    {
        QLineEdit *edit = FFrame->SearchEdit();
        edit->setFocus();
        QTest::keyClicks(edit, AText);
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    TViewModelProductCollections FParent;
    std::unique_ptr<TFrameProductCollections> FFrame;
};

TEST_F(EmuFrameProductCollections,
       AChosenSuggestionJoinsARemovedItemLeavesAndBothReachTheStoreInOrder)
{
    QString other;
    const QString product = OpenProductInCollection(other);
    ASSERT_FALSE(product.isEmpty());
    const QStringList before = ListIDs();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_NE(Presentation(), nullptr);
    EXPECT_TRUE(Presentation()->LookupValues().isEmpty());

    TModelCollectionManual *model = LoadManualCollections();
    ASSERT_EQ(model->State(), TModelState::Done);
    // The empty suggestion list above and this full one show that the titles arrive through the
    // model's load, without the product being opened again.
    EXPECT_EQ(Presentation()->LookupValues(), model->ManualColectionsArray());
    const QString title = model->ManualCollections().value(other);
    ASSERT_FALSE(title.isEmpty());

    // Attached after loading, so that only what follows can count as an edit.
    TViewModelRecorder parent(FParent);
    Choose(title);
    EXPECT_TRUE(FFrame->SearchEdit()->text().isEmpty());
    EXPECT_EQ(ListIDs(), before + QStringList{other});
    ASSERT_EQ(parent.Count(qel::vmEditing), 1);
    EXPECT_EQ(parent.Senders.back(), FFrame->GetViewModel());

    QWidget *first = FFrame->ListData()->itemWidget(FFrame->ListData()->item(0));
    QTest::mouseClick(first->findChild<QToolButton *>(QStringLiteral("button_delete")),
                      Qt::LeftButton);
    // The chosen item went to the end and the first one is gone: from A and B with X chosen, the
    // list is now B, X.
    EXPECT_EQ(ListIDs(), before.mid(1) + QStringList{other});
    EXPECT_EQ(parent.Count(qel::vmEditing), 2);

    // Requests are cleared so that calls made while loading do not disturb the count. Join and
    // leave must travel as two productUpdate calls in this order, each with a single id.
    Emulator().ClearRequests();
    ASSERT_TRUE(FFrame->GetViewModel()->Save());
    ASSERT_TRUE(WaitIdle());
    const QList<TRecordedCall> updates = CallsOf(QStringLiteral("productUpdate"));
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[0]
                  .Variables.value(QStringLiteral("input"))
                  .toObject()
                  .value(QStringLiteral("collectionsToJoin"))
                  .toArray(),
              QJsonArray{other});
    EXPECT_EQ(updates[1]
                  .Variables.value(QStringLiteral("input"))
                  .toObject()
                  .value(QStringLiteral("collectionsToLeave"))
                  .toArray(),
              QJsonArray{before.first()});
}

// Text is used when Adds is false. A title that adds has to come from the store at run time, so
// the table cannot hold it.
struct ChoiceCase
{
    const char *Name;
    const char *Text;
    bool Adds;
};

void PrintTo(const ChoiceCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuFrameProductCollectionsChoice : public EmuFrameProductCollections,
                                         public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(EmuFrameProductCollectionsChoice, OnlyAKnownTitleAddsAndTheEditIsEmptiedAlways)
{
    const ChoiceCase &c = GetParam();
    QString other;
    ASSERT_FALSE(OpenProductInCollection(other).isEmpty());
    TModelCollectionManual *model = LoadManualCollections();
    const QString text =
        c.Adds ? model->ManualCollections().value(other) : QString::fromLatin1(c.Text);
    // A stale suggestion list can offer what the model does not know.
    Presentation()->SetModelData(QStringLiteral("lookup_list"), QStringList{text});
    const QStringList before = ListIDs();
    TViewModelRecorder parent(FParent);
    Choose(text);
    EXPECT_TRUE(FFrame->SearchEdit()->text().isEmpty());
    // A refused text leaves the list alone and sends no vmEditing, so the parent does not take the
    // product for changed.
    EXPECT_EQ(ListIDs(), c.Adds ? before + QStringList{other} : before);
    EXPECT_EQ(parent.Count(qel::vmEditing), c.Adds ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Titles, EmuFrameProductCollectionsChoice,
                         ::testing::Values(ChoiceCase{"KnownTitle", "", true},
                                           ChoiceCase{"UnknownTitle", "No such collection", false},
                                           ChoiceCase{"OnlyBlanks", "   ", false}),
                         [](const ::testing::TestParamInfo<ChoiceCase> &AInfo) {
                             return AInfo.param.Name;
                         });
} // namespace
