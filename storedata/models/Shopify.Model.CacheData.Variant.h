#pragma once

#include "Shopify.Model.CacheData.h"

// The variants of one product ("ProductID") or of several ("ProductIDs"); "OnlyRefresh" alone
// leaves the query closed.
class TModelCacheDataVariants : public TModelCacheData
{
public:
    static const QStringList &UpdateColumns();
    const QStringList &ProductIDs() const { return FProductIDs; }

protected:
    void DoRefresh(const TModelArgs &Args) override;
    // The IN form names one parameter per ID ("id_parent_0", ...), bound by DoRefresh.
    QString GetSQLText() const override;
    bool DoUpdate(TEntityBase *AEntity) override;
    void DoCopyRecord(TQelDataSet *ATarget, TQelDataSet *ASource) override;

private:
    QStringList FProductIDs;
};
