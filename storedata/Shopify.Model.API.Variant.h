#pragma once

#include <QString>

#include "Shopify.Model.API.h"

// Turns a saved variant into "productVariantUpdate", followed by "inventoryItemUpdate" when
// its country of origin changed (the variant input cannot carry it).
class TModelVariantApiData : public TModelApiMutation
{
public:
    static QString VariantUpdateDocument();

protected:
    bool DoUpdate(TEntityBase *AEntity) override;
    bool DoDelete(const QList<TShopifyID> &) override { return false; }
};
