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
    // Puts the rows (column to value) in place of every media row of the product. Each row is
    // written by its key, so the background media fill writing the same rows at the same time
    // cannot make it fail. False when a statement failed (it is logged).
    bool ReplaceProductMedia(const QString &AProductID, const QList<QVariantMap> &ARows);
    static bool ReplaceProductMedia(IDataConnection &AData, const QString &AProductID,
                                    const QList<QVariantMap> &ARows);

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
