#pragma once

#include <deque>
#include <functional>
#include <map>

#include <QString>

#include "Qel.JsonWriter.h"
#include "Shopify.API.Types.h"
#include "Shopify.Model.API.h"

class TShopifyProductInput;
class TEntity;

// Turns saved products into "productCreate", "productUpdate" or one bulk update for a mass
// edit, and deletions into "productDelete".
class TModelProductApiData : public TModelApiMutation
{
public:
    // A product created in the store; AOldID is the temporary or empty ID its row had.
    using TNewProductEvent = std::function<void(TModelProductApiData *ASender,
                                                const TShopifyID &AOldID,
                                                TShopifyProduct *AProduct)>;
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
    static QString ProductDocument(const QString &AMutationName, const TShopifyProductInput &AInput);
    static QString ProductDeleteDocument();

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
    bool QueueCreate(const TShopifyID &ATempID, const TSave &ASave);
    bool QueueUpdate(const TShopifyID &AID, const TSave &ASave);
    void ProductCreated(const TShopifyID &AOldID, TShopifyPayload *APayload);
    // The saves held for AOldID: updates of the new product, or the next attempt to create it.
    void ReleaseHeld(const TShopifyID &AOldID, const TShopifyID &ANewID);

    TNewProductEvent FOnNewProduct;
    TDeleteProductEvent FOnDeleteProduct;
    // Temporary ID of a pending "productCreate" -> later saves of that row, in order.
    std::map<TShopifyID, std::deque<TSave>> FPendingCreates;
};
