#include "Shopify.Grid.Thumbs.Requests.h"

#include "Shopify.CacheTask.Images.h"
#include "Shopify.Grid.Thumbs.Collection.h"
#include "Shopify.Grid.Thumbs.Product.h"

namespace qel {
namespace {
std::unique_ptr<TShopifyIDCacheTask> NewIDTask(const QString &ATaskName)
{
    if (ATaskName == TProductGridThumbs::CTaskName)
        return std::make_unique<TProductMediaCacheTask>();
    if (ATaskName == TCollectionGridThumbs::CTaskName)
        return std::make_unique<TCollectionImagesCacheTask>();
    return nullptr;
}
} // namespace

void InstallThumbsCacheRequests(const std::shared_ptr<ICacheManager> &ACacheManager)
{
    if (!ACacheManager) {
        SetThumbsRequestMissing(nullptr);
        return;
    }
    // A weak link: the hook outlives neither the manager nor its tasks.
    std::weak_ptr<ICacheManager> LManager = ACacheManager;
    SetThumbsRequestMissing([LManager](const QString &ATaskName, const QList<TShopifyID> &AIDs) {
        const auto LCacheManager = LManager.lock();
        if (!LCacheManager || AIDs.isEmpty())
            return;
        const QStringList LIDs(AIDs.begin(), AIDs.end());
        // FindTask skips finished tasks; a task that completes meanwhile refuses the IDs.
        if (auto *LTask = dynamic_cast<TShopifyIDCacheTask *>(LCacheManager->FindTask(ATaskName)))
            if (LTask->AppendCacheIDs(LIDs))
                return;
        if (auto LNew = NewIDTask(ATaskName)) {
            LNew->AppendCacheIDs(LIDs);
            LCacheManager->AddTask(std::move(LNew), true);
        }
    });
}
} // namespace qel
