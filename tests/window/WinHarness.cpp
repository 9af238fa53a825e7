/*
 * Runs the whole program inside the test process, works its windows with simulated input and takes
 * it down again. SetUp redirects process-wide state (data root, lock folder, message boxes, modal
 * forms), and TearDown puts it back once ShutDown has finalised the program. What a test chooses
 * beforehand only sits in fields until WriteSettingsTo, called by StartProgram, turns it into
 * files, so those choices must come first. After the start, the test's own thread keeps the
 * program moving: WaitFor and Pump process its events, and the lookups and clicks build on them.
 * Message boxes take their answers from a queue, either silently or through a real click in
 * PresentOnScreen.
 */
#include "WinHarness.h"

#include <csignal>
#include <iostream>

#include <unistd.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include "ChildProcess.h"
#include "Frame.NavMenu.h"
#include "LayoutCheck.h"
#include "Qel.CheckNewVersion.h"
#include "Qel.CloseRequest.h"
#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Dialogs.h"
#include "Qel.HttpClient.h"
#include "Qel.Platform.Posix.h"
#include "Qel.Services.h"
#include "Qel.SysUtils.h"
#include "Qel.UITypes.h"
#include "Shopify.Core.h"
#include "Shopify.Data.App.h"
#include "Shopify.Services.h"
#include "Shopify.Startup.h"
#include "View.Child.h"
#include "View.Main.h"
#include "View.ReleaseNotes.h"
#include "WinStandIns.h"

namespace qel {
// Joins the log files in the folder's listing order. A file that cannot be opened is skipped and a
// missing folder gives an empty text, so an empty result does not prove that nothing was logged.
QString ProgramLogText(const QString &ADataRoot)
{
    QString text;
    const QDir logs(ADataRoot + QStringLiteral("/Logs"));
    for (const QString &name : logs.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

namespace {
// A sanitizer build runs the program several times slower; its waits stretch alike.
#if defined(__SANITIZE_THREAD__)
constexpr int WaitScale = 6;
#elif defined(__SANITIZE_ADDRESS__)
// With this factor WaitFor's default of 10000 ms becomes 30000 ms.
constexpr int WaitScale = 3;
#else
constexpr int WaitScale = 1;
#endif

// Names that get a TWinStandInList when no class is registered under them; see
// RegisterStandInViews.
const char *const ListViews[] = {"TChildProducts", "TChildCollections", "TChildLocations",
                                 "TChildGraphQL"};
// The same for full views, which get a TWinStandInView instead.
const char *const FullViews[] = {"TViewSettings", "TViewReleaseNotes"};
} // namespace

void WinHarnessTest::SetUp()
{
    // The base class goes first, since the settings written later are built from its emulator's
    // ready values.
    StoreEmulatorTest::SetUp();
    FRoot = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(FRoot->isValid());
    QDir(FRoot->path()).mkpath(QStringLiteral("AppData"));
    QDir(FRoot->path()).mkpath(QStringLiteral("locks"));
    // A test run by another one for it works in that test's data root.
    const QString parentRoot = qEnvironmentVariable(DataRootEnvironment);
    // In a child process the temporary folder is still created, but then serves only for locks and
    // helper files; the data comes from the parent test.
    FDataRoot = parentRoot.isEmpty() ? FRoot->filePath(QStringLiteral("AppData")) : parentRoot;
    // CacheValue appends "Data" straight to this path, so the separator must be there:
    // ".../AppData/" gives ".../AppData/Data".
    if (!FDataRoot.endsWith(QLatin1Char('/')))
        FDataRoot += QLatin1Char('/');
    TQelPath::SetDataRootOverride(FDataRoot);
    TNamedMutex::SetLockDir(FRoot->filePath(QStringLiteral("locks")));
    // The message is recorded before an answer is picked, so Dialogs() lists boxes in the order
    // they were asked for, including those answered by default.
    FPreviousDialog = SetDialogFunction([this](const TDialogRequest &ARequest) {
        FDialogs << ARequest.Message;
        TModalResult answer = ModalResultOf(ARequest.DefaultButton);
        if (!FAnswers.empty()) {
            answer = FAnswers.front();
            FAnswers.pop_front();
        }
        // Without a picture name no window is opened at all; the answer goes straight back to the
        // caller.
        return FDialogPicture.isEmpty() ? answer : PresentOnScreen(ARequest, answer);
    });
    SetFormModalFunction(
        [this](QWidget *AForm) { return FModalHandler ? FModalHandler(AForm) : int(mrCancel); });
}

void WinHarnessTest::TearDown()
{
    // Every class the screens created by name was registered under that name.
    EXPECT_EQ(qel::TClassRegistry::Instance().MissedNames(), QStringList());
    // The program ends while the redirected folders and dialog functions are still in place, so a
    // question asked during the shut-down is still answered here and does not block the test.
    ShutDown();
    // The calls file exists only after the recorder has run, so an updater copy is removed only
    // when this test caused one. FRoot is tested first because UpdaterCalls dereferences it.
    if (FRoot && QFileInfo::exists(UpdaterCalls()))
        QFile::remove(TViewReleaseNotes::UpdaterCopyPath());
    TViewReleaseNotes::SetUpdaterDir(QString());
    SetFormModalFunction(nullptr);
    SetDialogFunction(FPreviousDialog);
    TNamedMutex::SetLockDir(QString());
    TQelPath::SetDataRootOverride(QString());
    // Deletes the temporary folder with everything in it, so it comes after the program and the
    // overrides that point into it are gone.
    FRoot.reset();
    StoreEmulatorTest::TearDown();
}

void WinHarnessTest::UseNoSettings()
{
    // Each of these two setters clears the other's flag, so the last call wins. WriteSettingsTo
    // tests FNoSettings first and would ignore custom settings if it stayed set.
    FNoSettings = true;
    FCustomSettings = false;
}

void WinHarnessTest::UseSettings(const QByteArray &ASettingsDat)
{
    FNoSettings = false;
    FCustomSettings = true;
    FCustom = ASettingsDat;
}

QString WinHarnessTest::DataRoot() const
{
    return FDataRoot;
}

test::TChildResult WinHarnessTest::RunTestInChild(const QString &ATestName, int ATimeoutMs) const
{
    const QByteArray ready = QJsonDocument(Emulator().ReadyInfo()).toJson(QJsonDocument::Compact);
    // The variables are set on this process for the child to inherit and removed once it has
    // ended; left in place, a later SetUp in this process would take the data root for a parent's.
    qputenv(AttachEnvironment, ready);
    qputenv(DataRootEnvironment, DataRoot().toUtf8());
    // What a child that is killed leaves behind goes with this test's folder.
    const QByteArray tmp = qgetenv("TMPDIR");
    // QTemporaryDir follows TMPDIR, so the child's own FRoot is created inside this test's folder.
    qputenv("TMPDIR", FRoot->path().toUtf8());
    const test::TChildResult result =
        test::RunChild(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=") + ATestName,
                        QStringLiteral("--gtest_also_run_disabled_tests")},
                       {}, {}, ATimeoutMs * WaitScale);
    qunsetenv(AttachEnvironment);
    qunsetenv(DataRootEnvironment);
    // An unset and an empty TMPDIR look the same here; both end up unset.
    if (tmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    return result;
}

void WinHarnessTest::OverrideDemoValue(const QString &AKey, const QJsonValue &AValue)
{
    // Setting the same key again replaces its earlier value.
    FDemoOverrides.insert(AKey, AValue);
}

void WinHarnessTest::AddConnection(const QString &AConfigName, const QJsonObject &AOverrides)
{
    FExtraConnections.emplace_back(AConfigName, AOverrides);
}

// Hands the ready values to the demo-settings script through a file and waits for the script to
// end. Every call reuses the same ready.json, which works because the runs follow one another.
bool WinHarnessTest::RunDemoSettings(const QJsonObject &AReady, const QString &AConfigName,
                                     const QString &ADataRoot)
{
    const QString ready = FRoot->filePath(QStringLiteral("ready.json"));
    QFile file(ready);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QJsonDocument(AReady).toJson(QJsonDocument::Compact) + '\n');
    // Closing flushes the text to disk before the script reads it.
    file.close();
    // QEL_NODE names the Node.js program to use; without it "node" is looked up on the path.
    QString node = qEnvironmentVariable("QEL_NODE");
    if (node.isEmpty())
        node = QStringLiteral("node");
    const qel::test::TChildResult result =
        qel::test::RunChild(node, {StoreEmulator::ScriptDir() + QStringLiteral("/demo-settings.js"),
                                   QStringLiteral("--ready"), ready, QStringLiteral("--appdata"),
                                   ADataRoot, QStringLiteral("--config-name"), AConfigName});
    if (!result.Ok()) {
        ADD_FAILURE() << "demo-settings.js failed: " << result.Error.toStdString() << ' '
                      << result.Errors.toStdString();
        return false;
    }
    return true;
}

bool WinHarnessTest::WriteSettingsTo(const QString &ADataRoot)
{
    // The list is written newest first: the extra connections go first, the demo's last.
    for (const auto &[name, overrides] : FExtraConnections) {
        // Each connection starts from a fresh copy of the ready values, so one connection's
        // overrides do not reach the next. With A and B added, the script runs for A, B and then
        // the demo, and the list reads demo, B, A.
        QJsonObject ready = Emulator().ReadyInfo();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            ready.insert(it.key(), it.value());
        if (!RunDemoSettings(ready, name, ADataRoot))
            return false;
    }
    QJsonObject ready = Emulator().ReadyInfo();
    for (auto it = FDemoOverrides.begin(); it != FDemoOverrides.end(); ++it)
        ready.insert(it.key(), it.value());
    if (!RunDemoSettings(ready, QStringLiteral("Demo store"), ADataRoot))
        return false;
    const QString settingsDat = QDir(ADataRoot).filePath(QStringLiteral("settings.dat"));
    // The script has to run even when no settings are wanted, because it also writes the ini; only
    // settings.dat is taken away again. If that file is not there, the removal fails and so does
    // this method.
    if (FNoSettings)
        return QFile::remove(settingsDat);
    // The script's settings.dat is replaced as a whole, so extra connections and demo overrides
    // have no effect on it.
    if (FCustomSettings) {
        QFile custom(settingsDat);
        if (!custom.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        custom.write(FCustom);
    }
    return true;
}

QString WinHarnessTest::LockDir() const
{
    return FRoot->filePath(QStringLiteral("locks"));
}

bool WinHarnessTest::StartProgramCopy(QProcess &AProcess, const QString &AProgram,
                                      const QString &AFolder, const QString &ARuntimeDir)
{
    const QString program = QDir(AFolder).filePath(QStringLiteral("Tillora"));
    // QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
    QFile::remove(program);
    if (!QFile::copy(AProgram, program) || !QDir().mkpath(ARuntimeDir)) {
        ADD_FAILURE() << "the program could not be copied to " << AFolder.toStdString();
        return false;
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A runtime folder must be accessible to its owner alone, as XDG_RUNTIME_DIR requires.
    QFile::setPermissions(ARuntimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ARuntimeDir);
    AProcess.setProcessEnvironment(env);
    // The program's error output appears in the test's own, while its standard output stays
    // readable through AProcess.
    AProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    AProcess.start(program, {});
    if (!AProcess.waitForStarted(10000)) {
        ADD_FAILURE() << "the program did not start: " << AProcess.errorString().toStdString();
        return false;
    }
    return true;
}

// Fills only the names that are still free, so it has to follow InitializeApp: a class registered
// by then keeps its name. This also makes repeated calls harmless.
void WinHarnessTest::RegisterStandInViews()
{
    for (const char *name : ListViews)
        if (!TClassRegistry::Instance().IsRegistered(QString::fromLatin1(name)))
            RegisterFrameClass<TWinStandInList>(QString::fromLatin1(name));
    for (const char *name : FullViews)
        if (!TClassRegistry::Instance().IsRegistered(QString::fromLatin1(name)))
            RegisterFrameClass<TWinStandInView>(QString::fromLatin1(name));
}

bool WinHarnessTest::StartProgram(int ATimeoutMs)
{
    if (!WriteSettingsTo(DataRoot())) {
        ADD_FAILURE() << "the test's settings could not be written";
        return false;
    }
    // Done before the program starts, so StoreRequests holds only what this start and the test
    // cause.
    if (!Emulator().ClearRequests())
        ADD_FAILURE() << "the emulator's records could not be cleared";
    InitializeApp();
    // FStarted and FRunning are separate so that ShutDown undoes just what was reached: if the
    // core throws or refuses, the units are still finalised but the core is not.
    FStarted = true;
    RegisterStandInViews();
    try {
        FRunning = TCore::Start();
    } catch (const std::exception &E) {
        ADD_FAILURE() << "start-up raised: " << E.what();
        return false;
    }
    if (!FRunning) {
        ADD_FAILURE() << "the core refused to start";
        return false;
    }
    // The forms are created once the loop runs; the splash goes when the run mode is out.
    const bool shown = WaitFor(
        [this] {
            // Looked up again on each pass because the splash service can go away during the
            // start. ISplash is cast to QWidget to ask for its visibility; a missing service
            // counts as not shown.
            std::shared_ptr<ISplash> splash;
            const bool splashShown = PlatformServiceSupports<ISplash>(splash) &&
                                     dynamic_cast<QWidget *>(splash.get()) &&
                                     dynamic_cast<QWidget *>(splash.get())->isVisible();
            return MainView() && MainView()->isVisible() && !splashShown &&
                   Core()->DataConnection() != nullptr;
        },
        ATimeoutMs);
    if (!shown) {
        ADD_FAILURE() << "the main window did not come up";
        return false;
    }
    // A missing exposure is recorded as a failure, yet the start still counts as done and the test
    // goes on.
    if (!QTest::qWaitForWindowExposed(MainView(), ATimeoutMs))
        ADD_FAILURE() << "the main window was not exposed";
    Pump(50);
    return true;
}

void WinHarnessTest::ShutDown()
{
    // The flags are cleared before the work they guard, so a second call, such as TearDown's after
    // a test's own, finds nothing left to do.
    if (FRunning) {
        FRunning = false;
        if (TCore *core = Core())
            core->Finallize();
    }
    if (FStarted) {
        FStarted = false;
        FinalizeApp();
        // The shut-down stopped the HTTP client of the process; a later start begins afresh.
        HttpClient::ResetShutdown();
    }
}

TCore *WinHarnessTest::Core() const
{
    return dynamic_cast<TCore *>(AppCore().get());
}

// Null before the core exists, while it has no main window yet and after the shut-down, so callers
// that may run at those times have to check.
TMainView *WinHarnessTest::MainView() const
{
    TCore *core = Core();
    return core ? qobject_cast<TMainView *>(core->MainView()) : nullptr;
}

// Tests the predicate before looking at the clock, so a condition that already holds succeeds even
// with a timeout of 0. The predicate runs many times and should be cheap and free of side effects.
bool WinHarnessTest::WaitFor(const std::function<bool()> &APredicate, int ATimeoutMs)
{
    // Widened to 64 bits before the multiplication, so that a long timeout cannot overflow an int.
    QDeadlineTimer deadline(qint64(ATimeoutMs) * WaitScale);
    while (!APredicate()) {
        if (deadline.hasExpired())
            return APredicate();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the loop from using a whole processor and lets other threads work.
        QTest::qSleep(5);
    }
    return true;
}

int WinHarnessTest::Stretched(int AMs)
{
    return AMs * WaitScale;
}

// Runs for its full time and, unlike WaitFor, is not stretched in sanitizer builds. Use WaitFor
// for anything that has a condition to test.
void WinHarnessTest::Pump(int AMs)
{
    QDeadlineTimer deadline(AMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
}

// The first widget with the name decides, with the main window's tree searched before other
// windows. FindWidget checks the type only afterwards, so a first match of another type gives
// nullptr.
QWidget *WinHarnessTest::FindWidgetNamed(const QString &AName) const
{
    if (TMainView *main = MainView()) {
        if (main->objectName() == AName)
            return main;
        if (auto *found = main->findChild<QWidget *>(AName))
            return found;
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == AName)
            return top;
        if (auto *found = top->findChild<QWidget *>(AName))
            return found;
    }
    return nullptr;
}

bool WinHarnessTest::TriggerMenuItem(const QString &AName)
{
    TMainView *main = MainView();
    TQelAction *action = main ? main->Action(AName) : nullptr;
    if (!action) {
        ADD_FAILURE() << "no action " << AName.toStdString();
        return false;
    }
    TNavMenuItem *item = main->NavMenu() ? main->NavMenu()->ItemOf(action) : nullptr;
    // A real click also covers the menu item itself; a hidden item cannot be clicked, so its
    // action is triggered directly. The result tells only that the action exists, not what it did.
    if (item && item->isVisible())
        QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, item->rect().center());
    else
        action->trigger();
    Pump(20);
    return true;
}

// The assertions leave only this method, so a test that depends on the request has to check for a
// fatal failure itself.
void WinHarnessTest::AskToEnd(TEndBy ABy)
{
    switch (ABy) {
    case TEndBy::WindowClose: {
        auto *close = FindWidget<QPushButton>(QStringLiteral("btnClose"));
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
        break;
    }
    case TEndBy::CloseRequest:
        ASSERT_TRUE(SendCloseRequest(QCoreApplication::applicationPid()));
        break;
    case TEndBy::Sigterm:
        // Sent to the test process itself, since the program runs inside it. Success means only
        // that the signal was sent.
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        break;
    }
}

bool WinHarnessTest::AnnounceNewVersion(const QString &AVersion, const QString &ANote)
{
    TCheckNewVersion::Instance().SetWaitStepMs(1);
    return Emulator().SetMaker(
        {{QStringLiteral("latestVersion"), AVersion}, {QStringLiteral("releaseNote"), ANote}});
}

TViewReleaseNotes *WinHarnessTest::ClickDownloadNow()
{
    // Looked up once, before the wait: the label must already exist, though hidden, when this is
    // called. If it does not, the wait runs its full time and the result is nullptr.
    auto *notice = FindWidget<QWidget>(QStringLiteral("lblNewVersionAvail"));
    if (!WaitFor([notice] { return notice && notice->isVisible(); }, 20000))
        return nullptr;
    QPushButton *download = nullptr;
    // When several buttons carry the name, the last one found is used.
    for (auto *button :
         MainView()->NavMenu()->findChildren<QPushButton *>(QStringLiteral("btnDownload")))
        download = button;
    if (!download)
        return nullptr;
    QTest::mouseClick(download, Qt::LeftButton);
    TViewReleaseNotes *view = nullptr;
    // The view is searched for on each pass because it may be created only after the click has
    // been processed.
    WaitFor([&] {
        view = MainView()->findChild<TViewReleaseNotes *>();
        return view && view->VisibleState() && view->Browser()->isVisible();
    });
    return view;
}

// Writes a shell script in the updater's place. Started with the arguments "a" and "b" and the
// data root "/x/", it leaves the lines "a", "b" and "ROOT=/x/". They are collected in a .tmp file
// beside the script and then moved to their final name.
bool WinHarnessTest::StandInForUpdater()
{
    const QString folder = FRoot->filePath(QStringLiteral("updater"));
    QFile stub(folder + QStringLiteral("/updater"));
    if (!QDir().mkpath(folder) || !stub.open(QIODevice::WriteOnly))
        return false;
    // Written whole or not at all: the test waits for the file.
    stub.write("#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
               "printf 'ROOT=%s\\n' \"$QEL_DATA_ROOT\"; } > \"$0.tmp\" && mv \"$0.tmp\" '" +
               UpdaterCalls().toUtf8() + "'\n");
    // The script must be closed before it is started: its text has to be flushed, and Linux
    // refuses to execute a file that is open for writing.
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TViewReleaseNotes::SetUpdaterDir(folder);
    return true;
}

QString WinHarnessTest::UpdaterCalls() const
{
    return FRoot->filePath(QStringLiteral("updater/calls"));
}

QLineEdit *WinHarnessTest::OpenCellEditor(QTableView *AGrid, const QModelIndex &AIndex)
{
    AGrid->setFocus();
    AGrid->setCurrentIndex(AIndex);
    AGrid->edit(AIndex);
    Pump(100);
    QLineEdit *editor = nullptr;
    // Item views create their editors as children of the viewport. A closed editor can linger
    // there hidden until it is deleted, so only a visible one counts.
    for (QLineEdit *edit : AGrid->viewport()->findChildren<QLineEdit *>())
        if (edit->isVisible())
            editor = edit;
    return editor;
}

// PresentDialog blocks in the dialog's own event loop, so the picture and the click are made by a
// timer that fires inside that loop. The result is what the dialog returned, not simply AAnswer.
TModalResult WinHarnessTest::PresentOnScreen(const TDialogRequest &ARequest, TModalResult AAnswer)
{
    ++FDialogPictures;
    // For the picture name "Ask" the first box is saved as "Ask", the second as "Ask.2".
    const QString name =
        FDialogPicture +
        (FDialogPictures > 1 ? QStringLiteral(".%1").arg(FDialogPictures) : QString());
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [this, &watch, name, AAnswer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The timer keeps trying until the active modal window is visible and of a known dialog
        // type, so another modal window is not photographed by mistake.
        if (!dialog || !dialog->isVisible() ||
            !(qobject_cast<QMessageBox *>(dialog) || qobject_cast<TShadedOverlayDialog *>(dialog)))
            return;
        // Stopped first because the steps below process events; a further tick would enter this
        // handler again and click twice.
        watch.stop();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog)) << name.toStdString();
        Pump(100);
        EXPECT_TRUE(SaveScreenshot(name, dialog));
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->property("modalResult").isValid() &&
                button->property("modalResult").toInt() == AAnswer) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << name.toStdString() << ": no button answers " << AAnswer;
        // Without this the dialog would stay open and PresentDialog would not return.
        dialog->reject();
    });
    watch.start();
    return PresentDialog(ARequest);
}

QJsonArray WinHarnessTest::StoreRequests() const
{
    return Emulator().Requests(QStringLiteral("/admin/"));
}

QString WinHarnessTest::QueryOf(const QJsonValue &ARequest)
{
    const QJsonValue body = ARequest.toObject().value(QStringLiteral("body"));
    // The recorded body may be a JSON object or its text. Text that is not a JSON object gives an
    // empty object, and so an empty query.
    const QJsonObject object = body.isObject()
                                   ? body.toObject()
                                   : QJsonDocument::fromJson(body.toString().toUtf8()).object();
    return object.value(QStringLiteral("query")).toString();
}

QVariant WinHarnessTest::CacheValue(const QString &AStoreName, const QString &ASql,
                                    const QVariantList &ABind) const
{
    QVariant value;
    // A named connection leaves the default one, and any the program has open, untouched.
    const QString connection = QStringLiteral("WinHarnessCache");
    {
        // The inner block destroys the database handle and the query before removeDatabase, which
        // requires that nothing uses the connection any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(
            TDataApp::DatabaseFileName(DataRoot() + QStringLiteral("Data"), AStoreName));
        // SQLite does not create a missing file in read-only mode, so asking about a store without
        // a cache fails to open and leaves the value invalid.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(ASql);
            for (const QVariant &bound : ABind)
                query.addBindValue(bound);
            if (query.exec() && query.next())
                value = query.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return value;
}

bool WinHarnessTest::SaveScreenshot(const QString &AName, QWidget *AWidget) const
{
    QWidget *widget = AWidget ? AWidget : MainView();
    if (!widget)
        return false;
    const QString dir = QStringLiteral(QEL_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QString file = dir + QLatin1Char('/') + AName + QStringLiteral(".png");
    // An older picture is removed first, so a failed save cannot leave one that looks current.
    QFile::remove(file);
    // A page still sliding in is not what the screen settles on.
    WaitFor(
        [widget] {
            for (const QAbstractAnimation *animation :
                 widget->window()->findChildren<QAbstractAnimation *>())
                if (animation->state() == QAbstractAnimation::Running &&
                    animation->loopCount() != -1)
                    return false;
            return true;
        },
        3000);
    // Nor is a layout still waiting in the queue: the screen is painted after it.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QImage picture = widget->grab().toImage();
    // What the picture shows must be what a merchant can see and read.
    for (const QString &fault : test::LayoutFaults(widget, picture))
        ADD_FAILURE() << AName.toStdString() << ": " << fault.toStdString();
    // Tells only whether the file was written; layout faults are recorded as test failures and do
    // not change the result.
    return picture.save(file);
}
} // namespace qel
