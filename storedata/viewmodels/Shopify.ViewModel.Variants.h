#pragma once

#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

#include "Shopify.ViewModel.Records.h"

class IGridThumbsItem;
class TModelCacheDataVariants;
class TModelVariantApiData;
class TShopifyProduct;
template <class T> class TShopifyNodes;

// The variants of one product, or of every product selected for a mass edit, with their
// inventory-item fields; served from the "variants" cache or read from the store (at most 100
// per product). A new store refresh asks the running one to cancel; the reply of a cancelled
// or superseded request is dropped, so one product's variants never show under another.
// Codes: 4 when a load starts, 5 and 6 when it ends (also after an error), 11 on a failed
// store refresh, followed by an error toast.
class TViewModelVariants
    : public qel::TViewModelRecordsOf<TModelCacheDataVariants, TModelVariantApiData>
{
public:
    TViewModelVariants();
    ~TViewModelVariants() override;

    const QList<TShopifyID> &ProductIDs() const { return FProductIDs; }
    const ITask &TaskRefresh() const { return FTaskRefresh; }
    IGridThumbsItem *GridThumbs() const { return FGridThumbs.get(); }

    // One bulk "productVariantUpdate" operation for the rows of ADataSet, with the fields
    // AFields; the selection is emptied and TMessageMassChangerVariantsRefresh is broadcast
    // with False now and with True when the store has finished the operation.
    void SaveMass(TQelDataSet *ADataSet, const QStringList &AFields) override;

    // Shows AQuantity, the quantity the store confirmed for the inventory item AItemID, in its
    // variant's row and cache row. Nothing becomes pending: an edit in progress stays as typed
    // and the cursor where it was.
    void ShowConfirmedQuantity(const TShopifyID &AItemID, int AQuantity);

    static constexpr int KMaxVariants = 100;
    // The store document for the products AIDs (one product, or a node list for several),
    // asking for AFirst variants of each (1 to KMaxVariants).
    static QString BuildVariantsQuery(const QList<TShopifyID> &AIDs, int AFirst = KMaxVariants);

protected:
    void DoCreate() override;
    void DoRefresh(const TModelArgs &Args) override;
    std::unique_ptr<TEntityBase> CreateEntity() override;
    std::unique_ptr<TQelDataSet> CreateViewData() override;
    void DoBeginLoad() override;
    void DoEndLoad() override;

    // The product's variants into the cache query (upserted by ID); with AClear the query is
    // emptied first and the rows are copied into the view table afterwards.
    void LoadProductVariants(const TShopifyProduct &AProduct, bool AClear);
    void LoadNodesVariants(const TShopifyNodes<TShopifyProduct> &ANodes);
    // Links each variant's image to the variant in table variant_image.
    void PopulateVarImage(const TShopifyProduct &AProduct);

private:
    // Loads the cached variants of FProductIDs into the view under one notice to its
    // controls; true when they must be fetched from the store instead.
    bool LoadQuietly(bool AFetch);
    void StartRefreshTask();
    // Ends the load of a store request still under way before another load begins.
    void AbandonRunningLoad();
    // No product to show: the load under way ends and the view is emptied.
    void ShowNoProduct();
    // The most variants the cache counts for one of AIDs; KMaxVariants when it does not know.
    int CachedVariantCount(const QList<TShopifyID> &AIDs);
    void RefreshReplied(int AGeneration, const QList<TShopifyID> &AIDs, bool ASuccess,
                        const QString &AError, const TApiObject *AReply);

    QList<TShopifyID> FProductIDs;
    std::shared_ptr<IGridThumbsItem> FGridThumbs;
    ITask FTaskRefresh;
    // Moves on with every store refresh; a reply of an older one is dropped.
    int FGeneration = 0;
    bool FLoading = false;
};
