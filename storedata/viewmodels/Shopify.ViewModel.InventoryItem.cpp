#include "Shopify.ViewModel.InventoryItem.h"

#include "Qel.GraphQL.h"
#include "Qel.Logs.h"
#include "Shopify.API.Types.h"
#include "Shopify.Model.API.InventoryItem.h"
#include "Shopify.Model.CacheData.InventoryItem.h"
#include "Shopify.Model.Entity.h"

TViewModelInventoryItem::TViewModelInventoryItem() = default;

TViewModelInventoryItem::~TViewModelInventoryItem() = default;

void TViewModelInventoryItem::DoCreate()
{
    qel::TViewModelRecords::DoCreate();
    FCacheData = std::make_unique<TModelCacheDataInventoryItem>();
    FApiMutation = std::make_unique<TModelInventoryItemApiData>();
}

TModelCacheDataInventoryItem *TViewModelInventoryItem::CacheData()
{
    Create();
    return FCacheData.get();
}

std::unique_ptr<TEntityBase> TViewModelInventoryItem::CreateEntity()
{
    return std::make_unique<TEntityInventoryItem>(QStringLiteral("inventory_items"));
}

std::unique_ptr<TQelDataSet> TViewModelInventoryItem::CreateViewData()
{
    using T = TFieldType;
    return qel::MakeViewData({{"id", T::ftWideString, 64},
                              {"variant_id", T::ftWideString, 64},
                              {"countryCodeOfOrigin", T::ftWideString},
                              {"sku", T::ftWideString, 64},
                              {"title", T::ftWideString, 255},
                              {"barcode", T::ftWideString},
                              {"displayName", T::ftWideString, 255},
                              {"availableForSale", T::ftInteger},
                              {"inventoryQuantity", T::ftInteger},
                              {"inventoryPolicy", T::ftWideString, 32},
                              {"inventory_item_id", T::ftWideString, 64},
                              {"requiresShipping", T::ftBoolean},
                              {"tracked", T::ftBoolean},
                              {"provinceCodeOfOrigin", T::ftWideString},
                              {"harmonizedSystemCode", T::ftWideString},
                              {"unitCost", T::ftFloat},
                              {"price", T::ftFloat},
                              {"compareAtPrice", T::ftFloat},
                              {"taxable", T::ftBoolean},
                              {"taxCode", T::ftWideString},
                              {"weight", T::ftFloat},
                              {"weightUnit", T::ftWideString},
                              {"createdAt", T::ftDateTime},
                              {"updatedAt", T::ftDateTime},
                              {"position", T::ftInteger}});
}

bool TViewModelInventoryItem::ApplyChanges(TEntityBase *AEntity)
{
    Create();
    return ApplyToModels(AEntity, FCacheData.get(), FApiMutation.get());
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
    const TShopifyID asked = FID;
    RunStoreRequest(query->ToString(), QStringLiteral("inventoryItem"), reply,
                    [this, asked, reply](bool ASuccess, const QString &) {
                        if (ASuccess)
                            Guarded([&] { PopulateItem(asked, *reply); });
                        DoEndLoad();
                    });
}

void TViewModelInventoryItem::PopulateItem(const TShopifyID &AID,
                                           const TShopifyInventoryItem &AItem)
{
    if (AID != FID) {
        Log::d(QStringLiteral("TViewModelChild.PopulateData: ") + AID);
        return;
    }
    TQelDataSet *cached = FCacheData->ViewData();
    if (!cached->Active())
        return;
    while (!cached->IsEmpty()) {
        cached->First();
        cached->Delete();
    }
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
