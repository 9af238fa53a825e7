/*
 * Fills three mutation inputs from an edited entity, so that the changes are sent and not the
 * whole row. The Modified helpers look a field up and give no value, or an empty text, when it was
 * not edited; each LoadData copies those results into its members. The ID and the SEO pair are
 * exceptions, since they may also carry stored values. For a product, AfterSaveJson completes the
 * written JSON with the SEO nulls that LoadData marked.
 */
#include "Shopify.API.Input.Types.h"

#include "Qel.Variants.h"

namespace {
// The field pointer counts only when the lookup reports success; otherwise the result is nullptr,
// which the helpers below take as "not edited".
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

// An untouched field and one cleared to empty look the same here; use ModifiedText where a cleared
// text must be sent.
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

// One half of the SEO pair, which travels whole: an edited half as typed (empty when the
// merchant cleared it), the other as it is stored. AIsNull tells a stored null, sent as such;
// a half the entity does not hold has no value and stays out.
Nullable<QString> SeoHalf(const TEntityBase &AEntity, const QString &AName, bool &AIsNull)
{
    const TEntityField *field = AEntity.GetFieldValue(AName);
    // Only an unmodified field can be marked null. A half that the merchant cleared is modified,
    // so it goes out as "" and not as null.
    AIsNull = field && !field->IsModified() && qel::VarIsNullText(field->Value());
    if (!field || AIsNull)
        return {};
    return field->AsString();
}

// Reads the field whether or not it was modified, because an update must name its row even when
// the ID itself was not edited.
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

// Sets one member; the inherited cost and tracked keep what the caller gave them.
void TShopifyInventoryItemUpdateInput::LoadData(const TEntityBase &AEntity)
{
    FCountryCodeOfOrigin = ModifiedText(AEntity, QStringLiteral("countryCodeOfOrigin"));
}

// Each assignment replaces the earlier value, so loading a second row leaves no edits of the first
// in these members. Members not assigned here, such as FOptions, stay as they were.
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
    // An edited "description" wins even when empty, since it then has a value; "descriptionHtml"
    // is used only when the first was not edited.
    if (FDescriptionHtml.IsNull())
        FDescriptionHtml = ModifiedText(AEntity, QStringLiteral("descriptionHtml"));

    // Tags go out only when edited; an edited empty text sends an empty array.
    FTags.clear();
    const Nullable<QString> tags = ModifiedText(AEntity, QStringLiteral("tags"));
    FTagsSpecified = tags.HasValue();
    // Empty parts are kept for tags: "a,,b" gives three items, while the collection lists below
    // skip them and would give two.
    if (FTagsSpecified)
        FTags = SplitList(tags.Value(), Qt::KeepEmptyParts);

    // The two SEO fields always travel together.
    bool titleNull = false;
    bool descriptionNull = false;
    // Reset first, so that with neither half edited the pair is empty and values from an earlier
    // load do not go out.
    FSeo.SetTitle({});
    FSeo.SetDescription({});
    if (Modified(AEntity, QStringLiteral("seo_title")) ||
        Modified(AEntity, QStringLiteral("seo_description"))) {
        FSeo.SetTitle(SeoHalf(AEntity, QStringLiteral("seo_title"), titleNull));
        FSeo.SetDescription(SeoHalf(AEntity, QStringLiteral("seo_description"), descriptionNull));
    }
    FSeo.SetTitleNull(titleNull);
    FSeo.SetDescriptionNull(descriptionNull);

    // An empty part would be an empty collection ID, which the store refuses.
    FCollectionsToJoin = SplitList(
        ModifiedTextOrEmpty(AEntity, QStringLiteral("collectionsToJoin")), Qt::SkipEmptyParts);
    FCollectionsToLeave = SplitList(
        ModifiedTextOrEmpty(AEntity, QStringLiteral("collectionsToLeave")), Qt::SkipEmptyParts);
}

// Works on the written JSON: with the title edited to "New" and a stored null description,
// {"title": "New"} gains "description": null. A half already written is not overwritten.
void TShopifySEOInput::AddNulls(qel::TJson &ASeo) const
{
    if (FTitleNull && !ASeo.contains("title"))
        ASeo["title"] = nullptr;
    if (FDescriptionNull && !ASeo.contains("description"))
        ASeo["description"] = nullptr;
}

void TShopifyProductInput::AfterSaveJson(qel::TJson &AJson)
{
    TShopifyNode::AfterSaveJson(AJson);
    // "seo" is missing when the pair was empty, and then no nulls are added.
    if (const auto seo = AJson.find("seo"); seo != AJson.end() && seo->is_object())
        FSeo.AddNulls(*seo);
}
