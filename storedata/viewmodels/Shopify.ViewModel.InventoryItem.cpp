/*
 * Loads one inventory item and shows it as a single row. DoRefresh takes the ID from its arguments
 * and tries the cache; failing that it sends a GraphQL request, whose reply PopulateItem writes to
 * the cache table and then copies to the view. FID ties the steps together: it is set before
 * either source is asked, and the reply's own ID is compared with it, because another item may be
 * chosen while the request runs.
 */
#include "Shopify.ViewModel.InventoryItem.h"

#include "Qel.GraphQL.h"
#include "Qel.Logs.h"
#include "Shopify.API.Types.h"
#include "Shopify.Model.API.InventoryItem.h"
#include "Shopify.Model.CacheData.InventoryItem.h"
#include "Shopify.Model.Entity.h"

TViewModelInventoryItem::TViewModelInventoryItem() = default;

TViewModelInventoryItem::~TViewModelInventoryItem() = default;

std::unique_ptr<TEntityBase> TViewModelInventoryItem::CreateEntity()
{
    return std::make_unique<TEntityInventoryItem>(QStringLiteral("inventory_items"));
}

std::unique_ptr<TQelDataSet> TViewModelInventoryItem::CreateViewData()
{
    using T = TFieldType;
    // The country of origin, the one field the item's page edits, comes before the variant's.
    return qel::MakeVariantViewData({{"id", T::ftWideString, 64},
                                     {"variant_id", T::ftWideString, 64},
                                     {"countryCodeOfOrigin", T::ftWideString}},
                                    0);
}

void TViewModelInventoryItem::DoRefresh(const TModelArgs &Args)
{
    Create();
    if (!TakeInventoryID(Args, FID))
        return;
    if (LoadFromCache(Args, FCacheData.get(), {{QStringLiteral("ID"), FID}}))
        return;

    auto query = TGraphQLObject::Query(QStringLiteral("GetInventoryItem"));
    query->EnterField(QStringLiteral("inventoryItem"))
        ->AddArgument(QStringLiteral("id"), FID)
        ->AddField({QStringLiteral("id"), QStringLiteral("countryCodeOfOrigin")});
    auto reply = std::make_shared<TShopifyInventoryItem>();
    // The callback gets a copy, since FID itself may name another item by the time the reply is
    // there.
    const TShopifyID asked = FID;
    RunStoreRequest(query->ToString(), QStringLiteral("inventoryItem"), reply,
                    [this, asked, reply](bool ASuccess, const QString &) {
                        // A failed request writes nothing, but the load is still ended below.
                        if (ASuccess)
                            Guarded([&] { PopulateItem(asked, *reply); });
                        DoEndLoad();
                    });
}

void TViewModelInventoryItem::PopulateItem(const TShopifyID &AID,
                                           const TShopifyInventoryItem &AItem)
{
    // If A was asked for and a refresh for B came since, FID is B, so A's reply stops here and B's
    // row stays.
    if (AID != FID) {
        Log::d(QStringLiteral("TViewModelChild.PopulateData: ") + AID);
        return;
    }
    TQelDataSet *cached = FCacheData->ViewData();
    if (!cached->Active())
        return;
    // Old rows go first, so the table holds exactly the one row appended below.
    qel::DeleteRows(cached);
    cached->Append();
    cached->FieldByName(QStringLiteral("id"))->SetValue(AItem.ID());
    // The column takes no NULL: an empty text, not a null one.
    cached->FieldByName(QStringLiteral("variant_id"))->SetValue(QLatin1String(""));
    cached->FieldByName(QStringLiteral("countryCodeOfOrigin"))
        ->SetValue(AItem.CountryCodeOfOrigin().isNull() ? QString(QLatin1String(""))
                                                        : AItem.CountryCodeOfOrigin());
    cached->Post();
    CopyCacheToView(FCacheData.get());
}
