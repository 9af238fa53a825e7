#include "Shopify.Core.h"

#include <utility>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QThreadPool>
#include <QTimer>

#include "Qel.CheckNewVersion.h"
#include "Qel.Crypt.h"
#include "Qel.Environment.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Logs.h"
#include "Qel.FMX.Platform.Application.h"
#include "Qel.FMX.Platform.h"
#include "Qel.HttpClient.h"
#include "Qel.Logger.FileStream.h"
#include "Qel.Logs.h"
#include "Qel.Notification.Internal.h"
#include "Qel.Notification.h"
#include "Qel.Services.h"
#include "Qel.Task.h"
#include "Qel.UITypes.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.App.h"
#include "Shopify.Grid.Thumbs.Requests.h"
#include "Shopify.Grid.Thumbs.h"
#include "Shopify.MainViewCtrls.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.Model.h"
#include "Shopify.MutationController.h"
#include "Shopify.Settings.h"
#include "Shopify.StoreSwitch.h"
#include "Shopify.Tasks.h"
#include "Shopify.ThrottleManager.h"
#include "View.Splash.h"

namespace {
TCore::TMainViewFactory GMainViewFactory;
TCore::TDataAppFactory GDataAppFactory;
TCore::TStyleModuleFactory GStyleModuleFactory;

const QString Stars = QString(49, QLatin1Char('*'));

QString KindCaption(TMsgDlgType AKind)
{
    switch (AKind) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Warning");
    case TMsgDlgType::mtError:
        return QStringLiteral("Error");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Confirmation");
    default:
        return QString();
    }
}

// How long the shut-down waits for pool tasks once their transfers are aborted.
constexpr int KPoolDrainMs = 10000;
// How long the shut-down lets the mutation queue send what it holds.
constexpr int KQueueDrainMs = 10000;

// The terminate procedure: the platform asks the core to finalise when the application ends.
bool TerminateProc()
{
    const std::shared_ptr<ICore> core = AppCore();
    if (auto *tcore = dynamic_cast<TCore *>(core.get()))
        return tcore->Finallize();
    return true;
}

bool SameCredentials(const TShopifyCredentials &A, const TShopifyCredentials &B)
{
    return A.FStoreName == B.FStoreName && A.FApiKey == B.FApiKey && A.FApiPass == B.FApiPass;
}

// The shared exception logger's rule: the method is prefixed with the class name.
void ExceptionLog(const std::exception &E, const QString &AMethodName)
{
    const QString className = QStringLiteral("TCore");
    Log::Exception(E, AMethodName.startsWith(className)
                          ? AMethodName
                          : className + QLatin1Char('.') + AMethodName);
}
} // namespace

TCore::TCore()
{
    if (QCoreApplication::instance())
        FTerminateConnection = QObject::connect(
            QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { TerminateProc(); });
}

TCore::~TCore()
{
    QObject::disconnect(FTerminateConnection);
    FAppMutex.reset();
}

void TCore::RegisterMainView(TMainViewFactory AFactory)
{
    GMainViewFactory = std::move(AFactory);
}
void TCore::RegisterDataApp(TDataAppFactory AFactory)
{
    GDataAppFactory = std::move(AFactory);
}
void TCore::RegisterStyleModule(TStyleModuleFactory AFactory)
{
    GStyleModuleFactory = std::move(AFactory);
}

QString TCore::LogDir()
{
    const QString dir = qel::AppDataRoot() + QStringLiteral("Logs/");
    QDir().mkpath(dir);
    return dir;
}

bool TCore::Start()
{
    QGuiApplication::setApplicationDisplayName(ApplicationTitle());
    auto core = std::make_shared<TCore>();
    SetAppCore(core);
    return core->Initialize();
}

int TCore::Run()
{
    try {
        if (Start())
            return QApplication::exec();
        return 0;
    } catch (const std::exception &e) {
        if (auto *core = dynamic_cast<TCore *>(AppCore().get()))
            core->ReportFatal(e);
    } catch (...) {
        if (auto *core = dynamic_cast<TCore *>(AppCore().get()))
            core->ReportFatal(EQelException(QStringLiteral("Unknown exception")));
    }
    return 1;
}

// A start that fails tells the merchant why: a program that ends without a word leaves them
// guessing (the message is in the log too).
void TCore::ReportFatal(const std::exception &E)
{
    if (FLoggingService)
        ExceptionLog(E, QStringLiteral("Run"));
    const auto *qelE = dynamic_cast<const EQelException *>(&E);
    qel::TDialogRequest request;
    request.DlgType = TMsgDlgType::mtError;
    request.Message = qelE ? qelE->Message() : QString::fromUtf8(E.what());
    qel::ShowDialog(request);
}

bool TCore::Initialize()
{
    bool result = TQelCore::Initialize();

    FAppMutex = std::make_unique<qel::TNamedMutex>(AppEnvironment().MutexName());
    if (FAppMutex->AlreadyExists()) {
        qel::ShowMessage(
            Format(QStringLiteral("An instance of %s is already running"), {ApplicationTitle()}));
        return false;
    }

    StartWarmUp();
    qel::SetAppExceptionHandler(
        [this](QObject *ASender, const std::exception &E) { OnAppException(ASender, E); });
    RegisterAppServices();
    StartConnectionTest();
    // Before any window subscribes (delivery follows subscription order): the store's
    // database is reopened before the lists are rebuilt for it.
    FConfigActivateSubscription = qel::TMessageSubscription::Make<TMessageConfigActivate>(
        [this](const void *, const TMessageConfigActivate &) { ActivateConfig(false); });
    SplashMessage(QCoreApplication::translate("TCore", "Initializing..."));
    // The platform creates the forms when the message loop starts.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (auto *core = dynamic_cast<TCore *>(AppCore().get()))
            core->CreateForms();
    });
    FInitialized = true;
    return result;
}

void TCore::CreateForms()
{
    try {
        // The style module comes first: every later form takes its look and images from it.
        if (GStyleModuleFactory)
            FDataStyles = GStyleModuleFactory();
        if (FSplash)
            FSplash->ShowSplash();
        if (GDataAppFactory)
            FDataApp = GDataAppFactory();
        if (GMainViewFactory)
            FMainView = GMainViewFactory();
        if (FMainView)
            FMainView->show();
        OnFormsCreated();
    } catch (const std::exception &e) {
        // Without its forms the program cannot go on: say why and end the loop.
        ReportFatal(e);
        QCoreApplication::exit(1);
    }
}

void TCore::OnFormsCreated()
{
    ActivateConfig(false);
    OnRunApp();
    if (FSplash)
        FSplash->HideSplash();
}

void TCore::OnRunApp()
{
    RegisterOnRunAppServices();
    TAppRunMode mode = TAppRunMode::FirstRun;
    const std::shared_ptr<TAppSettings> settings = AppSettings();
    if (settings->ItemCount() > 0) {
        if (settings->ActiveConfig())
            mode = ActivateConfig(true) ? TAppRunMode::Data : TAppRunMode::Settings;
        else {
            // Activation broadcasts the change: the core then activates it without a test.
            settings->Activate(settings->Items(0)->ConfigName());
            mode = TAppRunMode::Settings;
        }
    }
    TMessageManager::DefaultManager().SendMessage(static_cast<ICore *>(this), TMessageRunApp(mode));
}

bool TCore::ActivateConfig(bool ATestConnection)
{
    if (!AppSettings()->ActiveConfig())
        return false;
    bool result = false;
    // Nothing queued for the old store may reach the store under the new credentials, and no
    // old task may write into the new store's folders: the switch waits and clears first.
    TStoreSwitcher::FromCore().Switch(
        [this, ATestConnection, &result] { result = ActivateConnection(ATestConnection); });
    return result;
}

bool TCore::ActivateConnection(bool ATestConnection)
{
    TConfigItem *config = AppSettings()->ActiveConfig();
    if (!config)
        return false;
    try {
        ImageCache().SetCacheDir(TShopifyPath::GetCacheImageDir(config->StoreName()));
        const std::shared_ptr<IShopifyConnection> api = ApiConnection();
        const std::shared_ptr<IDataConnection> data = DataConnection();
        if (!api || !data)
            return false;
        api->SetCredentials(config->Credentials());
        const bool result = !ATestConnection || TestConnection(*api, config->Credentials());
        if (result) {
            data->Reconnect();
            ReportUnconfirmedChanges();
            ModelFactory().RefreshAll();
        }
        return result;
    } catch (const std::exception &E) {
        // A store name that is no file name, or a database that cannot be opened: the
        // merchant lands on the settings screen instead of a program that ends.
        ExceptionLog(E, QStringLiteral("ActivateConfig"));
        return false;
    }
}

struct TCore::TStartTest
{
    std::shared_ptr<IShopifyConnection> Connection;
    TShopifyCredentials Credentials;
    ITask Task;
    std::shared_ptr<bool> Passed = std::make_shared<bool>(false);
};

std::shared_ptr<IShopifyConnection> TCore::NewApiConnection()
{
    auto api = std::make_shared<TShopifyConnection>();
    api->SetOnError(
        [](const void *, TGraphQLResponse *, QString &AError) { OnApiConnectionError(AError); });
    return api;
}

void TCore::StartConnectionTest()
{
    try {
        const TConfigItem *config = AppSettings()->ActiveConfig();
        if (!config)
            return;
        auto test = std::make_shared<TStartTest>();
        test->Connection = NewApiConnection();
        test->Credentials = config->Credentials();
        test->Connection->SetCredentials(test->Credentials);
        test->Task = TTask::Run(
            [api = test->Connection, passed = test->Passed] { *passed = api->TestConnection(); });
        FStartTest = test;
    } catch (const std::exception &E) {
        // A settings file that cannot be read is reported where the forms first read it.
        ExceptionLog(E, QStringLiteral("StartConnectionTest"));
    }
}

void TCore::StartWarmUp()
{
    TTask::Run([] {
        // The settings are decrypted in a few milliseconds: the ciphers first.
        qel::LoadCiphers();
        QFontDatabase::families();
        TDataApp::LoadDriver();
    });
}

bool TCore::TestConnection(IShopifyConnection &AApi, const TShopifyCredentials &ACredentials)
{
    const std::shared_ptr<TStartTest> test = std::exchange(FStartTest, nullptr);
    if (!test || test->Connection.get() != &AApi ||
        !SameCredentials(test->Credentials, ACredentials))
        return AApi.TestConnection();
    test->Task->Wait();
    return *test->Passed;
}

void TCore::ReportUnconfirmedChanges()
{
    // Before any list shows them: rows whose changes the store never confirmed take what the
    // store holds again.
    const qel::TChangeRecord::TLost lost = qel::TChangeRecord::RecoverAll();
    if (lost.Changes <= 0)
        return;
    QString text =
        lost.Changes == 1
            ? QCoreApplication::translate(
                  "TCore", "1 change did not reach the store before the program ended; "
                           "its product shows what the store holds.")
            : QCoreApplication::translate(
                  "TCore", "%1 changes did not reach the store before the program ended; "
                           "their products show what the store holds.")
                  .arg(lost.Changes);
    if (!lost.Products.isEmpty())
        text += QLatin1Char(' ') + QCoreApplication::translate("TCore", "Products: %1.")
                                       .arg(qel::TChangeRecord::ProductList(lost.Products));
    Log::w(text);
    if (const auto centre = NotificationCenter())
        centre->ShowWarning(text);
}

void TCore::OnAppException(QObject *ASender, const std::exception &E)
{
    const QString sender =
        ASender ? QString::fromLatin1(ASender->metaObject()->className()) : QString();
    ExceptionLog(E, QStringLiteral("OnAppException ") + sender);
}

void TCore::RegisterAppServices()
{
    FSystemInfo = TQelSystemInfo::CreatePlatformSystemInfo();
    TQelServices::Add<IQelSystemInfo>(FSystemInfo);

    FLoggingService = std::make_shared<TQelLoggerFile>(LogDir());
    TQelServices::Add<ILoggingService>(FLoggingService);
    PlatformServiceAdd<ILoggingService>(FLoggingService);

    PlatformServiceReplace(IFMXLoggingService::IID(), std::make_shared<TQelFMXLoggerService>());
    qel::InstallQtMessageHandler();

    WriteStartBanner();

    FMainViewCtrls = std::make_shared<TMainViewCtrls>();
    PlatformServiceAdd<IMainViewCtrls>(FMainViewCtrls);

    FSplash = std::make_shared<TViewSplash>();
    PlatformServiceAdd<ISplash>(FSplash);

    auto centre = std::make_shared<TQelNotificationCenterInternal>();
    centre->SetOnBeforeShowProc([](TQelNotification &ANotification, bool &AAllow) {
        OnBeforeNotification(ANotification, AAllow);
    });
    centre->SetOnClick([centre = centre.get()](const void *, const QString &AName) {
        OnNotificationClick(centre, AName);
    });
    FNotificationCenter = centre;
    PlatformServiceAdd<IQelNotificationCenter>(FNotificationCenter);

    PlatformServiceAdd<IThrottleManager>(std::make_shared<TThrottleManager>());
    auto cacheManager = std::make_shared<TCacheManager>();
    FCacheManager = cacheManager;
    PlatformServiceAdd<ICacheManager>(cacheManager);
    qel::InstallThumbsCacheRequests(cacheManager);
    PlatformServiceAdd<IGridThumbsManager>(std::make_shared<TGridThumbsManager>());

    FTaskManager = std::make_shared<TTaskManager>();
    PlatformServiceAdd<ITaskManager>(FTaskManager);

    auto mutationController = std::make_shared<TMutationController>();
    mutationController->SetOnError(
        [this](const void *, const QString &AMessage) { OnMutationError(AMessage); });
    FMutationController = mutationController;
    PlatformServiceAdd<IMutationController>(mutationController);
}

// Runs on the pool thread of the failed mutation; the centre hands the toast to the main thread.
void TCore::OnMutationError(const QString &AMessage)
{
    Log::e(QStringLiteral("Mutation error: ") + AMessage);
    if (const auto centre = NotificationCenter())
        centre->ShowError(AMessage);
}

void TCore::WriteStartBanner()
{
    Log::i(QString());
    Log::i(Stars);
    Log::i(QStringLiteral("STARTING [%s] "), {TQelPath::AppFileName()});
    if (FSystemInfo) {
        Log::i(QStringLiteral("OS: ") + FSystemInfo->KernelVersion());
        Log::i(QStringLiteral("CPU frequency: %d Mhz"), {FSystemInfo->CPUHz()});
        Log::i(QStringLiteral("System memory: %d Mb, Available: %d Mb"),
               {FSystemInfo->TotalMemSize() / 1048576, FSystemInfo->AvailMemSize() / 1048576});
        Log::i(QStringLiteral("User: ") + FSystemInfo->CurrentUser());
    }
    Log::i(QStringLiteral("App ver.: [") + TVersion::OfApp().ToString() + QLatin1Char(']'));
    Log::i(TQelPath::AppFileNameOnly() + QStringLiteral(" initializing..."));
    Log::i(QString());
}

void TCore::WriteEndBanner()
{
    Log::i(QStringLiteral("%s finalizing..."), {TQelPath::AppFileNameOnly()});
    Log::i(Stars);
    Log::i(QString());
}

void TCore::RegisterOnRunAppServices()
{
    Log::i(QStringLiteral("TCore.RegisterOnRunAppServices"));
    if (FDataStyles)
        PlatformServiceAdd<IDataStyles>(FDataStyles);
    if (FDataApp) {
        PlatformServiceAdd<IDataConnection>(FDataApp);
        std::shared_ptr<IDataConnection> data;
        PlatformServiceSupports<IDataConnection>(data);
        std::lock_guard guard(FServicesLock);
        FDataConnection = data;
    }
    // The connection that the start's test went out on is the one the run uses.
    const std::shared_ptr<IShopifyConnection> api =
        FStartTest ? FStartTest->Connection : NewApiConnection();
    PlatformServiceAdd<IShopifyConnection>(api);
    std::lock_guard guard(FServicesLock);
    FApiConnection = api;
}

// Runs on the thread of the request; every caller then reports the rewritten text.
void TCore::OnApiConnectionError(QString &AError)
{
    if (AError.compare(QLatin1String("Throttled"), Qt::CaseInsensitive) == 0)
        AError = QCoreApplication::translate(
            "TCore",
            "Shopify API throttle points limit reached. Please wait 20 seconds to proceed.");
}

void TCore::OnBeforeNotification(TQelNotification &ANotification, bool &AAllow)
{
    if (ANotification.Text().trimmed().isEmpty()) {
        AAllow = false;
        Log::d(QStringLiteral("Notification: Text is Empty, skip showing"));
        return;
    }
    Log::d(QStringLiteral("Notification: ") + KindCaption(ANotification.Kind()) + QLatin1Char(':') +
           ANotification.Text());
}

void TCore::OnNotificationClick(const void *ASender, const QString &AName)
{
    Log::i(QStringLiteral("Notification click: ") + AName);
    TMessageManager::DefaultManager().SendMessage(ASender, TMessageNotification(AName));
}

void TCore::UnRegisterOnRunAppServices()
{
    Log::i(QStringLiteral("TCore.UnRegisterOnRunAppServices"));
    PlatformServiceRemove(IShopifyConnection::IID());
    Release(FApiConnection);
    PlatformServiceRemove(IDataConnection::IID());
    Release(FDataConnection);
    PlatformServiceRemove(IDataStyles::IID());
}

namespace {
// Tells a service that owns a thread to end it, without waiting; any other is left alone.
template <class T> void RequestThreadStop(const std::shared_ptr<T> &AService)
{
    if (auto *owner = dynamic_cast<IQelThreadOwner *>(AService.get()))
        owner->RequestStop();
}
} // namespace

void TCore::RequestServiceStops()
{
    RequestThreadStop(FMutationController);
    RequestThreadStop(FTaskManager);
    std::shared_ptr<IThrottleManager> throttle;
    if (PlatformServiceSupports<IThrottleManager>(throttle))
        RequestThreadStop(throttle);
}

void TCore::UnRegisterAppServices()
{
    Log::i(QStringLiteral("TCore.UnRegisterAppServices"));
    // The service threads end side by side while the services are removed one after another.
    RequestServiceStops();
    PlatformServiceRemove(IMutationController::IID());
    Release(FMutationController);
    // The controller's items may still raise a toast on their way out: the centre's queue
    // closes after them.
    RequestThreadStop(FNotificationCenter);

    Log::i(QStringLiteral("TCore.UnRegister ITaskManager"));
    PlatformServiceRemove(ITaskManager::IID());
    Release(FTaskManager);

    Log::i(QStringLiteral("TCore.UnRegister IGridThumbsManager"));
    PlatformServiceRemove(IGridThumbsManager::IID());

    PlatformServiceRemove(ICacheManager::IID());
    qel::InstallThumbsCacheRequests(nullptr);
    FCacheManager.reset();
    PlatformServiceRemove(IThrottleManager::IID());

    Log::i(QStringLiteral("TCore.UnRegister IQelNotificationCenter"));
    PlatformServiceRemove(IQelNotificationCenter::IID());
    Release(FNotificationCenter);

    PlatformServiceRemove(ISplash::IID());
    Release(FSplash);

    Log::i(QStringLiteral("TCore.UnRegister IFormSysCtrl"));
    PlatformServiceRemove(IMainViewCtrls::IID());
    FMainViewCtrls.reset();

    Log::i(QStringLiteral("TCore.UnRegister IShopifyConnection"));
    PlatformServiceRemove(IShopifyConnection::IID());
    Release(FApiConnection);

    Log::i(QStringLiteral("TCore.UnRegister ILoggingService"));
    PlatformServiceRemove(ILoggingService::IID());
    WriteEndBanner();
    TQelServices::Remove(ILoggingService::IID());
    FLoggingService.reset();

    TQelServices::Remove(IQelSystemInfo::IID());
    FSystemInfo.reset();
}

bool TCore::Finallize()
{
    if (!FInitialized || FFinalized)
        return true;
    FFinalized = true;
    bool result = TQelCore::Finallize();
    Log::i(QStringLiteral("TCore.Finallize"));
    FConfigActivateSubscription = qel::TMessageSubscription();
    {
        // Changes the merchant made still reach the store when the queue empties in time; what
        // is left the controller frees unsent (and logs). The switcher's references go with
        // this block, so the services end when they are removed below, before the end banner.
        const TStoreSwitcher switcher = TStoreSwitcher::FromCore();
        QElapsedTimer queueWait;
        queueWait.start();
        switcher.WaitForMutations([&queueWait] { return queueWait.elapsed() < KQueueDrainMs; }, 100,
                                  QStringLiteral("shut-down"));
        // The store requests, the downloads, then the cache tasks, so nothing writes into the
        // store's files any more.
        switcher.ClearBackground();
    }
    StopPoolWork(KPoolDrainMs);
    QCoreApplication::processEvents();
    // The window goes first: what follows closes the store's file mappings.
    if (FMainView)
        FMainView->hide();
    // The idle pool threads end now and close their store connections, each on its own thread,
    // so none ends after the store and QtSql's connection list are gone. (A task still running
    // may wait for this thread: then the threads are left as they are.)
    if (TTask::LiveCount() == 0)
        TTask::Pool().waitForDone(KPoolDrainMs);
    UnRegisterOnRunAppServices();
    Release(FDataApp);
    if (FMainView) {
        QWidget *mainView = FMainView;
        FMainView = nullptr;
        delete mainView;
    }
    UnRegisterAppServices();
    qel::SetAppExceptionHandler(nullptr);
    return result;
}

void TCore::StopPoolWork(int ADrainMs)
{
    // The version check waits up to seven seconds before its request: told to end first, so
    // that it ends while the transfers below are aborted, and waited for after them.
    TCheckNewVersion &versionCheck = TCheckNewVersion::Instance();
    versionCheck.RequestStop();
    // View-model and lookup requests, mutations and downloads in flight end at once; requests
    // started from now on are refused. The wait keeps running hand-overs, so their replies end
    // normally on the main thread while the forms still exist.
    qel::HttpClient::Shutdown();
    versionCheck.StopTask();
    // Woken by the last task's end, not polled: the pool's own count lags behind it.
    if (!TMainThread::WaitFor([] { return TTask::LiveCount() == 0; }, ADrainMs))
        Log::w(QStringLiteral("TCore.Finallize: %d pool tasks still running"),
               {TTask::LiveCount()});
}

std::shared_ptr<IShopifyConnection> TCore::ApiConnection()
{
    return Locked(FApiConnection);
}
std::shared_ptr<IDataConnection> TCore::DataConnection()
{
    return Locked(FDataConnection);
}
std::shared_ptr<IQelNotificationCenter> TCore::NotificationCenter()
{
    return Locked(FNotificationCenter);
}
std::shared_ptr<ITaskManager> TCore::TaskManager()
{
    return Locked(FTaskManager);
}
// Looked up in the platform registry on each call once their interfaces exist.
std::shared_ptr<IGridThumbsManager> TCore::GridThumbsManager()
{
    std::shared_ptr<IGridThumbsManager> result;
    PlatformServiceSupports<IGridThumbsManager>(result);
    return result;
}
std::shared_ptr<IDataStyles> TCore::DataStyles()
{
    std::shared_ptr<IDataStyles> result;
    PlatformServiceSupports<IDataStyles>(result);
    return result;
}
std::shared_ptr<IMutationController> TCore::MutationController()
{
    return Locked(FMutationController);
}

void TCore::SplashMessage(const QString &AMessage)
{
    // The start-up's steps in the log too: a start that hangs shows where.
    Log::i(QStringLiteral("Splash: ") + AMessage);
    if (FSplash)
        FSplash->UpdateMessage(AMessage);
}
