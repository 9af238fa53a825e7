#pragma once

#include <memory>

#include <QString>

#include "Shopify.ViewModel.Records.h"

class TModelCacheDataInventoryItem;
class TModelInventoryItemApiData;
class TShopifyInventoryItem;

// One inventory item (its country of origin), by the refresh argument "InventoryID"; from
// the cache, else from the store. A reply for an item no longer shown is dropped. Its loads
// send no listener codes.
class TViewModelInventoryItem
    : public qel::TViewModelRecordsOf<TModelCacheDataInventoryItem, TModelInventoryItemApiData>
{
public:
    TViewModelInventoryItem();
    ~TViewModelInventoryItem() override;

    const TShopifyID &ID() const { return FID; }

protected:
    void DoRefresh(const TModelArgs &Args) override;
    std::unique_ptr<TEntityBase> CreateEntity() override;
    std::unique_ptr<TQelDataSet> CreateViewData() override;

    // The reply for AID into the cache and the view table, unless another item is shown now.
    void PopulateItem(const TShopifyID &AID, const TShopifyInventoryItem &AItem);

private:
    TShopifyID FID;
};
