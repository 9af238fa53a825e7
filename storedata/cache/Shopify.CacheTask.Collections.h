#pragma once

#include <QStringList>

#include "Shopify.CacheManager.h"

// Copies every collection of the store into table collections, 100 a request, starting after
// the cursor it is given. After every stored page it broadcasts the table's row count
// (TMessageCollectionCountChange, on its pool thread).
class TCollectionCacheTask final : public TCacheTask
{
public:
    TCollectionCacheTask() = default;
    ~TCollectionCacheTask() override;

    static QString UpsertSQL();
    // Where the next fill starts: after the last page a fill of this kind committed (kept in
    // the store database), never after a row written otherwise; empty: from the start.
    static QString ResumeCursor();

protected:
    // Sends the "Collections in shop" count event when the table holds rows.
    void DoOnComplete() override;
    QString BuildQuery() override;
    bool DoUpdateCacheData(const qel::TJson &AData) override;
    QString GetTaskName() const override { return QStringLiteral("collection_cache_task"); }
    TCacheTaskGroup GetGroup() const override { return 2; }
};
