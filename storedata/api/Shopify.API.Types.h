/*
 * Declares the store's data classes on a chain of bases: a bare API object, one with an ID, and
 * one with an ID and a handle. The three macros write a member with its accessors, and
 * QEL_JSON_FIELDS then names the base class and lists the members the mapper fills. Lists arrive
 * either as connections, whose edges wrap the nodes, or as flat node lists. Copies run through
 * Assign, which calls the Assign of owned members in turn. A new member therefore needs its macro,
 * an entry in the field table and, if copies must carry it, a line in Assign.
 */
#pragma once

#include <memory>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "Qel.API.Types.h"
#include "Qel.Exceptions.h"
#include "Qel.Rest.JSON.h"
#include "Shopify.Types.h"

// The store's objects as the Admin GraphQL API returns them. A reply's JSON loads into them by
// field names through the mapper's field tables; they hold nothing beyond ownership, copying
// and a few derived values.
//
// Ownership: an owned object is a member by value (always there; a JSON null leaves it as it
// is); an object the mapper makes is a std::unique_ptr (none until the reply holds it; a JSON
// null frees it) and its getter returns a pointer that may be null. Lists are members by value,
// empty until loaded.

namespace qel {
// Raised by TShopifyConnectionObj::GetEdgeNode; handlers for EQelException catch it as well.
QEL_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EQelException);
} // namespace qel

// A plain value with getter and setter.
#define SHOPIFY_VALUE(AType, AName)                                                                \
public:                                                                                            \
    const AType &AName() const                                                                     \
    {                                                                                              \
        return F##AName;                                                                           \
    }                                                                                              \
    void Set##AName(const AType &AValue)                                                           \
    {                                                                                              \
        F##AName = AValue;                                                                         \
    }                                                                                              \
                                                                                                   \
protected:                                                                                         \
    AType F##AName{};

// An owned object or a list: read-only property.
#define SHOPIFY_OWNED(AType, AName)                                                                \
public:                                                                                            \
    AType &AName()                                                                                 \
    {                                                                                              \
        return F##AName;                                                                           \
    }                                                                                              \
    const AType &AName() const                                                                     \
    {                                                                                              \
        return F##AName;                                                                           \
    }                                                                                              \
                                                                                                   \
protected:                                                                                         \
    AType F##AName{};

// An object the mapper makes when the reply holds it.
#define SHOPIFY_MADE(AType, AName)                                                                 \
public:                                                                                            \
    AType *AName() const                                                                           \
    {                                                                                              \
        return F##AName.get();                                                                     \
    }                                                                                              \
                                                                                                   \
protected:                                                                                         \
    std::unique_ptr<AType> F##AName;

// Adds no fields of its own. It is the common base of the store's classes, and the Assign methods
// that find a source of another type hand it on to this level.
class TShopifyApiObject : public TApiObject
{
public:
    QEL_JSON_FIELDS(TShopifyApiObject, TApiObject)
};

// Base of the objects that the store identifies by an ID. A subclass without its own Assign, such
// as TShopifyShop or TShopifyLocation, copies the ID and nothing else.
class TShopifyObjectID : public TShopifyApiObject
{
    // The accessor macros end in "protected:", so a class has to open "public:" again before its
    // methods and field table. They also value-initialise the member: numbers start at 0 and flags
    // at false.
    SHOPIFY_VALUE(TShopifyID, ID)

public:
    // Only the ID counts: an object with a title but no ID is empty, and so is one whose ID is
    // just spaces. This is how to tell whether an object owned by value was ever loaded.
    bool IsEmpty() const override { return FID.trimmed().isEmpty(); }
    void Assign(const TApiObject &ASource) override;

    QEL_JSON_FIELDS(TShopifyObjectID, TShopifyApiObject, QEL_FIELD(FID, JSONName("id")))
};

// One text with its cursor. It is separate from TShopifyEdge because a plain string has no Assign
// or field table, which that template needs from its node.
class TShopifyStringEdge : public TShopifyApiObject
{
    SHOPIFY_VALUE(QString, Cursor)
    SHOPIFY_VALUE(QString, Node)

public:
    QEL_JSON_FIELDS(TShopifyStringEdge, TShopifyApiObject, QEL_FIELD(FCursor), QEL_FIELD(FNode))
};

// An object with a handle besides its ID. Subclasses that don't override Assign, such as
// collections and metafields, copy these two fields only.
class TShopifyNode : public TShopifyObjectID
{
    SHOPIFY_VALUE(QString, Handle)

public:
    void Assign(const TApiObject &ASource) override;

    QEL_JSON_FIELDS(TShopifyNode, TShopifyObjectID, QEL_FIELD(FHandle))
};

// Tells whether more pages lie before or after the loaded one. Both flags start false, so a
// connection that was never loaded looks like a single complete page.
class TShopifyPageInfo : public TShopifyApiObject
{
    SHOPIFY_VALUE(bool, HasNextPage)
    SHOPIFY_VALUE(bool, HasPreviousPage)

public:
    // True if there is a page in either direction. On the last of three pages HasNextPage is false
    // and HasPreviousPage true, so this is still true: a loop that reads page after page must test
    // HasNextPage instead.
    bool HasPagination() const { return FHasNextPage || FHasPreviousPage; }
    void Assign(const TApiObject &ASource) override;

    QEL_JSON_FIELDS(TShopifyPageInfo, TShopifyApiObject, QEL_FIELD(FHasNextPage),
                    QEL_FIELD(FHasPreviousPage))
};

// A connection whose nodes are plain texts, used for the shop's vendors, tags and product types.
// Nodes() gives the texts without their edges and cursors.
class TShopifyStringConnection : public TShopifyApiObject
{
    SHOPIFY_OWNED(TShopifyPageInfo, PageInfo)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyStringEdge>, Edges)

public:
    // Counts the edges, null ones included, so it can be larger than the size of Nodes().
    qsizetype Count() const { return FEdges.Count(); }
    bool HasData() const { return Count() > 0; }
    // Drops the edges but keeps the page information, which then still describes the page loaded
    // before.
    void Clear() { FEdges.clear(); }
    // The nodes of the edges in order.
    QStringList Nodes() const;

    QEL_JSON_FIELDS(TShopifyStringConnection, TShopifyApiObject, QEL_FIELD(FPageInfo),
                    QEL_FIELD(FEdges, JSONName("edges")))
};

// The shop with its lists of vendors, tags and types. Each list is a connection with its own page
// information, so a long one may hold just its first page.
class TShopifyShop : public TShopifyObjectID
{
    SHOPIFY_VALUE(QString, Name)
    SHOPIFY_VALUE(QString, Email)
    SHOPIFY_VALUE(QString, Description)
    SHOPIFY_OWNED(TShopifyStringConnection, ProductVendors)
    SHOPIFY_OWNED(TShopifyStringConnection, ProductTags)
    SHOPIFY_OWNED(TShopifyStringConnection, ProductTypes)

public:
    QEL_JSON_FIELDS(TShopifyShop, TShopifyObjectID, QEL_FIELD(FName), QEL_FIELD(FEmail),
                    QEL_FIELD(FDescription), QEL_FIELD(FProductVendors), QEL_FIELD(FProductTags),
                    QEL_FIELD(FProductTypes))
};

// An amount together with its currency. Assign copies both, so an amount never ends up beside the
// currency of another.
class TShopifyMoneyV2 : public TShopifyApiObject
{
    SHOPIFY_VALUE(TShopifyMoney, Amount)
    SHOPIFY_VALUE(TShopifyCurrencyCode, CurrencyCode)

public:
    void Assign(const TApiObject &ASource) override;

    QEL_JSON_FIELDS(TShopifyMoneyV2, TShopifyApiObject, QEL_FIELD(FAmount),
                    QEL_FIELD(FCurrencyCode))
};

// An image with its address and size. Height and width are 0 until loaded, so check them before
// dividing by them.
class TShopifyImage : public TShopifyNode
{
    SHOPIFY_VALUE(QString, AltText)
    SHOPIFY_VALUE(qint32, Height)
    SHOPIFY_VALUE(qint32, Width)
    SHOPIFY_VALUE(TShopifyURL, URL)
    SHOPIFY_VALUE(QString, TransformedSrc)

public:
    void Assign(const TApiObject &ASource) override;

    // The address is read from "url", a key given by hand; the other members listed here have no
    // explicit key.
    QEL_JSON_FIELDS(TShopifyImage, TShopifyNode, QEL_FIELD(FAltText), QEL_FIELD(FHeight),
                    QEL_FIELD(FWidth), QEL_FIELD(FURL, JSONName("url")), QEL_FIELD(FTransformedSrc))
};

// The preview of a medium: its status and, once there is one, its image. Image() may be null while
// the status is already set. The std::unique_ptr rules out plain copying, so use Assign, which
// makes a second image.
class TShopifyMediaPreviewImage : public TShopifyApiObject
{
    SHOPIFY_VALUE(TShopifyMediaStatus, Status)
    SHOPIFY_MADE(TShopifyImage, Image)

public:
    void Assign(const TApiObject &ASource) override;

    QEL_JSON_FIELDS(TShopifyMediaPreviewImage, TShopifyApiObject, QEL_FIELD(FStatus),
                    QEL_FIELD(FImage))
};

// Holds just the address of the original file. TShopifyMedia::URL() reads it for videos and 3D
// models.
class TShopifyMediaOriginalSource : public TShopifyApiObject
{
    SHOPIFY_VALUE(TShopifyURL, URL)

public:
    QEL_JSON_FIELDS(TShopifyMediaOriginalSource, TShopifyApiObject,
                    QEL_FIELD(FURL, JSONName("url")))
};

// One entry of TShopifyMedia's MediaErrors list. TShopifyMedia::Assign does not carry that list,
// so read the errors from the object the reply was loaded into.
class TShopifyMediaError : public TShopifyApiObject
{
    SHOPIFY_VALUE(TShopifyMediaErrorCode, Code)
    SHOPIFY_VALUE(QString, Message)
    SHOPIFY_VALUE(QString, Details)

public:
    QEL_JSON_FIELDS(TShopifyMediaError, TShopifyApiObject, QEL_FIELD(FCode), QEL_FIELD(FMessage),
                    QEL_FIELD(FDetails))
};

// One class for images, videos, external videos and 3D models. The content type decides which
// member holds the address, so set or load it before calling URL() or GetFileName(): without it
// both return an empty text. Image, OriginalSource and Preview may be null.
class TShopifyMedia : public TShopifyNode
{
    SHOPIFY_VALUE(QString, Alt)
    SHOPIFY_VALUE(TShopifyMediaContentType, MediaContentType)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyMediaError>, MediaErrors)
    SHOPIFY_MADE(TShopifyMediaPreviewImage, Preview)
    SHOPIFY_VALUE(TShopifyMediaStatus, Status)
    SHOPIFY_VALUE(QString, FileName)
    SHOPIFY_MADE(TShopifyImage, Image)
    SHOPIFY_MADE(TShopifyMediaOriginalSource, OriginalSource)
    SHOPIFY_VALUE(TShopifyURL, OriginUrl)

public:
    // The medium's address by its content type.
    TShopifyURL URL() const;
    // The stored file name of a video or 3D model; empty for other media.
    QString GetFileName() const;
    // Copies the ID, handle, alternative text, content type, status and preview. Members left out
    // keep whatever the target held before, so copy into a new object to avoid mixing two media.
    void Assign(const TApiObject &ASource) override;

    // Extensions with their leading "."; the tests are case-sensitive.
    static bool IsImageExt(const QString &AExt);
    // Expects ".mp4", not "mp4" or ".MP4". There is no file-name version of this test, so the
    // caller prepares the extension.
    static bool IsVideoExt(const QString &AExt);
    static bool IsModel3DExt(const QString &AExt);
    // The file's extension, trimmed and lower-cased, tested.
    static bool IsImageFile(const QString &AFileName);
    static bool IsModel3DFile(const QString &AFileName);
    // Doesn't normalise its argument and has no failure result: whatever is neither an image nor a
    // 3D model extension counts as a video.
    static TShopifyMediaContentType FileExtensionToMediaContetntType(const QString &AExt);
    // The open-file dialog's filter of the supported media files.
    static QString SupportedFormatFilter();

    // The key "filename" is all lower case, unlike the getter's FileName, and is therefore given
    // by hand.
    QEL_JSON_FIELDS(TShopifyMedia, TShopifyNode, QEL_FIELD(FAlt), QEL_FIELD(FMediaContentType),
                    QEL_FIELD(FMediaErrors), QEL_FIELD(FPreview), QEL_FIELD(FStatus),
                    QEL_FIELD(FFileName, JSONName("filename")), QEL_FIELD(FImage),
                    QEL_FIELD(FOriginalSource), QEL_FIELD(FOriginUrl))
};

// A location's postal address, in single parts and as the ready-made lines in Formatted. Latitude
// and longitude start at 0, so a position that was never loaded can't be told from the real point
// 0, 0.
class TShopifyLocationAddress : public TShopifyApiObject
{
    SHOPIFY_VALUE(QString, Address1)
    SHOPIFY_VALUE(QString, Address2)
    SHOPIFY_VALUE(QString, City)
    SHOPIFY_VALUE(QString, Country)
    SHOPIFY_VALUE(QString, CountryCode)
    SHOPIFY_OWNED(qel::TList<QString>, Formatted)
    SHOPIFY_VALUE(double, Latitude)
    SHOPIFY_VALUE(double, Longitude)
    SHOPIFY_VALUE(QString, Phone)
    SHOPIFY_VALUE(QString, Province)
    SHOPIFY_VALUE(QString, ProvinceCode)
    SHOPIFY_VALUE(QString, Zip)

public:
    QEL_JSON_FIELDS(TShopifyLocationAddress, TShopifyApiObject, QEL_FIELD(FAddress1),
                    QEL_FIELD(FAddress2), QEL_FIELD(FCity), QEL_FIELD(FCountry),
                    QEL_FIELD(FCountryCode), QEL_FIELD(FFormatted), QEL_FIELD(FLatitude),
                    QEL_FIELD(FLongitude), QEL_FIELD(FPhone), QEL_FIELD(FProvince),
                    QEL_FIELD(FProvinceCode), QEL_FIELD(FZip))
};

// A stock location. Its address is owned by value and always there, even if the reply held none.
// There is no Assign here, so a copy, for example through an edge's Clone, has only the ID.
class TShopifyLocation : public TShopifyObjectID
{
    SHOPIFY_VALUE(QString, Name)
    SHOPIFY_VALUE(bool, IsActive)
    SHOPIFY_VALUE(bool, Activatable)
    SHOPIFY_OWNED(TShopifyLocationAddress, Address)
    SHOPIFY_VALUE(bool, AddressVerified)
    SHOPIFY_VALUE(bool, Deactivatable)
    SHOPIFY_VALUE(TShopifyDateTime, DeactivatedAt)
    SHOPIFY_VALUE(bool, Deletable)
    SHOPIFY_VALUE(bool, FulfillsOnlineOrders)
    SHOPIFY_VALUE(bool, HasActiveInventory)
    SHOPIFY_VALUE(bool, HasUnfulfilledOrders)
    SHOPIFY_VALUE(quint64, LegacyResourceId) // an UnsignedInt64: a JSON string
    SHOPIFY_VALUE(bool, ShipsInventory)

public:
    QEL_JSON_FIELDS(TShopifyLocation, TShopifyObjectID, QEL_FIELD(FName), QEL_FIELD(FIsActive),
                    QEL_FIELD(FActivatable), QEL_FIELD(FAddress), QEL_FIELD(FAddressVerified),
                    QEL_FIELD(FDeactivatable), QEL_FIELD(FDeactivatedAt), QEL_FIELD(FDeletable),
                    QEL_FIELD(FFulfillsOnlineOrders), QEL_FIELD(FHasActiveInventory),
                    QEL_FIELD(FHasUnfulfilledOrders), QEL_FIELD(FLegacyResourceId),
                    QEL_FIELD(FShipsInventory))
};

// A node of type T with its cursor.
template <class T> class TShopifyEdge : public TShopifyApiObject
{
    // T must be default-constructible, have Assign and have a field table, because the node is a
    // member by value that this class creates, copies and loads.
    SHOPIFY_VALUE(QString, Cursor)
    SHOPIFY_OWNED(T, Node)

public:
    void Assign(const TApiObject &ASource) override
    {
        // The cast succeeds only for an edge of the same T; an edge of another node type goes to
        // the base.
        if (const auto *source = dynamic_cast<const TShopifyEdge *>(&ASource)) {
            FCursor = source->FCursor;
            // Copies as much as T's own Assign does: a TShopifyProduct node brings its fields,
            // while a TShopifyCollection node brings just its ID and handle.
            FNode.Assign(source->FNode);
        } else
            TShopifyApiObject::Assign(ASource);
    }
    // Returns a new edge owned by the caller. The connection's Assign uses it, so that source and
    // copy never share a node.
    std::unique_ptr<TShopifyEdge> Clone() const
    {
        auto result = std::make_unique<TShopifyEdge>();
        result->Assign(*this);
        return result;
    }

    QEL_JSON_FIELDS(TShopifyEdge, TShopifyApiObject, QEL_FIELD(FCursor), QEL_FIELD(FNode))
};

// A GraphQL connection of T: page information and edges.
template <class T> class TShopifyConnectionObj : public TShopifyApiObject
{
    // Describes the page loaded or assigned last, not the whole list, once edges of several pages
    // have been collected.
    SHOPIFY_OWNED(TShopifyPageInfo, PageInfo)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyEdge<T>>, Edges)

public:
    // The number of edges held here, not the total in the store. Null edges count, so an index
    // below Count() can still make GetEdgeNode raise.
    qsizetype Count() const { return FEdges.Count(); }
    bool HasData() const { return Count() > 0; }
    // The node of edge AIndex; raises qel::EArgumentOutOfRangeException outside the edges or
    // for an empty (null) edge.
    T &GetEdgeNode(qsizetype AIndex) const
    {
        // With 3 edges, 0 to 2 are valid, and 3 raises "edge 3 of 3". The null test comes last, so
        // Items is never called with an index outside the list.
        if (AIndex < 0 || AIndex >= Count() || !FEdges.Items(AIndex))
            throw qel::EArgumentOutOfRangeException(
                QStringLiteral("Argument out of range: edge %1 of %2").arg(AIndex).arg(Count()));
        // The node can be changed even through a const connection. The reference lives as long as
        // its edge, so Clear() ends it.
        return FEdges.Items(AIndex)->Node();
    }
    // Call this before Assign to replace the edges instead of adding to them. The page information
    // stays.
    void Clear() { FEdges.clear(); }

    // Assigns the page information and appends a copy of every source edge.
    void Assign(const TApiObject &ASource) override
    {
        if (const auto *source = dynamic_cast<const TShopifyConnectionObj *>(&ASource)) {
            // The page information is overwritten while the edges add up: assigning a page of 20
            // to a connection with 50 gives 70 edges and the flags of the second page. Null edges
            // are not copied, so the sum can be lower.
            FPageInfo.Assign(source->FPageInfo);
            for (const auto &edge : source->FEdges)
                if (edge)
                    FEdges.Add(edge->Clone());
        } else
            TShopifyApiObject::Assign(ASource);
    }

    QEL_JSON_FIELDS(TShopifyConnectionObj, TShopifyApiObject, QEL_FIELD(FPageInfo),
                    QEL_FIELD(FEdges, JSONName("edges")))
};

// The reply of a query by node IDs.
template <class T> class TShopifyNodes : public TShopifyApiObject
{
    // A flat list: there are no edges, cursors or page information, so nothing here tells whether
    // the reply was complete. Compare Count() with the number of IDs asked for.
    SHOPIFY_OWNED(qel::TObjectList<T>, Nodes)

public:
    qsizetype Count() const { return FNodes.Count(); }
    bool HasData() const { return Count() > 0; }

    QEL_JSON_FIELDS(TShopifyNodes, TShopifyApiObject, QEL_FIELD(FNodes, JSONName("nodes")))
};

// The stock of one item at one location. Location() may be null, so test it before use. Copies
// carry only the ID, as there is no Assign here.
class TShopifyInventoryLevel : public TShopifyObjectID
{
    SHOPIFY_VALUE(qint32, Available)
    SHOPIFY_VALUE(bool, CanDeactivate)
    SHOPIFY_VALUE(bool, DeactivationAlert)
    SHOPIFY_VALUE(qint32, Incoming)
    SHOPIFY_MADE(TShopifyLocation, Location)
    SHOPIFY_VALUE(QDateTime, UpdatedAt)

public:
    QEL_JSON_FIELDS(TShopifyInventoryLevel, TShopifyObjectID, QEL_FIELD(FAvailable),
                    QEL_FIELD(FCanDeactivate), QEL_FIELD(FDeactivationAlert), QEL_FIELD(FIncoming),
                    QEL_FIELD(FLocation), QEL_FIELD(FUpdatedAt))
};

// The stock side of a variant: SKU, customs data, unit cost and the levels per location. UnitCost
// is owned by value, so a null cost in a reply leaves the earlier one in place; load into a new
// object if that matters.
class TShopifyInventoryItem : public TShopifyObjectID
{
    SHOPIFY_VALUE(QString, Sku)
    SHOPIFY_VALUE(qint32, DuplicateSkuCount)
    SHOPIFY_VALUE(qint32, LocationsCount)
    SHOPIFY_VALUE(QString, HarmonizedSystemCode)
    SHOPIFY_VALUE(QString, CountryCodeOfOrigin)
    SHOPIFY_VALUE(QString, ProvinceCodeOfOrigin)
    SHOPIFY_VALUE(bool, RequiresShipping)
    SHOPIFY_VALUE(bool, Tracked)
    SHOPIFY_OWNED(TShopifyMoneyV2, UnitCost)
    SHOPIFY_VALUE(QDateTime, CreatedAt)
    SHOPIFY_VALUE(QDateTime, UpdatedAt)
    SHOPIFY_OWNED(TShopifyConnectionObj<TShopifyInventoryLevel>, InventoryLevels)

public:
    // Every field but the inventory levels.
    void Assign(const TApiObject &ASource) override;

    // The levels are loaded from replies like the other fields, although Assign leaves them out; a
    // copied item has to be queried again for them.
    QEL_JSON_FIELDS(TShopifyInventoryItem, TShopifyObjectID, QEL_FIELD(FSku),
                    QEL_FIELD(FDuplicateSkuCount), QEL_FIELD(FLocationsCount),
                    QEL_FIELD(FHarmonizedSystemCode), QEL_FIELD(FCountryCodeOfOrigin),
                    QEL_FIELD(FProvinceCodeOfOrigin), QEL_FIELD(FRequiresShipping),
                    QEL_FIELD(FTracked), QEL_FIELD(FUnitCost), QEL_FIELD(FCreatedAt),
                    QEL_FIELD(FUpdatedAt), QEL_FIELD(FInventoryLevels))
};

// One sellable version of a product. Image and InventoryItem are always there, so use
// Image().IsEmpty() and not a null test to see whether the variant has an image with an ID. Price
// and CompareAtPrice carry no currency, unlike the unit cost and the product's price range.
class TShopifyVariant : public TShopifyObjectID
{
    SHOPIFY_VALUE(QString, Sku)
    SHOPIFY_VALUE(QString, Title)
    SHOPIFY_VALUE(QString, DisplayName)
    SHOPIFY_VALUE(QString, Barcode)
    SHOPIFY_VALUE(bool, AvailableForSale)
    SHOPIFY_VALUE(qint32, InventoryQuantity)
    SHOPIFY_VALUE(TShopifyProductVariantInventoryPolicy, InventoryPolicy)
    SHOPIFY_OWNED(TShopifyImage, Image)
    SHOPIFY_OWNED(TShopifyInventoryItem, InventoryItem)
    SHOPIFY_VALUE(TShopifyMoney, Price)
    SHOPIFY_VALUE(TShopifyMoney, CompareAtPrice)
    SHOPIFY_VALUE(bool, Taxable)
    SHOPIFY_VALUE(QString, TaxCode)
    SHOPIFY_VALUE(double, Weight)
    SHOPIFY_VALUE(QString, WeightUnit)
    SHOPIFY_VALUE(qint32, Position)
    SHOPIFY_VALUE(QDateTime, CreatedAt)
    SHOPIFY_VALUE(QDateTime, UpdatedAt)

public:
    // Copies the fields and runs Assign on the image and the inventory item, so what those leave
    // out is missing here too.
    void Assign(const TApiObject &ASource) override;

    QEL_JSON_FIELDS(TShopifyVariant, TShopifyObjectID, QEL_FIELD(FSku), QEL_FIELD(FTitle),
                    QEL_FIELD(FDisplayName), QEL_FIELD(FBarcode), QEL_FIELD(FAvailableForSale),
                    QEL_FIELD(FInventoryQuantity), QEL_FIELD(FInventoryPolicy), QEL_FIELD(FImage),
                    QEL_FIELD(FInventoryItem), QEL_FIELD(FPrice), QEL_FIELD(FCompareAtPrice),
                    QEL_FIELD(FTaxable), QEL_FIELD(FTaxCode), QEL_FIELD(FWeight),
                    QEL_FIELD(FWeightUnit), QEL_FIELD(FPosition), QEL_FIELD(FCreatedAt),
                    QEL_FIELD(FUpdatedAt))
};

// Title and description for search engines, kept apart from the fields of the same name in the
// product or collection that owns this object.
class TShopifySeo : public TShopifyApiObject
{
    SHOPIFY_VALUE(QString, Title)
    SHOPIFY_VALUE(QString, Description)

public:
    void Assign(const TApiObject &ASource) override;

    QEL_JSON_FIELDS(TShopifySeo, TShopifyApiObject, QEL_FIELD(FTitle), QEL_FIELD(FDescription))
};

// The highest and lowest variant price, each with its currency. Both come from the reply and are
// not computed from the loaded variants, so changing a variant's price here leaves the range as it
// was.
class TShopifyPriceRange : public TShopifyApiObject
{
    SHOPIFY_OWNED(TShopifyMoneyV2, MaxVariantPrice)
    SHOPIFY_OWNED(TShopifyMoneyV2, MinVariantPrice)

public:
    void Assign(const TApiObject &ASource) override;

    QEL_JSON_FIELDS(TShopifyPriceRange, TShopifyApiObject, QEL_FIELD(FMaxVariantPrice),
                    QEL_FIELD(FMinVariantPrice))
};

// One option of a product, such as a size, with its possible values. Position is loaded and copied
// but doesn't sort anything here.
class TShopifyOption : public TShopifyObjectID
{
    SHOPIFY_VALUE(QString, Name)
    SHOPIFY_VALUE(qint32, Position)
    SHOPIFY_OWNED(qel::TList<QString>, Values)

public:
    // "S", "M", "L" give "S,M,L". Commas inside a value are not escaped, so the result is for
    // display and can't be split back reliably.
    QString ValuesAsStr() const { return FValues.join(QLatin1Char(',')); }
    // The number of values of this option, not the number of options of the product.
    qsizetype Count() const { return FValues.Count(); }
    bool HasValues() const { return Count() > 0; }
    // ID, name, position and values.
    void Assign(const TApiObject &ASource) override;
    // Returns a separate copy that the caller owns; a product's Assign adds such copies to its own
    // list.
    std::unique_ptr<TShopifyOption> Clone() const;

    QEL_JSON_FIELDS(TShopifyOption, TShopifyObjectID, QEL_FIELD(FName), QEL_FIELD(FPosition),
                    QEL_FIELD(FValues))
};

// Assign is inherited from TShopifyNode, so the metafields of a copied product have their ID and
// handle but no description.
class TShopifyMetafield : public TShopifyNode
{
    SHOPIFY_VALUE(QString, Description)

public:
    QEL_JSON_FIELDS(TShopifyMetafield, TShopifyNode, QEL_FIELD(FDescription))
};

// One rule, despite the plural name: a column, a relation and the text to compare with, for
// example TAG, EQUALS and "sale".
class TShopifyRules : public TShopifyApiObject
{
    SHOPIFY_VALUE(QString, Column)
    SHOPIFY_VALUE(QString, Relation)
    SHOPIFY_VALUE(QString, Condition)

public:
    QEL_JSON_FIELDS(TShopifyRules, TShopifyApiObject, QEL_FIELD(FColumn), QEL_FIELD(FRelation),
                    QEL_FIELD(FCondition))
};

// The rules of a smart collection. If AppliedDisjunctively is true, a product needs to meet just
// one rule, otherwise all of them: with the rules "tag is sale" and "vendor is A", a sale item of
// vendor B belongs only in the first case.
class TShopifyRuleSet : public TShopifyApiObject
{
    SHOPIFY_VALUE(bool, AppliedDisjunctively)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyRules>, Rules)

public:
    qsizetype Count() const { return FRules.Count(); }
    bool HasRules() const { return Count() > 0; }
    // Removes the rules but keeps AppliedDisjunctively. The collection doesn't become a custom one
    // by this, because IsCustom() looks at the pointer and not at the number of rules.
    void Clear() { FRules.clear(); }

    QEL_JSON_FIELDS(TShopifyRuleSet, TShopifyApiObject, QEL_FIELD(FAppliedDisjunctively),
                    QEL_FIELD(FRules, JSONName("rules")))
};

// The short form of a product as a collection lists it. TShopifyProduct itself holds collections
// and is defined further down, so it is not used here.
class TShopifyCollectionProduct : public TShopifyNode
{
    SHOPIFY_VALUE(QString, Status)
    SHOPIFY_VALUE(QString, ProductType)
    SHOPIFY_VALUE(QString, Title)
    SHOPIFY_VALUE(QString, Vendor)
    SHOPIFY_OWNED(TShopifyImage, FeaturedImage)

public:
    // Returns the image's TransformedSrc as it was loaded, without cutting a file name out of it;
    // empty if no image was loaded.
    QString FeaturedImageFileName() const { return FFeaturedImage.TransformedSrc(); }

    QEL_JSON_FIELDS(TShopifyCollectionProduct, TShopifyNode, QEL_FIELD(FStatus),
                    QEL_FIELD(FProductType), QEL_FIELD(FTitle), QEL_FIELD(FVendor),
                    QEL_FIELD(FFeaturedImage))
};

// A collection, either smart with a rule set or custom without one. ProductsCount comes from the
// reply, while Products().Count() is the number of edges loaded, so the two can differ. Copies
// made through Assign carry the ID and handle only.
class TShopifyCollection : public TShopifyNode
{
    SHOPIFY_VALUE(QString, Title)
    SHOPIFY_VALUE(QString, Description)
    SHOPIFY_VALUE(QString, DescriptionHtml)
    SHOPIFY_OWNED(TShopifyImage, Image)
    SHOPIFY_VALUE(qint32, ProductsCount)
    SHOPIFY_VALUE(QString, SortOrder)
    SHOPIFY_VALUE(TShopifyDateTime, UpdatedAt)
    SHOPIFY_OWNED(TShopifySeo, Seo)
    SHOPIFY_OWNED(TShopifyConnectionObj<TShopifyCollectionProduct>, Products)

public:
    // Makes an empty rule set, so a new collection counts as smart until a reply says otherwise.
    TShopifyCollection();
    // A smart collection holds a rule set; a reply whose rule set is null frees it. Ask
    // IsCustom first: reading RuleSet creates an empty one when there is none.
    bool IsCustom() const { return !FRuleSet; }
    TShopifyRuleSet &RuleSet();

protected:
    // Written out instead of using SHOPIFY_MADE, since the getter creates the object on demand and
    // returns a reference. That reference ends when a reply with a null rule set is loaded.
    std::unique_ptr<TShopifyRuleSet> FRuleSet;

public:
    QEL_JSON_FIELDS(TShopifyCollection, TShopifyNode, QEL_FIELD(FTitle), QEL_FIELD(FDescription),
                    QEL_FIELD(FDescriptionHtml), QEL_FIELD(FImage), QEL_FIELD(FProductsCount),
                    QEL_FIELD(FSortOrder), QEL_FIELD(FUpdatedAt), QEL_FIELD(FSeo),
                    QEL_FIELD(FRuleSet), QEL_FIELD(FProducts))
};

// The full product with its connections. TotalVariants and TotalInventory come from the reply and
// don't follow changes to the loaded variants; Variants() may hold just one page of them. The
// copied collections and metafields have no more than ID and handle.
class TShopifyProduct : public TShopifyNode
{
    SHOPIFY_OWNED(TShopifyConnectionObj<TShopifyCollection>, Collections)
    SHOPIFY_VALUE(TShopifyDateTime, CreatedAt)
    SHOPIFY_VALUE(QString, DefaultCursor)
    SHOPIFY_VALUE(QString, Description)
    SHOPIFY_VALUE(QString, DescriptionHtml)
    SHOPIFY_OWNED(TShopifyImage, FeaturedImage)
    SHOPIFY_VALUE(bool, HasOnlyDefaultVariant)
    SHOPIFY_VALUE(bool, HasOutOfStockVariants)
    SHOPIFY_OWNED(TShopifyConnectionObj<TShopifyImage>, Images)
    SHOPIFY_OWNED(TShopifyConnectionObj<TShopifyMedia>, Media)
    SHOPIFY_VALUE(bool, InCollection)
    SHOPIFY_VALUE(bool, IsGiftCard)
    SHOPIFY_VALUE(quint64, LegacyResourceId) // an UnsignedInt64: a JSON string
    SHOPIFY_OWNED(TShopifyConnectionObj<TShopifyMetafield>, Metafields)
    SHOPIFY_VALUE(TShopifyURL, OnlineStorePreviewUrl)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyOption>, Options)
    SHOPIFY_OWNED(TShopifyPriceRange, PriceRange)
    SHOPIFY_VALUE(QString, ProductType)
    SHOPIFY_VALUE(TShopifyDateTime, PublishedAt)
    SHOPIFY_OWNED(TShopifySeo, Seo)
    SHOPIFY_VALUE(QString, Status)
    SHOPIFY_VALUE(QString, StorefrontId)
    SHOPIFY_OWNED(qel::TList<QString>, Tags)
    SHOPIFY_VALUE(QString, Title)
    SHOPIFY_VALUE(qint32, TotalInventory)
    SHOPIFY_VALUE(qint32, TotalVariants)
    SHOPIFY_VALUE(bool, TracksInventory)
    SHOPIFY_VALUE(TShopifyDateTime, UpdatedAt)
    SHOPIFY_OWNED(TShopifyConnectionObj<TShopifyVariant>, Variants)
    SHOPIFY_VALUE(QString, Vendor)

public:
    // "a,b,c"
    QString TagsAsStr() const { return FTags.join(QLatin1Char(',')); }
    // Gives the loaded TransformedSrc text unchanged, or an empty text if there is no featured
    // image.
    QString FeaturedImageFileName() const { return FFeaturedImage.TransformedSrc(); }
    // Copies the values and assigns the owned objects, then APPENDS copies of the source's
    // options and tags to its own (a second copy into the same product doubles them).
    void Assign(const TApiObject &ASource) override;

    // Options and tags sit in the same table as the single values, but Assign treats them
    // differently, so a new list needs a decision there whether to append or replace.
    QEL_JSON_FIELDS(TShopifyProduct, TShopifyNode, QEL_FIELD(FCollections), QEL_FIELD(FCreatedAt),
                    QEL_FIELD(FDefaultCursor), QEL_FIELD(FDescription), QEL_FIELD(FDescriptionHtml),
                    QEL_FIELD(FFeaturedImage), QEL_FIELD(FHasOnlyDefaultVariant),
                    QEL_FIELD(FHasOutOfStockVariants), QEL_FIELD(FImages), QEL_FIELD(FMedia),
                    QEL_FIELD(FInCollection), QEL_FIELD(FIsGiftCard), QEL_FIELD(FLegacyResourceId),
                    QEL_FIELD(FMetafields), QEL_FIELD(FOnlineStorePreviewUrl),
                    QEL_FIELD(FOptions, JSONName("options")), QEL_FIELD(FPriceRange),
                    QEL_FIELD(FProductType), QEL_FIELD(FPublishedAt), QEL_FIELD(FSeo),
                    QEL_FIELD(FStatus), QEL_FIELD(FStorefrontId), QEL_FIELD(FTags),
                    QEL_FIELD(FTitle), QEL_FIELD(FTotalInventory), QEL_FIELD(FTotalVariants),
                    QEL_FIELD(FTracksInventory), QEL_FIELD(FUpdatedAt), QEL_FIELD(FVariants),
                    QEL_FIELD(FVendor))
};

// An error about the input of a mutation. Field is the path to the rejected input, one step per
// entry, such as "input" and "title"; it is empty if the error concerns no single field.
class TShopifyDisplayableError : public TShopifyApiObject
{
    SHOPIFY_VALUE(QString, Message)
    SHOPIFY_OWNED(qel::TList<QString>, Field)

public:
    QEL_JSON_FIELDS(TShopifyDisplayableError, TShopifyApiObject, QEL_FIELD(FMessage),
                    QEL_FIELD(FField))
};

// Adds no fields to its base; it only gives these errors a type of their own beside those that
// carry a code.
class TShopifyUserError : public TShopifyDisplayableError
{
public:
    QEL_JSON_FIELDS(TShopifyUserError, TShopifyDisplayableError)
};

// A name and its value. TShopifyStagedTargets searches a list of these by name.
class TShopifyParameter : public TShopifyApiObject
{
    SHOPIFY_VALUE(QString, Name)
    SHOPIFY_VALUE(QString, Value)

public:
    QEL_JSON_FIELDS(TShopifyParameter, TShopifyApiObject, QEL_FIELD(FName), QEL_FIELD(FValue))
};

// Where a file can be uploaded: Url takes the upload, ResourceUrl names the file afterwards, and
// the parameters are sent along with it.
class TShopifyStagedTargets : public TShopifyApiObject
{
    SHOPIFY_VALUE(TShopifyURL, Url)
    SHOPIFY_VALUE(TShopifyURL, ResourceUrl)
    SHOPIFY_OWNED(qel::TObjectList<TShopifyParameter>, Parameters)

public:
    // The value of the first parameter named "key".
    QString GetKeyUrl() const;

    QEL_JSON_FIELDS(TShopifyStagedTargets, TShopifyApiObject, QEL_FIELD(FUrl),
                    QEL_FIELD(FResourceUrl), QEL_FIELD(FParameters, JSONName("parameters")))
};

// The base error plus a code, so callers can react to the kind of failure without reading the
// message text.
class TShopifyBulkMutationUserError : public TShopifyDisplayableError
{
    SHOPIFY_VALUE(TShopifyBulkMutationErrorCode, Code)

public:
    QEL_JSON_FIELDS(TShopifyBulkMutationUserError, TShopifyDisplayableError, QEL_FIELD(FCode))
};

// The state of a bulk operation that the store runs in the background. Load it again to follow
// Status: this object doesn't refresh itself, and Url stays unset until a reply brings the
// result's address. Copies through Assign carry only the ID.
class TShopifyBulkOperation : public TShopifyObjectID
{
    SHOPIFY_VALUE(TShopifyDateTime, CompletedAt)
    SHOPIFY_VALUE(TShopifyDateTime, CreatedAt)
    SHOPIFY_VALUE(TShopifyBulkOperationErrorCode, ErrorCode)
    SHOPIFY_VALUE(quint64, FileSize) // an UnsignedInt64: a JSON string
    SHOPIFY_VALUE(TShopifyURL, PartialDataUrl)
    SHOPIFY_VALUE(TShopifyBulkOperationStatus, Status)
    SHOPIFY_VALUE(TShopifyBulkOperationType, Type)
    SHOPIFY_VALUE(TShopifyURL, Url)

public:
    QEL_JSON_FIELDS(TShopifyBulkOperation, TShopifyObjectID, QEL_FIELD(FCompletedAt),
                    QEL_FIELD(FCreatedAt), QEL_FIELD(FErrorCode), QEL_FIELD(FFileSize),
                    QEL_FIELD(FPartialDataUrl), QEL_FIELD(FStatus), QEL_FIELD(FType),
                    QEL_FIELD(FUrl))
};

// The connections and node lists the program reads.
using TShopifyProducts = TShopifyConnectionObj<TShopifyProduct>;
using TShopifyCollections = TShopifyConnectionObj<TShopifyCollection>;
using TShopifyLocations = TShopifyConnectionObj<TShopifyLocation>;
using TShopifyVariants = TShopifyConnectionObj<TShopifyVariant>;
using TShopifyProductNodes = TShopifyNodes<TShopifyProduct>;
using TShopifyCollectionNodes = TShopifyNodes<TShopifyCollection>;
using TShopifyLocationNodes = TShopifyNodes<TShopifyLocation>;
