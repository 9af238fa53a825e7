#pragma once

#include <QString>

#include "Shopify.Model.API.h"

// Turns a saved inventory item into "inventoryItemUpdate".
class TModelInventoryItemApiData : public TModelApiMutation
{
public:
    static QString InventoryItemUpdateDocument();

protected:
    bool DoUpdate(TEntityBase *AEntity) override;
    bool DoDelete(const QList<TShopifyID> &) override { return false; }
};
