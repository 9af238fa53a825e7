#pragma once

#include "Shopify.Model.CacheData.h"

// The products cache, restricted by the view model's own condition text ("where").
class TModelCacheDataProducts : public TModelCacheData
{
public:
    const QString &WhereSQL() const { return FWhereSQL; }
    // Writes what the store answered: no change of the merchant's is on its way for it.
    bool UpdateFromStore(TEntityBase *AEntity);

protected:
    void DoRefresh(const TModelArgs &Args) override;
    QString GetSQLText() const override;
    // A product still under its temporary id gets its row first; a mass edit (more than one
    // selected ID) changes every selected row with one statement. Each changed row is recorded
    // as unconfirmed until the store answers.
    bool DoUpdate(TEntityBase *AEntity) override;
    void DoCopyRecord(TQelDataSet *ATarget, TQelDataSet *ASource) override;

private:
    bool Write(TEntityBase *AEntity, bool AMarkUnconfirmed);
    // The entity's modified columns into the rows of AIDs, in one transaction.
    bool Write(IDataConnection &AData, const TEntityBase &AEntity, const QStringList &AIDs,
               bool AMarkUnconfirmed);

    QString FWhereSQL;
};
