/*
 * Keeps a map from interface GUID to shared service object behind a reader-writer lock, and one
 * process-wide instance of it for the static calls. Add and Supports create that instance on
 * demand, Remove does not, and Finalize ends it for good. The static calls go on using the
 * instance after Global has released its lock, so they have to be finished before Finalize runs.
 */
#include "Qel.Services.h"

#include <mutex>

void TQelServices::AddService(const QUuid &AServiceGUID,
                              const std::shared_ptr<IInterface> &AService)
{
    // One exclusive lock spans the checks and the insertion, so two threads cannot both register
    // the same GUID.
    std::unique_lock lock(FLock);
    if (FServicesList.count(AServiceGUID))
        throw EListError(Format(QStringLiteral("Service %s already registered"),
                                {qel::GuidToString(AServiceGUID)}));
    if (!AService)
        throw EArgumentNilException(QStringLiteral("Argument must not be nil"));
    if (!qel::QueryInterface(AServiceGUID, AService.get()))
        throw EArgumentException(
            Format(QStringLiteral("Class %0:s does not support interface %1:s"),
                   {qel::ClassNameOf(*AService), qel::GuidToString(AServiceGUID)}));
    FServicesList.emplace(AServiceGUID, AService);
}

void TQelServices::RemoveService(const QUuid &AServiceGUID)
{
    std::shared_ptr<IInterface> removed; // released outside the lock
    std::unique_lock lock(FLock);
    const auto it = FServicesList.find(AServiceGUID);
    if (it == FServicesList.end())
        return;
    // Moving the pointer out keeps erase from destroying the service under FLock, which its
    // destructor may need again.
    removed = std::move(it->second);
    FServicesList.erase(it);
    lock.unlock();
}

std::shared_ptr<IInterface> TQelServices::GetService(const QUuid &AServiceGUID) const
{
    std::shared_lock lock(FLock);
    const auto it = FServicesList.find(AServiceGUID);
    if (it == FServicesList.end())
        throw EListError(QStringLiteral("Item not found"));
    // An object that does not answer for the GUID gives null, whereas an unknown GUID throws.
    return qel::QueryInterface(AServiceGUID, it->second.get()) ? it->second : nullptr;
}

bool TQelServices::SupportsService(const QUuid &AServiceGUID,
                                   std::shared_ptr<IInterface> &AService) const
{
    std::shared_lock lock(FLock);
    const auto it = FServicesList.find(AServiceGUID);
    if (it == FServicesList.end() || !qel::QueryInterface(AServiceGUID, it->second.get())) {
        AService.reset();
        return false;
    }
    AService = it->second;
    return true;
}

bool TQelServices::SupportsService(const QUuid &AServiceGUID) const
{
    // Looks for the key only and does not query the object, unlike the other overload.
    std::shared_lock lock(FLock);
    return FServicesList.count(AServiceGUID) > 0;
}

namespace {
std::mutex GGlobalLock;
std::unique_ptr<TQelServices> GGlobal;
bool GFinalized = false;

TQelServices *Global(bool ACreate)
{
    std::lock_guard lock(GGlobalLock);
    if (!GGlobal && ACreate && !GFinalized)
        GGlobal = std::make_unique<TQelServices>();
    return GGlobal.get();
}
} // namespace

void TQelServices::Add(const QUuid &AServiceGUID, const std::shared_ptr<IInterface> &AService)
{
    TQelServices *services = Global(true);
    if (!services)
        throw EListError(QStringLiteral("Services registry is finalized"));
    services->AddService(AServiceGUID, AService);
}

void TQelServices::Remove(const QUuid &AServiceGUID)
{
    if (TQelServices *services = Global(false))
        services->RemoveService(AServiceGUID);
}

bool TQelServices::Supports(const QUuid &AServiceGUID, std::shared_ptr<IInterface> &AService)
{
    TQelServices *services = Global(true);
    if (!services) {
        AService.reset();
        return false;
    }
    return services->SupportsService(AServiceGUID, AService);
}

void TQelServices::Finalize()
{
    // Declared outside the block so that the services die after GGlobalLock is released; a
    // destructor that calls Remove would otherwise lock it twice.
    std::unique_ptr<TQelServices> doomed;
    {
        std::lock_guard lock(GGlobalLock);
        doomed = std::move(GGlobal);
        GFinalized = true;
    }
}
