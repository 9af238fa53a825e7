/*
 * Creates mutation items through the core's controller and hands them back to it for sending, with
 * or without a record of the cached rows they change. The core and controller are looked up anew
 * at each step, so either may be gone between creating and queueing; the caller then gets a null
 * item or false.
 */
#include "Shopify.Model.API.h"

#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.Services.h"

std::unique_ptr<TMutationItem> TModelApiMutation::NewItem(TMutationItemClass AClass)
{
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IMutationController> controller =
        core ? core->MutationController() : nullptr;
    if (!controller) {
        Log::w(QStringLiteral("TModelApiMutation: no mutation controller"));
        return nullptr;
    }
    return controller->CreateItem(AClass);
}

std::unique_ptr<TMutationItem> TModelApiMutation::NewItem(const QString &AMutationName,
                                                          const TShopifyID &AID,
                                                          const QString &AQuery,
                                                          const qel::TJson &AVariables)
{
    std::unique_ptr<TMutationItem> item = NewItem();
    if (!item)
        return nullptr;
    item->SetMutationName(AMutationName);
    item->SetID(AID);
    item->SetInputQuery(AQuery);
    item->SetInputVariable(qel::JsonToString(AVariables));
    return item;
}

bool TModelApiMutation::QueueItem(std::unique_ptr<TMutationItem> AItem)
{
    if (!AItem)
        return false;
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IMutationController> controller =
        core ? core->MutationController() : nullptr;
    // The controller takes ownership of the item. Without a controller the item is destroyed when
    // this function returns.
    return controller && controller->AddItem(std::move(AItem));
}

bool TModelApiMutation::QueueRecorded(std::unique_ptr<TMutationItem> AItem, const QString &ATable,
                                      const QList<TShopifyID> &AIDs)
{
    if (!AItem)
        return false;
    // Marking and watching come before queueing, because the answer settles these records and may
    // arrive on another thread as soon as the item is queued. Watch also needs the item itself,
    // which is moved away by the next step.
    for (const TShopifyID &id : AIDs)
        qel::TChangeRecord::Mark(ATable, id);
    qel::TChangeRecord::Watch(*AItem, ATable, AIDs);
    if (QueueItem(std::move(AItem)))
        return true;
    // Nothing is on its way: the records go again.
    if (const std::shared_ptr<IDataConnection> data = GetDataConnection())
        for (const TShopifyID &id : AIDs)
            qel::TUnconfirmedChanges::Settle(*data, ATable, id);
    return false;
}
