/*
 * Tests one window in its two roles, a splash during start-up and an about box opened later. The
 * fixture points the settings at a temporary file, captures shell-open requests and creates a
 * fresh window for each test. The tests then switch roles through ShowSplash, HideSplash and
 * ShowAbout and check how clicks, loss of activation and progress messages are treated in each
 * role. Paint counters and queued calls serve as probes for whether a message ran the event loop
 * or merely repainted its label.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "PaintCounter.h"
#include "Qel.Environment.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Labels.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Shell.h"
#include "Qel.SysUtils.h"
#include "Shopify.Data.Styles.h"
#include "Shopify.Environment.h"
#include "View.Splash.h"

namespace {
using qel::test::TPaintCounter;

class GuiSplash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        RegisterShopifyEnvironment();
        qel::FinalizeEnvironment();
        // The settings file lies in the temporary directory, so the tests neither read nor change
        // the user's own settings. The address is stored before the window is created, ready for
        // it to read.
        qel::ProgramSettings::SetFileName(FDir.filePath(QStringLiteral("Tillora.ini")));
        qel::ProgramSettings::SetValue(TShopifyEnvironment::KeyProductUrl,
                                       QStringLiteral("https://www.tillora.example/"));
        // Records the target instead of starting a browser, and returns true to report success.
        qel::SetShellOpenHandler([this](const QString &ATarget) {
            FOpened << ATarget;
            return true;
        });
        FSplash = std::make_unique<TViewSplash>();
    }

    void TearDown() override
    {
        // The window goes first, while its settings and handler are still in place. The handler
        // must then be cleared because it captures this and would outlive the fixture.
        FSplash.reset();
        qel::SetShellOpenHandler(nullptr);
        qel::ProgramSettings::SetFileName(QString());
        qel::FinalizeEnvironment();
    }

    // The point is in the widget's own coordinates, so the same helper serves the window, its logo
    // and its labels.
    void Click(QWidget *AWidget) { QTest::mouseClick(AWidget, Qt::LeftButton, {}, QPoint(5, 5)); }

    QTemporaryDir FDir;
    QStringList FOpened;
    std::unique_ptr<TViewSplash> FSplash;
};

TEST_F(GuiSplash, AClickClosesTheAboutWindowNotTheSplash)
{
    FSplash->ShowSplash();
    // As a splash the window ignores clicks, both on itself and on the logo.
    Click(FSplash.get());
    Click(FSplash->Logo());
    EXPECT_TRUE(FSplash->isVisible());
    FSplash->UpdateMessage(QStringLiteral("Creating styles..."));
    FSplash->HideSplash();
    EXPECT_FALSE(FSplash->isVisible());
    // Hiding the splash also clears the last message and leaves the modal result at mrNone.
    EXPECT_TRUE(FSplash->LogLabel()->DisplayText().isEmpty());
    EXPECT_EQ(FSplash->ModalResult(), mrNone);

    FSplash->ShowAbout();
    EXPECT_TRUE(FSplash->isVisible());
    EXPECT_TRUE(FSplash->IsAboutMode());
    Click(FSplash.get());
    EXPECT_FALSE(FSplash->isVisible());
    EXPECT_EQ(FSplash->ModalResult(), mrOk);

    FSplash->ShowAbout();
    // Showing the about box again resets the mrOk left by the previous click; without that a
    // caller could read a stale result.
    EXPECT_EQ(FSplash->ModalResult(), mrNone);
    Click(FSplash->Logo());
    EXPECT_FALSE(FSplash->isVisible());
}

TEST_F(GuiSplash, AnotherActiveWindowClosesTheAboutWindowOnly)
{
    QWidget other;
    FSplash->ShowSplash();
    QApplication::setActiveWindow(FSplash.get());
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(FSplash->isVisible());
    // Needed before ShowAbout, which has no effect while the window is visible.
    FSplash->HideSplash();

    FSplash->ShowAbout();
    QApplication::setActiveWindow(FSplash.get());
    // If the window never became active, it could not lose activation and the next check would
    // prove nothing.
    ASSERT_TRUE(FSplash->isActiveWindow());
    QApplication::setActiveWindow(&other);
    // Closing may take a turn of the event loop, so the check is retried for a while.
    QTRY_VERIFY(!FSplash->isVisible());
}

TEST_F(GuiSplash, ShowAboutWhileVisibleDoesNothing)
{
    FSplash->ShowSplash();
    FSplash->ShowAbout();
    // The visible splash keeps its role, so the click that follows must not close it.
    EXPECT_FALSE(FSplash->IsAboutMode());
    Click(FSplash.get());
    EXPECT_TRUE(FSplash->isVisible());
}

TEST_F(GuiSplash, UpdateMessageProcessesMessagesOnlyWhileVisible)
{
    bool delivered = false;
    // A queued call runs when the event loop handles it, so the flag tells whether UpdateMessage
    // processed messages. While the window is hidden the text changes but the call stays in the
    // queue, and it is delivered in the second half.
    QMetaObject::invokeMethod(
        FSplash.get(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
    FSplash->UpdateMessage(QStringLiteral("Initializing..."));
    EXPECT_EQ(FSplash->LogLabel()->DisplayText(), QStringLiteral("Initializing..."));
    EXPECT_FALSE(delivered);

    FSplash->ShowSplash();
    FSplash->UpdateMessage(QStringLiteral("Creating main view..."));
    EXPECT_EQ(FSplash->LogLabel()->DisplayText(), QStringLiteral("Creating main view..."));
    EXPECT_TRUE(delivered);
}

// Once the splash is on the screen a message paints its text at once, and the main window
// shown meanwhile is painted by the message loop, not by the message.
TEST_F(GuiSplash, AMessageOnThePaintedSplashPaintsOnlyItsText)
{
    // The counters are attached before the window is shown, so its first paint is counted.
    TPaintCounter splashPaints(FSplash.get());
    TPaintCounter textPaints(FSplash->LogLabel());
    FSplash->ShowSplash();
    FSplash->UpdateMessage(QStringLiteral("Creating data module..."));
    // From the first paint on, UpdateMessage behaves differently: before it the pending messages
    // are processed, as the previous test shows; after it the label alone is repainted.
    QTRY_VERIFY(splashPaints.Paints() > 0);

    QWidget mainView;
    TPaintCounter mainPaints(&mainView);
    mainView.show();
    bool delivered = false;
    QMetaObject::invokeMethod(
        FSplash.get(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
    // Read just before the message, so the difference of one belongs to that message and not to
    // earlier paints.
    const int textPaintsBefore = textPaints.Paints();
    FSplash->UpdateMessage(QStringLiteral("InitSettingsDB..."));
    EXPECT_EQ(textPaints.Paints(), textPaintsBefore + 1);
    EXPECT_EQ(FSplash->LogLabel()->DisplayText(), QStringLiteral("InitSettingsDB..."));
    EXPECT_EQ(mainPaints.Paints(), 0);
    EXPECT_FALSE(delivered);

    // Here the test runs the event loop itself, which paints the main window and delivers the
    // queued call.
    QTRY_VERIFY(mainPaints.Paints() > 0);
    EXPECT_TRUE(delivered);
}

TEST_F(GuiSplash, ShowsVersionCompanyAndOpensTheWebAddress)
{
    FSplash->ShowSplash();
    EXPECT_EQ(FSplash->VersionLabel()->text(),
              QStringLiteral("Version: ") + TVersion::OfApp().ToString());
    EXPECT_EQ(FSplash->CompanyLabel()->text(), AppEnvironment().CompanyName());
    // The stored address has a scheme and a trailing slash. The label shows neither, while the
    // address handed to the shell keeps the scheme and loses the slash.
    EXPECT_EQ(FSplash->WebUrlLabel()->text(), QStringLiteral("www.tillora.example"));
    EXPECT_EQ(FSplash->size(), QSize(500, 300));
    Click(FSplash->WebUrlLabel());
    EXPECT_EQ(FOpened, QStringList{QStringLiteral("https://www.tillora.example")});
}

// The program's style sheet sizes the small texts; the product name in the logo stays large.
TEST_F(GuiSplash, TheStyleSheetSetsTheSmallTextsAndTheLogo)
{
    // Creating this object sets the application's style sheet, so it has to exist while the fonts
    // are checked.
    TdmStyles styles;
    FSplash->ShowSplash();
    // The cast gives the braced list a single element type, QLabel pointer, which the loop needs
    // for type deduction.
    for (QLabel *label : {FSplash->VersionLabel(), FSplash->WebUrlLabel(), FSplash->CompanyLabel(),
                          static_cast<QLabel *>(FSplash->LogLabel())})
        EXPECT_EQ(label->font().pixelSize(), 11) << qPrintable(label->objectName());
    const auto *logoText = FSplash->findChild<QLabel *>(QStringLiteral("text"));
    ASSERT_NE(logoText, nullptr);
    EXPECT_EQ(logoText->font().pixelSize(), 30);
}
} // namespace
