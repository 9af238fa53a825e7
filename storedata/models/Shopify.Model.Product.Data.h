#pragma once

#include <memory>

#include <QStringList>

#include "Shopify.Model.Lookup.h"
#include "Shopify.Model.h"

class TShopifyShop;

// The shop's vendors, tags and product types for the pick lists of the edit frames. Shared
// through the model factory; reloaded when a store connection becomes active.
class TModelProductData : public TModelBase
{
public:
    TModelProductData() = default;
    ~TModelProductData() override = default;
    Q_DISABLE_COPY_MOVE(TModelProductData)

    const QStringList &Vendors() const { return FVendors; }
    const QStringList &ProductTags() const { return FProductTags; }
    const QStringList &ProductTypes() const { return FProductTypes; }

    static QString GetQueryText();

protected:
    // Ignored while a load runs; the reply is queued to the main thread.
    void DoRefresh(const TModelArgs &Args) override;
    void DoClear() override;

private:
    void DoLoaded(std::unique_ptr<TShopifyShop> AShop);

    QStringList FVendors;
    QStringList FProductTags;
    QStringList FProductTypes;
    bool FKeepData = false; // a failed load returns to Empty without emptying the lists
    qel::TLookupRequests FRequests;
};
