#pragma once

#include <mutex>

#include <QStringList>

#include "Shopify.CacheManager.h"
#include "Shopify.Types.h"

// A cache task that fetches data for a list of IDs, 100 a request. IDs may be appended from
// the main thread while the body runs; the body takes its batches from the same list.
class TShopifyIDCacheTask : public TCacheTask
{
public:
    // Appends each ID that is not waiting already, in order.
    void AppendCacheIDs(const QStringList &AList);
    // The IDs still waiting, the batch in flight included.
    QStringList CacheIDs() const;
    int CacheIDsCount() const;

    static constexpr int CBatchSize = 100;

protected:
    // Takes the next batch: the first (at most) 100 waiting IDs, which keep waiting until the
    // batch is finished. Called by the kinds' BuildQuery.
    QStringList TakeBatch();
    // The batch's IDs leave the waiting list; true while IDs are still waiting. Called by the
    // kinds' DoUpdateCacheData.
    bool FinishBatch();
    // {"ids": [...]} of the batch; empty without a batch.
    QString BuildVariables() override;
    bool IsNothingToFetch() override { return CacheIDsCount() == 0; }

private:
    mutable std::mutex FLock;
    QStringList FCacheIDs;
    QStringList FExecIDs;
};
