#pragma once

#include <memory>

#include "Shopify.ViewModel.Child.h"

// The store's locations, read only: the locations list and, through a shared instance of the
// model factory, the inventory frames. Each address is shown with its formatted lines joined
// into one text. Locations reach the cache only through this view model's own requests.
class TViewModelLocations : public TViewModelChild
{
public:
    TViewModelLocations();
    ~TViewModelLocations() override;

    // One location of a reply into ADataSet (upserted by ID, every reply rewritten).
    void FillDS(TQelDataSet *ADataSet, const qel::TJson &ALocation);

protected:
    std::unique_ptr<TEntityBase> CreateEntity() override;
    std::unique_ptr<TQelDataSet> CreateViewData() override;
    std::unique_ptr<TModelCacheData> CacheDataClass() override;
    TMessageClass CountMessageClass() const override;
    TMessageClass RefreshMessageClass() const override;
    std::unique_ptr<TShopifyFilterCriteria> FilterCriteriaClass() override;
    void DoInitialize() override;
    void DoActivate() override;
    void PopulateData(const qel::TJson &AJson, TQelDataSet *ADataSet) override;
};
