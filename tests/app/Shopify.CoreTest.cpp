/*
 * Takes the application core through start-up, the first turn of the event loop and shut-down, and
 * checks what each stage logs, shows, registers and releases. The Core fixture redirects
 * process-wide state (data root, lock folder, dialog function, view and module factories) before a
 * test and puts it back afterwards. A full run goes through StartCore, Initialize, processEvents,
 * which creates the main view, and Finallize, after which the log file in the temporary root is
 * read back. The suites at the end call static TCore handlers directly, without starting a core.
 */
#include <gtest/gtest.h>

#include <QMainWindow>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThreadPool>

#include "Qel.CheckNewVersion.h"
#include "Qel.Environment.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Platform.Application.h"
#include "Qel.HttpClient.h"
#include "Qel.Logs.h"
#include "Qel.Notification.h"
#include "Qel.Platform.Posix.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Services.h"
#include "Qel.SystemInfo.h"
#include "Qel.Task.h"
#include "Qel.Threading.h"
#include "Shopify.AppClasses.h"
#include "Shopify.Core.h"
#include "Shopify.Data.App.h"
#include "Shopify.Data.Styles.h"
#include "Shopify.Environment.h"
#include "View.Main.h"

namespace {
// A plain main window standing in for the program's own: the core's order is what is tested.
QMainWindow *TestMainWindow()
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("MainView"));
    return window;
}

class Core : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterShopifyEnvironment();
        // Logs are written below this root, so LogFile finds the log of the current test and no
        // other.
        TQelPath::SetDataRootOverride(FRoot.path());
        qel::TNamedMutex::SetLockDir(FLocks.path());
        // The function captures this, so TearDown has to put FPrevious back before the fixture is
        // destroyed. Returning mrOk at once keeps a test from waiting for a user.
        FPrevious = qel::SetDialogFunction([this](const qel::TDialogRequest &ARequest) {
            FShown << ARequest.Message;
            return mrOk;
        });
        TCore::RegisterMainView([] { return TestMainWindow(); });
        ReleaseAppCore();
    }
    void TearDown() override
    {
        // A shut-down stopped the HTTP client for the process; the next test starts afresh.
        qel::HttpClient::ResetShutdown();
        ReleaseAppCore();
        Log::Finalize();
        // A registered factory can hold references to locals of the test body, such as created,
        // which no longer exist here; a later test must not call it.
        TCore::RegisterMainView(nullptr);
        TCore::RegisterStyleModule(nullptr);
        TCore::RegisterDataApp(nullptr);
        qel::SetDialogFunction(FPrevious);
        qel::TNamedMutex::SetLockDir(QString());
        TQelPath::SetDataRootOverride(QString());
        qel::FinalizeEnvironment();
    }

    // Makes a core and stores it as the process-wide one without starting it. It then has two
    // owners, the caller's pointer and AppCore, and both must let go before it is destroyed.
    std::shared_ptr<TCore> StartCore()
    {
        // What TCore::Start does before Initialize.
        QGuiApplication::setApplicationDisplayName(TQelCore::ApplicationTitle());
        auto core = std::make_shared<TCore>();
        SetAppCore(core);
        return core;
    }
    QString LogFile() const
    {
        const QStringList logs = QDir(FRoot.filePath(QStringLiteral("Logs")))
                                     .entryList({QStringLiteral("*.log")}, QDir::Files);
        return logs.isEmpty() ? QString() : FRoot.filePath(QStringLiteral("Logs/")) + logs.first();
    }
    // The entries at info level and the empty lines, without their time stamps.
    QStringList InfoEntries() const
    {
        // LogFile gives an empty name when there is no log; open then fails and the list is empty.
        QFile file(LogFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList entries;
        for (const QString &line :
             QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))) {
            // The tag has 11 characters and follows a time stamp of 23, so the message starts at
            // position 34. A line with the tag elsewhere, or with another level, is left out.
            const qsizetype tag = line.indexOf(QStringLiteral(" [INFO ] - "));
            if (line.isEmpty())
                entries << QString();
            else if (tag == 23)
                entries << line.mid(tag + 11);
        }
        // Text ending in a line break splits into one piece more than it has lines: "a\r\nb\r\n"
        // gives a, b and an empty string, which would count as an entry.
        if (!entries.isEmpty())
            entries.removeLast(); // after the last line break
        return entries;
    }

    QTemporaryDir FRoot, FLocks;
    QStringList FShown;
    qel::TDialogFunction FPrevious;
};

TEST_F(Core, SecondStartShowsTheMessageAndTouchesNothing)
{
    qel::TNamedMutex first(QStringLiteral("Tillora_Mutex"));
    ASSERT_TRUE(first.Owned());

    auto core = StartCore();
    EXPECT_FALSE(core->Initialize());
    EXPECT_EQ(FShown,
              QStringList{QStringLiteral("An instance of Vantrel for Shopify is already running")});
    // The refusal has to come before logging is set up, or the second instance would create the
    // folder.
    EXPECT_FALSE(QFileInfo::exists(FRoot.filePath(QStringLiteral("Logs"))));
    std::shared_ptr<IQelSystemInfo> info;
    EXPECT_FALSE(TQelServices::Supports(info));
    QCoreApplication::processEvents();
    EXPECT_EQ(core->MainView(), nullptr);
    EXPECT_TRUE(core->Finallize()); // nothing to take down
    EXPECT_TRUE(first.Owned());
}

// True when AExpected appear in AEntries in this order (other entries may lie between).
bool InOrder(const QStringList &AEntries, const QStringList &AExpected)
{
    // Counts the expected entries found so far and is also the index of the next one. Entries a,
    // x, b against a, b end with 2 and match; entries b, a end with 1, because b had passed before
    // a was found.
    qsizetype at = 0;
    for (const QString &entry : AEntries)
        if (at < AExpected.size() && entry == AExpected[at])
            ++at;
    return at == AExpected.size();
}

TEST_F(Core, RunWritesTheBannersAndShutsDownInOrder)
{
    EXPECT_EQ(AppCore(), nullptr); // before Run stores it
    // The program's own style module and main window, so their start-up steps show.
    TCore::RegisterStyleModule([] { return std::make_shared<TdmStyles>(); });
    RegisterMainViewClass();
    auto core = StartCore();
    ASSERT_TRUE(core->Initialize());
    std::shared_ptr<IQelSystemInfo> info;
    ASSERT_TRUE(TQelServices::Supports(info));
    // Read now for the comparison with the log, since Finallize removes the service.
    const QString user = info->CurrentUser();
    QCoreApplication::processEvents(); // the loop's start creates the forms
    // A QPointer turns null when its widget is deleted, which is how the test sees that Finallize
    // destroyed the window; a plain pointer would dangle.
    QPointer<QWidget> mainView = core->MainView();
    ASSERT_TRUE(mainView);
    EXPECT_TRUE(mainView->isVisible());
    EXPECT_EQ(mainView->windowTitle(), QStringLiteral("Vantrel for Shopify"));

    EXPECT_TRUE(core->Finallize());
    EXPECT_TRUE(mainView.isNull());
    EXPECT_FALSE(TQelServices::Supports(info));
    EXPECT_EQ(AppCore()->ApiConnection(), nullptr);
    EXPECT_EQ(AppCore()->DataConnection(), nullptr);

    const QString exe = TQelPath::AppFileNameOnly();
    const QStringList entries = InfoEntries();
    // Entries 0 to 9 form the start banner and the last four the end of the log, 14 in all. A
    // shorter list stops the test here, before an index runs past its end.
    ASSERT_GE(entries.size(), 14);
    EXPECT_EQ(entries[0], QString());
    EXPECT_EQ(entries[1], QString(49, QLatin1Char('*')));
    EXPECT_EQ(entries[2],
              QStringLiteral("STARTING [") + TQelPath::AppFileName() + QStringLiteral("] "));
    EXPECT_TRUE(entries[3].startsWith(QStringLiteral("OS: Major: ")));
    EXPECT_TRUE(
        entries[4].contains(QRegularExpression(QStringLiteral("^CPU frequency: \\d+ Mhz$"))));
    EXPECT_TRUE(entries[5].contains(
        QRegularExpression(QStringLiteral("^System memory: \\d+ Mb, Available: \\d+ Mb$"))));
    EXPECT_EQ(entries[6], QStringLiteral("User: ") + user);
    EXPECT_EQ(entries[7],
              QStringLiteral("App ver.: [") + TVersion::OfApp().ToString() + QLatin1Char(']'));
    EXPECT_EQ(entries[8], exe + QStringLiteral(" initializing..."));
    EXPECT_EQ(entries[9], QString());
    const qsizetype finallize = entries.indexOf(QStringLiteral("TCore.Finallize"));
    // indexOf gives -1 for a missing entry, so this one check covers both an absent shut-down and
    // one inside the banner. It also keeps the length passed to mid below from being negative:
    // with 17, mid(10, 7) takes entries 10 to 16.
    ASSERT_GT(finallize, 9);
    EXPECT_TRUE(InOrder(entries.mid(10, finallize - 10),
                        {QStringLiteral("Splash: Initializing..."),
                         QStringLiteral("Splash: Creating styles..."),
                         QStringLiteral("Splash: Creating main view..."),
                         QStringLiteral("Splash: Showing main view..."),
                         QStringLiteral("TCore.RegisterOnRunAppServices")}))
        << entries.join(u'\n').toStdString();
    // The window's own lines may come between; the end banner is the last thing written.
    EXPECT_TRUE(InOrder(
        entries.mid(finallize),
        {QStringLiteral("TCore.Finallize"), QStringLiteral("TCore.UnRegisterOnRunAppServices"),
         QStringLiteral("\"TMainView\" Destroy"), QStringLiteral("TCore.UnRegisterAppServices"),
         QStringLiteral("TCore.UnRegister ITaskManager"),
         QStringLiteral("TCore.UnRegister IGridThumbsManager"),
         QStringLiteral("TCore.UnRegister IQelNotificationCenter"),
         QStringLiteral("TCore.UnRegister IFormSysCtrl"),
         QStringLiteral("TCore.UnRegister IShopifyConnection"),
         QStringLiteral("TCore.UnRegister ILoggingService")}))
        << entries.mid(finallize).join(u'\n').toStdString();
    EXPECT_EQ(entries.mid(entries.size() - 4),
              (QStringList{QStringLiteral("TCore.UnRegister ILoggingService"),
                           exe + QStringLiteral(" finalizing..."), QString(49, QLatin1Char('*')),
                           QString()}));

    // The mutex goes with the core.
    core.reset();
    // core.reset() gave up the test's pointer and this gives up the stored one; with either left,
    // the core would live on and keep the mutex.
    ReleaseAppCore();
    qel::TNamedMutex next(QStringLiteral("Tillora_Mutex"));
    EXPECT_TRUE(next.Owned());
}

// Each factory notes its call in created, so the list gives the order of creation. The forms come
// into being in processEvents, not in Initialize, and DataStyles is null before that and again
// after Finallize.
TEST_F(Core, StyleModuleIsCreatedFirstAndRegisteredOnceTheFormsExist)
{
    QStringList created;
    TCore::RegisterStyleModule([&created] {
        created << QStringLiteral("styles");
        return std::make_shared<TdmStyles>();
    });
    TCore::RegisterDataApp([&created] {
        created << QStringLiteral("data");
        return std::shared_ptr<IDataConnection>(std::make_shared<TDataApp>());
    });
    TCore::RegisterMainView([&created] {
        // The main view already finds the program's look.
        created << (TdmStyles::Instance() ? QStringLiteral("main with styles")
                                          : QStringLiteral("main"));
        return TestMainWindow();
    });
    auto core = StartCore();
    ASSERT_TRUE(core->Initialize());
    EXPECT_EQ(core->DataStyles(), nullptr); // no forms yet
    QCoreApplication::processEvents();
    EXPECT_EQ(created, (QStringList{QStringLiteral("styles"), QStringLiteral("data"),
                                    QStringLiteral("main with styles")}));
    const std::shared_ptr<IDataStyles> styles = core->DataStyles();
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(styles.get(), static_cast<IDataStyles *>(TdmStyles::Instance()));
    EXPECT_EQ(styles->ImageIndex(QStringLiteral("add")), 16);
    EXPECT_TRUE(core->Finallize());
    EXPECT_EQ(core->DataStyles(), nullptr);
}

TEST_F(Core, ExceptionInAnEventHandlerIsLoggedAndTheProgramGoesOn)
{
    auto core = StartCore();
    ASSERT_TRUE(core->Initialize());
    QPushButton button;
    // A real click whose handler raises: the mouse events pass the application's notify.
    ASSERT_NE(dynamic_cast<qel::TApplication *>(QCoreApplication::instance()), nullptr);
    // The count goes up before the throw, so the failing click is counted too and two clicks give
    // 2.
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        if (++clicks == 1)
            throw EConvertError(QStringLiteral("real click"));
    });
    // Makes the button large enough to contain the point (10, 10); a release outside it would not
    // count as a click.
    button.resize(80, 30);
    // QPushButton emits clicked on the release that follows a press, so both events are needed.
    // The release names the left button as the one that changed and reports no buttons still held.
    const auto click = [&button] {
        const QPointF at(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &release);
    };
    click();
    click(); // the program goes on: the next click is handled
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(qel::HandleAppException(&button, EConvertError(QStringLiteral("bad click"))));
    core->OnAppException(nullptr, std::runtime_error("no sender"));
    core->Finallize();
    QFile file(LogFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(" [EXCEP] - Exception EConvertError message: real "
                                             "click [TCore.OnAppException QPushButton]\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(" [EXCEP] - Exception EConvertError message: bad "
                                             "click [TCore.OnAppException QPushButton]\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(
        " [EXCEP] - Exception std::runtime_error message: no sender [TCore.OnAppException ]\r\n")));
    EXPECT_FALSE(
        qel::HandleAppException(&button, EConvertError(QStringLiteral("after shut-down"))));
}

// A close while list and lookup requests wait for their replies: the shut-down ends them and
// returns only once the pool is idle, so nothing outlives main.
TEST_F(Core, CloseWithRequestsRunningEndsThemBeforeItReturns)
{
    // A server that takes connections and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1/graphql.json").arg(silent.serverPort());
    auto core = StartCore();
    ASSERT_TRUE(core->Initialize());
    QCoreApplication::processEvents();

    constexpr int requests = 4;
    // Written by the tasks' threads, hence atomic. The tasks hold it through a shared pointer, so
    // the counters outlive a test body that returns early on a failed assertion.
    struct TOutcome
    {
        std::atomic<int> Ended{0};
        std::atomic<int> Cancelled{0};
    };
    const auto outcome = std::make_shared<TOutcome>();
    for (int i = 0; i < requests; ++i)
        TTask::Run([outcome, url] {
            // A cancelled request is counted apart from one that fails in another way; both reach
            // Ended, since nothing is thrown past the handlers.
            try {
                qel::HttpClient::Post(url, "{\"query\":\"{ shop { name } }\"}");
            } catch (const qel::EHttpCancelled &) {
                ++outcome->Cancelled;
            } catch (...) {
            }
            ++outcome->Ended;
        });
    // Keeping the sockets open keeps the requests waiting. The vector is declared after the
    // server, so the sockets are deleted first and the server, their parent, does not delete them
    // again.
    std::vector<std::unique_ptr<QTcpSocket>> connections;
    QElapsedTimer waited;
    waited.start();
    // One wait can bring in several connections, so the inner loop takes all that are pending. The
    // outer loop gives up after 10 s instead of hanging.
    while (connections.size() < size_t(requests) && waited.elapsed() < 10000) {
        silent.waitForNewConnection(50);
        while (QTcpSocket *socket = silent.nextPendingConnection())
            connections.emplace_back(socket);
    }
    ASSERT_EQ(connections.size(), size_t(requests));

    // The core's getters are read from other threads while the shut-down resets the fields.
    std::atomic<bool> reading{true};
    // Between the start of this thread and join stands an EXPECT and no ASSERT: a return with the
    // thread still joinable would end the whole process. The thread reads core by reference, so it
    // also has to be joined while core exists.
    std::thread reader([&reading, &core] {
        while (reading) {
            (void)core->ApiConnection();
            (void)core->NotificationCenter();
            (void)core->MutationController();
            (void)core->TaskManager();
        }
    });
    QElapsedTimer closing;
    closing.start();
    EXPECT_TRUE(core->Finallize());
    reading = false;
    reader.join();
    EXPECT_LT(closing.elapsed(), 10000);
    EXPECT_EQ(TTask::LiveCount(), 0);
    EXPECT_EQ(outcome->Ended.load(), requests);
    EXPECT_EQ(outcome->Cancelled.load(), requests);
    EXPECT_TRUE(qel::HttpClient::IsShutdown());
}

// The shut-down ends the waiting version check: it is over when the shut-down returns, long
// before its 5 to 7 s wait.
TEST_F(Core, ShutDownEndsTheWaitingVersionCheck)
{
    auto core = StartCore();
    ASSERT_TRUE(core->Initialize());
    QCoreApplication::processEvents();
    TCheckNewVersion::Instance().Run();
    const ITask check = TCheckNewVersion::Instance().Task();
    ASSERT_TRUE(check);

    QElapsedTimer closing;
    closing.start();
    EXPECT_TRUE(core->Finallize());
    // The limit lies below the shortest wait of 5 s: a shut-down that sat out the wait would fail
    // here.
    EXPECT_LT(closing.elapsed(), 4000);
    EXPECT_TRUE(IsTaskFinished(check->Status()));
}

// The factory runs in the event loop and not in Initialize, which therefore still succeeds. The
// exception has to end up both in the dialog and in the log, and Finallize has to cope without a
// main view.
TEST_F(Core, MainViewThatCannotBeCreatedIsReported)
{
    // The return type is written out because a lambda that only throws would be deduced as void
    // and could not serve as a factory for a widget.
    TCore::RegisterMainView(
        []() -> QWidget * { throw EQelException(QStringLiteral("settings unreadable")); });
    auto core = StartCore();
    ASSERT_TRUE(core->Initialize());
    QCoreApplication::processEvents();
    EXPECT_EQ(FShown, QStringList{QStringLiteral("settings unreadable")});
    core->Finallize();
    QFile file(LogFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(
        "Exception EQelException message: settings unreadable [TCore.Run]"));
}

// Separates the product constants, which stay the same, from the values read from the settings,
// which follow the file although env is fetched just once.
TEST_F(Core, EnvironmentConstantsAndSettings)
{
    const TAppEnvironment &env = AppEnvironment();
    EXPECT_EQ(env.ProductName(), QStringLiteral("Vantrel for Shopify"));
    EXPECT_EQ(TQelCore::ApplicationTitle(), env.ProductName());
    EXPECT_EQ(env.ProductCode(), QStringLiteral("kd_shopify"));
    EXPECT_EQ(env.ProductID(), 464);
    EXPECT_EQ(env.MutexName(), QStringLiteral("Tillora_Mutex"));
    EXPECT_EQ(env.CompanyName(), QStringLiteral("Orbisk"));
    EXPECT_EQ(env.ProductUrl(), QString());
    EXPECT_EQ(env.GoogleAnalyticsApiSecret(), QString());
    EXPECT_EQ(env.GoogleAnalyticsMeasurementID(), QString());

    qel::ProgramSettings::SetFileName(FRoot.filePath(QStringLiteral("Tillora.ini")));
    qel::ProgramSettings::SetValue(TShopifyEnvironment::KeyProductUrl,
                                   QStringLiteral("https://vantrel.example/"));
    qel::ProgramSettings::SetValue(TShopifyEnvironment::KeyMeasurementID,
                                   QStringLiteral("G-TEST123"));
    qel::ProgramSettings::SetValue(TShopifyEnvironment::KeyApiSecret,
                                   QStringLiteral("abcdefghij_0123456789ab"));
    // The closing slash of the stored address is dropped; the other two values come back
    // unchanged.
    EXPECT_EQ(env.ProductUrl(), QStringLiteral("https://vantrel.example"));
    EXPECT_EQ(env.GoogleAnalyticsMeasurementID(), QStringLiteral("G-TEST123"));
    EXPECT_EQ(env.GoogleAnalyticsApiSecret(), QStringLiteral("abcdefghij_0123456789ab"));
    EXPECT_EQ(env.ProductID(), 464);
    EXPECT_EQ(env.MutexName(), QStringLiteral("Tillora_Mutex"));

    // The secret never reaches the log of a run.
    auto core = StartCore();
    ASSERT_TRUE(core->Initialize());
    QCoreApplication::processEvents();
    core->Finallize();
    QFile file(LogFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("abcdefghij_0123456789ab"));
    // TearDown does not undo this one, and the file named here vanishes with FRoot.
    qel::ProgramSettings::SetFileName(QString());
}
} // namespace

namespace {
// One error text and whether the handler is expected to replace it. Name becomes part of the
// test's name, so it may hold letters, digits and underscores only and must be unique in the list.
struct TThrottleCase
{
    const char *Name;
    const char *Error;
    bool Rewritten;
};

// GoogleTest finds this function through the namespace of its argument and uses it in failure
// messages; without it the struct would be printed as raw bytes.
void PrintTo(const TThrottleCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class CoreThrottleText : public ::testing::TestWithParam<TThrottleCase>
{
};

// The handler changes the text in place. "THROTTLED" is replaced, as case does not matter, but
// "Throttled." with its full stop stays as it was, because the whole text has to match.
TEST_P(CoreThrottleText, OnlyTheWholeWordIsRewritten)
{
    QString error = QString::fromLatin1(GetParam().Error);
    TCore::OnApiConnectionError(error);
    EXPECT_EQ(
        error,
        GetParam().Rewritten
            ? QStringLiteral(
                  "Shopify API throttle points limit reached. Please wait 20 seconds to proceed.")
            : QString::fromLatin1(GetParam().Error));
}

INSTANTIATE_TEST_SUITE_P(Errors, CoreThrottleText,
                         ::testing::Values(TThrottleCase{"Word", "Throttled", true},
                                           TThrottleCase{"Capitals", "THROTTLED", true},
                                           TThrottleCase{"FullStop", "Throttled.", false},
                                           TThrottleCase{"MoreWords", "Throttled by the store",
                                                         false},
                                           TThrottleCase{"Other", "Access denied", false}),
                         [](const ::testing::TestParamInfo<TThrottleCase> &AInfo) {
                             return std::string(AInfo.param.Name);
                         });

TEST(CoreToasts, BlankTextIsNotShownAndAClickIsBroadcast)
{
    TQelNotification notification;
    bool allow = true;
    notification.SetText(QStringLiteral("  \t "));
    TCore::OnBeforeNotification(notification, allow);
    EXPECT_FALSE(allow);
    allow = true;
    notification.SetText(QStringLiteral(" Saved "));
    TCore::OnBeforeNotification(notification, allow);
    EXPECT_TRUE(allow);

    QStringList names;
    // Its address alone serves as the sender; the value is never read.
    const int sender = 0;
    const void *seen = nullptr;
    auto subscription = qel::TMessageSubscription::Make<TMessageNotification>(
        [&](const void *ASender, const TMessageNotification &AMessage) {
            names << AMessage.Value();
            seen = ASender;
        });
    // The results are checked on the next lines with no event loop between, so the message has to
    // be delivered before this call returns.
    TCore::OnNotificationClick(&sender, QStringLiteral("update"));
    EXPECT_EQ(names, QStringList{QStringLiteral("update")});
    EXPECT_EQ(seen, &sender);
}
} // namespace
