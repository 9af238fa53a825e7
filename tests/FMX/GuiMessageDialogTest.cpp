/*
 * Drives the styled message dialog and the function that dialogs are routed through. The parameter
 * tests need no window; the dialog tests open a real one over a shown owner, without a modal loop,
 * send it clicks and keys and read its modal result. Further cases vary the owner's size to see
 * whether the dialog covers it or becomes a window of its own. The last fixture swaps in a dialog
 * function that records requests and returns a preset answer, so nothing is displayed there. Both
 * the positive button style and the dialog function outlive a single test, so the fixtures that
 * change them put them back in TearDown.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include "Qel.FMX.Dialogs.h"
#include "Qel.FMX.Objects.h"

namespace {
// Reduces the buttons to their kinds in stored order, so that a test can compare the whole
// sequence at once.
std::vector<TMsgDlgBtn> Kinds(const TMessageDialogParams &AParams)
{
    std::vector<TMsgDlgBtn> kinds;
    for (const TMsgDlgBtnEx &button : AParams.FButtons)
        kinds.push_back(button.DlgBtn);
    return kinds;
}

TEST(GuiMessageDialogParams, SetInDeclarationOrderArrayAsGiven)
{
    const auto params = TMessageDialogParams::Create(TMsgDlgType::mtWarning);
    EXPECT_TRUE(params.IsEmpty());
    EXPECT_EQ(params.FDefaultButton, TMsgDlgBtn::mbCancel);
    EXPECT_TRUE(params.FCaption.isEmpty());

    // The set is written as Close, Cancel, Yes, OK but must come out as Yes, OK, Cancel, Close,
    // because a set keeps no order of insertion. The array overload below keeps Cancel before Yes.
    const auto fromSet = params.Buttons(TMsgDlgButtons{TMsgDlgBtn::mbClose, TMsgDlgBtn::mbCancel,
                                                       TMsgDlgBtn::mbYes, TMsgDlgBtn::mbOK});
    EXPECT_EQ(Kinds(fromSet), (std::vector{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbOK,
                                           TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbClose}));
    const auto fromArray = params.Buttons({TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbYes});
    EXPECT_EQ(Kinds(fromArray), (std::vector{TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbYes}));
    // Each operation leaves the original as it was.
    EXPECT_TRUE(params.IsEmpty());
    // DefaultButton works on the copy that Caption returned, so the caption must survive the
    // second step of the chain.
    EXPECT_EQ(params.Caption(QStringLiteral("C")).DefaultButton(TMsgDlgBtn::mbNo).FCaption,
              QStringLiteral("C"));
}

// The styled dialog over a shown owner, shown without exec() so the test drives it.
class GuiMessageDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FOwner.resize(900, 640);
        FOwner.show();
        // A fatal failure here makes the framework skip the test body, which would otherwise work
        // on an owner that isn't on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FOwner));
    }

    // The style is set without naming a dialog, so a test that changes it would affect the
    // following ones if it weren't emptied here.
    void TearDown() override { qel::SetPositiveButtonStyle(QString()); }

    // Sets up the dialog before showing it and hands it over while it is still open. The caller's
    // pointer lives in the test body, so the dialog is destroyed before FOwner, which belongs to
    // the fixture. The exposure check is an EXPECT because the ASSERT macros can't be used in a
    // function that returns a value.
    std::unique_ptr<TAppDialogMessage> Open(const QString &AMessage,
                                            const TMessageDialogParams &AParams)
    {
        auto dialog = std::make_unique<TAppDialogMessage>(&FOwner);
        dialog->Setup(AMessage, AParams);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    QWidget FOwner;
};

TEST_F(GuiMessageDialog, ConfirmYesNoShowsYesThenNoWithNoAsDefault)
{
    auto dialog =
        Open(QStringLiteral("Delete?"), qel::ConfirmYesNoParams(QStringLiteral("Confirm")));
    const auto &items = dialog->Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Yes"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("No"));
    // Both origins are mapped into the dialog's coordinates, so the comparison holds whatever
    // widgets lie between the buttons and the dialog.
    EXPECT_LT(items[0]->mapTo(dialog.get(), QPoint()).x(),
              items[1]->mapTo(dialog.get(), QPoint()).x());
    EXPECT_TRUE(items[1]->isDefault());
    EXPECT_FALSE(items[0]->isDefault());
    // A borderless overlay the size of its owner, shaded, with the panel in its middle.
    EXPECT_EQ(dialog->size(), FOwner.size());
    const auto *shade = dialog->findChild<qel::TRectangle *>(QStringLiteral("RectBack"));
    ASSERT_NE(shade, nullptr);
    // The last number is the alpha: 31 of 255 is about 12 percent, so the owner stays visible
    // through the shade.
    EXPECT_EQ(shade->Fill(), QColor(0x23, 0x38, 0x4A, 31));
    EXPECT_EQ(shade->size(), dialog->size());
    EXPECT_EQ(dialog->Panel()->geometry().center(), dialog->rect().center());
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog->Icon()->StyleLookup(), QStringLiteral("notification.icon.confirmation"));
}

// One way of answering the Yes/No question, with the result it must give.
struct TAnswerCase
{
    // Also becomes the suffix of the test's name, so it must be unique in the suite and made of
    // letters, digits or underscores.
    const char *Name;
    // Runs on a dialog that is already on screen and must leave it closed.
    std::function<void(TAppDialogMessage &)> Act;
    TModalResult Expected;
};

// GoogleTest finds this overload by argument lookup and uses it to print the parameter, in place
// of a dump of the struct's bytes.
void PrintTo(const TAnswerCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiMessageDialogAnswer : public GuiMessageDialog,
                               public ::testing::WithParamInterface<TAnswerCase>
{
};

// The result is read after the dialog has closed. That works because the unique pointer still owns
// the dialog, so closing must only hide it and not delete it.
TEST_P(GuiMessageDialogAnswer, ClosesWithTheResult)
{
    auto dialog =
        Open(QStringLiteral("Delete?"), qel::ConfirmYesNoParams(QStringLiteral("Confirm")));
    GetParam().Act(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->ModalResult(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    GuiAnswers, GuiMessageDialogAnswer,
    ::testing::Values(
        TAnswerCase{"YesButton",
                    [](TAppDialogMessage &D) { QTest::mouseClick(D.Items()[0], Qt::LeftButton); },
                    mrYes},
        TAnswerCase{"NoButton",
                    [](TAppDialogMessage &D) { QTest::mouseClick(D.Items()[1], Qt::LeftButton); },
                    mrNo},
        TAnswerCase{"EnterAnswersNo",
                    [](TAppDialogMessage &D) { QTest::keyClick(&D, Qt::Key_Return); }, mrNo},
        TAnswerCase{"EnterOnFocusedYes",
                    [](TAppDialogMessage &D) {
                        // Focus is moved to Yes and the key is sent to that very button, yet mrNo
                        // is expected: Enter goes to the default button, not to the focused one.
                        D.Items()[0]->setFocus();
                        QTest::keyClick(D.Items()[0], Qt::Key_Return);
                    },
                    mrNo},
        TAnswerCase{"EscapeGivesCancel",
                    [](TAppDialogMessage &D) { QTest::keyClick(&D, Qt::Key_Escape); }, mrCancel},
        TAnswerCase{
            "CloseButtonGivesCancel",
            [](TAppDialogMessage &D) { QTest::mouseClick(D.CloseButton(), Qt::LeftButton); },
            mrCancel}),
    [](const ::testing::TestParamInfo<TAnswerCase> &AInfo) {
        // Gives readable test names instead of the index numbers GoogleTest would use.
        return std::string(AInfo.param.Name);
    });

TEST_F(GuiMessageDialog, WithoutCaptionTheRowIsHiddenAndThePanelLower)
{
    const auto params = qel::ConfirmYesNoParams(QStringLiteral("Confirm"));
    // Both dialogs stay open together with the same message and buttons, so the caption is the
    // only difference between their panel heights.
    auto withCaption = Open(QStringLiteral("Delete?"), params);
    auto without = Open(QStringLiteral("Delete?"), params.Caption(QString()));
    EXPECT_TRUE(withCaption->CaptionRow()->isVisible());
    EXPECT_FALSE(without->CaptionRow()->isVisible());
    // The hidden row must give back its whole 64 pixels and not leave a blank strip.
    EXPECT_EQ(withCaption->Panel()->height() - without->Panel()->height(), 64);
}

TEST_F(GuiMessageDialog, CustomKindHasNoIconAndUnknownDefaultNoDefaultButton)
{
    // mbHelp isn't among the buttons offered, so it can't become the default one.
    auto dialog =
        Open(QStringLiteral("Text"), TMessageDialogParams::Create(TMsgDlgType::mtCustom)
                                         .Buttons({TMsgDlgBtn::mbOK, TMsgDlgBtn::mbIgnore})
                                         .DefaultButton(TMsgDlgBtn::mbHelp));
    EXPECT_FALSE(dialog->IconArea()->isVisible());
    EXPECT_FALSE(dialog->Icon()->isVisible());
    for (QPushButton *button : dialog->Items())
        EXPECT_FALSE(button->isDefault());
    // With no default button there is nothing for Enter to press, so the dialog must stay open.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(GuiMessageDialog, PositiveButtonsGetTheStyleAndLongCaptionsGrow)
{
    qel::SetPositiveButtonStyle(QStringLiteral("button.green"));
    // Long enough to lift the button well above the minimum width of 65, so that the text decides
    // the width.
    const QString longCaption = QStringLiteral("Save the changes and connect to the store now");
    auto dialog =
        Open(QStringLiteral("Text"),
             TMessageDialogParams::Create(TMsgDlgType::mtInformation)
                 .Buttons({TMsgDlgBtnEx::WithCaption(TMsgDlgBtn::mbOK, longCaption),
                           TMsgDlgBtnEx::WithCaption(TMsgDlgBtn::mbYesToAll, longCaption),
                           TMsgDlgBtnEx::WithCaption(TMsgDlgBtn::mbCancel, QStringLiteral("X"))}));
    const auto &items = dialog->Items();
    // OK and YesToAll count as positive and take the style, while Cancel keeps an empty lookup.
    EXPECT_EQ(qel::StyleLookup(items[0]), QStringLiteral("button.green"));
    EXPECT_EQ(qel::StyleLookup(items[1]), QStringLiteral("button.green"));
    EXPECT_TRUE(qel::StyleLookup(items[2]).isEmpty());
    // A button is its text width plus 32, but at least 65. If "X" measured 10, the sum of 42 would
    // be raised to 65; a caption of 300 would give 332.
    EXPECT_EQ(items[2]->width(),
              std::max(items[2]->fontMetrics().horizontalAdvance(items[2]->text()) + 32, 65));
    // With those example widths the panel below would be 48 - 16 + 2 * (332 + 16) + 65 + 16 = 809.
    EXPECT_EQ(items[0]->width(), items[0]->fontMetrics().horizontalAdvance(longCaption) + 32);
    // The panel widens to hold the buttons: paddings - 16 + each button with its margin.
    EXPECT_EQ(dialog->Panel()->width(),
              48 - 16 + 2 * (items[0]->width() + 16) + items[2]->width() + 16);
}

TEST_F(GuiMessageDialog, ButtonWithTimeoutPressesItself)
{
    auto dialog =
        Open(QStringLiteral("Text"),
             TMessageDialogParams::Create(TMsgDlgType::mtInformation)
                 .Buttons({TMsgDlgBtn::mbCancel, TMsgDlgBtnEx(TMsgDlgBtn::mbRetry).SetTimeout(1)}));
    EXPECT_TRUE(dialog->isVisible());
    // Runs the event loop while waiting, which the button's timer needs. The limit of 5000 ms only
    // bounds a failing run; the check ends as soon as the dialog closes.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 5000);
    // The result is that of the button with the time-out, although Cancel comes first in the row.
    EXPECT_EQ(dialog->ModalResult(), mrRetry);
}

// Where the panel goes: over an owner that holds it (with room for the shade), the dialog
// covers the owner; over a smaller one, the panel is a window of its own centred on the owner.
// Either way the panel lies whole inside the dialog's window and draws its own background.
struct TPlaceCase
{
    const char *Name;
    QSize Owner;
    // True if the panel must become a window of its own, false if the dialog must cover the owner.
    bool OwnWindow;
};

void PrintTo(const TPlaceCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Stands apart from the GuiMessageDialog fixture because each case needs an owner of its own size.
class GuiMessageDialogPlace : public ::testing::TestWithParam<TPlaceCase>
{
};

TEST_P(GuiMessageDialogPlace, ThePanelLiesWholeInItsWindow)
{
    const TPlaceCase &c = GetParam();
    // Declared before the dialog so that it is destroyed after it.
    QWidget owner;
    // Placed away from the screen's origin, so that a dialog left at (0, 0) would fail the
    // position checks.
    owner.setGeometry(QRect(QPoint(100, 80), c.Owner));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TAppDialogMessage dialog(&owner);
    dialog.Setup(QStringLiteral("Vantrel for Shopify was installed, but it could not be started: "
                                "the program file is missing."),
                 TMessageDialogParams::Create(TMsgDlgType::mtWarning)
                     .Caption(QStringLiteral("Update - Vantrel for Shopify"))
                     .Buttons({TMsgDlgBtn::mbOK})
                     .DefaultButton(TMsgDlgBtn::mbOK));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.HasOwnWindow(), c.OwnWindow);
    EXPECT_TRUE(dialog.rect().contains(dialog.Panel()->geometry()))
        << dialog.Panel()->x() << "," << dialog.Panel()->y() << " in " << dialog.width() << "x"
        << dialog.height();
    // A window of its own has exactly the panel's size, with no shade around it; a covering dialog
    // has the owner's exact rectangle.
    if (c.OwnWindow)
        EXPECT_EQ(dialog.size(), dialog.Panel()->size());
    else
        EXPECT_EQ(dialog.geometry(), owner.geometry());
    // Holds in both forms, since a covering dialog shares the owner's centre too.
    EXPECT_EQ(dialog.geometry().center(), owner.geometry().center());
    // White under the caption, whatever style sheet the program loaded.
    const QImage panel = dialog.Panel()->grab().toImage();
    EXPECT_EQ(panel.pixelColor(panel.width() / 2, 8), QColor(Qt::white));
}

// The two smaller owners, one just 223 high and the other just 400 wide, must both lead to a
// separate window.
INSTANTIATE_TEST_SUITE_P(Owners, GuiMessageDialogPlace,
                         ::testing::Values(TPlaceCase{"MainWindow", QSize(1300, 720), false},
                                           TPlaceCase{"SetupWindow", QSize(640, 223), true},
                                           TPlaceCase{"NarrowWindow", QSize(400, 600), true}),
                         [](const ::testing::TestParamInfo<TPlaceCase> &AInfo) {
                             return std::string(AInfo.param.Name);
                         });

// The styled dialog goes through the dialog function: a test's function answers it.
class GuiDialogFunction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installing returns the function that was active before, which is kept for TearDown. The
        // lambda captures this fixture, so it must not stay installed after the fixture is gone.
        FPrevious = qel::SetDialogFunction([this](const qel::TDialogRequest &ARequest) {
            FRequests.push_back(ARequest);
            return FAnswer;
        });
    }
    void TearDown() override { qel::SetDialogFunction(FPrevious); }

    qel::TDialogFunction FPrevious;
    std::vector<qel::TDialogRequest> FRequests;
    // Returned for each request as it stands, whether or not the request offered a matching
    // button. A test may change it between calls.
    TModalResult FAnswer = mrYes;
};

TEST_F(GuiDialogFunction, AnswersShowMessageDialogAndConfirmYesNo)
{
    // The only button is OK, yet mrYes comes back: the installed function's answer is passed
    // through unchanged.
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("Saved."),
                                TMessageDialogParams::Create(TMsgDlgType::mtInformation)
                                    .Caption(QStringLiteral("Store"))
                                    .Buttons({TMsgDlgBtn::mbOK})
                                    .DefaultButton(TMsgDlgBtn::mbOK)),
              mrYes);
    // Fatal on a wrong count, because the lines below index into the vector.
    ASSERT_EQ(FRequests.size(), 1u);
    EXPECT_EQ(FRequests[0].Message, QStringLiteral("Saved."));
    EXPECT_EQ(FRequests[0].Title, QStringLiteral("Store"));
    EXPECT_EQ(FRequests[0].DlgType, TMsgDlgType::mtInformation);
    EXPECT_EQ(FRequests[0].DefaultButton, TMsgDlgBtn::mbOK);
    // The request carries the means to show the styled dialog, so the installed function can
    // choose between showing it and answering by itself.
    EXPECT_TRUE(bool(FRequests[0].Presenter));

    EXPECT_TRUE(ConfirmYesNo(QStringLiteral("Delete?"), QStringLiteral("Confirm")));
    // Anything but mrYes must count as a refusal, so closing the question is the same as No for
    // the caller.
    FAnswer = mrCancel;
    EXPECT_FALSE(ConfirmYesNo(QStringLiteral("Delete?"), QStringLiteral("Confirm")));
    FAnswer = mrNo;
    EXPECT_FALSE(TDialogServiceHelper::ShowConfirm(QStringLiteral("Sure?")));
    FAnswer = mrYes;
    EXPECT_TRUE(TDialogServiceHelper::ShowConfirm(QStringLiteral("Sure?")));
    // Index 0 is the message, 1 and 2 are the ConfirmYesNo calls, 3 and 4 the ShowConfirm calls.
    ASSERT_EQ(FRequests.size(), 5u);
    EXPECT_EQ(FRequests[1].Buttons.size(), 2u);
    EXPECT_EQ(FRequests[1].Buttons[0].DlgBtn, TMsgDlgBtn::mbYes);
    EXPECT_EQ(FRequests[1].DefaultButton, TMsgDlgBtn::mbNo);
    EXPECT_EQ(FRequests[4].DlgType, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(FRequests[4].DefaultButton, TMsgDlgBtn::mbNo);
    // The standard box has no presenter of its own.
    EXPECT_FALSE(bool(FRequests[4].Presenter));

    TDialogServiceHelper::ShowError(QStringLiteral("Failed."));
    // From here the newest request is read with back(), so these checks don't depend on how many
    // came before.
    EXPECT_EQ(FRequests.back().DlgType, TMsgDlgType::mtError);
    EXPECT_EQ(FRequests.back().Buttons.size(), 1u);
    EXPECT_EQ(FRequests.back().DefaultButton, TMsgDlgBtn::mbOK);
}
} // namespace
