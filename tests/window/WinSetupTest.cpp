/*
 * Checks the road of an update, from the updater copy that the release-notes page starts to the
 * setup window that closes the running program, installs and starts the new one. The base fixture
 * gives each test a private runtime folder and can start the built program as a separate process.
 * The derived fixture points the setup's settings at the emulator and at test folders, and must do
 * so before a window is made. The setup window runs in the test process, with a hook that records
 * its exit code. A click on its update button returns after the whole road has run, so results are
 * read straight after it.
 */
#include <csignal>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "MI.Environment.h"
#include "MI.FMX.GoogleAnalytics.h"
#include "MI.Main.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Redirector.h"
#include "View.ReleaseNotes.h"
#include "WinHarness.h"
#include "uInstallerCobranding.h"

namespace {
// Written to the settings by the tests and looked for again in the hits, which shows where a hit
// took its ID from.
const QString KTrackID = QStringLiteral("UA-775533-9");

// The setup program's hits (the older protocol) with this action.
QJsonArray SetupHits(const QJsonArray &AHits, const QString &AAction)
{
    QJsonArray found;
    for (const QJsonValue &hit : AHits) {
        const QJsonObject object = hit.toObject();
        // A hit counts only if its protocol is "ua" and its "ea" parameter equals the action. Just
        // the parameters are kept, so callers read "tid" or "el" directly from an entry.
        if (object.value(QStringLiteral("protocol")).toString() == QLatin1String("ua") &&
            object.value(QStringLiteral("params"))
                    .toObject()
                    .value(QStringLiteral("ea"))
                    .toString() == AAction)
            found.append(object.value(QStringLiteral("params")));
    }
    return found;
}

// The process whose program is AProgram, 0 when none runs.
qint64 ProcessRunning(const QString &AProgram)
{
    // The exe link in /proc names the resolved file, so the program's path is resolved as well. A
    // symbolic link in the path would otherwise prevent a match.
    const QString target = QFileInfo(AProgram).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        // /proc also has folders that are no processes, such as "sys". Their names do not convert
        // to a number and are passed over.
        const qint64 pid = entry.toLongLong(&isNumber);
        if (isNumber &&
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == target)
            return pid;
    }
    return 0;
}

// The emulator serves the tests' fake product installer, signed with its key.
class WinSetupTest : public qel::WinHarnessTest
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once for a suite and not for each test, so the installer is given to the emulator
        // as arguments when it starts.
        qel::StoreEmulatorOptions options;
        options.ExtraArguments = {QStringLiteral("--installer"),
                                  QStringLiteral(QEL_FAKE_INSTALLER)};
        StartSuite(options);
    }

    void SetUp() override
    {
        WinHarnessTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
        // The environment belongs to the whole process, so the old value is kept for TearDown() to
        // put back.
        FOldRuntime = qgetenv("XDG_RUNTIME_DIR");
        ASSERT_TRUE(QDir().mkpath(RuntimeDir()));
        // By the XDG convention a runtime folder is open to its owner alone, which is mode 0700.
        QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", RuntimeDir().toUtf8());
    }

    void TearDown() override
    {
        // A test that fails halfway leaves the program running. It is ended here, before FDir
        // removes the folder that holds its executable and data.
        if (FTillora.state() != QProcess::NotRunning) {
            FTillora.kill();
            FTillora.waitForFinished(10000);
        }
        qputenv("XDG_RUNTIME_DIR", FOldRuntime);
        WinHarnessTest::TearDown();
    }

    QString RuntimeDir() const { return FDir.filePath(QStringLiteral("run")); }

    // The built program, as the merchant starts it: a copy beside its own "AppData" with the
    // demo settings. True once its main window has shown.
    bool StartTillora()
    {
        const QString program = FDir.filePath(QStringLiteral("Tillora"));
        FTilloraRoot = FDir.filePath(QStringLiteral("AppData"));
        // QFile::copy() does not overwrite, so this can succeed only once in a test.
        if (!QFile::copy(QStringLiteral(QEL_TILLORA_BINARY), program) ||
            !QDir().mkpath(FTilloraRoot) || !WriteSettingsTo(FTilloraRoot))
            return false;
        // The owner's execute right is needed to start the copy, whatever rights came with the
        // file.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Taken after SetUp() changed XDG_RUNTIME_DIR, so the program shares the runtime folder
        // with the setup window in this process.
        FTillora.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        FTillora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FTillora.start(program, {});
        // A started process has not yet shown a window, so the log is polled for the line of the
        // main window, for up to 30 seconds.
        return FTillora.waitForStarted(10000) &&
               WaitFor(
                   [this] {
                       return qel::ProgramLogText(FTilloraRoot)
                           .contains(QStringLiteral("\"TMainView\" FormShow complete"));
                   },
                   30000);
    }

    // Declared first and therefore destroyed last, after the process that runs from this folder.
    QTemporaryDir FDir;
    QByteArray FOldRuntime;
    QProcess FTillora;
    QString FTilloraRoot;
};

TEST_F(WinSetupTest, UpdaterCopyTracksWithItsDataRoot)
{
    ASSERT_TRUE(StartProgram());
    // A track ID no other settings file holds: the copy can only have it from the data root.
    {
        // The inner block matters: QSettings writes its changes at the latest when it is
        // destroyed, so the file is complete before the updater copy starts.
        QSettings ini(DataRoot() + QStringLiteral("Tillora.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Analytics/TrackID"), KTrackID);
    }
    // Forgets the hits of the program's own start, so that the ones counted below come from the
    // copy.
    ASSERT_TRUE(Emulator().ClearRequests());
    TViewReleaseNotes::SetUpdaterDir(QStringLiteral(QEL_UPDATER_DIR));
    TViewReleaseNotes view;
    const QString copy = TViewReleaseNotes::UpdaterCopyPath();
    // The copy must land in this test's runtime folder, which also shows that XDG_RUNTIME_DIR was
    // followed.
    ASSERT_TRUE(copy.startsWith(RuntimeDir())) << copy.toStdString();

    // The view is never shown. Its download step is called directly, without the button.
    ASSERT_TRUE(
        view.DownloadNewVersion(TURLManager::DownloadUpdate(QStringLiteral("2023.8.0.120"))));

    EXPECT_TRUE(WaitFor(
        [this] { return !SetupHits(Emulator().AnalyticsHits(), QStringLiteral("Open")).isEmpty(); },
        20000));
    const QJsonArray opens = SetupHits(Emulator().AnalyticsHits(), QStringLiteral("Open"));
    // The wait above ends at the first hit, and this makes sure there is no second one by then.
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens.at(0).toObject().value(QStringLiteral("tid")).toString(), KTrackID);
    EXPECT_EQ(opens.at(0).toObject().value(QStringLiteral("el")).toString(),
              QStringLiteral("Mini Installer"));

    // The copy waits for the merchant on its update page; the test ends it.
    qint64 updater = 0;
    // The process ID is stored while polling, because the signal below needs it.
    EXPECT_TRUE(WaitFor([&] { return (updater = ProcessRunning(copy)) != 0; }, 5000));
    // kill() with 0 would signal the whole process group, the test included.
    if (updater != 0) {
        ::kill(pid_t(updater), SIGTERM);
        // Waits until the copy is really gone, so that it does not outlive the test.
        EXPECT_TRUE(WaitFor([&] { return ProcessRunning(copy) == 0; }, 10000));
    }
    // The updater folder is a static setting that would carry over into later tests, so it is set
    // again here.
    TViewReleaseNotes::SetUpdaterDir(QString());
    QFile::remove(copy);
}

// The update road in this process (the setup program's window) against the real program.
class WinSetupUpdateTest : public WinSetupTest
{
protected:
    void SetUp() override
    {
        WinSetupTest::SetUp();
        UseProgramSettings();
        // The registry, the services, the signature key and the analytics all point to the test
        // folder or the emulator. The values are set after UseProgramSettings() and before a
        // window exists to read them.
        auto set = [](const char *AKey, const QString &AValue) {
            qel::ProgramSettings::SetValue(QLatin1String(AKey), AValue);
        };
        set("Registry/Root", FDir.filePath(QStringLiteral("registry")));
        set("Web/UpdateServiceUrl", Emulator().UpdateServiceUrl());
        set("Web/ProductUrl", Emulator().ProductUrl());
        set("Update/SignaturePublicKey", Emulator().SigningPublicKey());
        set("Analytics/Host", Emulator().AnalyticsHost());
        set("Analytics/TrackID", KTrackID);
        // The fake installer gets its instructions through the environment, which a child process
        // inherits. They must be in place before the click that starts it.
        qputenv("FAKE_SETTINGS", qel::ProgramSettings::FileName().toUtf8());
        qputenv("FAKE_INSTALL_DIR", FDir.filePath(QStringLiteral("installed")).toUtf8());
        qputenv("FAKE_STARTED", StartedMarker().toUtf8());
        qputenv("FAKE_APP_ID", QByteArrayLiteral("{23682A8E-B673-4D26-A4D7-2238B6740F3B}"));
        qputenv("FAKE_INSTALLER_EXIT", "0");
        RegisterMIEnvironment();
        RegisterMIGoogleAnalytics();
        ResetInstallerCobranding();
        // The source asks AppEnvironment() at each call, so RegisterMIEnvironment() must have run
        // before the first address is built.
        qel::SetURLProductSource([] {
            return qel::TURLProduct{AppEnvironment().ProductCode(), AppEnvironment().ProductUrl()};
        });
        // The hook keeps the exit code in the fixture, and the test goes on to check it.
        TfmBaseMainForm::SetExitHook([this](int ACode) { FExitCode = ACode; });
    }

    void TearDown() override
    {
        // The window goes first, while the hook, the address source and the tracker it may use
        // still exist. The hook captures this fixture, so it must not stay set after the test.
        FWindow.reset();
        TfmBaseMainForm::SetExitHook(nullptr);
        qel::SetURLProductSource(nullptr);
        FreeMIAnalyticsTracker();
        SetMIAnalyticsTrackerClass(nullptr);
        WinSetupTest::TearDown();
    }

    // The path handed over in FAKE_STARTED. A file there means that the newly installed program
    // has run.
    QString StartedMarker() const { return FDir.filePath(QStringLiteral("started")); }

    std::unique_ptr<TfmMain> FWindow;
    // The value -1 means that the exit hook was not called, so tests can tell "did not end" from
    // "ended with 0".
    int FExitCode = -1;
};

TEST_F(WinSetupUpdateTest, InstallClosesTheRunningProgramAndStartsTheNewOne)
{
    // Started before the window is made, because its process ID is one of the window's arguments.
    ASSERT_TRUE(StartTillora());
    ASSERT_TRUE(Emulator().ClearRequests());
    const QString url = TURLManager::DownloadUpdate(QStringLiteral("2023.8.0.120"));
    // The last argument names the process that setup has to close. Tests without a running program
    // pass "0" there.
    FWindow = std::make_unique<TfmMain>(QStringList{QStringLiteral("/UPDATE"), url,
                                                    QStringLiteral("2023.8.0.120"),
                                                    QString::number(FTillora.processId())});
    FWindow->show();
    ASSERT_TRUE(WaitFor([this] { return FWindow->isVisible(); }));
    Pump(300);
    EXPECT_EQ(FWindow->pcTop->currentWidget(), FWindow->tsUpdate);
    EXPECT_EQ(FWindow->lUpdateMainLabel->text(),
              QStringLiteral("Vantrel for Shopify v2023.8.0.120 is available for download"));
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("SetupUpdate"), FWindow.get()));

    QTest::mouseClick(FWindow->btUpdateUpdateBottom, Qt::LeftButton);

    EXPECT_EQ(FExitCode, 0);
    // Neither a question nor an error may have come up on the way. If one did, its text is
    // printed.
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(QLatin1Char('|')).toStdString();
    // Its end may already have been seen while the download ran.
    ASSERT_TRUE(FTillora.state() == QProcess::NotRunning || FTillora.waitForFinished(30000))
        << "the running program closed";
    // A normal exit with code 0 shows that the program closed by itself and was not killed by a
    // signal.
    EXPECT_EQ(FTillora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FTillora.exitCode(), 0);
    const QString log = qel::ProgramLogText(FTilloraRoot);
    EXPECT_TRUE(log.contains(QStringLiteral("\"TMainView\" FormClose")));
    EXPECT_TRUE(log.contains(QStringLiteral("Tillora finalizing...")));
    const QJsonArray downloads = Emulator().Requests(QStringLiteral("/maker/update.php"));
    QStringList installers;
    for (const QJsonValue &request : downloads) {
        // The running program's own version check asks the same address.
        const QString path = request.toObject().value(QStringLiteral("path")).toString();
        // The signature's address begins with the installer's own, so "/maker/update.php.sig" has
        // to be left out by name. Of the rest, only requests with action=get_update are downloads.
        if (!path.startsWith(QLatin1String("/maker/update.php.sig")) &&
            path.contains(QLatin1String("action=get_update")))
            installers.append(path);
    }
    ASSERT_EQ(installers.size(), 1) << installers.join(QLatin1Char(' ')).toStdString();
    // Counting the parameter, and not just looking for it, also catches an address to which it was
    // added twice.
    EXPECT_EQ(installers.at(0).count(QStringLiteral("mini_installer=1")), 1)
        << installers.at(0).toStdString();
    // The new program is a process of its own and may write its marker a little after setup has
    // ended.
    EXPECT_TRUE(WaitFor([this] { return QFile::exists(StartedMarker()); }, 5000))
        << "the new program started";
}
// The setup program's message boxes over its own window, in both modes: each one draws its
// panel and shows its whole text and its buttons, though the window is lower than the panel.
struct TSetupBoxCase
{
    // Used for the test's name and for the picture's file name, so it must be unique and hold only
    // letters, digits and underscores, as GoogleTest asks.
    const char *Name;
    // Chooses between the update page and the install page through the arguments given to the
    // window.
    bool UpdateMode;
    enum TShow
    {
        ExitQuestion,
        CancelQuestion,
        DownloadFailed,
        ServerMessage
    } Show;
};

void PrintTo(const TSetupBoxCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Adds only the parameter. The settings, the exit hook and the window come from the parent
// fixture.
class WinSetupBoxTest : public WinSetupUpdateTest,
                        public ::testing::WithParamInterface<TSetupBoxCase>
{
};

TEST_P(WinSetupBoxTest, ReadsWholeOverTheSetupWindow)
{
    const TSetupBoxCase &c = GetParam();
    // Without arguments the window opens for an installation. The "0" says that there is no
    // running program to close.
    const QStringList arguments =
        c.UpdateMode ? QStringList{QStringLiteral("/UPDATE"),
                                   TURLManager::DownloadUpdate(QStringLiteral("2023.8.0.120")),
                                   QStringLiteral("2023.8.0.120"), QStringLiteral("0")}
                     : QStringList{};
    FWindow = std::make_unique<TfmMain>(arguments);
    FWindow->show();
    // The boxes are drawn over the window, so it has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    Pump(300);
    // Set before a box opens. The name is the one under which the picture is looked for at the
    // end.
    ShowDialogsOnScreen(QStringLiteral("WinSetupBoxTest.") + QLatin1String(c.Name));
    switch (c.Show) {
    case TSetupBoxCase::ExitQuestion:
        // Queued before close(), which asks its question and returns only when it is answered.
        // "No" must keep the window open, so close() gives false.
        QueueAnswer(mrNo);
        EXPECT_FALSE(FWindow->close());
        break;
    case TSetupBoxCase::CancelQuestion:
        QueueAnswer(mrNo);
        // The same answer here means that the merchant does not want to cancel, so setup would go
        // on.
        EXPECT_FALSE(FWindow->ConfirmCancel());
        break;
    case TSetupBoxCase::DownloadFailed:
        // The message has a line break and a long second sentence, so it needs several lines in
        // the box.
        FWindow->ReturnToForm(QStringLiteral("Unable to download installer.\r\nIf you are using "
                                             "some antivirus program try to turn it off until "
                                             "download is complete."));
        break;
    case TSetupBoxCase::ServerMessage:
        qel::ShowMessage(QStringLiteral("A new version of Vantrel for Shopify is out: it brings "
                                        "faster bulk edits and a new inventory view."));
        break;
    }
    // Exactly one box: a question must not be asked twice or be followed by another message.
    EXPECT_EQ(Dialogs().size(), 1);
    EXPECT_TRUE(FWindow->isVisible());
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(QEL_SCREENSHOT_DIR "/WinSetupBoxTest.") +
                                  QLatin1String(c.Name) + QStringLiteral(".png")));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, WinSetupBoxTest,
    ::testing::Values(TSetupBoxCase{"ExitFromTheUpdatePage", true, TSetupBoxCase::ExitQuestion},
                      TSetupBoxCase{"ExitFromTheInstallPage", false, TSetupBoxCase::ExitQuestion},
                      TSetupBoxCase{"CancelTheUpdate", true, TSetupBoxCase::CancelQuestion},
                      TSetupBoxCase{"CancelTheInstallation", false, TSetupBoxCase::CancelQuestion},
                      TSetupBoxCase{"UpdateDownloadFailed", true, TSetupBoxCase::DownloadFailed},
                      TSetupBoxCase{"InstallDownloadFailed", false, TSetupBoxCase::DownloadFailed},
                      TSetupBoxCase{"ServerMessage", false, TSetupBoxCase::ServerMessage}),
    [](const ::testing::TestParamInfo<TSetupBoxCase> &AInfo) {
        return std::string(AInfo.param.Name);
    });

// A termination signal while the installer downloads: setup ends at once, without a question,
// and leaves no temporary folder behind.
TEST_F(WinSetupUpdateTest, ASignalDuringTheDownloadEndsSetupAndRemovesItsTemporaryFolder)
{
    // Qt takes its temporary folder from TMPDIR. With an empty one of the test's own, whatever
    // setup leaves behind can be seen.
    const QString temp = FDir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.toUtf8());
    const QString url = TURLManager::DownloadUpdate(QStringLiteral("2023.8.0.120"));
    // The stalled answer keeps the download open, so that the signal meets it halfway.
    ASSERT_TRUE(
        Emulator().Fault(QStringLiteral("stall"), 1, QStringLiteral("/maker/update.php"), 60000));
    FWindow = std::make_unique<TfmMain>(QStringList{
        QStringLiteral("/UPDATE"), url, QStringLiteral("2023.8.0.120"), QStringLiteral("0")});
    // Must come before the signal: it goes to this very process, and by default SIGTERM would end
    // the whole test run.
    FWindow->EndOnTerminationSignals();
    FWindow->show();
    ASSERT_TRUE(WaitFor([this] { return FWindow->isVisible(); }));
    QStringList during;
    // Started before the click because the click does not return until setup ends. The timer fires
    // in the event loop that runs meanwhile, 1.5 seconds in.
    QTimer::singleShot(1500, QCoreApplication::instance(), [&] {
        // The folder is listed just before the signal, since it must be gone when setup has ended.
        during = QDir(temp).entryList({QStringLiteral("Tillorasetup-*")}, QDir::Dirs);
        ::kill(::getpid(), SIGTERM);
    });
    QElapsedTimer ending;
    ending.start();
    // The click runs the whole road: it returns once setup has ended.
    QTest::mouseClick(FWindow->btUpdateUpdateBottom, Qt::LeftButton);
    const qint64 elapsed = ending.elapsed();
    qputenv("TMPDIR", oldTemp);

    EXPECT_EQ(during.size(), 1) << "the download runs in its temporary folder";
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The limit lies far below the 60000 given to the stall, so a setup that waited for the
    // download to finish would fail here.
    EXPECT_LT(elapsed, 15000);
    EXPECT_FALSE(FWindow->isVisible());
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(QLatin1Char('|')).toStdString();
    // The hook was not called, so the code still has its first value.
    EXPECT_EQ(FExitCode, -1) << "nothing was installed";
}

// The installation went through, but the installed program cannot run: the window says so and
// setup ends with an exit code that is not 0.
TEST_F(WinSetupUpdateTest, AProgramThatCannotStartIsReportedAndSetupExitsWithAnError)
{
    // Inherited by the fake installer, so it must be set before the click that runs it.
    qputenv("FAKE_STUB_NOT_EXECUTABLE", "1");
    const QString url = TURLManager::DownloadUpdate(QStringLiteral("2023.8.0.120"));
    FWindow = std::make_unique<TfmMain>(QStringList{
        QStringLiteral("/UPDATE"), url, QStringLiteral("2023.8.0.120"), QStringLiteral("0")});
    FWindow->show();
    ASSERT_TRUE(WaitFor([this] { return FWindow->isVisible(); }));
    ShowDialogsOnScreen(QStringLiteral("SetupProgramNotStarted.Warning"));
    QTest::mouseClick(FWindow->btUpdateUpdateBottom, Qt::LeftButton);
    // Removed right after the click and before the checks, as a failed ASSERT would leave the test
    // early and pass the variable on to later tests.
    qunsetenv("FAKE_STUB_NOT_EXECUTABLE");

    // The first value, -1, is not 0 either, so the next check is needed to show that setup really
    // ended.
    EXPECT_NE(FExitCode, 0);
    EXPECT_NE(FExitCode, -1) << "setup did not end";
    ASSERT_EQ(Dialogs().size(), 1);
    EXPECT_TRUE(Dialogs().at(0).contains(QLatin1String("could not be started")))
        << Dialogs().at(0).toStdString();
    // The message must also stay in the window, on its progress page, after the box has been
    // closed.
    EXPECT_EQ(FWindow->pcBottom->currentWidget(), FWindow->tsProgressMarq);
    EXPECT_TRUE(FWindow->lbProgressMarguee->text().contains(QLatin1String("could not be started")));
    // Confirms that the new program did not run, so the reported failure was a real one.
    EXPECT_FALSE(QFile::exists(StartedMarker()));
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("SetupProgramNotStarted"), FWindow.get()));
}
} // namespace
