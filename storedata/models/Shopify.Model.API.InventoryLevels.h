#pragma once

#include <optional>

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
    static QString ActivateDocument();
    static QString DeactivateDocument();
    // Queues one adjustment of the level by ADelta from AOld, the quantity the pop-up showed:
    // after a failure of unknown outcome the store applied it when the level holds AOld plus
    // ADelta, and did not when it holds AOld. False for a blank level or a delta of 0.
    static bool AdjustQuantity(const TShopifyID &ALevelID, int AOld, int ADelta,
                               TMutationFinishEvent AOnFinish = nullptr);
    // Stocks the inventory item at the location ("inventoryActivate").
    static bool Activate(const TShopifyID &AItemID, const TShopifyID &ALocationID,
                         const QString &ALocationName, TMutationFinishEvent AOnFinish = nullptr);
    // Stops stocking it there ("inventoryDeactivate"); applied when the level is gone.
    static bool Deactivate(const TShopifyID &ALevelID, const QString &ALocationName,
                           TMutationFinishEvent AOnFinish = nullptr);
    // The available quantity the store holds at the level: none when it could not be asked;
    // AExists false when the store has no such level.
    static std::optional<int> StoreAvailable(const TShopifyID &ALevelID, bool &AExists);
    // The inventory item a level ID names ("...InventoryLevel/1?inventory_item_id=2").
    static TShopifyID ItemOfLevel(const TShopifyID &ALevelID);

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
