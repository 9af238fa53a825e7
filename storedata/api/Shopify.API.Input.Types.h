/*
 * Declares the objects sent as mutation arguments and how their members map to JSON. IsEmpty
 * overrides say when an input has nothing to send. Nullable members separate "not set" from a real
 * empty text, 0 or false, which a plain text cannot do. Larger inputs hold smaller ones: a product
 * holds variants, and a variant holds an inventory item. Fill an input through its setters or
 * LoadData first and write it afterwards.
 */
#pragma once

#include "Qel.Entity.h"
#include "Qel.Nullable.h"
#include "Shopify.API.Types.h"

// The input objects that become a mutation's variables. Written with ToInputJson: empty texts,
// empty lists and empty input objects are left out, nullables only when they have a value.
// The three with LoadData fill themselves from an edited row and take only its modified fields.

class TShopifyInputObject : public TApiObject
{
public:
    QEL_JSON_FIELDS(TShopifyInputObject, TApiObject)
};

class TShopifyStandardizedProductTypeInput : public TShopifyInputObject
{
    SHOPIFY_VALUE(TShopifyID, ProductTaxonomyNodeID)

public:
    // Blanks alone do not make an ID: "  " counts as empty just like "".
    bool IsEmpty() const override { return FProductTaxonomyNodeID.trimmed().isEmpty(); }

    // The key is given in full because the member ends in "ID" while the key ends in "Id".
    QEL_JSON_FIELDS(TShopifyStandardizedProductTypeInput, TShopifyInputObject,
                    QEL_FIELD(FProductTaxonomyNodeID, JSONName("productTaxonomyNodeId")))
};

// Each half can be in three states: with a value, without one, or without one but marked null. The
// first is written through the field list, the last by AddNulls, and the middle one not at all.
class TShopifySEOInput : public TShopifyInputObject
{
    SHOPIFY_VALUE(Nullable<QString>, Title)
    SHOPIFY_VALUE(Nullable<QString>, Description)

public:
    // The null marks do not count here. An empty text does: a title cleared to "" has a value, so
    // the pair is not empty.
    bool IsEmpty() const override { return FTitle.IsNull() && FDescription.IsNull(); }

    // A half without a value is left out, unless it is marked null: then, beside the other
    // half, it is sent as JSON null, which keeps the store's null.
    void SetTitleNull(bool AValue) { FTitleNull = AValue; }
    void SetDescriptionNull(bool AValue) { FDescriptionNull = AValue; }
    // Adds the marked halves to the written object ASeo.
    void AddNulls(qel::TJson &ASeo) const;

private:
    // The marks are not in the field list, so they do not show up in the JSON themselves.
    bool FTitleNull = false;
    bool FDescriptionNull = false;

public:
    QEL_JSON_FIELDS(TShopifySEOInput, TShopifyInputObject, QEL_FIELD(FTitle),
                    QEL_FIELD(FDescription))
};

class TShopifyCreateMediaInput : public TShopifyInputObject
{
    SHOPIFY_VALUE(QString, Alt)
    SHOPIFY_VALUE(TShopifyMediaContentType, MediaContentType)
    SHOPIFY_VALUE(QString, OriginalSource)

public:
    // Without a source there is no media to create, so an alt text or content type alone still
    // counts as empty.
    bool IsEmpty() const override { return FOriginalSource.trimmed().isEmpty(); }

    QEL_JSON_FIELDS(TShopifyCreateMediaInput, TShopifyInputObject, QEL_FIELD(FAlt),
                    QEL_FIELD(FMediaContentType), QEL_FIELD(FOriginalSource))
};

// Derives from TShopifyObjectID, not TShopifyInputObject, so an entry also has the base's ID.
// Value and type sit directly on the object, unlike in TShopifyPrivateMetafieldInput, which nests
// them.
class TShopifyMetafieldInput : public TShopifyObjectID
{
    SHOPIFY_VALUE(QString, Key)
    SHOPIFY_VALUE(QString, Value)
    SHOPIFY_VALUE(QString, Type)
    SHOPIFY_VALUE(QString, Description)
    SHOPIFY_VALUE(QString, Namespace)

public:
    QEL_JSON_FIELDS(TShopifyMetafieldInput, TShopifyObjectID, QEL_FIELD(FKey), QEL_FIELD(FValue),
                    QEL_FIELD(FType), QEL_FIELD(FDescription), QEL_FIELD(FNamespace))
};

class TShopifyPrivateMetafieldValueInput : public TShopifyInputObject
{
    SHOPIFY_VALUE(QString, Value)
    SHOPIFY_VALUE(TShopifyPrivateMetafieldValueType, ValueType)

public:
    QEL_JSON_FIELDS(TShopifyPrivateMetafieldValueInput, TShopifyInputObject, QEL_FIELD(FValue),
                    QEL_FIELD(FValueType))
};

class TShopifyPrivateMetafieldInput : public TShopifyInputObject
{
    // The value and its type go one level down: {"key": ..., "valueInput": {"value": ...,
    // "valueType": ...}}.
    SHOPIFY_VALUE(QString, Key)
    SHOPIFY_OWNED(TShopifyPrivateMetafieldValueInput, ValueInput)
    SHOPIFY_VALUE(QString, Owner)
    SHOPIFY_VALUE(QString, Namespace)

public:
    QEL_JSON_FIELDS(TShopifyPrivateMetafieldInput, TShopifyInputObject, QEL_FIELD(FKey),
                    QEL_FIELD(FValueInput), QEL_FIELD(FOwner), QEL_FIELD(FNamespace))
};

class TShopifyInventoryItemInput : public TShopifyInputObject
{
    SHOPIFY_VALUE(Nullable<double>, Cost)
    SHOPIFY_VALUE(Nullable<bool>, Tracked)

public:
    // A cost of 0 or a tracked of false is a value, so either one makes the object non-empty and
    // is sent.
    bool IsEmpty() const override { return FCost.IsNull() && FTracked.IsNull(); }

    QEL_JSON_FIELDS(TShopifyInventoryItemInput, TShopifyInputObject, QEL_FIELD(FCost),
                    QEL_FIELD(FTracked))
};

class TShopifyInventoryItemUpdateInput : public TShopifyInventoryItemInput
{
    SHOPIFY_VALUE(Nullable<QString>, CountryCodeOfOrigin)
    SHOPIFY_VALUE(Nullable<QString>, HarmonizedSystemCode)
    SHOPIFY_VALUE(Nullable<QString>, ProvinceCodeOfOrigin)

public:
    // The base must be asked too: an input with just a cost set would otherwise count as empty,
    // and the cost could be left out.
    bool IsEmpty() const override
    {
        return TShopifyInventoryItemInput::IsEmpty() && FCountryCodeOfOrigin.IsNull() &&
               FHarmonizedSystemCode.IsNull() && FProvinceCodeOfOrigin.IsNull();
    }
    // "countryCodeOfOrigin" when modified; nothing else.
    void LoadData(const TEntityBase &AEntity);

    QEL_JSON_FIELDS(TShopifyInventoryItemUpdateInput, TShopifyInventoryItemInput,
                    QEL_FIELD(FCountryCodeOfOrigin), QEL_FIELD(FHarmonizedSystemCode),
                    QEL_FIELD(FProvinceCodeOfOrigin))
};

class TShopifyInventoryLevelInput : public TShopifyInputObject
{
    // A plain integer has no unset state: 0 reads as a quantity of zero, so the caller must give
    // the real number.
    SHOPIFY_VALUE(qint32, AvailableQuantity)
    SHOPIFY_VALUE(TShopifyID, LocationID)

public:
    QEL_JSON_FIELDS(TShopifyInventoryLevelInput, TShopifyInputObject, QEL_FIELD(FAvailableQuantity),
                    QEL_FIELD(FLocationID, JSONName("locationId")))
};

// LoadData covers members that a row edit can change. Others, such as the product ID, title,
// options, media, metafields and inventory quantities, are left for the caller to set.
class TShopifyProductVariantInput : public TShopifyObjectID
{
    SHOPIFY_VALUE(TShopifyID, ProductId)
    SHOPIFY_VALUE(Nullable<QString>, Sku)
    SHOPIFY_VALUE(Nullable<QString>, Barcode)
    SHOPIFY_VALUE(Nullable<QString>, Title)
    SHOPIFY_OWNED(qel::TList<QString>, Options)
    SHOPIFY_VALUE(TShopifyMoney, Price)
    SHOPIFY_VALUE(TShopifyMoney, CompareAtPrice)
    SHOPIFY_VALUE(Nullable<double>, Weight)
    SHOPIFY_VALUE(TShopifyWeightUnit, WeightUnit)
    SHOPIFY_VALUE(QString, TaxCode)
    SHOPIFY_VALUE(Nullable<bool>, Taxable)
    SHOPIFY_VALUE(Nullable<qint32>, Position)
    SHOPIFY_VALUE(Nullable<bool>, RequiresShipping)
    SHOPIFY_VALUE(TShopifyID, FulfillmentServiceId)
    SHOPIFY_VALUE(Nullable<QString>, HarmonizedSystemCode)
    SHOPIFY_VALUE(TShopifyID, ImageId)
    SHOPIFY_VALUE(QString, ImageSrc)
    SHOPIFY_OWNED(qel::TList<QString>, MediaSrc)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyMetafieldInput>, Metafields)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyPrivateMetafieldInput>, PrivateMetafields)
    SHOPIFY_OWNED(TShopifyInventoryItemInput, InventoryItem)
    SHOPIFY_VALUE(TShopifyProductVariantInventoryManagement, InventoryManagement)
    SHOPIFY_VALUE(TShopifyProductVariantInventoryPolicy, InventoryPolicy)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyInventoryLevelInput>, InventoryQuantities)

public:
    // The ID is copied from the row even when unmodified. Members that it covers lose any earlier
    // value when their field has no edit, so set extra values after this call.
    void LoadData(const TEntityBase &AEntity);

    QEL_JSON_FIELDS(TShopifyProductVariantInput, TShopifyObjectID, QEL_FIELD(FProductId),
                    QEL_FIELD(FSku), QEL_FIELD(FBarcode), QEL_FIELD(FTitle),
                    QEL_FIELD(FOptions, JsonIsArray()), QEL_FIELD(FPrice),
                    QEL_FIELD(FCompareAtPrice), QEL_FIELD(FWeight), QEL_FIELD(FWeightUnit),
                    QEL_FIELD(FTaxCode), QEL_FIELD(FTaxable, JsonIsNullable()),
                    QEL_FIELD(FPosition, JsonIsNullable()),
                    QEL_FIELD(FRequiresShipping, JsonIsNullable()),
                    QEL_FIELD(FFulfillmentServiceId), QEL_FIELD(FHarmonizedSystemCode),
                    QEL_FIELD(FImageId), QEL_FIELD(FImageSrc), QEL_FIELD(FMediaSrc, JsonIsArray()),
                    QEL_FIELD(FMetafields, JsonIsArray()),
                    QEL_FIELD(FPrivateMetafields, JsonIsArray()), QEL_FIELD(FInventoryItem),
                    QEL_FIELD(FInventoryManagement), QEL_FIELD(FInventoryPolicy),
                    QEL_FIELD(FInventoryQuantities, JsonIsArray()))
};

// Holds a whole product edit, with SEO, tags, collections, metafields and variants nested inside.
// Unlike FTags, the two collection lists have no flag: when empty they are simply left out, so no
// collection is joined or left.
class TShopifyProductInput : public TShopifyNode
{
    SHOPIFY_VALUE(Nullable<QString>, Title)
    SHOPIFY_VALUE(Nullable<QString>, ProductType)
    SHOPIFY_VALUE(QString, CustomProductType)
    SHOPIFY_OWNED(TShopifyStandardizedProductTypeInput, StandardizedProductType)
    SHOPIFY_VALUE(TShopifyProductStatus, Status)
    SHOPIFY_VALUE(Nullable<QString>, Vendor)
    SHOPIFY_VALUE(Nullable<QString>, DescriptionHtml)
    SHOPIFY_OWNED(qel::TList<QString>, Tags)
    // Tags are written, even when empty, only while this is set.
    SHOPIFY_VALUE(bool, TagsSpecified)
    SHOPIFY_OWNED(TShopifySEOInput, Seo)
    SHOPIFY_OWNED(qel::TList<QString>, CollectionsToJoin)
    SHOPIFY_OWNED(qel::TList<QString>, CollectionsToLeave)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyMetafieldInput>, Metafields)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyPrivateMetafieldInput>, PrivateMetafields)
    SHOPIFY_VALUE(Nullable<bool>, GiftCard)
    SHOPIFY_VALUE(QString, GiftCardTemplateSuffix)
    SHOPIFY_VALUE(Nullable<bool>, RedirectNewHandle)
    SHOPIFY_VALUE(Nullable<bool>, RequiresSellingPlan)
    SHOPIFY_VALUE(QString, TemplateSuffix)
    SHOPIFY_OWNED(qel::TList<QString>, Options)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyProductVariantInput>, Variants)

public:
    // Sets FTagsSpecified and the SEO null marks along with the values. These decide later what is
    // written, so a caller that changes the tags by hand must set the flag as well.
    void LoadData(const TEntityBase &AEntity);
    // Needs the finished JSON: the field list leaves out a half without a value, so its null can
    // be added only once the object is written.
    void AfterSaveJson(qel::TJson &AJson) override;

    // "TagsSpecified" ties FTags to its flag by name, as a text, so renaming the member means
    // changing it here too. JsonIgnore keeps the flag itself out of the JSON.
    QEL_JSON_FIELDS(TShopifyProductInput, TShopifyNode, QEL_FIELD(FTitle), QEL_FIELD(FProductType),
                    QEL_FIELD(FCustomProductType), QEL_FIELD(FStandardizedProductType),
                    QEL_FIELD(FStatus), QEL_FIELD(FVendor), QEL_FIELD(FDescriptionHtml),
                    QEL_FIELD(FTags, JsonIsArray("TagsSpecified")),
                    QEL_FIELD(FTagsSpecified, JsonIgnore()), QEL_FIELD(FSeo),
                    QEL_FIELD(FCollectionsToJoin, JsonIsArray()),
                    QEL_FIELD(FCollectionsToLeave, JsonIsArray()),
                    QEL_FIELD(FMetafields, JsonIsArray()),
                    QEL_FIELD(FPrivateMetafields, JsonIsArray()),
                    QEL_FIELD(FGiftCard, JsonIsNullable()), QEL_FIELD(FGiftCardTemplateSuffix),
                    QEL_FIELD(FRedirectNewHandle, JsonIsNullable()),
                    QEL_FIELD(FRequiresSellingPlan, JsonIsNullable()), QEL_FIELD(FTemplateSuffix),
                    QEL_FIELD(FOptions, JsonIsArray()), QEL_FIELD(FVariants, JsonIsArray()))
};

class TShopifyStagedUploadInput : public TShopifyInputObject
{
    // FileSize is a text rather than a number, and nullable so that it can be left out when the
    // size is not given.
    SHOPIFY_VALUE(QString, FileName)
    SHOPIFY_VALUE(TShopifyStagedUploadHttpMethodType, HttpMethod)
    SHOPIFY_VALUE(QString, MimeType)
    SHOPIFY_VALUE(TShopifyStagedUploadTargetGenerateUploadResource, Resource)
    SHOPIFY_VALUE(Nullable<QString>, FileSize)

public:
    // The key is "filename", all in lower case, which the member name FFileName would not give.
    QEL_JSON_FIELDS(TShopifyStagedUploadInput, TShopifyInputObject,
                    QEL_FIELD(FFileName, JSONName("filename")), QEL_FIELD(FHttpMethod),
                    QEL_FIELD(FMimeType), QEL_FIELD(FResource), QEL_FIELD(FFileSize))
};

class TShopifyInventoryAdjustQuantityInput : public TShopifyApiObject
{
    // The delta is a signed change and not a new level: going from 10 to 7 takes -3. The quantity
    // in TShopifyInventoryLevelInput is the absolute figure.
    SHOPIFY_VALUE(qint32, AvailableDelta)
    SHOPIFY_VALUE(TShopifyID, InventoryLevelId)

public:
    QEL_JSON_FIELDS(TShopifyInventoryAdjustQuantityInput, TShopifyApiObject,
                    QEL_FIELD(FAvailableDelta), QEL_FIELD(FInventoryLevelId))
};
