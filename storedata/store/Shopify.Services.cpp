/*
 * Holds the process's core reference behind one mutex; each caller gets its own shared copy.
 */
#include "Shopify.Services.h"

#include <mutex>

namespace {
std::mutex GLock;
std::shared_ptr<ICore> GCore;
} // namespace

std::shared_ptr<ICore> AppCore()
{
    std::lock_guard lock(GLock);
    return GCore;
}

void SetAppCore(std::shared_ptr<ICore> ACore)
{
    std::lock_guard lock(GLock);
    GCore = std::move(ACore);
}

void ReleaseAppCore()
{
    // Declared before the lock, so it is destroyed after the unlock and the core's destructor can
    // still call AppCore.
    std::shared_ptr<ICore> released;
    std::lock_guard lock(GLock);
    released = std::move(GCore);
}
