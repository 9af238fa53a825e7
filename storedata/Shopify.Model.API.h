#pragma once

#include <QList>

#include "Shopify.Model.h"
#include "Shopify.Types.h"

class TEntityBase;

// Base of the read models that run one store query: the refresh reads its arguments, builds
// the document and stores the reply.
class TModelApiData : public TModelBase
{
protected:
    // False stops the refresh.
    virtual bool DoReadArgs(const TModelArgs &Args) = 0;
    virtual QString GetQueryText() = 0;
    virtual void DoPopulateData() = 0;
};

// Base of the models that turn saved records and deletions into queued store mutations. They
// never wait for the store: the result tells only whether the mutation was queued.
class TModelApiMutation : public TModelBase
{
public:
    bool Update(TEntityBase *AEntity) { return DoUpdate(AEntity); }
    bool Delete(const QList<TShopifyID> &AIDs) { return DoDelete(AIDs); }

protected:
    void DoRefresh(const TModelArgs &) override {}
    virtual bool DoUpdate(TEntityBase *AEntity) = 0;
    virtual bool DoDelete(const QList<TShopifyID> &AIDs) = 0;
};
