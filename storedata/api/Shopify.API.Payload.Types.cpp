/*
 * Keeps a process-wide table from mutation name to payload maker. Registration fills it, and
 * lookup, creation and name listing read it, all under one lock.
 */
#include "Shopify.API.Payload.Types.h"

#include <mutex>
#include <vector>

namespace {
struct TRegistry
{
    std::mutex Lock;
    std::vector<std::pair<QString, TShopifyPayloadClass>> Entries;
};

TRegistry &Registry()
{
    // Built on first use, so registering from a static initialiser elsewhere works in any order.
    static TRegistry registry;
    return registry;
}
} // namespace

void TShopifyPayload::RegisterPayload(const QString &AMutationName, TShopifyPayloadClass AClass)
{
    TRegistry &registry = Registry();
    std::lock_guard lock(registry.Lock);
    for (auto &entry : registry.Entries)
        if (entry.first == AMutationName) {
            // Replaced in place, so the name keeps its position in RegisteredNames.
            entry.second = AClass;
            return;
        }
    registry.Entries.emplace_back(AMutationName, AClass);
}

TShopifyPayloadClass TShopifyPayload::GetPayloadClass(const QString &AMutationName)
{
    TRegistry &registry = Registry();
    std::lock_guard lock(registry.Lock);
    for (const auto &entry : registry.Entries)
        if (entry.first == AMutationName)
            return entry.second;
    return nullptr;
}

std::unique_ptr<TShopifyPayload> TShopifyPayload::CreatePayload(const QString &AMutationName)
{
    // The lock is released before the maker runs, so a payload's constructor may use the registry
    // without a deadlock.
    const TShopifyPayloadClass payloadClass = GetPayloadClass(AMutationName);
    return payloadClass ? payloadClass() : nullptr;
}

QStringList TShopifyPayload::RegisteredNames()
{
    TRegistry &registry = Registry();
    std::lock_guard lock(registry.Lock);
    QStringList result;
    for (const auto &entry : registry.Entries)
        result.append(entry.first);
    return result;
}
