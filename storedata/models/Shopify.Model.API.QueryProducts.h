#pragma once

#include <memory>

#include "Qel.REST.JsonReflect.h"
#include "Shopify.Model.API.h"
#include "Shopify.Model.Lookup.h"

class TApiObject;
class TShopifyProduct;
template <class T> class TShopifyConnectionObj;

// A product search (the first 50 found) for adding products to a collection: refresh with
// "QueryArgs" (the search text) and optionally "ColID" (each product then tells whether it is
// in that collection). The reply is handed to the main thread synchronously and the listener
// list receives MsgSearchDone after every request.
class TModelQueryProducts : public TModelApiData
{
public:
    // Listener code: a product search finished.
    static constexpr TQelMessageID MsgSearchDone = 1002;

    TModelQueryProducts();
    ~TModelQueryProducts() override;
    Q_DISABLE_COPY_MOVE(TModelQueryProducts)

    const QString &QueryArg() const { return FQueryArg; }
    const TShopifyID &ColID() const { return FColID; }
    // Copies of the products found (TShopifyProduct), in reply order.
    const qel::TObjectList<TApiObject> &Items() const { return FItems; }

    QString GetQueryText() override;

protected:
    void DoRefresh(const TModelArgs &Args) override;
    bool DoReadArgs(const TModelArgs &Args) override;
    void DoPopulateData() override;

private:
    QString FQueryArg;
    TShopifyID FColID;
    qel::TObjectList<TApiObject> FItems;
    // The reply DoPopulateData reads, only while it runs.
    std::unique_ptr<TShopifyConnectionObj<TShopifyProduct>> FReply;
    qel::TLookupRequests FRequests;
};
