#pragma once

#include <memory>

#include <QList>
#include <QString>

#include "Qel.JsonWriter.h"
#include "Shopify.Model.h"
#include "Shopify.MutationController.h"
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

    // A new item from the core's mutation controller (of AClass when given); none without one.
    static std::unique_ptr<TMutationItem> NewItem(TMutationItemClass AClass = nullptr);
    template <class T> static std::unique_ptr<T> NewItemOf()
    {
        return std::unique_ptr<T>(static_cast<T *>(NewItem(&qel::NewMutationItem<T>).release()));
    }
    // A plain item with its name, changed object, document and variables.
    static std::unique_ptr<TMutationItem> NewItem(const QString &AMutationName,
                                                  const TShopifyID &AID, const QString &AQuery,
                                                  const qel::TJson &AVariables);
    // Hands the item to the core's mutation controller: its result, false without one.
    static bool QueueItem(std::unique_ptr<TMutationItem> AItem);
    // Queues the item with a record of its change of the cached rows AIDs of ATable, which
    // its answer settles (qel::TChangeRecord).
    static bool QueueRecorded(std::unique_ptr<TMutationItem> AItem, const QString &ATable,
                              const QList<TShopifyID> &AIDs);
    // Expires with the model: finish handlers run later than the call that queued them.
    std::weak_ptr<void> LifeToken() const { return FLife; }

private:
    std::shared_ptr<int> FLife = std::make_shared<int>(0);
};
