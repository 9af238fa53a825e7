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
class IMutationController;

namespace qel {
class TImageList;
} // namespace qel

// The style module: the program's image list, and the index of an image by its name (its
// position in the list, -1 when there is none). Screens refer to the images by index.
class IDataStyles : public virtual IInterface
{
    QEL_INTERFACE(IDataStyles, "{EADCB6D7-3E51-402C-A5C2-64FCFF8526A6}")
public:
    virtual qel::TImageList *ImageList() = 0;
    virtual int ImageIndex(const QString &AName) = 0;
};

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
