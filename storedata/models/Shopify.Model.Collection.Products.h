#pragma once

#include <memory>

#include "Qel.DataSet.h"
#include "Shopify.Model.Lookup.h"
#include "Shopify.Model.h"
#include "Shopify.Types.h"

class TShopifyCollection;

// The products of one collection (the first 50), for the collection products view model:
// refresh with "CollectionID"; the reply is handed to the main thread synchronously and the
// listener list receives MsgProductsLoaded after every request.
class TModelCollectionProducts : public TModelBase
{
public:
    // Listener code: the products of a collection are loaded.
    static constexpr TQelMessageID MsgProductsLoaded = 3;

    TModelCollectionProducts();
    ~TModelCollectionProducts() override;
    Q_DISABLE_COPY_MOVE(TModelCollectionProducts)

    const TShopifyID &CollectionID() const { return FCollectionID; }
    // Fields "id", "title", "status" and "featuredImage" (the featured image's cache name).
    TQelDataSet *ViewData() const { return FViewData.get(); }

    static QString GetQueryText(const TShopifyID &ACollectionID);

protected:
    void DoRefresh(const TModelArgs &Args) override;

private:
    void DoLoaded(std::unique_ptr<TShopifyCollection> ACollection, bool ALatest);

    TShopifyID FCollectionID;
    std::unique_ptr<TQelDataSet> FViewData;
    qel::TLookupRequests FRequests;
};
