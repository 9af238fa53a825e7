#pragma once

#include <QString>

#include "Shopify.Model.API.h"

// Turns a saved inventory-level row into one adjustment of its available quantity
// ("inventoryAdjustQuantity"); a level is never saved as a variant. Only "available" is sent:
// the other columns are the store's own and not editable.
class TModelInventoryLevelsApiData : public TModelApiMutation
{
public:
    // inventoryAdjustQuantity(input: $input) { inventoryLevel { id available } userErrors }
    static QString AdjustQuantityDocument();
    // {"input": {"availableDelta": ADelta, "inventoryLevelId": ALevelID}}
    static QString AdjustQuantityVariables(const TShopifyID &ALevelID, int ADelta);
    // Queues one adjustment of the level by ADelta, as the adjust pop-up sends it; false for a
    // blank level or a delta of 0.
    static bool AdjustQuantity(const TShopifyID &ALevelID, int ADelta,
                               TMutationFinishEvent AOnFinish = nullptr);

protected:
    // A modified "available" is queued as TMutationInventoryLevelSet.
    bool DoUpdate(TEntityBase *AEntity) override;
    bool DoDelete(const QList<TShopifyID> &) override { return false; }
};

// Brings a level's available quantity to a number: reads what the store holds when the item
// runs and sends the difference as one "inventoryAdjustQuantity" (nothing when they agree), so
// a change already sent is never sent twice.
class TMutationInventoryLevelSet : public TMutationItem
{
public:
    TMutationInventoryLevelSet();
    void SetTarget(const TShopifyID &ALevelID, int AAvailable);
    int Target() const { return FTarget; }
    void RunTask() override;

    static QString LevelQuery();

private:
    int FTarget = 0;
};
