/*
 * Connects the thumbnail sources to the cache manager through one global hook. A source calls it
 * with a task name and IDs; they go to the task found by that name or, if there is none or it
 * refuses them, to a new task handed to the manager.
 */
#include "Shopify.Grid.Thumbs.Requests.h"

#include "Shopify.CacheTask.Images.h"
#include "Shopify.Grid.Thumbs.Collection.h"
#include "Shopify.Grid.Thumbs.Product.h"

namespace qel {
namespace {
std::unique_ptr<TShopifyIDCacheTask> NewIDTask(const QString &ATaskName)
{
    if (ATaskName == TProductGridThumbs::KTaskName)
        return std::make_unique<TProductMediaCacheTask>();
    if (ATaskName == TCollectionGridThumbs::KTaskName)
        return std::make_unique<TCollectionImagesCacheTask>();
    // For another name no task is made, and the hook then drops the IDs.
    return nullptr;
}
} // namespace

void InstallThumbsCacheRequests(const std::shared_ptr<ICacheManager> &ACacheManager)
{
    if (!ACacheManager) {
        // Removes a hook installed earlier, so the sources stop asking.
        SetThumbsRequestMissing(nullptr);
        return;
    }
    // A weak link: the hook outlives neither the manager nor its tasks.
    std::weak_ptr<ICacheManager> manager = ACacheManager;
    SetThumbsRequestMissing([manager](const QString &ATaskName, const QList<TShopifyID> &AIDs) {
        const auto cacheManager = manager.lock();
        if (!cacheManager || AIDs.isEmpty())
            return;
        const QStringList ids(AIDs.begin(), AIDs.end());
        // FindTask skips finished tasks; a task that completes meanwhile refuses the IDs.
        if (auto *task = dynamic_cast<TShopifyIDCacheTask *>(cacheManager->FindTask(ATaskName)))
            if (task->AppendCacheIDs(ids))
                return;
        if (auto newTask = NewIDTask(ATaskName)) {
            // The IDs go in before AddTask, since the move leaves newTask empty.
            newTask->AppendCacheIDs(ids);
            cacheManager->AddTask(std::move(newTask), true);
        }
    });
}
} // namespace qel
