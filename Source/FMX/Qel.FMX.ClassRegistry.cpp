/*
 * Keeps a table of factories by class name and creates objects from it. The entries sit in one
 * static object behind a lock, so registering, querying and creating may come from different
 * threads. Create also records the names it could not find.
 */
#include "Qel.FMX.ClassRegistry.h"

#include <map>
#include <mutex>
#include <set>

namespace qel {
namespace {
// The registry's entries behind a lock: registration happens at start, but screens may be
// created from any hand-over.
struct TEntries
{
    std::mutex Lock;
    std::map<QString, TClassRegistry::TFactory> Factories;
    std::set<QString> Missed;
};

TEntries &Entries()
{
    static TEntries entries;
    return entries;
}
} // namespace

TClassRegistry &TClassRegistry::Instance()
{
    static TClassRegistry registry;
    return registry;
}

void TClassRegistry::Register(const QString &AClassName, TFactory AFactory)
{
    // An empty factory is refused here, because calling one in Create would throw.
    if (AClassName.isEmpty() || !AFactory)
        return;
    std::lock_guard guard(Entries().Lock);
    Entries().Factories[AClassName] = std::move(AFactory);
}

void TClassRegistry::Unregister(const QString &AClassName)
{
    std::lock_guard guard(Entries().Lock);
    Entries().Factories.erase(AClassName);
}

bool TClassRegistry::IsRegistered(const QString &AClassName) const
{
    std::lock_guard guard(Entries().Lock);
    return Entries().Factories.count(AClassName) != 0;
}

QStringList TClassRegistry::ClassNames() const
{
    std::lock_guard guard(Entries().Lock);
    QStringList names;
    // The map is ordered by key, so the names come out sorted.
    for (const auto &[name, factory] : Entries().Factories)
        names.append(name);
    return names;
}

QStringList TClassRegistry::MissedNames() const
{
    std::lock_guard guard(Entries().Lock);
    return QStringList(Entries().Missed.begin(), Entries().Missed.end());
}

QObject *TClassRegistry::Create(const QString &AClassName, QObject *AParent) const
{
    TFactory factory;
    {
        std::lock_guard guard(Entries().Lock);
        const auto found = Entries().Factories.find(AClassName);
        if (found == Entries().Factories.end()) {
            // A set keeps a repeated miss once. Registering the class later does not remove the
            // name.
            Entries().Missed.insert(AClassName);
            return nullptr;
        }
        // Copied, so replacing or unregistering the entry meanwhile cannot destroy the factory
        // while it runs.
        factory = found->second;
    }
    // Created outside the lock: a constructor may create further classes by name.
    return factory(AParent);
}

} // namespace qel
