/*
 * Keeps three text lists of the shop, its vendors, tags and product types, loaded together by one
 * query. The shared lookup helper runs the request and calls DoLoaded for an arrived reply, which
 * replaces the lists, sets Done and broadcasts the refresh message. After a failed load FKeepData
 * makes DoClear skip, so the earlier lists survive.
 */
#include "Shopify.Model.Product.Data.h"

#include "Qel.GraphQL.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Types.h"
#include "Shopify.Classes.h"

namespace {
// The most entries asked for in one list; longer lists are cut there.
const int KListSize = 250;
}

QString TModelProductData::GetQueryText()
{
    auto root = TGraphQLObject::Query(QString());
    TGraphQLObject *shop = root->EnterField(QStringLiteral("shop"));
    // The chain descends to "edges", so each round starts again from the kept shop pointer; that
    // makes the three lists siblings.
    for (const QString &list : {QStringLiteral("productVendors"), QStringLiteral("productTags"),
                                QStringLiteral("productTypes")})
        shop->EnterField(list)
            ->AddArgument(QStringLiteral("first"), KListSize)
            ->EnterField(QStringLiteral("edges"))
            ->AddField(QStringLiteral("node"));
    return root->ToString();
}

void TModelProductData::DoRefresh(const TModelArgs &)
{
    qel::RunSharedLookup<TShopifyShop>(
        *this, FRequests, FKeepData, GetQueryText(), QStringLiteral("shop"),
        [this](std::unique_ptr<TShopifyShop> AShop) { DoLoaded(std::move(AShop)); });
}

void TModelProductData::DoLoaded(std::unique_ptr<TShopifyShop> AShop)
{
    FVendors = AShop->ProductVendors().Nodes();
    FProductTags = AShop->ProductTags().Nodes();
    FProductTypes = AShop->ProductTypes().Nodes();
    SetState(TModelState::Done);
    AShop.reset();
    TMessageManager::DefaultManager().SendMessage(this, new TMessageProductDataRefresh());
}

void TModelProductData::DoClear()
{
    if (FKeepData)
        return;
    FVendors.clear();
    FProductTags.clear();
    FProductTypes.clear();
}
