#pragma once

#include <memory>
#include <vector>

#include "Qel.Entity.h"
#include "Shopify.Types.h"
#include "Shopify.ViewModel.h"

class TModelProductApiData;
class TShopifyProduct;

// The custom collections one product belongs to (always asked of the store), and the joins
// and leaves queued for it, which apply with the product to every product of the grid
// selection: one "productUpdate" for one product, one bulk operation for several.
class TViewModelProductCollections : public TViewModelChanges
{
public:
    TViewModelProductCollections();
    ~TViewModelProductCollections() override;

    const TShopifyID &ProductID() const { return FProductID; }
    TModelProductApiData *ApiMutation() const { return FApiMutation.get(); }

    // Queues a join or a leave of the product shown (with the current selection); code 8. A
    // blank ID does nothing. The view table is not changed.
    void AddCollection(const TShopifyID &ACollectionID);
    void RemoveCollection(const TShopifyID &ACollectionID);
    // The queued changes, in order.
    const std::vector<std::unique_ptr<TEntityBase>> &PendingChanges() const
    {
        return FPendingChanges;
    }

    static QString CollectionsQuery();

protected:
    void DoRefresh(const TModelArgs &Args) override;
    std::unique_ptr<TEntityBase> CreateEntity() override;
    std::unique_ptr<TQelDataSet> CreateViewData() override;
    bool HasPendingChanges() override;
    bool ApplyChanges(TEntityBase *AEntity) override;
    void CancelChanges() override;

    // Empties the view table.
    virtual void DoBeginLoad();
    // Opens the view table on its first row; code 6.
    virtual void DoEndLoad();
    // The reply for AAskedID, unless another product is shown by now.
    void PopulateCollections(const TShopifyProduct *AProduct, const TShopifyID &AAskedID);

private:
    void QueueChange(const QString &AFieldName, const TShopifyID &ACollectionID);

    TShopifyID FProductID;
    std::unique_ptr<TModelProductApiData> FApiMutation;
    std::vector<std::unique_ptr<TEntityBase>> FPendingChanges;
    // Cleared when the view model goes: a reply that arrives later is dropped.
    std::shared_ptr<TViewModelProductCollections *> FSelf;
    // Moves on with every load; only the newest load's reply is written.
    quint64 FGeneration = 0;
};
