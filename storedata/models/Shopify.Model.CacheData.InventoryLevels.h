/*
 * Reads the cached stock levels that share one inventory item, so a refresh can give several rows,
 * and passes a changed level to UpdateCache with a fixed list of columns.
 */
#pragma once

#include "Shopify.Model.CacheData.h"

// The levels of one inventory item, by "InventotyID" (the name its callers pass).
class TModelCacheDataInventoryLevel : public TModelCacheData
{
public:
    static const QStringList &UpdateColumns()
    {
        static const QStringList columns{
            QStringLiteral("id"),          QStringLiteral("inventory_item_id"),
            QStringLiteral("location_id"), QStringLiteral("location_name"),
            QStringLiteral("available"),   QStringLiteral("incoming")};
        return columns;
    }

protected:
    QString GetSQLText() const override
    {
        return QStringLiteral(
            "SELECT * FROM inventory_levels WHERE inventory_item_id = :inventory_item_id");
    }
    void DoRefresh(const TModelArgs &Args) override
    {
        // The key is the parent item, not the level's own id, and its name matches the placeholder
        // in GetSQLText.
        RefreshByKey(Args, QStringLiteral("InventotyID"), QStringLiteral("inventory_item_id"));
    }
    bool DoUpdate(TEntityBase *AEntity) override
    {
        // A null entity gives false before it is dereferenced.
        return AEntity &&
               UpdateCache(*AEntity, QStringLiteral("inventory_levels"), UpdateColumns());
    }
};
