#pragma once

#include <memory>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "Shopify.API.Types.h"
#include "Shopify.ViewModel.Child.h"

class IGridThumbsItem;
class TModelProductApiData;

// The products list and the product edit frames that share its view table: paged from the
// cache or the store, a background products cache task that goes on after the last cached
// product, edits applied to the grid's whole selection, mass changes as one bulk mutation and
// the swap of a temporary ID for the store's when a created product comes back.
class TViewModelProducts : public TViewModelChild
{
public:
    TViewModelProducts();
    ~TViewModelProducts() override;

    // Also hands the list to the variants and product collections children.
    void SetSelectedIDs(QVariantList *AList) override;
    // Writes AFields of every row of ADataSet (each with "id") to the view table, the cache
    // and, through one bulk "productUpdate" operation, the store.
    void SaveMass(TQelDataSet *ADataSet, const QStringList &AFields) override;
    // A new row shows the status the store gives a product created without one, and sends it.
    void Insert() override;
    QString RecordTable() const override { return QStringLiteral("products"); }

    // The last products connection read from a reply.
    TShopifyConnectionObj<TShopifyProduct> *ViewApiData() { return &FViewApiData; }
    IGridThumbsItem *GridThumbs() const { return FGridThumbs.get(); }

    // The "after" cursor that resumes the products cache fill after the newest cached product
    // whose ID ends in a number: the Base64 of {"last_id":N,"last_value":N}; empty when the
    // cache holds none.
    static QString ResumeCursor();
    // The same form for one legacy number; empty when ALegacyID is not all digits.
    static QString ResumeCursorOf(const QString &ALegacyID);

    // The products list paints its first page before it counts the cached products (set
    // before the view model is created); the others count when they are created.
    void SetCountLater(bool AValue) { FCountLater = AValue; }
    // The pagination's item count: the rows of the cache table.
    void CountItems();

    // The mutation model's events; public so that a caller can run them for a given product.
    void OnNewProduct(const TShopifyID &AOldID, TShopifyProduct *AProduct);
    void OnDeleteProduct(const TShopifyID &AID);

protected:
    void DoCreate() override;
    void DoInitialize() override;
    void DoActivate() override;
    void DoStartCacheTask() override;
    void DoAfterRefresh() override;
    void PopulateData(const qel::TJson &AJson, TQelDataSet *ADataSet) override;
    bool ApplyChanges(TEntityBase *AEntity) override;
    // The resume cursor of the last cached product of that page (unfiltered lists only).
    QString PageResumeCursor(int APageIndex) override;

    std::unique_ptr<TEntityBase> CreateEntity() override;
    std::unique_ptr<TQelDataSet> CreateViewData() override;
    std::unique_ptr<TModelCacheData> CacheDataClass() override;
    std::unique_ptr<TModelApiMutation> ApiMutationClass() override;
    TMessageClass CountMessageClass() const override;
    TMessageClass RefreshMessageClass() const override;
    std::unique_ptr<TShopifyFilterCriteria> FilterCriteriaClass() override;

    // Whether a child view model shares the grid's selection.
    virtual bool SharesSelection(TViewModelChanges *AChild) const;

    // After the create of AOldID: the variants children that show it read ANewID's.
    void ReadCreatedVariants(const TShopifyID &AOldID, const TShopifyID &ANewID);
    void PopulateProductsData(const qel::TJson &AJson, TQelDataSet *ADataSet);
    void PopulateNodesData(const qel::TJson &AJson, TQelDataSet *ADataSet);
    // The product into the current row of ADataSet (in edit or insert state).
    static void CopyProductToRow(const TShopifyProduct &AProduct, const qel::TJson *ANode,
                                 TQelDataSet *ADataSet);

private:
    // AUnconfirmed: the products whose rows hold a change still on its way to the store.
    void UpsertProduct(const TShopifyProduct &AProduct, const qel::TJson *ANode,
                       TQelDataSet *ADataSet, const QSet<TShopifyID> &AUnconfirmed,
                       const QString &AMethodName);
    QSet<TShopifyID> UnconfirmedIDs();
    // Code 9 after the current event has finished, unless the view model is gone by then.
    void QueueEditEnded();
    TModelProductApiData *ProductMutation();

    TShopifyConnectionObj<TShopifyProduct> FViewApiData;
    std::shared_ptr<IGridThumbsItem> FGridThumbs;
    bool FCountLater = false;
};
