#include "Shopify.API.Input.Types.h"

namespace {
const TEntityField *Modified(const TEntityBase &AEntity, const QString &AName)
{
    TEntityField *field = nullptr;
    return AEntity.FindModifiedField(AName, field) ? field : nullptr;
}

// A nullable that has a value exactly when the field was edited.
Nullable<QString> ModifiedText(const TEntityBase &AEntity, const QString &AName)
{
    const TEntityField *field = Modified(AEntity, AName);
    return field ? Nullable<QString>(field->AsString()) : Nullable<QString>();
}

QString ModifiedTextOrEmpty(const TEntityBase &AEntity, const QString &AName)
{
    return ModifiedText(AEntity, AName).ValueOrDefault();
}

Nullable<bool> ModifiedBoolean(const TEntityBase &AEntity, const QString &AName)
{
    const TEntityField *field = Modified(AEntity, AName);
    return field ? Nullable<bool>(field->AsBoolean()) : Nullable<bool>();
}

Nullable<double> ModifiedFloat(const TEntityBase &AEntity, const QString &AName)
{
    const TEntityField *field = Modified(AEntity, AName);
    return field ? Nullable<double>(field->AsFloat()) : Nullable<double>();
}

Nullable<qint32> ModifiedInteger(const TEntityBase &AEntity, const QString &AName)
{
    const TEntityField *field = Modified(AEntity, AName);
    return field ? Nullable<qint32>(field->AsInteger()) : Nullable<qint32>();
}

QString ModifiedMoney(const TEntityBase &AEntity, const QString &AName)
{
    const TEntityField *field = Modified(AEntity, AName);
    return field ? TShopifyMoneyHelper::FromFloat(field->AsFloat()) : QString();
}

QString IDOf(const TEntityBase &AEntity)
{
    const TEntityField *field = AEntity.GetFieldValue(QStringLiteral("id"));
    return field ? field->AsString() : QString();
}

// An empty text is an empty list, not one empty item.
qel::TList<QString> SplitList(const QString &AText, Qt::SplitBehavior ABehavior)
{
    if (AText.isEmpty())
        return {};
    return qel::TList<QString>(AText.split(QLatin1Char(','), ABehavior));
}
} // namespace

void TShopifyInventoryItemUpdateInput::LoadData(const TEntityBase &AEntity)
{
    FCountryCodeOfOrigin = ModifiedText(AEntity, QStringLiteral("countryCodeOfOrigin"));
}

void TShopifyProductVariantInput::LoadData(const TEntityBase &AEntity)
{
    FID = IDOf(AEntity);
    FSku = ModifiedText(AEntity, QStringLiteral("sku"));
    FBarcode = ModifiedText(AEntity, QStringLiteral("barcode"));
    FPosition = ModifiedInteger(AEntity, QStringLiteral("position"));
    FPrice = ModifiedMoney(AEntity, QStringLiteral("price"));
    FCompareAtPrice = ModifiedMoney(AEntity, QStringLiteral("compareAtPrice"));
    FTaxable = ModifiedBoolean(AEntity, QStringLiteral("taxable"));
    FTaxCode = ModifiedTextOrEmpty(AEntity, QStringLiteral("taxCode"));
    FInventoryItem.SetCost(ModifiedFloat(AEntity, QStringLiteral("unitCost")));
    FInventoryItem.SetTracked(ModifiedBoolean(AEntity, QStringLiteral("tracked")));
    FRequiresShipping = ModifiedBoolean(AEntity, QStringLiteral("requiresShipping"));
    FWeight = ModifiedFloat(AEntity, QStringLiteral("weight"));
    FWeightUnit = TShopifyWeightUnitHelper::FromText(
        ModifiedTextOrEmpty(AEntity, QStringLiteral("weightUnit")));
    FHarmonizedSystemCode = ModifiedText(AEntity, QStringLiteral("harmonizedSystemCode"));
    FInventoryPolicy = ModifiedTextOrEmpty(AEntity, QStringLiteral("inventoryPolicy"));
}

void TShopifyProductInput::LoadData(const TEntityBase &AEntity)
{
    FID = IDOf(AEntity);
    FHandle = ModifiedTextOrEmpty(AEntity, QStringLiteral("handle"));
    FTitle = ModifiedText(AEntity, QStringLiteral("title"));
    FProductType = ModifiedText(AEntity, QStringLiteral("productType"));
    FCustomProductType = ModifiedTextOrEmpty(AEntity, QStringLiteral("CustomProductType"));

    const Nullable<QString> status = ModifiedText(AEntity, QStringLiteral("status"));
    FStatus = status.HasValue() ? TShopifyProductStatusHelper::FromText(status.Value()) : QString();

    FVendor = ModifiedText(AEntity, QStringLiteral("vendor"));
    FDescriptionHtml = ModifiedText(AEntity, QStringLiteral("description"));
    if (FDescriptionHtml.IsNull())
        FDescriptionHtml = ModifiedText(AEntity, QStringLiteral("descriptionHtml"));

    // Tags go out only when edited; an edited empty text sends an empty array.
    FTags.clear();
    const Nullable<QString> tags = ModifiedText(AEntity, QStringLiteral("tags"));
    FTagsSpecified = tags.HasValue();
    if (FTagsSpecified)
        FTags = SplitList(tags.Value(), Qt::KeepEmptyParts);

    // The two SEO fields always travel together.
    FSeo.SetTitle(ModifiedText(AEntity, QStringLiteral("seo_title")));
    FSeo.SetDescription(ModifiedText(AEntity, QStringLiteral("seo_description")));
    if (FSeo.Title().HasValue() || FSeo.Description().HasValue()) {
        FSeo.SetTitle(AEntity.GetValueAsString(QStringLiteral("seo_title")));
        FSeo.SetDescription(AEntity.GetValueAsString(QStringLiteral("seo_description")));
    }

    // An empty part would be an empty collection ID, which the store refuses.
    FCollectionsToJoin = SplitList(
        ModifiedTextOrEmpty(AEntity, QStringLiteral("collectionsToJoin")), Qt::SkipEmptyParts);
    FCollectionsToLeave = SplitList(
        ModifiedTextOrEmpty(AEntity, QStringLiteral("collectionsToLeave")), Qt::SkipEmptyParts);
}
