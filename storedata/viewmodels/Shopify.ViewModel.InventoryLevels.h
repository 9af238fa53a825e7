#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "Shopify.ViewModel.Records.h"

class TModelCacheDataInventoryLevel;
class TModelInventoryLevelsApiData;
class TShopifyInventoryItem;

// The stock levels of one inventory item at each location (at most 100), by the refresh
// argument "InventoryID"; from the cache, else from the store. A reply for an item no longer
// shown is dropped, so one item's levels never appear under another. A blank ID shows no
// levels at all. Code 6 ends each load.
class TViewModelInventoryLevels : public qel::TViewModelRecords
{
public:
    TViewModelInventoryLevels();
    ~TViewModelInventoryLevels() override;

    const TShopifyID &InventoryID() const { return FInventoryID; }
    TModelCacheDataInventoryLevel *CacheData();
    // Shows a quantity the store already holds (the adjust pop-up's result) in the level row of
    // ALocationID and keeps it in the cache, leaving no pending change, so no save sends the
    // adjustment again. False when the row is not shown or an edit is in progress.
    bool ShowAvailable(const QString &ALocationID, int AValue);

    // Called with the item and the total available of its levels each time the store's levels
    // of an item have been shown.
    using TStoreLevelsEvent = std::function<void(const TShopifyID &AItemID, int ATotal)>;
    void SetOnStoreLevels(TStoreLevelsEvent AHandler) { FOnStoreLevels = std::move(AHandler); }

protected:
    void DoCreate() override;
    void DoRefresh(const TModelArgs &Args) override;
    std::unique_ptr<TQelDataSet> CreateViewData() override;
    bool ApplyChanges(TEntityBase *AEntity) override;
    void DoEndLoad() override;

    // The levels of the reply for AID into the cache and the view table, unless another item
    // is shown now.
    void PopulateData(const TShopifyID &AID, const TShopifyInventoryItem &AItem);

private:
    TShopifyID FInventoryID;
    std::unique_ptr<TModelCacheDataInventoryLevel> FCacheData;
    std::unique_ptr<TModelInventoryLevelsApiData> FApiMutation;
    TStoreLevelsEvent FOnStoreLevels;
};
