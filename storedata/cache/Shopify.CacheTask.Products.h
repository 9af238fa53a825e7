#pragma once

#include <QStringList>

#include "Shopify.CacheManager.h"

// Copies the store's whole product catalogue into table products, 100 products a request,
// starting after the cursor it is given. After every stored page it broadcasts the table's row
// count (TMessageProductCountChange, on its pool thread).
class TProductCacheTask final : public TCacheTask
{
public:
    TProductCacheTask();
    ~TProductCacheTask() override;

    static QString UpsertSQL();
    // Where the next fill starts: after the last page a fill of this kind committed (kept in
    // the store database), never after a row written otherwise; empty: from the start.
    static QString ResumeCursor();

protected:
    // Sends the "Products in shop" count event when the table holds rows.
    void DoOnComplete() override;
    QString BuildQuery() override;
    bool DoUpdateCacheData(const qel::TJson &AData) override;
    QString GetTaskName() const override { return QStringLiteral("product_cache_task"); }
    TCacheTaskGroup GetGroup() const override { return 1; }
};
