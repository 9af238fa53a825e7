/*
 * Drives the export wizard from its opening page to the queued job, without running an export. The
 * fixture puts a test core in place whose controller keeps the queued items and whose notification
 * centre keeps the messages, and it answers dialogs from a variable. Tests then set widgets, click
 * buttons or call DoExport, and look at the job, the questions and the messages left behind. The
 * core and the dialog function are global state, so they are set before the view is made and put
 * back after it is gone. A separate table of cases covers the CSV settings frame by itself.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "../storedata/StoreCoreFixture.h"
#include "Export.Classes.h"
#include "ExportTestSupport.h"
#include "Form.Modal.h"
#include "Frame.CSV.Settings.h"
#include "Frame.Fields.Selector.h"
#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.DialogService.h"
#include "View.Export.h"

namespace {

// Keeps what is queued; accepts or refuses as told.
class TRecordingController final : public IMutationController
{
public:
    // The item class is a callable that makes the item. An empty one gives a plain TMutationItem.
    std::unique_ptr<TMutationItem> CreateItem(TMutationItemClass AClass) override
    {
        return AClass ? AClass() : std::make_unique<TMutationItem>();
    }
    // A refused item is destroyed when the call returns, since ownership came in with the
    // parameter, and nothing is recorded.
    bool AddItem(std::unique_ptr<TMutationItem> AItem) override
    {
        if (!FAccept)
            return false;
        FItems.push_back(std::move(AItem));
        return true;
    }
    bool IsWorking() override { return false; }

    // Gives null both for an index past the end and for an item that is not an export job, so
    // tests can assert on one pointer.
    TMutationExport *Job(size_t AIndex = 0) const
    {
        return AIndex < FItems.size() ? dynamic_cast<TMutationExport *>(FItems[AIndex].get())
                                      : nullptr;
    }

    // Clear this to play a controller that turns jobs away.
    bool FAccept = true;
    std::vector<std::unique_ptr<TMutationItem>> FItems;
};

// The whole query as one line of operation, a CR LF, and one line of fragment. It is compared
// character by character, so the order of fields and each space count. Change it together with the
// field list or the query builder.
const QString KAllProductsQuery = QStringLiteral(
    "query { products(first: 100) { pageInfo { hasNextPage hasPreviousPage } edges { cursor node "
    "{ ...ProductData } } } }\r\n"
    "fragment ProductData on Product { id title status productType vendor description "
    "descriptionHtml tags handle tracksInventory createdAt updatedAt publishedAt seo { title "
    "description } images { edges { node { id url altText width height } } } options { id name "
    "values position } variants { edges { node { id title barcode price compareAtPrice weight "
    "weightUnit taxable taxCode } } } }");

class GuiExportWizard : public ::testing::Test
{
protected:
    // The core must be in place before the view is created, and so must the dialog function, so
    // that no real message box can stop the run.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FCore = std::make_shared<qel::test::TTestCore>();
        FController = std::make_shared<TRecordingController>();
        FCenter = std::make_shared<qel::test::TRecordingCenter>();
        FCore->FMutationController = FController;
        FCore->FNotificationCenter = FCenter;
        SetAppCore(FCore);
        // The lambda reads FAnswer at the time of the question, so a test can change the answer
        // half way. It holds a pointer to the fixture, which is why TearDown must put the former
        // function back.
        FSavedDialog = qel::SetDialogFunction([this](const qel::TDialogRequest &ARequest) {
            FQuestions << ARequest.Message;
            return FAnswer;
        });
        // Made by class name, as the products list makes it.
        RegisterExportClasses();
        // The cast gives null if the registered class is of another type, and the assertion below
        // then ends the set-up.
        FView.reset(qobject_cast<TViewExport *>(
            TFrameBase::GetFrameViewClass(QStringLiteral("TViewExport")).Create()));
        ASSERT_NE(FView, nullptr);
    }
    // The view goes first, while the core it was made under still exists.
    void TearDown() override
    {
        FView.reset();
        qel::SetDialogFunction(FSavedDialog);
        ReleaseAppCore();
    }

    // A missing widget records a failure but does not stop the test, and null is returned. Most
    // callers use the result at once, so a renamed widget can end in a crash after the failure
    // message.
    template <class T> T *Find(const char *AName) const
    {
        T *widget = FView->findChild<T *>(QString::fromLatin1(AName));
        EXPECT_NE(widget, nullptr) << AName;
        return widget;
    }
    // Finds a field row by its path, such as "seo.title", kept under Qt::UserRole. Captions would
    // not do, since title occurs in more than one group. Returns null when no row has the path.
    QListWidgetItem *Field(const QString &APath) const
    {
        QListWidget *list = FView->FieldsSelector()->ListBoxFields();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == APath)
                return list->item(i);
        return nullptr;
    }
    // Finds a header by its exact caption. For an empty result value(0) gives null instead of
    // reading past the end.
    QListWidgetItem *Group(const QString &ATitle) const
    {
        return FView->FieldsSelector()
            ->ListBoxFields()
            ->findItems(ATitle, Qt::MatchExactly)
            .value(0);
    }
    // Raises the list's signal directly instead of sending mouse events, so the view need not be
    // shown nor the row scrolled into sight. Only the handlers of the signal run; the click's own
    // effects on selection do not.
    void DoubleClick(QListWidgetItem *AItem) const
    {
        QListWidget *list = FView->FieldsSelector()->ListBoxFields();
        list->setCurrentItem(AItem);
        emit list->itemDoubleClicked(AItem);
    }

    QTemporaryDir FDir;
    std::shared_ptr<qel::test::TTestCore> FCore;
    std::shared_ptr<TRecordingController> FController;
    std::shared_ptr<qel::test::TRecordingCenter> FCenter;
    qel::TDialogFunction FSavedDialog;
    QStringList FQuestions;
    TModalResult FAnswer = mrNo;
    std::unique_ptr<TViewExport> FView;
};

TEST_F(GuiExportWizard, DefaultsQueueOneCsvJobOfAllProductsAndEveryField)
{
    // A new name in the temporary folder, so no question about rewriting can come up.
    const QString target = FDir.filePath(QStringLiteral("out.csv"));
    Find<QLineEdit>("EditFileCSV")->setText(target);

    ASSERT_TRUE(FView->DoExport());
    ASSERT_EQ(FController->FItems.size(), 1u);
    const TMutationExport *job = FController->Job();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Mutation(), KAllProductsQuery);
    // Variables carry chosen ids only; an export of all products has none.
    EXPECT_TRUE(job->InputVariable().isEmpty());
    EXPECT_EQ(job->TargetFileName(), target);
    EXPECT_TRUE(job->IsCSV());
    EXPECT_EQ(job->CSVDelimiter(), QLatin1Char(','));
    EXPECT_EQ(job->CSVQuote(), QLatin1Char('"'));
    EXPECT_EQ(job->AfterDo(), TAfterDo::OpenDir);
    EXPECT_TRUE(job->OnDone());
    // Comparing the whole list also proves that there was exactly one message.
    EXPECT_EQ(FCenter->Texts(),
              QStringList{QStringLiteral("info: Export to \"%1\" started.").arg(target)});
    EXPECT_TRUE(FQuestions.isEmpty());
}

TEST_F(GuiExportWizard, OpeningStateFollowsThePart)
{
    // The fixture hands the view neither a current page nor selected products, so only the choice
    // of all products is open.
    EXPECT_FALSE(Find<QRadioButton>("RadioButtonCurrPage")->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>("RadioButtonSelected")->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>("RadioButtonAllProd")->isChecked());
    // The expected name stops after the day, as the rest of the stamp is not fixed here.
    const QString stamp = QStringLiteral("products_export_") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    for (const char *edit : {"EditFileCSV", "EditFileJSONL"}) {
        const QFileInfo name(Find<QLineEdit>(edit)->text());
        EXPECT_EQ(name.absolutePath(), QDir(documents).absolutePath()) << edit;
        EXPECT_TRUE(name.fileName().startsWith(stamp)) << name.fileName().toStdString();
    }
    EXPECT_TRUE(Find<QLineEdit>("EditFileCSV")->text().endsWith(QLatin1String(".csv")));
    EXPECT_TRUE(Find<QLineEdit>("EditFileJSONL")->text().endsWith(QLatin1String(".jsonl")));
    // All fields start checked, and headers are not counted.
    EXPECT_EQ(FView->FieldsSelector()->Footer()->text(), QStringLiteral("33 selected"));
}

TEST_F(GuiExportWizard, PagesChangeTheOkButtonTheBackButtonAndTheBand)
{
    // Visibility is checked below, and a child of a hidden window never reports itself visible, so
    // the view has to be shown first.
    FView->resize(771, 563);
    FView->Show();
    auto *ok = Find<QPushButton>("btnOk");
    auto *prev = Find<QPushButton>("ButtonPrev");
    auto *band = Find<QWidget>("LayoutHedaer");
    EXPECT_EQ(ok->text(), QStringLiteral("Next"));
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_FALSE(band->isVisible());

    // The band belongs to the middle page alone: hidden on page 0, visible on page 1, hidden again
    // on page 2.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(FView->TabControlWizard()->currentIndex(), 1);
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_TRUE(band->isVisible());

    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(FView->TabControlWizard()->currentIndex(), 2);
    EXPECT_EQ(ok->text(), QStringLiteral("Export"));
    EXPECT_EQ(ok->property("styleLookup").toString(), QStringLiteral("button.green"));
    EXPECT_FALSE(band->isVisible());
    EXPECT_TRUE(Find<QWidget>("LayoutFileCSV")->isVisible());
    EXPECT_FALSE(Find<QWidget>("LayoutFileJSONL")->isVisible());
    // The two file panels swap with the chosen target, so just one of them is visible.
    QTest::mouseClick(Find<QRadioButton>("RadioButtonTargetJSONL"), Qt::LeftButton);
    EXPECT_FALSE(Find<QWidget>("LayoutFileCSV")->isVisible());
    EXPECT_TRUE(Find<QWidget>("LayoutFileJSONL")->isVisible());

    // Going back must undo both the caption and the style that the last page gave to the button.
    QTest::mouseClick(prev, Qt::LeftButton);
    EXPECT_EQ(FView->TabControlWizard()->currentIndex(), 1);
    EXPECT_EQ(ok->text(), QStringLiteral("Next"));
    EXPECT_EQ(ok->property("styleLookup").toString(), QStringLiteral("button.wizard.next"));
}

// The first page opens with the focus on the checked "All products": Enter goes on, as the
// default button would; Space leaves the choice as it is.
TEST_F(GuiExportWizard, EnterOnTheCheckedRadioGoesToTheNextPage)
{
    FView->resize(771, 563);
    FView->Show();
    // Key handling depends on focus, so the window must be on screen before the radio button gets
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FView.get()));
    auto *all = Find<QRadioButton>("RadioButtonAllProd");
    all->setFocus();
    QTest::keyClick(all, Qt::Key_Space);
    EXPECT_TRUE(all->isChecked());
    EXPECT_EQ(FView->TabControlWizard()->currentIndex(), 0);
    QTest::keyClick(all, Qt::Key_Return);
    EXPECT_EQ(FView->TabControlWizard()->currentIndex(), 1);
}

TEST_F(GuiExportWizard, UncheckedGroupsLeaveTheFragmentAndIdStaysChecked)
{
    // Every field starts checked, so one double click on a header clears its group.
    DoubleClick(Group(QStringLiteral("SEO")));
    DoubleClick(Group(QStringLiteral("Images")));
    Field(QStringLiteral("options.values"))->setCheckState(Qt::Unchecked);
    // An empty id list asks for the query over all products. A group with no checked field must
    // vanish with its braces, since GraphQL does not allow an empty selection, while options only
    // loses values.
    const QString fields = FView->ExportQuery(FView->FieldsSelector()->Selected(), {});
    EXPECT_FALSE(fields.contains(QLatin1String("seo {")));
    EXPECT_FALSE(fields.contains(QLatin1String("images {")));
    EXPECT_TRUE(fields.contains(QLatin1String("options { id name position }")))
        << fields.toStdString();

    // A header inverts each of its fields on its own.
    DoubleClick(Group(QStringLiteral("SEO")));
    // Both SEO fields were just checked again. Clearing title leaves title off and description on,
    // and the next double click flips them to title on and description off. A header that set one
    // common state would fail here.
    Field(QStringLiteral("seo.title"))->setCheckState(Qt::Unchecked);
    DoubleClick(Group(QStringLiteral("SEO")));
    EXPECT_EQ(Field(QStringLiteral("seo.title"))->checkState(), Qt::Checked);
    EXPECT_EQ(Field(QStringLiteral("seo.description"))->checkState(), Qt::Unchecked);

    // Clearing all fields still leaves id, so the export query never ends up without a field.
    QTest::mouseClick(FView->findChild<QToolButton *>(QStringLiteral("ButtonUnSelAllFields")),
                      Qt::LeftButton);
    EXPECT_EQ(FView->FieldsSelector()->Selected(), QStringList{QStringLiteral("id")});
    EXPECT_EQ(FView->FieldsSelector()->Footer()->text(), QStringLiteral("1 selected"));
    // Neither a double click on id itself nor the inversion of its group may clear it. The group's
    // other fields were all off, so they come on, and the fragment then holds exactly the General
    // fields.
    DoubleClick(Field(QStringLiteral("id")));
    DoubleClick(Group(QStringLiteral("General")));
    EXPECT_EQ(Field(QStringLiteral("id"))->checkState(), Qt::Checked);
    EXPECT_TRUE(FView->ExportQuery(FView->FieldsSelector()->Selected(), {})
                    .endsWith(QLatin1String("fragment ProductData on Product { id title status "
                                            "productType vendor description descriptionHtml tags "
                                            "handle tracksInventory createdAt updatedAt "
                                            "publishedAt }")));
}

TEST_F(GuiExportWizard, CheckAndUncheckActOnHighlightedFieldsOnly)
{
    TFrameFieldsSelector *selector = FView->FieldsSelector();
    QTest::mouseClick(FView->findChild<QToolButton *>(QStringLiteral("ButtonUnSelAllFields")),
                      Qt::LeftButton);
    // Highlighting a row is separate from ticking it: setSelected marks the row, and only the
    // button turns the marks into checks.
    Field(QStringLiteral("title"))->setSelected(true);
    Field(QStringLiteral("variants.price"))->setSelected(true);
    // A highlighted header must not pull in its fields, so no SEO path appears in the result
    // below.
    Group(QStringLiteral("SEO"))->setSelected(true);
    QTest::mouseClick(FView->findChild<QToolButton *>(QStringLiteral("ButtonSelFields")),
                      Qt::LeftButton);
    // Paths come in the order of the list, with id present though it was never highlighted.
    EXPECT_EQ(selector->Selected(), (QStringList{QStringLiteral("id"), QStringLiteral("title"),
                                                 QStringLiteral("variants.price")}));
    EXPECT_EQ(selector->Footer()->text(), QStringLiteral("3 selected"));
    // Title and price are still highlighted from before, so the button clears both and passes over
    // id.
    Field(QStringLiteral("id"))->setSelected(true);
    QTest::mouseClick(FView->findChild<QToolButton *>(QStringLiteral("ButtonUnSelFields")),
                      Qt::LeftButton);
    EXPECT_EQ(selector->Selected(), QStringList{QStringLiteral("id")});
    QTest::mouseClick(FView->findChild<QToolButton *>(QStringLiteral("ButtonSelAllFields")),
                      Qt::LeftButton);
    EXPECT_EQ(selector->Selected().size(), 33);
}

TEST_F(GuiExportWizard, SelectedIdsEnterTheQueryAsGraphQLStrings)
{
    // The second id holds a quote, a backslash and a line feed, the characters that would break a
    // string literal if written as they are.
    const QStringList ids{QStringLiteral("gid://shopify/Product/1"), QStringLiteral("a\"b\\c\nd")};
    // Each product gets an alias counted from 1, because GraphQL rejects the same field with
    // different arguments under one name in a single selection.
    const QString query = TViewExport::ExportQuery({QStringLiteral("id")}, ids);
    EXPECT_EQ(query, QStringLiteral("{ product1: product(id: \"gid://shopify/Product/1\") { "
                                    "...ProductData } product2: product(id: \"a\\\"b\\\\c\\nd\") "
                                    "{ ...ProductData } }\r\nfragment ProductData on Product { "
                                    "id }"));
    EXPECT_EQ(TViewExport::ExportVariables(ids),
              QStringLiteral("{\"ids\":[\"gid://shopify/Product/1\",\"a\\\"b\\\\c\\u000ad\"]}"));
    EXPECT_TRUE(TViewExport::ExportVariables({}).isEmpty());
}

TEST_F(GuiExportWizard, NothingIsQueuedWithoutAFileNameOrWhenRewriteIsRefused)
{
    // A name of spaces alone counts as no name, and the export stops before any question is asked.
    Find<QLineEdit>("EditFileCSV")->setText(QStringLiteral("  "));
    EXPECT_FALSE(FView->DoExport());
    EXPECT_TRUE(FQuestions.isEmpty());

    // The file really exists, and FAnswer is still mrNo. The refusal must leave neither a job nor
    // a message.
    const QString existing = FDir.filePath(QStringLiteral("old.csv"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    Find<QLineEdit>("EditFileCSV")->setText(existing);
    EXPECT_FALSE(FView->DoExport());
    EXPECT_EQ(FQuestions,
              QStringList{QStringLiteral("File \"%1\" already exists. Rewrite?").arg(existing)});
    EXPECT_TRUE(FController->FItems.empty());
    EXPECT_TRUE(FCenter->Texts().isEmpty());

    // The same call now gets a yes and queues the job under the unchanged name.
    FAnswer = mrYes;
    EXPECT_TRUE(FView->DoExport());
    ASSERT_EQ(FController->FItems.size(), 1u);
    EXPECT_EQ(FController->Job()->TargetFileName(), existing);

    // When the controller refuses the job, DoExport reports false and no second "started" message
    // appears: the count stays at the one from the accepted job.
    FController->FAccept = false;
    EXPECT_FALSE(FView->DoExport());
    EXPECT_EQ(FCenter->Texts().size(), 1);
}

TEST_F(GuiExportWizard, ANameWithoutFolderGoesIntoTheDocumentsFolder)
{
    QRadioButton *jsonl = Find<QRadioButton>("RadioButtonTargetJSONL");
    jsonl->setChecked(true);
    Find<QRadioButton>("RadioButtonAfterOpenFile")->setChecked(true);
    // The process id keeps the name from meeting a file already in the documents folder, which
    // would bring up the question and its default answer of no. Nothing is written there, since
    // the recording controller runs no job.
    Find<QLineEdit>("EditFileJSONL")
        ->setText(
            QStringLiteral("tillora-test-export-%1.jsonl").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(FView->DoExport());
    const TMutationExport *job = FController->Job();
    EXPECT_EQ(
        QFileInfo(job->TargetFileName()).absolutePath(),
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());
    EXPECT_FALSE(job->IsCSV());
    EXPECT_EQ(job->AfterDo(), TAfterDo::OpenFile);
}

TEST_F(GuiExportWizard, TheHostWindowClosesOnlyWhenTheJobWasQueued)
{
    TFormModal form;
    // The test takes the view over from the fixture and deletes it at the end, before the form
    // goes out of scope. TearDown then finds an empty pointer.
    TViewExport *view = FView.release();
    form.SetContent(view, QSizeF(771, 563));
    form.show();
    auto *ok = view->findChild<QPushButton *>(QStringLiteral("btnOk"));
    // Two clicks lead to the last page, where the same button starts the export.
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::mouseClick(ok, Qt::LeftButton);
    view->findChild<QLineEdit *>(QStringLiteral("EditFileCSV"))->clear();
    QTest::mouseClick(ok, Qt::LeftButton);
    // The export failed for want of a file name, so the form must stay open with no result set.
    EXPECT_EQ(form.ModalResult(), mrNone);

    view->findChild<QLineEdit *>(QStringLiteral("EditFileCSV"))
        ->setText(FDir.filePath(QStringLiteral("new.csv")));
    // With a name the job is queued, and only then does the form get mrOk.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_EQ(FController->FItems.size(), 1u);
    delete view;
}

// The texts typed into the two boxes and the characters the CSV writer should get from them.
struct TCSVSettingsCase
{
    const char *Name;
    QString Delimiter;
    QString Quote;
    QChar DelimiterChar;
    QChar QuoteChar;
};

void PrintTo(const TCSVSettingsCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// "<Tab>" is the one caption here that stands for another character; other texts give their first
// one, so "|x" gives the bar. Empty texts differ: no delimiter falls back to the comma, but no
// quote gives a null QChar, which means no quoting.
const TCSVSettingsCase KCSVSettingsCases[] = {
    {"Defaults", QStringLiteral(","), QStringLiteral("\""), QLatin1Char(','), QLatin1Char('"')},
    {"TabText", QStringLiteral("<Tab>"), QStringLiteral("'"), QLatin1Char('\t'), QLatin1Char('\'')},
    {"EmptyDelimiterIsComma", QString(), QStringLiteral("\""), QLatin1Char(','), QLatin1Char('"')},
    {"TypedTextGivesItsFirstCharacter", QStringLiteral("|x"), QStringLiteral("`~"),
     QLatin1Char('|'), QLatin1Char('`')},
    {"EmptyQuoteIsNoQuoting", QStringLiteral(";"), QString(), QLatin1Char(';'), QChar()},
};

class GuiCSVSettings : public ::testing::TestWithParam<TCSVSettingsCase>
{
};

TEST_P(GuiCSVSettings, TextsGiveTheWritersCharacters)
{
    const TCSVSettingsCase &c = GetParam();
    TFrameCSVSettings frame;
    // The defaults are checked before the texts are replaced, so every case also proves the
    // opening state.
    EXPECT_EQ(frame.ComboEditDelimiter()->currentText(), QStringLiteral(","));
    EXPECT_EQ(frame.ComboEditQuote()->currentText(), QStringLiteral("\""));
    // Sets the text as if typed, so a case need not match an entry of the list.
    frame.ComboEditDelimiter()->setEditText(c.Delimiter);
    frame.ComboEditQuote()->setEditText(c.Quote);
    EXPECT_EQ(frame.DelimiterChar(), c.DelimiterChar);
    EXPECT_EQ(frame.QuoteChar(), c.QuoteChar);
}

INSTANTIATE_TEST_SUITE_P(Cases, GuiCSVSettings, ::testing::ValuesIn(KCSVSettingsCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

} // namespace
