#pragma once

#include <memory>

class ICacheManager;

namespace qel {
// Lets the grid thumbnail sources ask the cache manager for pictures the cache lacks: the IDs
// join the waiting media (or collection image) task, or a new one is started. Main thread.
void InstallThumbsCacheRequests(const std::shared_ptr<ICacheManager> &ACacheManager);
} // namespace qel
