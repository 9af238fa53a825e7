#pragma once

#include <mutex>

#include <QStringList>

#include "Qel.Messaging.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Types.h"

// A cache task that fetches data for a list of IDs, 100 a request. IDs may be appended from
// the main thread while the body runs; the body takes its batches from the same list.
class TShopifyIDCacheTask : public TCacheTask
{
public:
    // Appends each ID that is not waiting already, in order. False (nothing appended) once the
    // task has completed or failed: its IDs would never be fetched, a new task must take them.
    bool AppendCacheIDs(const QStringList &AList);
    // The IDs still waiting, the batch in flight included.
    QStringList CacheIDs() const;
    int CacheIDsCount() const;

    static constexpr int KBatchSize = 100;

protected:
    // Takes the next batch: the first (at most) 100 waiting IDs, which keep waiting until the
    // batch is finished. Called by the kinds' BuildQuery.
    QStringList TakeBatch();
    // The batch's IDs leave the waiting list; true while IDs are still waiting. Called by the
    // kinds' DoUpdateCacheData.
    bool FinishBatch();
    // FinishBatch and, in the same step, Complete when nothing waits any more; then broadcasts
    // AMessage (the thumbnails of the kind reload). True while IDs are waiting.
    bool FinishBatchAndNotify(TMessageBase *AMessage);
    // {"ids": [...]} of the batch; empty without a batch.
    QString BuildVariables() override;
    bool CompleteWhenNothingToFetch() override;

private:
    mutable std::mutex FLock;
    QStringList FCacheIDs;
    QStringList FExecIDs;
};

// The media of given products into table images, one row per medium with its position in the
// product's list. After every stored batch it broadcasts TMessageProductCacheTaskChange.
class TProductMediaCacheTask final : public TShopifyIDCacheTask
{
public:
    TProductMediaCacheTask() = default;
    ~TProductMediaCacheTask() override;

    static QString UpsertSQL();

protected:
    QString BuildQuery() override;
    bool DoUpdateCacheData(const qel::TJson &AData) override;
    QString GetTaskName() const override { return QStringLiteral("media_cache_task"); }
    TCacheTaskGroup GetGroup() const override { return 1; }
};

// The image of given collections into table collection_image (nothing for a collection
// without one). After every stored batch it broadcasts TMessageCollectionCacheTaskChange.
class TCollectionImagesCacheTask final : public TShopifyIDCacheTask
{
public:
    TCollectionImagesCacheTask() = default;
    ~TCollectionImagesCacheTask() override;

    static QString UpsertSQL();

protected:
    QString BuildQuery() override;
    bool DoUpdateCacheData(const qel::TJson &AData) override;
    QString GetTaskName() const override { return QStringLiteral("image_collections_cache_task"); }
    TCacheTaskGroup GetGroup() const override { return 2; }
};
