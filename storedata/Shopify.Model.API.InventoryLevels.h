#pragma once

#include <QString>

#include "Shopify.Model.API.h"

// Turns a saved inventory-level row into "productVariantUpdate" of its variant.
class TModelInventoryLevelsApiData : public TModelApiMutation
{
public:
    static QString InventoryLevelDocument();

protected:
    bool DoUpdate(TEntityBase *AEntity) override;
    bool DoDelete(const QList<TShopifyID> &) override { return false; }
};
