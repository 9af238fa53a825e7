/*
 * Holds one service registry behind a mutex and offers free functions that add, remove, replace
 * and swap its services by GUID. They reach it through TPlatformServices::Current(), which creates
 * it on first use and has Qt free it together with the application object. Apart from that, it
 * connects ShellOpen to the desktop services.
 */
#include "Qel.FMX.Platform.h"

#include <mutex>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "Qel.Shell.h"

namespace {
std::mutex GServicesLock;
TQelServices *GCurrentServices = nullptr;

void FreeCurrent()
{
    // The pointer is taken out under the lock but deleted after it is released: std::mutex is not
    // recursive, so a service whose destructor asks for Current() would otherwise lock it twice.
    TQelServices *doomed = nullptr;
    {
        std::lock_guard lock(GServicesLock);
        doomed = GCurrentServices;
        GCurrentServices = nullptr;
    }
    delete doomed;
}
} // namespace

TQelServices *TPlatformServices::Current()
{
    if (!QCoreApplication::instance())
        return nullptr;
    std::lock_guard lock(GServicesLock);
    if (!GCurrentServices) {
        GCurrentServices = new TQelServices();
        qAddPostRoutine(FreeCurrent);
    }
    return GCurrentServices;
}

void PlatformServiceAdd(const QUuid &AServiceGUID, const std::shared_ptr<IInterface> &AService)
{
    TQelServices *services = TPlatformServices::Current();
    if (!services)
        throw EAssertionFailed(QStringLiteral("Assertion failure"));
    services->AddService(AServiceGUID, AService);
}

void PlatformServiceRemove(const QUuid &AServiceGUID)
{
    try {
        if (TQelServices *services = TPlatformServices::Current())
            services->RemoveService(AServiceGUID);
    } catch (...) {
        // Removal never fails for the caller.
    }
}

void PlatformServiceReplace(const QUuid &AServiceGUID, const std::shared_ptr<IInterface> &AService)
{
    if (PlatformServiceSupports(AServiceGUID))
        PlatformServiceRemove(AServiceGUID);
    PlatformServiceAdd(AServiceGUID, AService);
}

bool PlatformServiceSwap(const QUuid &AServiceGUID, const std::shared_ptr<IInterface> &AInstance,
                         std::shared_ptr<IInterface> &APrevious)
{
    if (!qel::QueryInterface(AServiceGUID, AInstance.get())) {
        APrevious.reset();
        return false;
    }
    // The old service goes into a local first, because a caller may pass one variable as both
    // AInstance and APrevious; writing APrevious here would overwrite the instance before it is
    // registered.
    std::shared_ptr<IInterface> previous;
    PlatformServiceSupports(AServiceGUID, previous);
    PlatformServiceReplace(AServiceGUID, AInstance);
    APrevious = previous;
    return true;
}

bool PlatformServiceSupports(const QUuid &AServiceGUID, std::shared_ptr<IInterface> &AService)
{
    TQelServices *services = TPlatformServices::Current();
    if (!services) {
        AService.reset();
        return false;
    }
    return services->SupportsService(AServiceGUID, AService);
}

bool PlatformServiceSupports(const QUuid &AServiceGUID)
{
    TQelServices *services = TPlatformServices::Current();
    return services && services->SupportsService(AServiceGUID);
}

void qel::InstallDesktopShellOpen()
{
    qel::SetShellOpenHandler([](const QString &ATarget) {
        // A target that exists on disk opens as a local file, a relative one being resolved
        // against the current directory. Other text is read as an address typed by a user.
        const QFileInfo info(ATarget);
        const QUrl url = info.exists() ? QUrl::fromLocalFile(info.absoluteFilePath())
                                       : QUrl::fromUserInput(ATarget);
        return url.isValid() && QDesktopServices::openUrl(url);
    });
}
