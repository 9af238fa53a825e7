#pragma once

#include <deque>
#include <functional>
#include <map>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Qel.JsonWriter.h"
#include "Shopify.API.Types.h"
#include "Shopify.Model.API.h"

class TShopifyProductInput;
class TEntity;
class TQelDataSet;
class TMutationBulkOperationRunMutation;

// Turns saved products into "productCreate", "productUpdate" or one bulk update for a mass
// edit, and deletions into "productDelete".
class TModelProductApiData : public TModelApiMutation
{
public:
    // A product created in the store; AOldID is the temporary or empty ID its row had.
    using TNewProductEvent = std::function<void(
        TModelProductApiData *ASender, const TShopifyID &AOldID, TShopifyProduct *AProduct)>;
    using TDeleteProductEvent =
        std::function<void(TModelProductApiData *ASender, const TShopifyID &ADeID)>;

    // Both on the main thread.
    const TNewProductEvent &OnNewProduct() const { return FOnNewProduct; }
    void SetOnNewProduct(TNewProductEvent AValue) { FOnNewProduct = std::move(AValue); }
    const TDeleteProductEvent &OnDeleteProduct() const { return FOnDeleteProduct; }
    void SetOnDeleteProduct(TDeleteProductEvent AValue) { FOnDeleteProduct = std::move(AValue); }

    // "productCreate" or "productUpdate" with the ProductData fragment; its seo selection
    // follows what the input carries.
    static QString ProductDocument(const QString &AMutationName, bool ASeoTitle,
                                   bool ASeoDescription);
    static QString ProductDocument(const QString &AMutationName,
                                   const TShopifyProductInput &AInput);
    static QString ProductDeleteDocument();

    // The rows the merchant sees (not owned; the owner outlives this model): a mass edit takes
    // each product's SEO partner from its row here before the cache.
    void SetViewData(const TQelDataSet *AValue) { FViewData = AValue; }
    // Makes a bulk product update re-read the cached rows of the products the store refused.
    static void WatchRefusals(TMutationBulkOperationRunMutation &AItem);
    // Reads these products from the store into their cached rows (rows the cache lacks stay
    // absent), then asks the products list to reload. Any thread.
    static void ReloadCachedProducts(const QList<TShopifyID> &AIDs);
    static QString ReloadQuery();

protected:
    bool DoUpdate(TEntityBase *AEntity) override;
    bool DoDelete(const QList<TShopifyID> &AIDs) override;

private:
    // A save of a product whose "productCreate" is still on its way.
    struct TSave
    {
        qel::TJson Input; // without id
        bool SeoTitle = false;
        bool SeoDescription = false;
    };

    bool QueueMassEdit(const TEntity &AEntity);
    // The SEO field a mass edit did not change while it changed the other; empty otherwise.
    static QString SeoPartner(const TEntityBase &AEntity);
    static const QStringList &CachedColumns();
    static QString CachedRowUpdateSQL();
    // The values for CachedRowUpdateSQL: the columns after "id", then the ID.
    static QVariantList CachedRowParams(const TShopifyProduct &AProduct);
    // The current value of AField of the product AID: its shown row, else its cached row.
    bool FindStoredValue(const TShopifyID &AID, const QString &AField, QVariant &AValue) const;
    bool QueueCreate(const TShopifyID &ATempID, const TSave &ASave);
    bool QueueUpdate(const TShopifyID &AID, const TSave &ASave);
    void ProductCreated(const TShopifyID &AOldID, TShopifyPayload *APayload);
    // The saves held for AOldID: updates of the new product, or the next attempt to create it.
    void ReleaseHeld(const TShopifyID &AOldID, const TShopifyID &ANewID);

    const TQelDataSet *FViewData = nullptr;
    TNewProductEvent FOnNewProduct;
    TDeleteProductEvent FOnDeleteProduct;
    // Temporary ID of a pending "productCreate" -> later saves of that row, in order.
    std::map<TShopifyID, std::deque<TSave>> FPendingCreates;
};
