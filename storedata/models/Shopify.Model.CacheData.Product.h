#pragma once

#include "Shopify.Model.CacheData.h"

// The products cache, restricted by the view model's own condition text ("where").
class TModelCacheDataProducts : public TModelCacheData
{
public:
    static const QStringList &UpdateColumns();
    const QString &WhereSQL() const { return FWhereSQL; }

protected:
    void DoRefresh(const TModelArgs &Args) override;
    QString GetSQLText() const override;
    // A product still under its temporary id gets its row first; a mass edit (more than one
    // selected ID) changes every selected row with one statement.
    bool DoUpdate(TEntityBase *AEntity) override;
    void DoCopyRecord(TQelDataSet *ATarget, TQelDataSet *ASource) override;

private:
    QString FWhereSQL;
};
