#pragma once

#include <memory>

#include <QString>

#include "Qel.SysUtils.h"

// Service interfaces that their own units define; ICore hands them out.
class IShopifyConnection;
class IDataConnection;
class IQelNotificationCenter;
class ITaskManager;
class IGridThumbsManager;
class IDataStyles;
class IMutationController;

// The application core's getters of the services, the one way the data layer and the screens
// reach them. Each getter gives an empty reference while its service does not exist.
class ICore : public virtual IInterface
{
    QEL_INTERFACE(ICore, "{9AA10B2A-081F-4C1C-95B9-94CAC23724E6}")
public:
    virtual std::shared_ptr<IShopifyConnection> ApiConnection() = 0;
    virtual std::shared_ptr<IDataConnection> DataConnection() = 0;
    virtual std::shared_ptr<IQelNotificationCenter> NotificationCenter() = 0;
    virtual std::shared_ptr<ITaskManager> TaskManager() = 0;
    virtual std::shared_ptr<IGridThumbsManager> GridThumbsManager() = 0;
    virtual std::shared_ptr<IDataStyles> DataStyles() = 0;
    virtual std::shared_ptr<IMutationController> MutationController() = 0;
    virtual void SplashMessage(const QString &AMessage) = 0;
};

// The process-wide ICore reference: empty at start, set once by TCore::Run before any
// background thread exists, read from any thread afterwards, released at the very end
// (ReleaseAppCore), which destroys the core.
std::shared_ptr<ICore> AppCore();
void SetAppCore(std::shared_ptr<ICore> ACore);
void ReleaseAppCore();
