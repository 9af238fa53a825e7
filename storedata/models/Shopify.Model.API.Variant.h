#pragma once

#include <QString>

#include "Shopify.API.Input.Types.h"
#include "Shopify.Model.API.h"

// Turns a saved variant into "productVariantUpdate", followed by "inventoryItemUpdate" when
// its country of origin changed (the variant input cannot carry it).
class TModelVariantApiData : public TModelApiMutation
{
public:
    static QString VariantUpdateDocument();
    // The input as the store takes it: a cleared harmonized system code goes as null, which
    // clears it in the store ("" is refused).
    static qel::TJson VariantInputJson(TShopifyProductVariantInput &AInput);
    // How a message names a cached variant: 'Product "Tote", variant "Red"'.
    static QString VariantCaption(const TShopifyID &AVariantID);
    // The same for the variant of a cached inventory item.
    static QString InventoryItemCaption(const TShopifyID &AItemID);
    // The merchant's names of the changed fields of a variant record ("SKU, price").
    static QString ChangedFieldsText(const TEntityBase &AEntity);

protected:
    bool DoUpdate(TEntityBase *AEntity) override;
    bool DoDelete(const QList<TShopifyID> &) override { return false; }
};
