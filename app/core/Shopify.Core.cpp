#include "Shopify.Core.h"

#include <QApplication>
#include <QDir>
#include <QThreadPool>
#include <QTimer>

#include "Qel.CheckNewVersion.h"
#include "Qel.Environment.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Logs.h"
#include "Qel.FMX.Platform.Application.h"
#include "Qel.FMX.Platform.h"
#include "Qel.Logger.FileStream.h"
#include "Qel.HttpClient.h"
#include "Qel.Logs.h"
#include "Qel.Services.h"
#include "Qel.Task.h"
#include "Qel.UITypes.h"
#include "Qel.Notification.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Grid.Thumbs.Requests.h"
#include "Shopify.Grid.Thumbs.h"
#include "Shopify.MutationController.h"
#include "Shopify.Tasks.h"
#include "Shopify.ThrottleManager.h"

namespace
{
TCore::TMainViewFactory GMainViewFactory;
TCore::TDataAppFactory GDataAppFactory;
TCore::TStyleModuleFactory GStyleModuleFactory;

// GUIDs of the services whose units come later; their removal at shut-down is already in
// its place (removing an absent service is ignored).
const QUuid GUID_IMainViewCtrls = QUuid::fromString(u"{A7F5A013-9F87-4DC6-9E39-86B0FC8EE6AB}");
const QUuid GUID_IQelNotificationCenter = QUuid::fromString(u"{A0506C02-7DA1-43C5-B38F-E41B2CB2461D}");
const QUuid GUID_IThrottleManager = QUuid::fromString(u"{350BA0E0-7B11-46A3-83C4-7303CF9C4D0B}");
const QUuid GUID_ICacheManager = QUuid::fromString(u"{B89C0CF5-470E-4856-801A-4AA27E46710D}");
const QUuid GUID_IGridThumbsManager = QUuid::fromString(u"{E1976FD6-BC77-4042-B166-67FAFE50C3D2}");
const QUuid GUID_IMutationController = QUuid::fromString(u"{2C1CFDA8-06C1-4E80-923A-E7C7D70F93B4}");
const QUuid GUID_IDataConnection = QUuid::fromString(u"{CEDD2993-A741-470F-ADDE-788C8B1C1C43}");
const QUuid GUID_IShopifyConnection = QUuid::fromString(u"{091D32AB-CE90-4297-BD9A-3CB7823C0F81}");

const QString Stars = QString(49, QLatin1Char('*'));

// How long the shut-down waits for pool tasks once their transfers are aborted.
constexpr int CPoolDrainMs = 10000;

// The terminate procedure: the platform asks the core to finalise when the application ends.
bool TerminateProc()
{
    const std::shared_ptr<ICore> core = AppCore();
    if (auto *tcore = dynamic_cast<TCore *>(core.get()))
        return tcore->Finallize();
    return true;
}

// The shared exception logger's rule: the method is prefixed with the class name.
void ExceptionLog(const std::exception &E, const QString &AMethodName)
{
    const QString className = QStringLiteral("TCore");
    Log::Exception(E, AMethodName.startsWith(className) ? AMethodName
                                                         : className + QLatin1Char('.') + AMethodName);
}
} // namespace

TCore::TCore()
{
    if (QCoreApplication::instance())
        FTerminateConnection = QObject::connect(QCoreApplication::instance(),
                                                &QCoreApplication::aboutToQuit, [] { TerminateProc(); });
}

TCore::~TCore()
{
    QObject::disconnect(FTerminateConnection);
    FAppMutex.reset();
}

void TCore::RegisterMainView(TMainViewFactory AFactory) { GMainViewFactory = std::move(AFactory); }
void TCore::RegisterDataApp(TDataAppFactory AFactory) { GDataAppFactory = std::move(AFactory); }
void TCore::RegisterStyleModule(TStyleModuleFactory AFactory) { GStyleModuleFactory = std::move(AFactory); }

QString TCore::LogDir()
{
    const QString dir = qel::AppDataRoot() + QStringLiteral("Logs/");
    QDir().mkpath(dir);
    return dir;
}

int TCore::Run()
{
    QGuiApplication::setApplicationDisplayName(ApplicationTitle());
    auto core = std::make_shared<TCore>();
    SetAppCore(core);
    try
    {
        if (core->Initialize())
            return QApplication::exec();
        return 0;
    }
    catch (const std::exception &e)
    {
        core->ReportFatal(e);
    }
    catch (...)
    {
        core->ReportFatal(EQelException(QStringLiteral("Unknown exception")));
    }
    return 1;
}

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
    if (FAppMutex->AlreadyExists())
    {
        qel::ShowMessage(Format(QStringLiteral("An instance of %s is already running"),
                                {ApplicationTitle()}));
        return false;
    }

    qel::SetAppExceptionHandler(
        [this](QObject *ASender, const std::exception &E) { OnAppException(ASender, E); });
    RegisterAppServices();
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
    try
    {
        // The style module comes first: every later form takes its look and images from it.
        if (GStyleModuleFactory)
            FDataStyles = GStyleModuleFactory();
        if (GDataAppFactory)
            FDataApp = GDataAppFactory();
        if (GMainViewFactory)
            FMainView = GMainViewFactory();
        if (FMainView)
            FMainView->show();
        OnFormsCreated();
    }
    catch (const std::exception &e)
    {
        // Without its forms the program cannot go on: say why and end the loop.
        ReportFatal(e);
        QCoreApplication::exit(1);
    }
}

void TCore::OnFormsCreated()
{
    ActivateConfig(false);
    OnRunApp();
}

void TCore::OnRunApp() { RegisterOnRunAppServices(); }

bool TCore::ActivateConfig(bool ATestConnection)
{
    Q_UNUSED(ATestConnection);
    // No store connection exists yet.
    return false;
}

void TCore::OnAppException(QObject *ASender, const std::exception &E)
{
    const QString sender = ASender ? QString::fromLatin1(ASender->metaObject()->className()) : QString();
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
    if (FSystemInfo)
    {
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
}

void TCore::UnRegisterOnRunAppServices()
{
    Log::i(QStringLiteral("TCore.UnRegisterOnRunAppServices"));
    PlatformServiceRemove(GUID_IShopifyConnection);
    Release(FApiConnection);
    PlatformServiceRemove(GUID_IDataConnection);
    Release(FDataConnection);
    PlatformServiceRemove(IDataStyles::IID());
}

void TCore::UnRegisterAppServices()
{
    Log::i(QStringLiteral("TCore.UnRegisterAppServices"));
    PlatformServiceRemove(GUID_IMutationController);
    Release(FMutationController);

    Log::i(QStringLiteral("TCore.UnRegister ITaskManager"));
    PlatformServiceRemove(ITaskManager::IID());
    Release(FTaskManager);

    Log::i(QStringLiteral("TCore.UnRegister IGridThumbsManager"));
    PlatformServiceRemove(GUID_IGridThumbsManager);

    PlatformServiceRemove(GUID_ICacheManager);
    qel::InstallThumbsCacheRequests(nullptr);
    FCacheManager.reset();
    PlatformServiceRemove(GUID_IThrottleManager);

    Log::i(QStringLiteral("TCore.UnRegister IQelNotificationCenter"));
    PlatformServiceRemove(GUID_IQelNotificationCenter);
    Release(FNotificationCenter);

    PlatformServiceRemove(ISplash::IID());

    Log::i(QStringLiteral("TCore.UnRegister IFormSysCtrl"));
    PlatformServiceRemove(GUID_IMainViewCtrls);
    FMainViewCtrls.reset();

    Log::i(QStringLiteral("TCore.UnRegister IShopifyConnection"));
    PlatformServiceRemove(GUID_IShopifyConnection);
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
    // Downloads first, then the cache tasks, so nothing writes into the store's files any more.
    if (FTaskManager)
        FTaskManager->ClearTasks();
    if (FCacheManager)
        FCacheManager->Clear();
    StopPoolWork(CPoolDrainMs);
    QCoreApplication::processEvents();
    UnRegisterOnRunAppServices();
    if (FDataApp)
    {
        QObject *dataApp = FDataApp;
        FDataApp = nullptr;
        delete dataApp;
    }
    if (FMainView)
    {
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
    // The version check waits up to seven seconds before its request: ended here.
    TCheckNewVersion::Instance().StopTask();
    // View-model and lookup requests, mutations and downloads in flight end at once; requests
    // started from now on are refused. The wait keeps running hand-overs, so their replies end
    // normally on the main thread while the forms still exist.
    qel::HttpClient::Shutdown();
    QThreadPool &pool = TTask::Pool();
    if (!TMainThread::WaitFor([&pool] { return pool.waitForDone(0); }, ADrainMs))
        Log::w(QStringLiteral("TCore.Finallize: %d pool tasks still running"),
               {pool.activeThreadCount()});
}

std::shared_ptr<IShopifyConnection> TCore::ApiConnection() { return Locked(FApiConnection); }
std::shared_ptr<IDataConnection> TCore::DataConnection() { return Locked(FDataConnection); }
std::shared_ptr<IQelNotificationCenter> TCore::NotificationCenter()
{
    return Locked(FNotificationCenter);
}
std::shared_ptr<ITaskManager> TCore::TaskManager() { return Locked(FTaskManager); }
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
    // The splash window comes with its own unit; until then the text is only traced.
    qel::HLog(QStringLiteral("TCore"), QStringLiteral("SplashMessage"), AMessage);
}
