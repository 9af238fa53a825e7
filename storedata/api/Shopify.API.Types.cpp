/*
 * Copies store objects from one instance to another and derives the few values they don't hold
 * directly, such as a medium's address. Each Assign tests the source's run-time type and copies
 * the matching fields. A class whose parent already copies something calls the parent first, so a
 * source that shares only the parent type still hands over that part; the others pass a mismatched
 * source to TShopifyApiObject::Assign. The media helpers share three extension lists, matched
 * against extensions in the form NormalisedExt produces.
 */
#include "Shopify.API.Types.h"

#include <QFileInfo>

// The node, variant, option and inventory item copies below begin with this one, directly or
// through TShopifyNode, so the ID is copied in a single place.
void TShopifyObjectID::Assign(const TApiObject &ASource)
{
    if (const auto *source = dynamic_cast<const TShopifyObjectID *>(&ASource))
        FID = source->FID;
    else
        TShopifyApiObject::Assign(ASource);
}

// A source with an ID but no handle, such as a variant, passes the first step and fails the cast:
// the ID changes and the old handle stays.
void TShopifyNode::Assign(const TApiObject &ASource)
{
    TShopifyObjectID::Assign(ASource);
    if (const auto *source = dynamic_cast<const TShopifyNode *>(&ASource))
        FHandle = source->FHandle;
}

void TShopifyPageInfo::Assign(const TApiObject &ASource)
{
    if (const auto *source = dynamic_cast<const TShopifyPageInfo *>(&ASource)) {
        FHasNextPage = source->FHasNextPage;
        FHasPreviousPage = source->FHasPreviousPage;
    } else
        TShopifyApiObject::Assign(ASource);
}

QStringList TShopifyStringConnection::Nodes() const
{
    QStringList result;
    // Null edges are skipped, so the list can be shorter than Count(): three edges with one null
    // give two strings, and positions no longer match the edges.
    for (const auto &edge : FEdges)
        if (edge)
            result.append(edge->Node());
    return result;
}

void TShopifyMoneyV2::Assign(const TApiObject &ASource)
{
    if (const auto *source = dynamic_cast<const TShopifyMoneyV2 *>(&ASource)) {
        FAmount = source->FAmount;
        FCurrencyCode = source->FCurrencyCode;
    } else
        TShopifyApiObject::Assign(ASource);
}

void TShopifyImage::Assign(const TApiObject &ASource)
{
    TShopifyNode::Assign(ASource);
    if (const auto *source = dynamic_cast<const TShopifyImage *>(&ASource)) {
        FAltText = source->FAltText;
        FHeight = source->FHeight;
        FWidth = source->FWidth;
        FURL = source->FURL;
        FTransformedSrc = source->FTransformedSrc;
    }
}

void TShopifyMediaPreviewImage::Assign(const TApiObject &ASource)
{
    if (const auto *source = dynamic_cast<const TShopifyMediaPreviewImage *>(&ASource)) {
        FStatus = source->FStatus;
        // The old image goes first, so a source without one leaves none here; otherwise a stale
        // picture would stay beside the new status.
        FImage.reset();
        if (source->FImage) {
            // Each preview owns its image, so a new one is made and filled instead of sharing the
            // source's pointer.
            FImage = std::make_unique<TShopifyImage>();
            FImage->Assign(*source->FImage);
        }
    } else
        TShopifyApiObject::Assign(ASource);
}

namespace {
// Compared as whole, case-sensitive texts: "image" would match none of these.
const QString KImage = QStringLiteral("IMAGE");
const QString KVideo = QStringLiteral("VIDEO");
const QString KExternalVideo = QStringLiteral("EXTERNAL_VIDEO");
const QString KModel3D = QStringLiteral("MODEL_3D");

const QStringList &ImageExts()
{
    // Built on the first call and kept until the program ends, so callers may hold a reference or
    // pointer to it. A new entry needs lower case and its dot, or no file name will match it.
    static const QStringList list{QStringLiteral(".png"),  QStringLiteral(".jpg"),
                                  QStringLiteral(".jpeg"), QStringLiteral(".bmp"),
                                  QStringLiteral(".gif"),  QStringLiteral(".webp"),
                                  QStringLiteral(".psd"),  QStringLiteral(".svg")};
    return list;
}
const QStringList &VideoExts()
{
    static const QStringList list{QStringLiteral(".mp4"), QStringLiteral(".mov")};
    return list;
}
const QStringList &Model3DExts()
{
    static const QStringList list{QStringLiteral(".glb"), QStringLiteral(".usdz")};
    return list;
}

// The file's extension trimmed, lower-cased and with its leading ".".
QString NormalisedExt(const QString &AFileName)
{
    // suffix() is the part after the last dot: " Photo.Final.JPG " gives "jpg" and in the end
    // ".jpg". A name without a dot gives an empty text, which is in none of the lists.
    QString ext = QFileInfo(AFileName.trimmed()).suffix().trimmed().toLower();
    if (ext.isEmpty())
        return QString();
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    return ext;
}
} // namespace

// A part that was never loaded, or an unknown content type, gives an empty address, so callers
// need no null checks of their own.
TShopifyURL TShopifyMedia::URL() const
{
    if (FMediaContentType == KImage)
        return FImage ? FImage->URL() : QString();
    if (FMediaContentType == KVideo || FMediaContentType == KModel3D)
        return FOriginalSource ? FOriginalSource->URL() : QString();
    if (FMediaContentType == KExternalVideo)
        return FOriginUrl;
    return QString();
}

QString TShopifyMedia::GetFileName() const
{
    if (FMediaContentType == KVideo || FMediaContentType == KModel3D)
        return FFileName;
    return QString();
}

// A copy made into a new object has the content type but none of the members that URL() and
// GetFileName() read, so both return empty texts there.
void TShopifyMedia::Assign(const TApiObject &ASource)
{
    TShopifyNode::Assign(ASource);
    if (const auto *source = dynamic_cast<const TShopifyMedia *>(&ASource)) {
        // File name, image, original source, origin address and errors are not copied.
        FAlt = source->FAlt;
        FMediaContentType = source->FMediaContentType;
        FStatus = source->FStatus;
        // Made even when the source has no preview: after a copy Preview() is not null but may be
        // blank, so test its contents and not just the pointer.
        FPreview = std::make_unique<TShopifyMediaPreviewImage>();
        if (source->FPreview)
            FPreview->Assign(*source->FPreview);
    }
}

bool TShopifyMedia::IsImageExt(const QString &AExt)
{
    return ImageExts().contains(AExt);
}

bool TShopifyMedia::IsVideoExt(const QString &AExt)
{
    return VideoExts().contains(AExt);
}

bool TShopifyMedia::IsModel3DExt(const QString &AExt)
{
    return Model3DExts().contains(AExt);
}

// "Shoe.PNG" passes because NormalisedExt turns it into ".png", while IsImageExt(".PNG") is false.
bool TShopifyMedia::IsImageFile(const QString &AFileName)
{
    return IsImageExt(NormalisedExt(AFileName));
}

bool TShopifyMedia::IsModel3DFile(const QString &AFileName)
{
    return IsModel3DExt(NormalisedExt(AFileName));
}

// VIDEO is the fallback and not the result of a test: ".mp4", ".txt", an empty text and ".PNG" in
// capitals all give it. Normalise the extension, and check it with IsVideoExt, where that matters.
// EXTERNAL_VIDEO is never returned.
TShopifyMediaContentType TShopifyMedia::FileExtensionToMediaContetntType(const QString &AExt)
{
    if (IsImageExt(AExt))
        return KImage;
    if (IsModel3DExt(AExt))
        return KModel3D;
    return KVideo;
}

QString TShopifyMedia::SupportedFormatFilter()
{
    QString result;
    // The lists are function statics, so taking their addresses is valid; the order here is the
    // order in the dialog.
    for (const QStringList *list : {&ImageExts(), &VideoExts(), &Model3DExts()})
        for (const QString &ext : *list) {
            // ".png" becomes "png", then "Png", and adds "Png (*.png)|*.png|". Each entry needs at
            // least one character after its dot, as name[0] is read next.
            QString name = ext.mid(1);
            name[0] = name[0].toUpper();
            result +=
                name + QStringLiteral(" (*") + ext + QStringLiteral(")|*") + ext + QLatin1Char('|');
        }
    return result + QStringLiteral("All files|*.*");
}

void TShopifyInventoryItem::Assign(const TApiObject &ASource)
{
    TShopifyObjectID::Assign(ASource);
    if (const auto *source = dynamic_cast<const TShopifyInventoryItem *>(&ASource)) {
        FSku = source->FSku;
        FDuplicateSkuCount = source->FDuplicateSkuCount;
        FLocationsCount = source->FLocationsCount;
        FHarmonizedSystemCode = source->FHarmonizedSystemCode;
        FCountryCodeOfOrigin = source->FCountryCodeOfOrigin;
        FProvinceCodeOfOrigin = source->FProvinceCodeOfOrigin;
        FRequiresShipping = source->FRequiresShipping;
        FTracked = source->FTracked;
        FUnitCost.Assign(source->FUnitCost);
        FCreatedAt = source->FCreatedAt;
        FUpdatedAt = source->FUpdatedAt;
    }
}

void TShopifyVariant::Assign(const TApiObject &ASource)
{
    TShopifyObjectID::Assign(ASource);
    if (const auto *source = dynamic_cast<const TShopifyVariant *>(&ASource)) {
        FSku = source->FSku;
        FTitle = source->FTitle;
        FDisplayName = source->FDisplayName;
        FBarcode = source->FBarcode;
        FAvailableForSale = source->FAvailableForSale;
        FInventoryQuantity = source->FInventoryQuantity;
        FInventoryPolicy = source->FInventoryPolicy;
        FImage.Assign(source->FImage);
        // Runs the inventory item's own Assign, so the copied variant gets no inventory levels
        // from the source.
        FInventoryItem.Assign(source->FInventoryItem);
        FPrice = source->FPrice;
        FCompareAtPrice = source->FCompareAtPrice;
        FTaxable = source->FTaxable;
        FTaxCode = source->FTaxCode;
        FWeight = source->FWeight;
        FWeightUnit = source->FWeightUnit;
        FPosition = source->FPosition;
        FCreatedAt = source->FCreatedAt;
        FUpdatedAt = source->FUpdatedAt;
    }
}

void TShopifySeo::Assign(const TApiObject &ASource)
{
    if (const auto *source = dynamic_cast<const TShopifySeo *>(&ASource)) {
        FTitle = source->FTitle;
        FDescription = source->FDescription;
    } else
        TShopifyApiObject::Assign(ASource);
}

void TShopifyPriceRange::Assign(const TApiObject &ASource)
{
    if (const auto *source = dynamic_cast<const TShopifyPriceRange *>(&ASource)) {
        FMaxVariantPrice.Assign(source->FMaxVariantPrice);
        FMinVariantPrice.Assign(source->FMinVariantPrice);
    } else
        TShopifyApiObject::Assign(ASource);
}

void TShopifyOption::Assign(const TApiObject &ASource)
{
    TShopifyObjectID::Assign(ASource);
    if (const auto *source = dynamic_cast<const TShopifyOption *>(&ASource)) {
        FName = source->FName;
        FPosition = source->FPosition;
        // Replaces the old values, whereas a product's options and tags are appended: "S", "M"
        // assigned over "L" leaves "S", "M".
        FValues = source->FValues;
    }
}

// The caller owns the result. TShopifyProduct::Assign relies on this so that two products never
// share an option.
std::unique_ptr<TShopifyOption> TShopifyOption::Clone() const
{
    auto result = std::make_unique<TShopifyOption>();
    result->Assign(*this);
    return result;
}

// Starting with an empty rule set makes IsCustom() false on a new collection until a reply with a
// null rule set frees it.
TShopifyCollection::TShopifyCollection() : FRuleSet(std::make_unique<TShopifyRuleSet>())
{
}

TShopifyRuleSet &TShopifyCollection::RuleSet()
{
    // Creating the set here keeps the returned reference valid, but turns IsCustom() from true to
    // false.
    if (!FRuleSet)
        FRuleSet = std::make_unique<TShopifyRuleSet>();
    return *FRuleSet;
}

void TShopifyProduct::Assign(const TApiObject &ASource)
{
    TShopifyNode::Assign(ASource);
    const auto *source = dynamic_cast<const TShopifyProduct *>(&ASource);
    // Any other node has by now given its ID and handle; the rest of this product stays as it was.
    if (!source)
        return;
    FCreatedAt = source->FCreatedAt;
    FDefaultCursor = source->FDefaultCursor;
    FDescription = source->FDescription;
    FDescriptionHtml = source->FDescriptionHtml;
    FHasOnlyDefaultVariant = source->FHasOnlyDefaultVariant;
    FHasOutOfStockVariants = source->FHasOutOfStockVariants;
    FInCollection = source->FInCollection;
    FIsGiftCard = source->FIsGiftCard;
    FLegacyResourceId = source->FLegacyResourceId;
    FOnlineStorePreviewUrl = source->FOnlineStorePreviewUrl;
    FProductType = source->FProductType;
    FPublishedAt = source->FPublishedAt;
    FStatus = source->FStatus;
    FStorefrontId = source->FStorefrontId;
    FTitle = source->FTitle;
    FTotalInventory = source->FTotalInventory;
    FTotalVariants = source->FTotalVariants;
    FTracksInventory = source->FTracksInventory;
    FUpdatedAt = source->FUpdatedAt;
    FVendor = source->FVendor;

    // The five connections append their edges too: a product with 2 variants that takes a source
    // with 3 ends up with 5. Clear them first to replace them.
    FCollections.Assign(source->FCollections);
    FFeaturedImage.Assign(source->FFeaturedImage);
    FImages.Assign(source->FImages);
    FMedia.Assign(source->FMedia);
    FMetafields.Assign(source->FMetafields);
    FPriceRange.Assign(source->FPriceRange);
    FSeo.Assign(source->FSeo);
    FVariants.Assign(source->FVariants);

    // Options are cloned because each product owns its own; null entries are left out.
    for (const auto &option : source->FOptions)
        if (option)
            FOptions.Add(option->Clone());
    for (const QString &tag : source->FTags)
        FTags.Add(tag);
}

// The name must match "key" exactly, in lower case. Null parameters are passed over, and an empty
// text means that no such parameter was found.
QString TShopifyStagedTargets::GetKeyUrl() const
{
    for (const auto &parameter : FParameters)
        if (parameter && parameter->Name() == QLatin1String("key"))
            return parameter->Value();
    return QString();
}
