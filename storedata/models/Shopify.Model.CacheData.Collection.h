/*
 * Lets the base class read the whole collections table, and runs CopyIdToImage on each record
 * before the base class copies it.
 */
#pragma once

#include "Shopify.Model.CacheData.h"

// The collections cache, paged; read only.
class TModelCacheDataCollections : public TModelCacheData
{
protected:
    QString GetSQLText() const override { return QStringLiteral("SELECT * FROM collections"); }
    void DoCopyRecord(TQelDataSet *ATarget, TQelDataSet *ASource) override
    {
        CopyIdToImage(ATarget, ASource);
        TModelCacheData::DoCopyRecord(ATarget, ASource);
    }
};
