#pragma once

#include <map>
#include <memory>
#include <shared_mutex>

#include <QUuid>

#include "Qel.SysUtils.h"

// Registry of services by interface GUID. The class operations work on one process-wide
// instance, which lives from its first use by Add or Supports until Finalize; the platform's
// registry (Qel.FMX.Platform) is another instance of the same class.
class TQelServices final
{
public:
    TQelServices() = default;
    ~TQelServices() = default;
    Q_DISABLE_COPY_MOVE(TQelServices)

    // Raises EListError "Service %s already registered", EArgumentNilException for an empty
    // service, EArgumentException "Class %0:s does not support interface %1:s"; registers
    // nothing when a check fails.
    void AddService(const QUuid &AServiceGUID, const std::shared_ptr<IInterface> &AService);
    void RemoveService(const QUuid &AServiceGUID);
    // Raises EListError "Item not found" for an unregistered GUID.
    std::shared_ptr<IInterface> GetService(const QUuid &AServiceGUID) const;
    bool SupportsService(const QUuid &AServiceGUID, std::shared_ptr<IInterface> &AService) const;
    bool SupportsService(const QUuid &AServiceGUID) const;
    template <class I> bool SupportsService(std::shared_ptr<I> &AService) const
    {
        std::shared_ptr<IInterface> entry;
        SupportsService(I::IID(), entry);
        AService = std::dynamic_pointer_cast<I>(entry);
        return AService != nullptr;
    }

    static void Add(const QUuid &AServiceGUID, const std::shared_ptr<IInterface> &AService);
    template <class I> static void Add(const std::shared_ptr<IInterface> &AService)
    {
        Add(I::IID(), AService);
    }
    static void Remove(const QUuid &AServiceGUID);
    static bool Supports(const QUuid &AServiceGUID, std::shared_ptr<IInterface> &AService);
    template <class I> static bool Supports(std::shared_ptr<I> &AService)
    {
        std::shared_ptr<IInterface> entry;
        Supports(I::IID(), entry);
        AService = std::dynamic_pointer_cast<I>(entry);
        return AService != nullptr;
    }
    // The unit's finalisation: frees the process-wide instance, releasing every service still
    // registered; the instance is never created again.
    static void Finalize();

private:
    mutable std::shared_mutex FLock;
    std::map<QUuid, std::shared_ptr<IInterface>> FServicesList;
};
