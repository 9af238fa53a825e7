#pragma once

#include <QString>

#include "Qel.JsonWriter.h"
#include "Shopify.Model.API.h"

// Turns a saved inventory item into "inventoryItemUpdate".
class TModelInventoryItemApiData : public TModelApiMutation
{
public:
    static QString InventoryItemUpdateDocument();
    // The InventoryItemUpdateInput of a saved row, as the store takes it.
    static qel::TJson InputJson(const TEntityBase &AEntity);

protected:
    bool DoUpdate(TEntityBase *AEntity) override;
    bool DoDelete(const QList<TShopifyID> &) override { return false; }
};

// "inventoryItemUpdate" for a variant whose row does not name its inventory item: the item is
// taken from the store's variant when the mutation runs; the error event says when there is
// none.
class TMutationVariantInventoryItemUpdate : public TMutationItem
{
public:
    TMutationVariantInventoryItemUpdate();
    // AInput: the InventoryItemUpdateInput to send.
    void SetVariant(const TShopifyID &AVariantID, const qel::TJson &AInput);
    void RunTask() override;

    static QString VariantItemQuery();

private:
    TShopifyID FVariantID;
    qel::TJson FInput;
};
