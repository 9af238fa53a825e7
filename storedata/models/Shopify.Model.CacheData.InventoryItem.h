/*
 * Ties the base cache model to a single row of inventory_items: the "ID" argument of a refresh
 * selects the row, and an update goes through UpdateCache with a fixed list of columns.
 */
#pragma once

#include "Shopify.Model.CacheData.h"

// One inventory item by "ID".
class TModelCacheDataInventoryItem : public TModelCacheData
{
public:
    static const QStringList &UpdateColumns()
    {
        static const QStringList columns{QStringLiteral("id"), QStringLiteral("variant_id"),
                                         QStringLiteral("countryCodeOfOrigin")};
        return columns;
    }

protected:
    QString GetSQLText() const override
    {
        return QStringLiteral("SELECT * FROM inventory_items WHERE id = :id");
    }
    void DoRefresh(const TModelArgs &Args) override
    {
        // The last name matches the :id placeholder in GetSQLText, so the two must change
        // together.
        RefreshByKey(Args, QStringLiteral("ID"), QStringLiteral("id"));
    }
    bool DoUpdate(TEntityBase *AEntity) override
    {
        return AEntity && UpdateCache(*AEntity, QStringLiteral("inventory_items"), UpdateColumns());
    }
};
