#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "Qel.App.Core.h"
#include "Qel.Messaging.h"
#include "Qel.Platform.Posix.h"
#include "Qel.SystemInfo.h"
#include "Shopify.Services.h"

// The application core of Tillora: single instance, services, forms, message loop, and the
// shut-down in reverse order.
class ICacheManager;
class IShopifyConnection;
class TQelNotification;
struct TShopifyCredentials;
class TViewSplash;

// A toast was clicked; the value is its name (the toast centre as sender).
class TMessageNotification : public TMessage<QString>
{
public:
    using TMessage::TMessage;
};

class TCore : public TQelCore, public ICore
{
public:
    using TMainViewFactory = std::function<QWidget *()>;
    using TDataAppFactory = std::function<std::shared_ptr<IDataConnection>()>;
    using TStyleModuleFactory = std::function<std::shared_ptr<IDataStyles>()>;

    TCore();
    ~TCore() override;

    bool Initialize() override;
    bool Finallize() override;
    // Title, core, process-wide ICore reference, Initialize and the message loop. An exception
    // that escapes is logged (when the logger exists) and shown before the end; the result is
    // the process's exit code.
    static int Run();
    // Run without its message loop: title, core, process-wide reference and Initialize; the
    // caller runs the loop (the window tests pump it themselves). False when Initialize refused.
    static bool Start();

    static void RegisterMainView(TMainViewFactory AFactory);
    static void RegisterDataApp(TDataAppFactory AFactory);
    // The style module, created before every other form.
    static void RegisterStyleModule(TStyleModuleFactory AFactory);

    // ICore
    std::shared_ptr<IShopifyConnection> ApiConnection() override;
    std::shared_ptr<IDataConnection> DataConnection() override;
    std::shared_ptr<IQelNotificationCenter> NotificationCenter() override;
    std::shared_ptr<ITaskManager> TaskManager() override;
    std::shared_ptr<IGridThumbsManager> GridThumbsManager() override;
    std::shared_ptr<IDataStyles> DataStyles() override;
    std::shared_ptr<IMutationController> MutationController() override;
    void SplashMessage(const QString &AMessage) override;

    virtual void OnRunApp();
    virtual bool ActivateConfig(bool ATestConnection);

    // The application-wide exception handler: logs E with "OnAppException " and the sender's
    // class name; the loop goes on.
    void OnAppException(QObject *ASender, const std::exception &E);

    // The store connection's error event: "Throttled" (the whole text, any case) becomes the
    // merchant's explanation.
    static void OnApiConnectionError(QString &AError);
    // The toast centre's callbacks: a toast blank after trimming is not shown.
    static void OnBeforeNotification(TQelNotification &ANotification, bool &AAllow);
    static void OnNotificationClick(const void *ASender, const QString &AName);

    QWidget *MainView() const { return FMainView; }
    // The folder the file logger writes to ("Logs" under the data root).
    static QString LogDir();

protected:
    void RegisterAppServices();
    void OnMutationError(const QString &AMessage);
    void RegisterOnRunAppServices();
    void UnRegisterOnRunAppServices();
    void UnRegisterAppServices();
    // Asks the mutation controller, the task manager and the throttle manager to end their
    // threads, so that none of the removals below waits for a thread still at work.
    void RequestServiceStops();
    void WriteStartBanner();
    void WriteEndBanner();
    // The platform's creation of the forms when the loop starts, then the forms-created step.
    void CreateForms();
    void OnFormsCreated();

    // After the background tasks are cleared: every transfer still running ends at once (the
    // HTTP client's shut-down), and the pool is given up to ADrainMs to become idle, so no task
    // reads the program's statics after main has returned.
    void StopPoolWork(int ADrainMs);

private:
    struct TStartTest;

    // The activation's steps once the old store's work is gone.
    bool ActivateConnection(bool ATestConnection);
    // The store connection of the run, its error event set.
    static std::shared_ptr<IShopifyConnection> NewApiConnection();
    // The start's connection test goes out on a pool thread as soon as the active store's
    // credentials are known, so that the forms are made while it travels.
    void StartConnectionTest();
    // Work that the settings, the splash's first paint and the store's database would do on the
    // main thread goes to a pool thread while the forms are made: the ciphers, the font
    // database, the SQLite driver.
    static void StartWarmUp();
    // The test of AApi with ACredentials: the result of the start's test when it was made
    // with them (waited for here, once), else a test made now.
    bool TestConnection(IShopifyConnection &AApi, const TShopifyCredentials &ACredentials);
    // The changes the last run left unconfirmed: read again from the store, logged and told.
    void ReportUnconfirmedChanges();
    void ReportFatal(const std::exception &E);
    // The core's service fields are read from pool threads (ICore) while the shut-down resets
    // them on the main thread: both under FServicesLock.
    template <class T> std::shared_ptr<T> Locked(const std::shared_ptr<T> &AField) const
    {
        std::lock_guard LGuard(FServicesLock);
        return AField;
    }
    template <class T> void Release(std::shared_ptr<T> &AField)
    {
        std::shared_ptr<T> LOld;
        {
            std::lock_guard LGuard(FServicesLock);
            LOld.swap(AField);
        }
        // LOld goes here, outside the lock: its destructor may wait for other threads.
    }

    std::unique_ptr<qel::TNamedMutex> FAppMutex;
    QPointer<QWidget> FMainView;
    std::shared_ptr<IDataConnection> FDataApp;
    std::shared_ptr<IDataStyles> FDataStyles;
    std::shared_ptr<IInterface> FMainViewCtrls;
    std::shared_ptr<IQelSystemInfo> FSystemInfo;
    std::shared_ptr<ILoggingService> FLoggingService;
    std::shared_ptr<IDataConnection> FDataConnection;
    std::shared_ptr<IShopifyConnection> FApiConnection;
    std::shared_ptr<IQelNotificationCenter> FNotificationCenter;
    std::shared_ptr<IMutationController> FMutationController;
    std::shared_ptr<ITaskManager> FTaskManager;
    std::shared_ptr<ICacheManager> FCacheManager;
    std::shared_ptr<TViewSplash> FSplash;
    std::shared_ptr<TStartTest> FStartTest;
    mutable std::mutex FServicesLock;
    QMetaObject::Connection FTerminateConnection;
    qel::TMessageSubscription FConfigActivateSubscription;
    bool FInitialized = false;
    bool FFinalized = false;
};
