#pragma once

#include <memory>

#include <QUuid>

#include "Qel.Services.h"

// The platform's service registry: a TQelServices instance that exists while the application
// object exists (created on first use, freed when the application object is destroyed).
class TPlatformServices final
{
public:
    // Null while there is no application object.
    static TQelServices *Current();
};

// Raises EAssertionFailed "Assertion failure" when the platform registry does not exist.
void PlatformServiceAdd(const QUuid &AServiceGUID, const std::shared_ptr<IInterface> &AService);
// Never raises.
void PlatformServiceRemove(const QUuid &AServiceGUID);
void PlatformServiceReplace(const QUuid &AServiceGUID, const std::shared_ptr<IInterface> &AService);
// When AInstance implements the service: hands back the service registered until now (empty
// when none), registers AInstance in its place and returns true; otherwise changes nothing.
bool PlatformServiceSwap(const QUuid &AServiceGUID, const std::shared_ptr<IInterface> &AInstance,
                         std::shared_ptr<IInterface> &APrevious);
bool PlatformServiceSupports(const QUuid &AServiceGUID, std::shared_ptr<IInterface> &AService);
bool PlatformServiceSupports(const QUuid &AServiceGUID);

template <class I> void PlatformServiceAdd(const std::shared_ptr<IInterface> &AService)
{
    PlatformServiceAdd(I::IID(), AService);
}
template <class I> bool PlatformServiceSupports(std::shared_ptr<I> &AService)
{
    std::shared_ptr<IInterface> entry;
    PlatformServiceSupports(I::IID(), entry);
    AService = std::dynamic_pointer_cast<I>(entry);
    return AService != nullptr;
}

namespace qel {
// Opens documents, folders and addresses through the desktop services (ShellOpen's handler).
void InstallDesktopShellOpen();
} // namespace qel
