#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Qel.JsonWriter.h"
#include "Shopify.API.Types.h"
#include "Shopify.Model.API.h"

class IDataConnection;
class TGraphQLObject;
class TShopifyProductInput;
class TEntity;
class TQelDataSet;
class TMutationBulkOperationRunMutation;
namespace qel {
class TStoreRowReader;
}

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
    // Makes a bulk product update settle its rows' records: the rows of the products the store
    // refused, or of every line when its outcome is not known, are read again from the store.
    static void WatchRefusals(TMutationBulkOperationRunMutation &AItem);
    static QString ReloadQuery();

    // The reader of table products for the change record.
    static std::unique_ptr<qel::TStoreRowReader> NewReader();

    // How far back a create whose reply was lost is looked for among the store's new products.
    static constexpr int cCreateCheckWindowSecs = 600;

    using TStoreProducts = std::map<TShopifyID, std::unique_ptr<TShopifyProduct>>;
    // The products of AIDs the store holds; false when it could not be asked.
    static bool FetchProducts(const QList<TShopifyID> &AIDs, TStoreProducts &AFound);
    // The row as the store holds it, or no row when the store does not hold it.
    static bool WriteStoreRow(IDataConnection &AData, const TShopifyID &AID,
                              const TStoreProducts &AFound);

protected:
    bool DoUpdate(TEntityBase *AEntity) override;
    bool DoDelete(const QList<TShopifyID> &AIDs) override;

private:
    // A save of a product whose "productCreate" is still on its way.
    struct TSave
    {
        QString Title;    // as the merchant sees it, for the message of a failure
        qel::TJson Input; // without id
        bool SeoTitle = false;
        bool SeoDescription = false;
    };

    bool QueueMassEdit(const TEntity &AEntity);
    // The SEO field a mass edit did not change while it changed the other; empty otherwise.
    static QString SeoPartner(const TEntityBase &AEntity);
    // The current value of AField of the product AID: its shown row, else its cached row.
    bool FindStoredValue(const TShopifyID &AID, const QString &AField, QVariant &AValue) const;
    bool QueueCreate(const TShopifyID &ATempID, const TSave &ASave);
    bool QueueUpdate(const TShopifyID &AID, const TSave &ASave);
    bool QueueDelete(const TShopifyID &AID, const QString &ATitle);

    // The answers of the changes of cached rows; any thread.
    static void RowAnswered(TShopifyMutation &AItem, TShopifyPayload *APayload);
    // The store took a change of the row: its edit time is kept and the record settled.
    static void RowConfirmed(const TShopifyID &AID, const TShopifyDateTime &AUpdatedAt);
    // Changes that did not reach the store: their rows are read again from it.
    static void RowsNotSaved(const QList<TShopifyID> &AIDs);
    static void AddProductFields(TGraphQLObject *AProduct);
    // Whether a create whose reply was lost made a product of that title; fills the payload.
    static std::optional<bool> CreateApplied(const QString &ATitle, TShopifyPayload &APayload);
    // Whether a delete whose reply was lost removed the product; fills the payload.
    static std::optional<bool> DeleteApplied(const TShopifyID &AID, TShopifyPayload &APayload);
    void ProductCreated(const TShopifyID &AOldID, TShopifyPayload *APayload,
                        TMutationResult AResult);
    // A draft the merchant deleted while its create was on its way: the product the store made
    // of it (ANewID, empty when none) is deleted. False for a draft that was not deleted.
    bool DeleteCreatedDraft(const TShopifyID &AOldID, const TShopifyID &ANewID);
    // The saves held for AOldID: updates of the new product, or the next attempt to create it.
    void ReleaseHeld(const TShopifyID &AOldID, const TShopifyID &ANewID);

    const TQelDataSet *FViewData = nullptr;
    TNewProductEvent FOnNewProduct;
    TDeleteProductEvent FOnDeleteProduct;
    // Temporary ID of a pending "productCreate" -> later saves of that row, in order.
    std::map<TShopifyID, std::deque<TSave>> FPendingCreates;
    // Temporary ID of a pending "productCreate" whose row was deleted -> its title.
    std::map<TShopifyID, QString> FDeletedDrafts;
};
