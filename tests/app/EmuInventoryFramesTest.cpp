/*
 * Drives the inventory frames with real clicks and keystrokes and compares what they show and send
 * with the emulated store. The first tests cover the number boxes and the component names without
 * a store. The fixtures below them load one product's inventory levels into the quantity frame,
 * answer its pop-ups through a replaced modal function, and then wait until the mutations are done
 * and the levels have been shown again. A test has to note FShown before it acts, because the
 * waits look for a higher count than that.
 */
#include <functional>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "../storedata/MutationTestFixture.h"
#include "Frame.Inventory.AdjustQuantity.h"
#include "Frame.Inventory.EditLocations.h"
#include "Frame.Inventory.LevelLocation.h"
#include "Frame.Inventory.Popup.h"
#include "Frame.Inventory.Quantity.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.Model.h"
#include "Shopify.ViewModel.InventoryLevels.h"
#include "Shopify.ViewModel.Locations.h"

namespace {

// Answers every modal window with AAnswer (run on the shown window) for the fixture's life.
class TModalAnswer
{
public:
    explicit TModalAnswer(std::function<TModalResult(QWidget *)> AAnswer)
    {
        // The previous function is kept for the destructor. The lambda holds this object's
        // address, so the object must stay where it was created while the function is installed.
        FPrevious = SetFormModalFunction([AAnswer, this](QWidget *AForm) {
            ++Shown;
            AForm->show();
            const TModalResult result = AAnswer(AForm);
            // Events raised by the answer are handled while the form is still shown.
            QApplication::processEvents();
            AForm->hide();
            return result;
        });
    }
    // Puts back what was installed before, so nested answers have to end in the reverse order of
    // their creation.
    ~TModalAnswer() { SetFormModalFunction(FPrevious); }
    int Shown = 0;

private:
    TFormModalFunction FPrevious;
};

// The click handler runs inside mouseClick, and the result is read from the form's dynamic
// property. If nothing has set the property, toInt gives 0.
TModalResult ClickAndRead(QWidget *AForm, QPushButton *AButton)
{
    QTest::mouseClick(AButton, Qt::LeftButton);
    QApplication::processEvents();
    return AForm->property("ModalResult").toInt();
}

void TypeInto(qel::TWholeNumberBox *ABox, const QString &AText)
{
    ABox->setFocus();
    // With the old text selected, the first key replaces it; otherwise typing 5 into a box showing
    // 0 would add to the 0.
    ABox->selectAll();
    QTest::keyClicks(ABox, AText);
}

// The adjust pop-up's two boxes around an available quantity of 12.
struct TAdjustCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *Name;
    bool TypeAdjust; // else types into "New"
    const char *Typed;
    int Adjust;
    int New;
};

class GuiAdjustQuantity : public ::testing::TestWithParam<TAdjustCase>
{
};

TEST_P(GuiAdjustQuantity, BoxesFollowEachOtherInWholeNumbers)
{
    const TAdjustCase &c = GetParam();
    TFrameInventoryAdjustQuantity frame;
    frame.AfterConstruction();
    // The available quantity goes in first, as "New" is worked out from it: New = 12 + Adjust, and
    // the other way round Adjust = New - 12.
    frame.Init(12);
    frame.ResetAdjust();
    frame.show();
    TypeInto(c.TypeAdjust ? frame.NumberBoxAdjQty() : frame.NumberBoxNewQty(),
             QString::fromLatin1(c.Typed));
    EXPECT_EQ(frame.NumberBoxAdjQty()->IntValue(), c.Adjust);
    EXPECT_EQ(frame.NumberBoxNewQty()->IntValue(), c.New);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuiAdjustQuantity,
    ::testing::Values(TAdjustCase{"AdjustFiveShowsSeventeen", true, "5", 5, 17},
                      TAdjustCase{"NewThreeShowsMinusNine", false, "3", -9, 3},
                      TAdjustCase{"FractionIsCutNotRounded", true, "2.7", 2, 14},
                      TAdjustCase{"NegativeAdjustment", true, "-20", -20, -8}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(GuiAdjustQuantityLimits, WholeNumberRangeAndNoWheel)
{
    // The limits are those of a signed 32-bit int, so each value the box accepts fits what
    // IntValue returns.
    qel::TWholeNumberBox box;
    EXPECT_EQ(box.minimum(), -2147483648.0);
    EXPECT_EQ(box.maximum(), 2147483647.0);
    EXPECT_FALSE(box.UseMouseWheel());
}

TEST(GuiLevelLocation, ComponentNameIsAValidIdentifier)
{
    // Characters an identifier can't hold turn into one underscore each, so "://" becomes three. A
    // leading digit gets an underscore in front, as "7a-b" shows.
    EXPECT_EQ(
        TFrameInventoryLevelLocation::ComponentName(QStringLiteral("gid://shopify/Location/12")),
        QStringLiteral("gid___shopify_Location_12"));
    EXPECT_EQ(TFrameInventoryLevelLocation::ComponentName(QStringLiteral("7a-b")),
              QStringLiteral("_7a_b"));
}

class EmuInventoryFrames : public qel::test::EmuMutationTest
{
protected:
    // The base fixture comes first, because the product is read from its store. The frame is then
    // sized and shown before its levels load, so that later clicks land on laid-out buttons.
    void SetUp() override
    {
        EmuMutationTest::SetUp();
        const QList<TStoreProduct> products = StoreProducts(1);
        ASSERT_EQ(products.size(), 1);
        FItemID = products[0].InventoryItemID;
        FFrame = std::make_unique<TFrameInventoryQuantity>();
        FFrame->AfterConstruction();
        FFrame->resize(400, 600);
        FFrame->Show();
        ASSERT_TRUE(LoadLevels());
    }
    // The frame is destroyed before the locations model is removed and before the base fixture
    // ends, so it never outlives them. After a test that has already freed the frame, the reset
    // does nothing.
    void TearDown() override
    {
        FFrame.reset();
        ModelFactory().Remove(ModelFactory().ModelOf<TViewModelLocations>(false));
        EmuMutationTest::TearDown();
    }

    bool LoadLevels()
    {
        // Read before the update is asked for, so that a showing which comes at once is counted
        // too.
        const int shown = FShown;
        FFrame->ViewModel()->Subscribe(TQelMessageListenerEvent(this, &EmuInventoryFrames::Count));
        FFrame->UpdateView(
            {{QStringLiteral("InventoryID"), FItemID}, TModelParamsHelper::ReloadData(true)});
        return TMainThread::WaitFor([&] { return FShown > shown; }, 30000);
    }
    // Other messages of the view model are ignored; only a finished showing of data moves the
    // counter that the waits look at.
    void Count(void *, TQelMessageID AMsgID, TMessageBase *)
    {
        if (AMsgID == qel::vmDataShown)
            ++FShown;
    }
    // Waits for the mutations and for the levels read again after them.
    bool WaitReloaded(int AShownBefore)
    {
        // The mutations have to finish first, then the count has to pass the one noted before the
        // action. Noting it after the action could miss a quick reload and wait in vain until the
        // timeout.
        return WaitIdle() && TMainThread::WaitFor([&] { return FShown > AShownBefore; }, 30000);
    }

    // Location ID -> (level ID, available) as the store has them.
    QMap<QString, QPair<QString, int>> StoreLevels() const
    {
        // Asks the store rather than the frame, so the tests can compare the two. Only the first
        // 100 levels are read.
        const QJsonValue node = NodeField(
            FItemID, QStringLiteral("InventoryItem"),
            QStringLiteral("inventoryLevels(first: 100) { edges { node { id available location "
                           "{ id } } } }"));
        // A QMap is sorted by its keys, which is why firstKey and lastKey pick the same locations
        // for the same store.
        QMap<QString, QPair<QString, int>> levels;
        for (const QJsonValue &edge :
             node[QStringLiteral("inventoryLevels")][QStringLiteral("edges")].toArray()) {
            const QJsonValue level = edge[QStringLiteral("node")];
            levels.insert(level[QStringLiteral("location")][QStringLiteral("id")].toString(),
                          {level[QStringLiteral("id")].toString(),
                           level[QStringLiteral("available")].toInt()});
        }
        return levels;
    }
    // Each block carries its location's ID as its tag. Entries whose frame is already gone are
    // skipped.
    QSet<QString> BlockLocations() const
    {
        QSet<QString> ids;
        for (const auto &frame : FFrame->LocationFrames())
            if (frame)
                ids << FrameTagString(frame);
        return ids;
    }
    // Gives null when there are no blocks or the first is gone. A reload may replace the blocks,
    // so ask again after one instead of keeping the pointer.
    TFrameInventoryLevelLocation *FirstBlock() const
    {
        return FFrame->LocationFrames().empty() ? nullptr : FFrame->LocationFrames().front().data();
    }

    // Opens the adjust pop-up of the first block and types ATyped into "Adjust by".
    TModalResult Adjust(const QString &ATyped, bool AApply, int *ANewShown = nullptr)
    {
        // Installed before the click below, because the pop-up opens, is answered and closes while
        // that click is being handled. The casts rely on the button opening a pop-up with the
        // adjust frame inside.
        TModalAnswer answer([&](QWidget *AForm) {
            auto *content = static_cast<TFrameInventoryAdjustQuantity *>(
                static_cast<TFrameInventoryPopup *>(AForm)->Content());
            // Holds for each opening: nothing is left from an earlier one, and the user can type
            // at once.
            EXPECT_EQ(content->NumberBoxAdjQty()->IntValue(), 0);
            EXPECT_TRUE(content->NumberBoxAdjQty()->hasFocus());
            TypeInto(content->NumberBoxAdjQty(), ATyped);
            // Read before the button is clicked, while the box still shows the result of the
            // typing.
            if (ANewShown)
                *ANewShown = content->NumberBoxNewQty()->IntValue();
            return ClickAndRead(AForm, AApply ? static_cast<QPushButton *>(content->BtnOk())
                                              : content->BtnCancel());
        });
        QTest::mouseClick(FirstBlock()->AdjustButton(), Qt::LeftButton);
        // The number of windows shown during the click, 1 for a single pop-up, and not the
        // button's result.
        return answer.Shown;
    }

    QString FItemID;
    std::unique_ptr<TFrameInventoryQuantity> FFrame;
    int FShown = 0;
};

TEST_F(EmuInventoryFrames, AdjustSendsTheDeltaOnceAndShowsTheNewQuantity)
{
    const auto store = StoreLevels();
    ASSERT_FALSE(store.isEmpty());
    // One block for each location with a level, no more and no fewer. Sets are compared because
    // the order of the blocks doesn't matter here.
    EXPECT_EQ(BlockLocations(), QSet<QString>(store.keyBegin(), store.keyEnd()));
    TFrameInventoryLevelLocation *block = FirstBlock();
    const QString location = FrameTagString(block);
    const int available = store[location].second;
    EXPECT_EQ(block->RowAvailable()->Value().toInt(), available);

    // Forgets the calls made while loading, so the counts below cover this adjustment alone.
    Emulator().ClearRequests();
    const int shown = FShown;
    int newShown = 0;
    Adjust(QStringLiteral("5"), true, &newShown);
    EXPECT_EQ(newShown, available + 5);
    ASSERT_TRUE(WaitReloaded(shown));

    const QList<qel::test::TRecordedCall> adjusts =
        CallsOf(QStringLiteral("inventoryAdjustQuantity"));
    ASSERT_EQ(adjusts.size(), 1);
    // The change itself is sent, not the new total: going from 12 to 17 sends 5. The level is
    // named by its own ID, not by its location's.
    EXPECT_EQ(adjusts[0].Variables[QStringLiteral("input")].toObject(),
              (QJsonObject{{QStringLiteral("availableDelta"), 5},
                           {QStringLiteral("inventoryLevelId"), store[location].first}}));
    EXPECT_EQ(StoreLevels()[location].second, available + 5);
    // The block is looked up again, since the reload may have replaced the one used above.
    ASSERT_NE(FirstBlock(), nullptr);
    EXPECT_EQ(FirstBlock()->RowAvailable()->Value().toInt(), available + 5);

    // The shown quantity is no pending change: a save sends nothing more.
    EXPECT_FALSE(FFrame->ViewModel()->IsModified());
    FFrame->ViewModel()->Save();
    // Gives a wrongly sent second mutation time to arrive before the calls are counted.
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(CallsOf(QStringLiteral("inventoryAdjustQuantity")).size(), 1);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(EmuInventoryFrames, FailedAdjustmentReturnsToTheStoreValue)
{
    const QString location = FrameTagString(FirstBlock());
    const int available = StoreLevels()[location].second;
    // Refused: a passing failure would be looked for in the store and sent again.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("403"), 1, QStringLiteral("/admin/")));
    const int shown = FShown;
    Adjust(QStringLiteral("5"), true);
    // The levels are read again after a refusal as well, which is what takes the quantity typed by
    // the user off the screen.
    ASSERT_TRUE(WaitReloaded(shown));
    EXPECT_FALSE(Errors().isEmpty());
    EXPECT_EQ(StoreLevels()[location].second, available);
    ASSERT_NE(FirstBlock(), nullptr);
    EXPECT_EQ(FirstBlock()->RowAvailable()->Value().toInt(), available);
}

TEST_F(EmuInventoryFrames, CancelSendsNothingAndAReopenStartsAtZero)
{
    const int available = FirstBlock()->RowAvailable()->Value().toInt();
    Emulator().ClearRequests();
    // The 1 is the number of pop-ups shown; it proves that the click did open one.
    EXPECT_EQ(Adjust(QStringLiteral("7"), false), 1);
    // The second showing starts again at 0 (checked inside) and from the shown quantity.
    int newShown = 0;
    // Adding 0 leaves "New" at the available quantity. Had the cancelled 7 been kept, it would
    // show available + 7.
    Adjust(QStringLiteral("0"), false, &newShown);
    EXPECT_EQ(newShown, available);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(CallsOf(QStringLiteral("inventoryAdjustQuantity")).isEmpty());
    EXPECT_EQ(FirstBlock()->RowAvailable()->Value().toInt(), available);
}

TEST_F(EmuInventoryFrames, FrameFreedBeforeTheStoreAnswersIsLeftAlone)
{
    Adjust(QStringLiteral("1"), true);
    // The pop-up has been applied and the frame goes at once, without waiting for the reply. The
    // mutation must still reach the store once, and its answer must not touch the freed frame.
    FFrame.reset();
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(CallsOf(QStringLiteral("inventoryAdjustQuantity")).size(), 1);
}

class EmuInventoryEditLocations : public EmuInventoryFrames
{
protected:
    struct TLocation
    {
        QString ID;
        bool Active = false;
    };
    // Inactive locations are asked for too, so the test can prove that the pop-up leaves them out.
    static QList<TLocation> StoreLocations()
    {
        const QJsonObject reply = Emulator().GraphQL(QStringLiteral(
            "{ locations(first: 50, includeInactive: true) { edges { node { id isActive } } } }"));
        QList<TLocation> locations;
        for (const QJsonValue &edge :
             reply[QStringLiteral("data")][QStringLiteral("locations")][QStringLiteral("edges")]
                 .toArray())
            locations << TLocation{
                edge[QStringLiteral("node")][QStringLiteral("id")].toString(),
                edge[QStringLiteral("node")][QStringLiteral("isActive")].toBool()};
        return locations;
    }
    // Runs "Edit locations", lets AChange tick the list, and answers with Apply or Cancel.
    QStringList EditLocations(const std::function<void(QListWidget *)> &AChange, bool AApply)
    {
        QStringList listed;
        TModalAnswer answer([&](QWidget *AForm) {
            auto *content = static_cast<TFrameInventoryEditLocations *>(
                static_cast<TFrameInventoryPopup *>(AForm)->Content());
            // The list fills only after the pop-up is on screen, so the wait has to run inside the
            // modal answer.
            EXPECT_TRUE(
                TMainThread::WaitFor([&] { return content->ListBox1()->count() > 0; }, 30000));
            // Collected before AChange runs, so the caller gets the list as it was offered. The
            // role used here holds the location's ID.
            for (int i = 0; i < content->ListBox1()->count(); ++i)
                listed << content->ListBox1()->item(i)->data(Qt::UserRole + 2).toString();
            AChange(content->ListBox1());
            return ClickAndRead(AForm, AApply ? static_cast<QPushButton *>(content->BtnOk())
                                              : content->BtnCancel());
        });
        QTest::mouseClick(FFrame->Button1(), Qt::LeftButton);
        return listed;
    }
    // Flips the tick of the row with this ID; an ID that isn't listed changes nothing.
    static void Toggle(QListWidget *AList, const QString &AID)
    {
        for (int i = 0; i < AList->count(); ++i)
            if (AList->item(i)->data(Qt::UserRole + 2).toString() == AID)
                AList->item(i)->setCheckState(
                    AList->item(i)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

TEST_F(EmuInventoryEditLocations, OneActivationAndOneDeactivationThenTheNewSet)
{
    const QList<TLocation> locations = StoreLocations();
    auto levels = StoreLevels();
    QStringList active;
    for (const TLocation &location : locations)
        if (location.Active)
            active << location.ID;
    // One location is to be stocked and another cleared, so two are needed.
    ASSERT_GE(active.size(), 2);
    // One active location without a level is needed to tick.
    QString unstocked;
    for (const QString &id : active)
        if (!levels.contains(id))
            unstocked = id;
    // When each active location already has a level, one is removed directly in the store. The
    // frame is then loaded again, and so is the map, since both still hold the removed level.
    if (unstocked.isEmpty()) {
        unstocked = levels.lastKey();
        Emulator().GraphQL(
            QStringLiteral("mutation D($id: ID!) { inventoryDeactivate(inventoryLevelId: $id) "
                           "{ userErrors { message } } }"),
            QJsonObject{{QStringLiteral("id"), levels[unstocked].first}});
        ASSERT_TRUE(LoadLevels());
        levels = StoreLevels();
        ASSERT_FALSE(levels.contains(unstocked));
    }
    // Taken from the levels as they are now, so it can't be the unstocked location.
    const QString stocked = levels.firstKey();

    // Comes after the preparation above, so a deactivation made there doesn't count as one of the
    // frame's.
    Emulator().ClearRequests();
    const int shown = FShown;
    const QStringList listed = EditLocations(
        [&](QListWidget *AList) {
            Toggle(AList, unstocked);
            Toggle(AList, stocked);
        },
        true);
    // The pop-up lists the active locations only, in the store's order.
    EXPECT_EQ(listed, active);
    ASSERT_TRUE(WaitReloaded(shown));
    // Two changes are made, so two showings are awaited: with a count of 1 before, this waits for
    // 3. The blocks might otherwise be compared after the first change only.
    ASSERT_TRUE(TMainThread::WaitFor([&] { return FShown >= shown + 2; }, 30000));

    const auto activations = CallsOf(QStringLiteral("inventoryActivate"));
    const auto deactivations = CallsOf(QStringLiteral("inventoryDeactivate"));
    ASSERT_EQ(activations.size(), 1);
    ASSERT_EQ(deactivations.size(), 1);
    EXPECT_EQ(activations[0].Variables, (QJsonObject{{QStringLiteral("inventoryItemId"), FItemID},
                                                     {QStringLiteral("locationId"), unstocked}}));
    // The level's ID comes from the map read before the change, as the store has no such level
    // afterwards.
    EXPECT_EQ(deactivations[0].Variables,
              (QJsonObject{{QStringLiteral("inventoryLevelId"), levels[stocked].first}}));
    const auto after = StoreLevels();
    EXPECT_TRUE(after.contains(unstocked));
    EXPECT_FALSE(after.contains(stocked));
    EXPECT_EQ(BlockLocations(), QSet<QString>(after.keyBegin(), after.keyEnd()));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(EmuInventoryEditLocations, NoChangeOrCancelSendsNothing)
{
    // Apply with untouched ticks and Cancel with a cleared one must both leave the store alone, so
    // a mutation needs both a change and Apply.
    Emulator().ClearRequests();
    EditLocations([](QListWidget *) {}, true);
    EditLocations([](QListWidget *AList) { AList->item(0)->setCheckState(Qt::Unchecked); }, false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(CallsOf(QStringLiteral("inventoryActivate")).isEmpty());
    EXPECT_TRUE(CallsOf(QStringLiteral("inventoryDeactivate")).isEmpty());
}

} // namespace
