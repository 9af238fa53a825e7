/*
 * Drives TAppDialogs with real widgets and checks its layout, its values and the ways it closes.
 * The layout tests build the rows themselves, show the dialog and measure it once it is exposed.
 * The InputDialog tests set a form-modal function that queues a step and then enters the default
 * modal loop, so the step acts on the open dialog. Validations, results and toasts are gathered in
 * the fixture and checked after the loop has ended.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AppRecordingToasts.h"
#include "Qel.FMX.Controls.h"
#include "Qel.SysUtils.h"
#include "Shopify.Dialogs.h"

namespace {
const QString UrlBlank = QStringLiteral("URL can't be blank");

struct RowCase
{
    const char *Name;
    QString Caption;
    // The text shapes the row: a line break at its end, real or written as a backslash and n, puts
    // the label above the edit, and a leading \001 with text after it hides what is typed.
    QStringList Prompts;
    // May be shorter than Prompts; an edit without a value starts empty.
    QStringList Values;
    int RowHeight;
    QString LabelText;
    bool LabelAbove;
    bool Password;
    QString EditText;
    // A row counts 16 more here than its RowHeight, 44 for 28 and 72 for 56. One plain row with a
    // caption makes 48 + 32 + 32 + 44 + 64 = 220; without a caption the 64 is left out.
    int PanelHeight; // padding 48, rows' bottom margin 32, footer 32, rows, caption 64
};

void PrintTo(const RowCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiAppDialogsRows : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(GuiAppDialogsRows, OneRowPerPromptShapedByThePrompt)
{
    const RowCase &c = GetParam();
    QWidget owner;
    owner.resize(1000, 700);
    owner.show();
    TAppDialogs dialog(&owner);
    dialog.SetCaption(c.Caption);
    dialog.BuildRows(c.Prompts, c.Values);
    dialog.show();
    // Sizes, positions and isVisible() mean something only after the dialog has been laid out and
    // shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // Fatal, because front() on an empty list below would be undefined.
    ASSERT_EQ(dialog.GetValuesCount(), 1);
    EXPECT_EQ(dialog.Rows().front()->height(), c.RowHeight);
    QLabel *label = dialog.Labels().front();
    QLineEdit *edit = dialog.Edits().front();
    EXPECT_EQ(label->text(), c.LabelText);
    EXPECT_EQ(edit->text(), c.EditText);
    EXPECT_EQ(edit->echoMode() == QLineEdit::Password, c.Password);
    if (c.LabelAbove) {
        EXPECT_EQ(label->height(), 28);
        EXPECT_GE(edit->y(), label->y() + label->height());
    } else
        EXPECT_GT(edit->x(), label->x() + label->sizeHint().width());
    EXPECT_EQ(dialog.CaptionRow()->isVisible(), !c.Caption.isEmpty());
    EXPECT_EQ(dialog.Panel()->height(), c.PanelHeight);
    EXPECT_EQ(dialog.Panel()->width(), 500);
    // focusWidget() names the widget that has the focus within the dialog even when its window
    // isn't the active one, so this doesn't depend on the window manager.
    EXPECT_EQ(dialog.focusWidget(), edit);
}

// An octal escape takes at most three digits, so \001 ends before the P of Password.
INSTANTIATE_TEST_SUITE_P(
    Prompts, GuiAppDialogsRows,
    ::testing::Values(RowCase{"ConnectionName",
                              QStringLiteral("New connection name"),
                              {QStringLiteral("Connection name")},
                              {QString()},
                              28,
                              QStringLiteral("Connection name"),
                              false,
                              false,
                              QString(),
                              48 + 32 + 32 + 44 + 64},
                      RowCase{"LineBreakPutsTheLabelAbove",
                              QStringLiteral("Add file from URL"),
                              {QStringLiteral("Image, YouTube, or Vimeo URL\r\n")},
                              {QString()},
                              56,
                              QStringLiteral("Image, YouTube, or Vimeo URL"),
                              true,
                              false,
                              QString(),
                              48 + 32 + 32 + 72 + 64},
                      RowCase{"TwoCharacterMarkerPutsTheLabelAbove",
                              QString(),
                              {QStringLiteral(" Address \\n")},
                              {QStringLiteral("x")},
                              56,
                              QStringLiteral("Address"),
                              true,
                              false,
                              QStringLiteral("x"),
                              48 + 32 + 32 + 72},
                      RowCase{"ControlCharacterMakesAPasswordEdit",
                              QStringLiteral("Sign in"),
                              {QStringLiteral("\001Password")},
                              {QStringLiteral("secret")},
                              28,
                              QStringLiteral("Password"),
                              false,
                              true,
                              QStringLiteral("secret"),
                              48 + 32 + 32 + 44 + 64},
                      RowCase{"LoneControlCharacterIsNoPassword",
                              QStringLiteral("Sign in"),
                              {QStringLiteral("\001")},
                              {},
                              28,
                              QString(),
                              false,
                              false,
                              QString(),
                              48 + 32 + 32 + 44 + 64}),
    [](const ::testing::TestParamInfo<RowCase> &AInfo) { return std::string(AInfo.param.Name); });

TEST(GuiAppDialogs, EditsLineUpAndValuesAreReadByIndex)
{
    QWidget owner;
    owner.resize(900, 600);
    owner.show();
    TAppDialogs dialog(&owner);
    // Two prompts with one value: the second edit must start empty.
    dialog.BuildRows({QStringLiteral("Name"), QStringLiteral("A much longer prompt")},
                     {QStringLiteral("one")});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const std::vector<QLineEdit *> &edits = dialog.Edits();
    ASSERT_EQ(edits.size(), 2u);
    // x() would be relative to each edit's own parent; mapped to the dialog, the two positions can
    // be compared.
    EXPECT_EQ(edits[0]->mapTo(&dialog, QPoint()).x(), edits[1]->mapTo(&dialog, QPoint()).x());
    EXPECT_EQ(dialog.GetValue(0), QStringLiteral("one"));
    EXPECT_EQ(dialog.GetValue(1), QString());
    // Reading past the last row gives an empty string, while writing there throws.
    EXPECT_EQ(dialog.GetValue(2), QString());
    dialog.SetValue(1, QStringLiteral("two"));
    EXPECT_EQ(edits[1]->text(), QStringLiteral("two"));
    EXPECT_THROW(dialog.SetValue(2, QStringLiteral("x")), EListError);
}

TEST(GuiAppDialogs, NonWindowOwnerGivesTheMainWindowsSizeAndCentre)
{
    QWidget window;
    window.setGeometry(40, 30, 800, 500);
    auto *child = new QWidget(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The owner passed in is a child widget; the dialog must take the window around it as owner
    // and copy its size.
    TAppDialogs dialog(child);
    dialog.BuildRows({QStringLiteral("Connection name")}, {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.Owner(), &window);
    EXPECT_EQ(dialog.size(), window.size());
    EXPECT_EQ(dialog.Panel()->geometry().center(), dialog.rect().center());
}

// Runs InputDialog through the real modal loop; AStep acts on the shown dialog.
class GuiAppDialogsInput : public ::testing::Test
{
protected:
    // The function set by Run would otherwise stay in place for the tests that follow.
    void TearDown() override { SetFormModalFunction(nullptr); }

    // Returns only after the dialog has closed, so a test can check the fields right after it.
    void Run(std::function<void(TAppDialogs *)> AStep)
    {
        SetFormModalFunction([AStep](QWidget *AForm) {
            auto *dialog = qobject_cast<TAppDialogs *>(AForm);
            EXPECT_NE(dialog, nullptr);
            // The zero timer fires only when the modal loop started below handles events; called
            // directly, the step would run before the dialog is shown. With AForm as context the
            // call is dropped if the form is destroyed first.
            QTimer::singleShot(0, AForm, [dialog, AStep] {
                AStep(dialog);
                // A step that leaves the dialog open must not hang the test.
                if (dialog->isVisible())
                    dialog->QDialog::done(mrAbort);
            });
            return ShowFormModalDefault(AForm);
        });
        TAppDialogs::InputDialog(
            &FOwner, QStringLiteral("Add file from URL"),
            [this](TAppDialogs *ADialog, bool &ACanClose, QString &AMessage) {
                ++FValidations;
                // Text of spaces alone counts as blank.
                ACanClose = !ADialog->GetValue(0).trimmed().isEmpty();
                if (!ACanClose)
                    AMessage = UrlBlank;
            },
            [this](TModalResult AResult, const QStringList &AValues) {
                // Appends rather than assigns, so a second call would show as a second entry, and
                // an empty list means that no result was delivered.
                FResults.append(AValues);
                FResult = AResult;
            },
            {QString()}, {QStringLiteral("Image, YouTube, or Vimeo URL\r\n")});
    }

    apptest::TToastScope FToasts;
    QWidget FOwner;
    int FValidations = 0;
    QList<QStringList> FResults;
    TModalResult FResult = mrNone;
};

// OK, Ctrl+Enter and Enter alone (OK is the default button) all validate first.
TEST_F(GuiAppDialogsInput, BlankUrlIsRefusedAndTheDialogStaysThenEnterAccepts)
{
    bool stayedOpen = false;
    Run([&stayedOpen](TAppDialogs *ADialog) {
        QLineEdit *edit = ADialog->Edits().front();
        ADialog->OkButton()->click();
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        // Read before the URL is typed, while all three attempts so far were made on a blank edit.
        stayedOpen = ADialog->isVisible();
        QTest::keyClicks(edit, QStringLiteral("http://127.0.0.1/a.png"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_TRUE(stayedOpen);
    // Three refused attempts, by click, Ctrl+Enter and keypad Enter, and the accepted Enter at the
    // end. Only the refused ones show a warning.
    EXPECT_EQ(FValidations, 4);
    EXPECT_EQ(FToasts.Centre->Texts(TMsgDlgType::mtWarning),
              QStringList({UrlBlank, UrlBlank, UrlBlank}));
    EXPECT_EQ(FToasts.Centre->Toasts.size(), 3u);
    EXPECT_EQ(FResult, mrOk);
    EXPECT_EQ(FResults, QList<QStringList>({{QStringLiteral("http://127.0.0.1/a.png")}}));
}

// A focused Cancel takes Enter itself: no check, no result.
TEST_F(GuiAppDialogsInput, EnterOnTheFocusedCancelCancels)
{
    Run([](TAppDialogs *ADialog) {
        // With a valid URL in place, an Enter that reached OK would be counted as a validation and
        // deliver a result, and the checks below would fail.
        QTest::keyClicks(ADialog->Edits().front(), QStringLiteral("http://127.0.0.1/a.png"));
        QPushButton *cancel = ADialog->findChild<QPushButton *>(QStringLiteral("btnCancel"));
        // Leaves only this lambda; Run then closes the dialog that is still open.
        ASSERT_NE(cancel, nullptr);
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
    });
    EXPECT_EQ(FValidations, 0);
    EXPECT_TRUE(FResults.isEmpty());
}

struct CloseCase
{
    const char *Name;
    std::function<void(TAppDialogs *)> Close;
};

void PrintTo(const CloseCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiAppDialogsClose : public GuiAppDialogsInput,
                           public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(GuiAppDialogsClose, ClosesWithoutCheckOrResult)
{
    bool closed = false;
    Run([&closed](TAppDialogs *ADialog) {
        // GetParam() is static, so the lambda needs no captured this.
        GetParam().Close(ADialog);
        // Read inside the step, because Run closes a dialog left open right afterwards and would
        // hide the failure.
        closed = !ADialog->isVisible();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(FValidations, 0);
    EXPECT_TRUE(FResults.isEmpty());
    // The edit is still blank, so a validation would have been refused with a warning toast.
    EXPECT_TRUE(FToasts.Centre->Toasts.empty());
}

// Escape is sent to the edit, where the focus is in use, and has to close the dialog from there.
INSTANTIATE_TEST_SUITE_P(
    Ways, GuiAppDialogsClose,
    ::testing::Values(CloseCase{"Cancel", [](TAppDialogs *D) { D->CancelButton()->click(); }},
                      CloseCase{"CloseButton", [](TAppDialogs *D) { D->CloseButton()->click(); }},
                      CloseCase{"Escape",
                                [](TAppDialogs *D) {
                                    QTest::keyClick(D->Edits().front(), Qt::Key_Escape);
                                }}),
    [](const ::testing::TestParamInfo<CloseCase> &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
