/*
 * Drives the real setup window from the first click to the exit, against the store emulator and a
 * fake installer. SetUp redirects settings, temporary folder and analytics to places the test owns
 * and hooks the dialogs and the exit, so messages and the exit code land in fields instead of
 * blocking or ending the test. A test opens the window, clicks through it and then compares the
 * visible page, the messages, the exit code, the emulator's requests and the analytics labels. The
 * order in TearDown matters, since the hooks point back into the fixture.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include "LayoutCheck.h"
#include "MI.Downloader.h"
#include "MI.Environment.h"
#include "MI.FMX.Frame.Agreements.h"
#include "MI.FMX.GoogleAnalytics.h"
#include "MI.Main.h"
#include "Qel.CloseRequest.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Redirector.h"
#include "StoreEmulator.h"
#include "uInstallerCobranding.h"

namespace {
// Follows the error text when the download failed; a failure of the installer itself is shown
// without it.
const QString KHint = QStringLiteral(
    "\r\nIf you are using some antivirus program try to turn it off until download is complete.");

void SaveScreenshot(QWidget &AWindow, const QString &AName)
{
    // Saving an image does not create missing folders, so the folder is made first.
    QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
    AWindow.grab().save(QStringLiteral(QEL_SCREENSHOT_DIR "/") + AName + QStringLiteral(".png"));
}

// Folders in the temporary folder, which each test points at a folder of its own, so tests
// running beside it never count.
int TemporaryFolders()
{
    // Relies on QDir::tempPath() following TMPDIR, which SetUp points at the test's own folder.
    return int(QDir(QDir::tempPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

class EmuSetupWindow : public qel::StoreEmulatorTest
{
protected:
    static void SetUpTestSuite()
    {
        qel::StoreEmulatorOptions options;
        // The emulator serves this program as the installer, so the window really runs what it has
        // downloaded.
        options.ExtraArguments = {QStringLiteral("--installer"),
                                  QStringLiteral(QEL_FAKE_INSTALLER)};
        StartSuite(options);
    }

    void SetUp() override
    {
        StoreEmulatorTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
        UseProgramSettings();
        auto set = [](const char *AKey, const QString &AValue) {
            qel::ProgramSettings::SetValue(QLatin1String(AKey), AValue);
        };
        set("Registry/Root", FDir.filePath(QStringLiteral("registry")));
        set("Web/InstallerDownloadUrl", Emulator().InstallerUrl());
        set("Web/ProductUrl", Emulator().ProductUrl());
        set("Update/SignaturePublicKey", Emulator().SigningPublicKey());
        set("Analytics/Host", Emulator().AnalyticsHost());
        set("Analytics/TrackID", QStringLiteral("UA-000000-1"));
        // Child processes inherit the environment, which is how a test steers the fake installer.
        // FAKE_INSTALLER_EXIT set to 3, for example, comes back as "Installation failed (exit code
        // 3)."
        qputenv("FAKE_SETTINGS", qel::ProgramSettings::FileName().toUtf8());
        qputenv("FAKE_INSTALL_DIR", FDir.filePath(QStringLiteral("installed")).toUtf8());
        qputenv("FAKE_STARTED", StartedMarker().toUtf8());
        qputenv("FAKE_APP_ID", QByteArrayLiteral("{23682A8E-B673-4D26-A4D7-2238B6740F3B}"));
        qputenv("FAKE_INSTALLER_EXIT", "0");
        // The folder has to exist before TMPDIR names it, or temporary folders could not be
        // created in it.
        ASSERT_TRUE(QDir().mkpath(FDir.filePath(QStringLiteral("tmp"))));
        FOldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", FDir.filePath(QStringLiteral("tmp")).toUtf8());
        RegisterMIEnvironment();
        RegisterMIGoogleAnalytics();
        ResetInstallerCobranding();
        qel::SetURLProductSource([] {
            return qel::TURLProduct{AppEnvironment().ProductCode(), AppEnvironment().ProductUrl()};
        });
        // Answers a dialog at once with Yes, so nothing waits for a user, and keeps its text. A
        // warning also takes a picture of the window as it stands behind the message, provided a
        // window is open.
        FOldDialog = qel::SetDialogFunction([this](const qel::TDialogRequest &ARequest) {
            FMessages.append(ARequest.Message);
            if (FWindow && ARequest.DlgType == TMsgDlgType::mtWarning)
                SaveScreenshot(*FWindow, FScreenshotOnWarning);
            return mrYes;
        });
        // Records the exit code instead of letting the window end the test process.
        TfmBaseMainForm::SetExitHook([this](int ACode) { FExitCode = ACode; });
        // The retry period passes in a blink.
        TDownloader::SetDefaultRetryIntervalMs(20);
    }

    void TearDown() override
    {
        // The window goes first, while the hooks, the settings and the tracker it may still use
        // are in place.
        FWindow.reset();
        qputenv("TMPDIR", FOldTemp);
        // The emulator serves the whole suite, so a maker reply changed by one test is set back
        // for the next.
        Emulator().SetMaker({{QStringLiteral("updateError"), QString()},
                             {QStringLiteral("tamperInstaller"), false}});
        // This hook and the dialog function capture the fixture, so both are replaced before it is
        // destroyed.
        TfmBaseMainForm::SetExitHook(nullptr);
        TDownloader::SetDefaultRetryIntervalMs(TDownloader::KRetryIntervalMs);
        qel::SetDialogFunction(FOldDialog);
        qel::SetURLProductSource(nullptr);
        FreeMIAnalyticsTracker();
        SetMIAnalyticsTrackerClass(nullptr);
        StoreEmulatorTest::TearDown();
    }

    // A file whose presence proves that the installed program was started.
    QString StartedMarker() const { return FDir.filePath(QStringLiteral("started")); }

    // The fixture owns the window; the reference holds until TearDown or another call of Open. The
    // arguments stand for the command line, and without them the window opens in install mode.
    TfmMain &Open(const QStringList &AArguments = {})
    {
        FWindow = std::make_unique<TfmMain>(AArguments);
        FWindow->show();
        return *FWindow;
    }

    // The click on the download button returns when the run is over, so callers check the results
    // right after this. Anything to be seen during the run has to be caught by a timer set
    // beforehand.
    void AgreeAndDownload(TfmMain &AWindow)
    {
        QTest::mouseClick(AWindow.FrameAgreements->chkAgreeWithLicense, Qt::LeftButton);
        QTest::mouseClick(AWindow.FrameAgreements->chkPrivacyPolicy, Qt::LeftButton);
        QTest::mouseClick(AWindow.btDownload, Qt::LeftButton);
    }

    // The condition stays false on purpose: the wait runs its full 300 and gives late hits time to
    // arrive. A hit without a label adds an empty string to the list.
    QStringList SentLabels()
    {
        TMainThread::WaitFor([] { return false; }, 300);
        QStringList labels;
        for (const QJsonValue &hit : Emulator().AnalyticsHits())
            labels.append(hit.toObject()
                              .value(QStringLiteral("params"))
                              .toObject()
                              .value(QStringLiteral("el"))
                              .toString());
        return labels;
    }

    QTemporaryDir FDir;
    QByteArray FOldTemp;
    std::unique_ptr<TfmMain> FWindow;
    qel::TDialogFunction FOldDialog;
    QStringList FMessages;
    QString FScreenshotOnWarning = QStringLiteral("SetupFailed");
    // Stays at -1 as long as the window has not asked to exit, which tells a failed run from an
    // exit with code 0.
    int FExitCode = -1;
};

TEST_F(EmuSetupWindow, InstallRunsTheSignedInstallerStartsTheProgramAndEnds)
{
    TfmMain &window = Open();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vantrel for Shopify Installation"));
    EXPECT_EQ(window.pcBottom->currentWidget(), window.tsInput);
    // The window is as high as its top part, 135 on the starting page, plus the bottom page shown.
    EXPECT_EQ(window.height(), 135 + window.GetBottomPageHeight(window.tsInput));
    SaveScreenshot(window, QStringLiteral("SetupInstall"));
    // Counted with the window already open and before the download, so a difference afterwards
    // comes from the run itself.
    const int folders = TemporaryFolders();

    AgreeAndDownload(window);

    EXPECT_EQ(FExitCode, 0);
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(QLatin1Char('|')).toStdString();
    // The program runs in a process of its own and may write its marker after setup has ended,
    // hence the wait.
    TMainThread::WaitFor([this] { return QFile::exists(StartedMarker()); }, 5000);
    EXPECT_TRUE(QFile::exists(StartedMarker())) << "the installed program was started";
    EXPECT_EQ(TemporaryFolders(), folders) << "no installer or signature is left";
    const QStringList labels = SentLabels();
    EXPECT_TRUE(labels.contains(QStringLiteral("Mini Installer")));
    EXPECT_TRUE(labels.contains(QStringLiteral("User_downloaded_Kd_success")));
}

TEST_F(EmuSetupWindow, DownloadShowsTheProgressPageUnderAPromotion)
{
    // The installer's reply comes late, so the window stays on its progress page a while.
    ASSERT_TRUE(
        Emulator().Fault(QStringLiteral("delay"), 1, QUrl(Emulator().InstallerUrl()).path(), 1500));
    TfmMain &window = Open();
    // Filled by the timer while the download runs. After the click returns, the window has moved
    // on and these can no longer be read from it.
    QWidget *top = nullptr;
    QWidget *bottom = nullptr;
    bool progressShown = false;
    bool separatorShown = true;
    int height = 0;
    // Fires at 700 ms, inside the 1500 ms delay of the reply, so the progress page is still up.
    QTimer::singleShot(700, &window, [&] {
        top = window.pcTop->currentWidget();
        bottom = window.pcBottom->currentWidget();
        progressShown = window.prMain->isVisible();
        separatorShown = window.ShapeLine->isVisible();
        height = window.height();
        SaveScreenshot(window, QStringLiteral("SetupProgress"));
    });

    AgreeAndDownload(window);

    EXPECT_EQ(top, window.tsPromo);
    EXPECT_EQ(bottom, window.tsProgress);
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(separatorShown);
    // The promotion makes the top part 185 high instead of the 135 of the starting page.
    EXPECT_EQ(height, 185 + window.GetBottomPageHeight(window.tsProgress));
    EXPECT_EQ(FExitCode, 0);
}

// The welcome page reads "<product> Setup Wizard" over its logo, and every text of the install
// page fits its place.
TEST_F(EmuSetupWindow, TheWelcomePageShowsItsHeadingAndEveryTextFits)
{
    TfmMain &window = Open();
    // Visibility and layout are checked once the window is on screen; before that, sizes may not
    // be final.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.lbHeader->isVisible());
    EXPECT_TRUE(window.lbHeader->text().endsWith(QStringLiteral(" Setup Wizard")))
        << window.lbHeader->text().toStdString();
    SaveScreenshot(window, QStringLiteral("SetupWelcome"));
    // Compared with an empty list rather than tested for emptiness, so a failure prints the faults
    // found.
    EXPECT_EQ(qel::test::LayoutFaults(&window), QStringList());
}

TEST_F(EmuSetupWindow, ProceedingNeedsBothAgreements)
{
    TfmMain &window = Open();
    // With neither box ticked the hint asks for the licence first; the next click, with the
    // licence accepted, must move it on to personal data.
    QTest::mouseClick(window.btDownload, Qt::LeftButton);
    EXPECT_TRUE(window.FBalloonHint->isVisible());
    EXPECT_TRUE(window.FBalloonHint->text().contains(QStringLiteral("License Agreement")));
    QTest::mouseClick(window.FrameAgreements->chkAgreeWithLicense, Qt::LeftButton);
    QTest::mouseClick(window.btDownload, Qt::LeftButton);
    EXPECT_TRUE(window.FBalloonHint->text().contains(QStringLiteral("personal data")));
    // Neither refused click may have reached the maker.
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/maker/download")).isEmpty());
}

struct TWindowFailureCase
{
    const char *Name;
    const char *UpdateError; // the maker's error reply, "" for none
    const char *FaultSuffix; // a 500 on the installer path plus this, nullptr for none
    // Kept as text because it goes straight into an environment variable.
    const char *InstallerExit;
    const char *Message;
    // Decides two expectations: whether the antivirus hint follows the message and whether the
    // fail label is sent to analytics.
    bool DownloadFailed;
    bool Tampered = false;     // the installer served changed after signing
    const char *Fault = "500"; // the fault of the installer path plus FaultSuffix
};

// CTest lists the case by its name.
void PrintTo(const TWindowFailureCase &ACase, std::ostream *AStream)
{
    *AStream << ACase.Name;
}

class EmuSetupWindowFailure : public EmuSetupWindow,
                              public ::testing::WithParamInterface<TWindowFailureCase>
{
};

TEST_P(EmuSetupWindowFailure, GoesBackToTheStartingPageWithItsText)
{
    const TWindowFailureCase &c = GetParam();
    if (*c.UpdateError) {
        ASSERT_TRUE(Emulator().SetMaker(
            {{QStringLiteral("updateError"), QString::fromUtf8(c.UpdateError)}}));
    }
    // nullptr arms no fault, while an empty suffix arms it on the installer path itself. The count
    // of 100000 is meant to outlast the retries, so no later attempt gets through.
    if (c.FaultSuffix) {
        ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), 100000,
                                     QUrl(Emulator().InstallerUrl()).path() +
                                         QString::fromLatin1(c.FaultSuffix)));
    }
    if (c.Tampered) {
        ASSERT_TRUE(Emulator().SetMaker({{QStringLiteral("tamperInstaller"), true}}));
    }
    // Replaces the "0" from SetUp and has to be set before the installer is started.
    qputenv("FAKE_INSTALLER_EXIT", c.InstallerExit);
    FScreenshotOnWarning = QStringLiteral("SetupFailed");
    TfmMain &window = Open();
    AgreeAndDownload(window);

    // One failure must give exactly one message, however many attempts were made. The assertion
    // also guards the access to the first entry.
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_EQ(FMessages.at(0),
              QString::fromUtf8(c.Message) + (c.DownloadFailed ? KHint : QString()));
    EXPECT_EQ(window.pcBottom->currentWidget(), window.tsInput);
    EXPECT_EQ(window.pcTop->currentWidget(), window.tsMain);
    EXPECT_EQ(window.height(), 135 + window.GetBottomPageHeight(window.tsInput));
    // After a failure the window stays open for another try, so no exit was requested.
    EXPECT_EQ(FExitCode, -1);
    EXPECT_FALSE(QFile::exists(StartedMarker()));
    EXPECT_EQ(SentLabels().contains(QStringLiteral("User_downloaded_Kd_fail")), c.DownloadFailed);
}

// The trailing values override the defaults of Tampered and Fault. TamperedInstaller ends in true,
// true: the download counts as failed and the file is changed after signing. EveryReplyCutShort
// has to spell out false for Tampered to reach Fault.
INSTANTIATE_TEST_SUITE_P(
    Emu, EmuSetupWindowFailure,
    ::testing::Values(
        TWindowFailureCase{"ErrorReply", "Limit reached", nullptr, "0", "Limit reached", true},
        TWindowFailureCase{"HtmlServerError", "", "", "0", "Unable to download installer.", true},
        TWindowFailureCase{"NoSignature", "", ".sig", "0", "Unable to download installer.", true},
        TWindowFailureCase{"TamperedInstaller", "", nullptr, "0", "Unable to download installer.",
                           true, true},
        TWindowFailureCase{"InstallerFails", "", nullptr, "3", "Installation failed (exit code 3).",
                           false},
        TWindowFailureCase{"EveryReplyCutShort", "", "", "0", "Unable to download installer.", true,
                           false, "cut"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuSetupWindow, UpdateClosesTheRunningProgramAndDownloadsOnce)
{
    // No process is started for this number; the window merely derives the name of the local
    // server from it.
    const qint64 fakePid = 4242420;
    QLocalServer tillora;
    // On Unix a crashed run can leave its socket file behind, and listening on the same name would
    // then fail.
    QLocalServer::removeServer(qel::CloseRequestServerName(fakePid));
    ASSERT_TRUE(tillora.listen(qel::CloseRequestServerName(fakePid)));
    QByteArray received;
    // Plays the running program: takes the connection and collects what is sent. The inner lambda
    // copies the client pointer, since that variable is gone when the data arrives.
    QObject::connect(&tillora, &QLocalServer::newConnection, [&] {
        QLocalSocket *client = tillora.nextPendingConnection();
        QObject::connect(client, &QLocalSocket::readyRead,
                         [&received, client] { received += client->readAll(); });
    });
    // The address already carries mini_installer=1, which sets up the check below that the
    // parameter is not added a second time.
    const QString url =
        Emulator().UpdateServiceUrl() +
        QStringLiteral("?product_code=kd_shopify&action=get_update&version=2.0&mini_installer=1");
    // The update command line holds the word, the download address, the new version and the
    // process id of the program to close.
    TfmMain &window =
        Open({QStringLiteral("/UPDATE"), url, QStringLiteral("2.0"), QString::number(fakePid)});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Update - Vantrel for Shopify"));
    EXPECT_EQ(window.lUpdateMainLabel->text(),
              QStringLiteral("Vantrel for Shopify v2.0 is available for download"));
    EXPECT_EQ(window.pcBottom->currentWidget(), window.tsUpdateBottom);
    EXPECT_EQ(window.btUpdateUpdateBottom->text(),
              QStringLiteral("Install (Vantrel will be closed)"));
    SaveScreenshot(window, QStringLiteral("SetupUpdate"));

    QTest::mouseClick(window.btUpdateUpdateBottom, Qt::LeftButton);

    // Lets the event loop run so that the server above gets to read data still waiting in its
    // socket.
    TMainThread::WaitFor([] { return false; }, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(received, QByteArray("1221"));
    const QJsonArray downloads = Emulator().Requests(QStringLiteral("/maker/update.php"));
    ASSERT_FALSE(downloads.isEmpty());
    const QString query = downloads.at(0).toObject().value(QStringLiteral("path")).toString();
    // Counts the occurrences instead of looking for one, because a doubled parameter would still
    // be found.
    EXPECT_EQ(query.count(QStringLiteral("mini_installer=1")), 1) << query.toStdString();
    EXPECT_EQ(FExitCode, 0);
    EXPECT_TRUE(SentLabels().contains(QStringLiteral("User_updated_Kd_success")));
}

TEST(SetupCommandLine, UpdateModeNeedsFourParametersAndTheWordFirst)
{
    EXPECT_TRUE(
        TfmBaseMainForm::IsUpdateCommandLine({QStringLiteral("/UPDATE"), QStringLiteral("u"),
                                              QStringLiteral("unknown"), QStringLiteral("0")}));
    // One parameter short, as the process id is left out; the list after it has all four but
    // starts with another word.
    EXPECT_FALSE(TfmBaseMainForm::IsUpdateCommandLine(
        {QStringLiteral("/update"), QStringLiteral("u"), QStringLiteral("1.0")}));
    EXPECT_FALSE(
        TfmBaseMainForm::IsUpdateCommandLine({QStringLiteral("/install"), QStringLiteral("u"),
                                              QStringLiteral("1.0"), QStringLiteral("7")}));
}
} // namespace
