#pragma once

#include "Shopify.Model.CacheData.h"

// The media rows of one product ("ProductID").
class TModelCacheDataProductMedia : public TModelCacheData
{
public:
    // Deletes every media row of the product shown.
    void RemoveProductMedia();
    // Deletes the media rows of these IDs from the cache.
    bool RemoveProductMedia(const QStringList &AMediaIDs);

protected:
    QString GetSQLText() const override
    {
        return QStringLiteral("SELECT * FROM images WHERE id_parent = :id_parent");
    }
    void DoRefresh(const TModelArgs &Args) override
    {
        RefreshByKey(Args, QStringLiteral("ProductID"), QStringLiteral("id_parent"));
    }
};
