#pragma once

#include <memory>

#include <QString>

#include "Shopify.ViewModel.Child.h"

class IGridThumbsItem;

namespace qel {
// Where the collections cache task goes on: after the newest cached collection whose ID ends in
// a number N, as the Base64 of {"last_id":N,"last_value":N}; empty (from the start) when there
// is none.
QString CollectionsResumeCursor();
} // namespace qel

// The collections list: pages of the cache table "collections" or of the store, with grid
// thumbnails and the background collections cache task. It never writes to the store.
class TViewModelCollections : public TViewModelChild
{
public:
    TViewModelCollections();
    ~TViewModelCollections() override;

    // The thumbnail source of the grid "CollectionsG"; none before the first use.
    const std::shared_ptr<IGridThumbsItem> &GridThumbs() const { return FGridThumbs; }

protected:
    std::unique_ptr<TQelDataSet> CreateViewData() override;
    void DoInitialize() override;
    void DoActivate() override;
    void DoStartCacheTask() override;
    void DoAfterRefresh() override;
    void PopulateData(const qel::TJson &AJson, TQelDataSet *ADataSet) override;
    // Refused: the list never writes, so an edit must not reach the cache either.
    bool ApplyChanges(TEntityBase *AEntity) override;
    std::unique_ptr<TModelCacheData> CacheDataClass() override;
    TMessageClass CountMessageClass() const override;
    TMessageClass RefreshMessageClass() const override;
    std::unique_ptr<TShopifyFilterCriteria> FilterCriteriaClass() override;

    void PopulateCollectionsData(const qel::TJson &AJson, TQelDataSet *ADataSet);
    void PopulateNodesData(const qel::TJson &AJson, TQelDataSet *ADataSet);

private:
    // One collection node into the current row.
    static void FillCollection(TQelDataSet *ADataSet, const qel::TJson &ANode);

    std::shared_ptr<IGridThumbsItem> FGridThumbs;
};
