/*
 * Describes the cached columns of products, collections and media in one table per item type, and
 * derives from it the SQL text, the bound values and the GraphQL selection. Each row gives a
 * column's name, its path in the store's reply, a getter, the writers that use it, whether it is a
 * key and, for products, its place in the documents. Methods filter the rows by a writer bit, so
 * the SQL and the values of one statement have to be asked for with the same writer. The tables
 * are constant and shared through three accessor functions.
 */
#include "Shopify.Cache.Columns.h"

#include <algorithm>
#include <vector>

#include "Qel.GraphQL.h"
#include "Shopify.API.Types.h"
#include "Shopify.Types.h"

namespace {
using TProductColumn = qel::TProductColumns::TColumn;
using TCollectionColumn = qel::TCollectionColumns::TColumn;

// The writer masks are bit sets: a row takes part in an operation when its mask shares at least
// one bit with the writer asked for.
constexpr unsigned KStore = qel::KFill | qel::KReply;
// A product column that the product mutations' reply returns as well.
constexpr unsigned KProductStore = KStore | qel::KPayload;
// Columns with KMerchant as well are the ones that UpdateSQL and UpdateParams cover for that
// writer. A computed value such as totalInventory goes without it.
constexpr unsigned KEdited = KProductStore | qel::KMerchant;

// Gives the flag as the integer 1 or 0, so the variant holds an int and not a bool.
QVariant Flag(bool AValue)
{
    return AValue ? 1 : 0;
}

// The last number of each is its place in the selection of the product documents, which name
// the handle and the tags after the flags, ahead of the SEO texts.
const TProductColumn KProductColumns[] = {
    {"id", "id", [](const TShopifyProduct &A) -> QVariant { return A.ID(); }, KProductStore, true,
     1},
    {"handle", "handle", [](const TShopifyProduct &A) -> QVariant { return A.Handle(); }, KEdited,
     false, 14},
    {"title", "title", [](const TShopifyProduct &A) -> QVariant { return A.Title(); }, KEdited,
     false, 2},
    {"status", "status", [](const TShopifyProduct &A) -> QVariant { return A.Status(); }, KEdited,
     false, 3},
    {"productType", "productType",
     [](const TShopifyProduct &A) -> QVariant { return A.ProductType(); }, KEdited, false, 4},
    {"vendor", "vendor", [](const TShopifyProduct &A) -> QVariant { return A.Vendor(); }, KEdited,
     false, 5},
    // The product mutations' reply leaves it out.
    {"description", "description",
     [](const TShopifyProduct &A) -> QVariant { return A.Description(); }, KStore, false, 6},
    {"descriptionHtml", "descriptionHtml",
     [](const TShopifyProduct &A) -> QVariant { return A.DescriptionHtml(); }, KEdited, false, 7},
    {"tracksInventory", "tracksInventory",
     [](const TShopifyProduct &A) { return Flag(A.TracksInventory()); }, KProductStore, false, 8},
    {"totalInventory", "totalInventory",
     [](const TShopifyProduct &A) -> QVariant { return A.TotalInventory(); }, KProductStore, false,
     9},
    {"totalVariants", "totalVariants",
     [](const TShopifyProduct &A) -> QVariant { return A.TotalVariants(); }, KProductStore, false,
     10},
    {"hasOnlyDefaultVariant", "hasOnlyDefaultVariant",
     [](const TShopifyProduct &A) { return Flag(A.HasOnlyDefaultVariant()); }, KProductStore, false,
     11},
    {"hasOutOfStockVariants", "hasOutOfStockVariants",
     [](const TShopifyProduct &A) { return Flag(A.HasOutOfStockVariants()); }, KProductStore, false,
     12},
    {"isGiftCard", "isGiftCard", [](const TShopifyProduct &A) { return Flag(A.IsGiftCard()); },
     KProductStore, false, 13},
    {"seo_title", "seo.title", [](const TShopifyProduct &A) -> QVariant { return A.Seo().Title(); },
     KEdited, false, 16},
    {"seo_description", "seo.description",
     [](const TShopifyProduct &A) -> QVariant { return A.Seo().Description(); }, KEdited, false,
     17},
    {"tags", "tags", [](const TShopifyProduct &A) -> QVariant { return A.TagsAsStr(); }, KEdited,
     false, 15},
    {"createdAt", "createdAt",
     [](const TShopifyProduct &A) { return qel::StoreDateOrNull(A.CreatedAt()); }, KProductStore,
     false, 18},
    {"updatedAt", "updatedAt",
     [](const TShopifyProduct &A) { return qel::StoreDateOrNull(A.UpdatedAt()); }, KProductStore,
     false, 19},
    {"publishedAt", "publishedAt",
     [](const TShopifyProduct &A) { return qel::StoreDateOrNull(A.PublishedAt()); }, KProductStore,
     false, 20},
};

// No row names a place, so all share the default one and the stable sort in AddSelection leaves
// them in table order. isCustom and ruleSet are two columns read from the same path, which
// AddPaths selects once. The getters take a collection that is not const, unlike those of the
// products.
const TCollectionColumn KCollectionColumns[] = {
    {"id", "id", [](TShopifyCollection &A) -> QVariant { return A.ID(); }, KStore, true},
    {"title", "title", [](TShopifyCollection &A) -> QVariant { return A.Title(); }, KStore},
    {"description", "description",
     [](TShopifyCollection &A) -> QVariant { return A.Description(); }, KStore},
    {"descriptionHtml", "descriptionHtml",
     [](TShopifyCollection &A) -> QVariant { return A.DescriptionHtml(); }, KStore},
    {"handle", "handle", [](TShopifyCollection &A) -> QVariant { return A.Handle(); }, KStore},
    {"seo_title", "seo.title", [](TShopifyCollection &A) -> QVariant { return A.Seo().Title(); },
     KStore},
    {"seo_description", "seo.description",
     [](TShopifyCollection &A) -> QVariant { return A.Seo().Description(); }, KStore},
    {"sortOrder", "sortOrder", [](TShopifyCollection &A) -> QVariant { return A.SortOrder(); },
     KStore},
    // A custom collection is one without a rule set.
    {"isCustom", "ruleSet", [](TShopifyCollection &A) { return Flag(A.IsCustom()); }, KStore},
    // Reading RuleSet of a custom collection would invent an empty one.
    {"ruleSet", "ruleSet",
     [](TShopifyCollection &A) {
         return A.IsCustom() ? QVariant() : QVariant(A.RuleSet().AsJson());
     },
     KStore},
    {"productsCount", "productsCount",
     [](TShopifyCollection &A) -> QVariant { return A.ProductsCount(); }, KStore},
    // The store's ISO 8601 text, kept as it is.
    {"updatedAt", "updatedAt", [](TShopifyCollection &A) -> QVariant { return A.UpdatedAt(); },
     KStore},
};

using TMediaColumn = qel::TMediaColumns::TColumn;

// The image belongs to the media and may be null. ARow.Media itself is used without a check, so a
// row needs its media set before any getter runs.
const TShopifyImage *PreviewImage(const qel::TMediaRow &ARow)
{
    return ARow.Media->Preview() ? ARow.Media->Preview()->Image() : nullptr;
}

// A value of the preview image; NULL without one.
template <class TValue>
QVariant OfPreview(const qel::TMediaRow &ARow, TValue (TShopifyImage::*AGetter)() const)
{
    // The getter comes in as a member pointer, so texts such as the URL and numbers such as the
    // width share this one null check.
    const TShopifyImage *image = PreviewImage(ARow);
    return image ? QVariant((image->*AGetter)()) : QVariant();
}

// Rows with an empty path add nothing to a selection: their value comes from the row itself or,
// for url, from a field that depends on the content type. The two key columns make UpdateSQL match
// on both, as in WHERE id = ? AND id_parent = ?.
const TMediaColumn KMediaColumns[] = {
    {"id", "id", [](const qel::TMediaRow &A) -> QVariant { return A.Media->ID(); }, KStore, true},
    // The product's ID.
    {"id_parent", "", [](const qel::TMediaRow &A) -> QVariant { return A.ProductID; }, KStore,
     true},
    {"mediaContentType", "mediaContentType",
     [](const qel::TMediaRow &A) -> QVariant { return A.Media->MediaContentType(); }, KStore},
    // By the content type: image.url, originalSource.url or originUrl.
    {"url", "", [](const qel::TMediaRow &A) -> QVariant { return A.Media->URL(); }, KStore},
    {"preview_url", "preview.image.url",
     [](const qel::TMediaRow &A) { return OfPreview(A, &TShopifyImage::URL); }, KStore},
    {"filename", "filename",
     [](const qel::TMediaRow &A) -> QVariant { return A.Media->GetFileName(); }, KStore},
    {"alt", "alt", [](const qel::TMediaRow &A) -> QVariant { return A.Alt; }, KStore},
    {"status", "status", [](const qel::TMediaRow &A) -> QVariant { return A.Media->Status(); },
     KStore},
    {"width", "preview.image.width",
     [](const qel::TMediaRow &A) { return OfPreview(A, &TShopifyImage::Width); }, KStore},
    {"height", "preview.image.height",
     [](const qel::TMediaRow &A) { return OfPreview(A, &TShopifyImage::Height); }, KStore},
    {"transformedSrc", "preview.image.transformedSrc",
     [](const qel::TMediaRow &A) { return OfPreview(A, &TShopifyImage::TransformedSrc); }, KStore},
    // The place in the product's list, from 1.
    {"position", "", [](const qel::TMediaRow &A) -> QVariant { return A.Position; }, KStore},
};

// Selects the columns' paths in their order: each path once, nested ones in their object,
// empty ones not.
template <class TColumn>
void AddPaths(TGraphQLObject *AObject, const std::vector<const TColumn *> &AColumns)
{
    // Holds whole paths, so ruleSet is skipped the second time while seo.title and seo.description
    // both pass.
    QStringList added;
    for (const TColumn *column : AColumns) {
        const QString path = QLatin1String(column->Path);
        if (path.isEmpty() || added.contains(path))
            continue;
        added << path;
        // preview.image.url becomes the objects preview and image and the leaf url. A path without
        // a dot leaves no parts, and its field goes straight onto AObject.
        QStringList parts = path.split(QLatin1Char('.'));
        const QString leaf = parts.takeLast();
        // Each path starts again from AObject, so no ExitField is needed after a nested one.
        TGraphQLObject *object = AObject;
        for (const QString &part : parts)
            object = object->EnterField(part);
        object->AddField(leaf);
    }
}
} // namespace

// Builds an insert that turns into an update when the ID exists. Columns id and alt with alt to
// update give INSERT INTO images ( id, alt ) VALUES ( :id, :alt ) ON CONFLICT (ID) DO UPDATE SET
// alt = :alt. AUpdateColumns must not be empty, as SET needs at least one assignment. Table,
// column names and AUpdateWhere go into the text as they are; only values travel as parameters.
QString qel::CacheUpsertSQL(const QString &ATable, const QStringList &AColumns,
                            const QStringList &AUpdateColumns, const QString &AUpdateWhere)
{
    QStringList params;
    for (const QString &column : AColumns)
        params.append(QLatin1Char(':') + column);
    // SET reuses the placeholder names of VALUES, so a value is bound once by name and serves both
    // the insert and the update.
    QStringList sets;
    for (const QString &column : AUpdateColumns)
        sets.append(column + QStringLiteral(" = :") + column);
    // With AUpdateWhere, an existing row that fails the condition stays unchanged, and the
    // statement is still no error.
    return QStringLiteral("INSERT INTO ") + ATable + QStringLiteral(" ( ") +
           AColumns.join(QStringLiteral(", ")) + QStringLiteral(" ) VALUES ( ") +
           params.join(QStringLiteral(", ")) +
           QStringLiteral(" ) ON CONFLICT (ID) DO UPDATE SET ") + sets.join(QStringLiteral(", ")) +
           (AUpdateWhere.isEmpty() ? QString() : QStringLiteral(" WHERE ") + AUpdateWhere);
}

// FColumns is only a view of the rows, so the array passed in must outlive this object. The arrays
// of this file last as long as the program.
template <class TItem>
qel::TCacheColumns<TItem>::TCacheColumns(QString ATable, std::span<const TColumn> AColumns)
    : FTable(std::move(ATable)), FColumns(AColumns)
{
}

// AWriters may combine several bits, and a column that has any of them is named. For KPayload the
// product names come without description, whose mask lacks that bit.
template <class TItem> QStringList qel::TCacheColumns<TItem>::Names(unsigned AWriters) const
{
    QStringList names;
    for (const TColumn &column : FColumns)
        if (column.Writers & AWriters)
            names << QLatin1String(column.Name);
    return names;
}

// Keys are inserted but left out of the update part, so a conflict never rewrites the key of the
// existing row.
template <class TItem>
QString qel::TCacheColumns<TItem>::UpsertSQL(unsigned AWriter, const QString &AUpdateWhere) const
{
    QStringList updated;
    for (const TColumn &column : FColumns)
        if ((column.Writers & AWriter) && !column.Key)
            updated << QLatin1String(column.Name);
    return CacheUpsertSQL(FTable, Names(AWriter), updated, AUpdateWhere);
}

// Binds by name with the same filter as Names, so a query prepared from UpsertSQL with this writer
// gets a value for each placeholder and none it does not know.
template <class TItem>
void qel::TCacheColumns<TItem>::Bind(QSqlQuery &AQuery, TItem &AItem, unsigned AWriter) const
{
    for (const TColumn &column : FColumns)
        if (column.Writers & AWriter)
            AQuery.bindValue(QLatin1Char(':') + QLatin1String(column.Name), column.Value(AItem));
}

// Keys go into WHERE whatever their writers are, which is why a product's id is matched for
// KMerchant although its mask lacks that bit. The placeholders are positional, and their order is
// the one UpdateParams follows. AWriter has to select at least one column that is not a key, or
// SET stays empty.
template <class TItem> QString qel::TCacheColumns<TItem>::UpdateSQL(unsigned AWriter) const
{
    QStringList set;
    QStringList keys;
    for (const TColumn &column : FColumns)
        if (column.Key)
            keys << QLatin1String(column.Name) + QStringLiteral(" = ?");
        else if (column.Writers & AWriter)
            set << QLatin1String(column.Name) + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE ") + FTable + QStringLiteral(" SET ") +
           set.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
           keys.join(QStringLiteral(" AND "));
}

// Walks the rows as UpdateSQL does and puts the keys last, since WHERE follows SET. Another order
// would bind values to the wrong columns without an error from the placeholders' count.
template <class TItem>
QVariantList qel::TCacheColumns<TItem>::UpdateParams(TItem &AItem, unsigned AWriter) const
{
    QVariantList values;
    QVariantList keys;
    for (const TColumn &column : FColumns)
        if (column.Key)
            keys << column.Value(AItem);
        else if (column.Writers & AWriter)
            values << column.Value(AItem);
    return values + keys;
}

// Selects the writer's paths in table order, without regard to Place; AddSelection is the variant
// that follows the documents' order.
template <class TItem>
void qel::TCacheColumns<TItem>::AddFields(TGraphQLObject *AObject, unsigned AWriter) const
{
    std::vector<const TColumn *> columns;
    for (const TColumn &column : FColumns)
        if (column.Writers & AWriter)
            columns.push_back(&column);
    AddPaths(AObject, columns);
}

// AOmitted holds column names and not paths, so the SEO title is left out by seo_title and not by
// seo.title. Leaving out one of two columns that share a path still selects that path for the
// other.
template <class TItem>
void qel::TCacheColumns<TItem>::AddSelection(TGraphQLObject *AObject, unsigned AWriter,
                                             const QStringList &AOmitted) const
{
    std::vector<const TColumn *> columns;
    for (const TColumn &column : FColumns)
        if ((column.Writers & AWriter) && !AOmitted.contains(QLatin1String(column.Name)))
            columns.push_back(&column);
    // Moves the product's handle, second in the table but with place 14, behind isGiftCard with
    // 13. Equal places keep their table order because the sort is stable.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const TColumn *A, const TColumn *B) { return A->Place < B->Place; });
    AddPaths(AObject, columns);
}

// The member templates are defined in this file only, so other files can link against just the
// instantiations listed here. A further item type needs its own line, with the same constness as
// in its column type.
template class qel::TCacheColumns<const TShopifyProduct>;
template class qel::TCacheColumns<TShopifyCollection>;
template class qel::TCacheColumns<const qel::TMediaRow>;

const qel::TProductColumns &qel::ProductColumns()
{
    // Built on the first call, and once even when several threads call together. Callers share
    // this object by reference.
    static const TProductColumns columns(QStringLiteral("products"), KProductColumns);
    return columns;
}

const qel::TCollectionColumns &qel::CollectionColumns()
{
    static const TCollectionColumns columns(QStringLiteral("collections"), KCollectionColumns);
    return columns;
}

const qel::TMediaColumns &qel::MediaColumns()
{
    // The table is named images, yet it takes media of any content type, told apart by the
    // mediaContentType column.
    static const TMediaColumns columns(QStringLiteral("images"), KMediaColumns);
    return columns;
}

// Turns a date that counts as empty into NULL, so SQL can test it with IS NULL, and passes any
// other text on unchanged.
QVariant qel::StoreDateOrNull(const QString &AValue)
{
    return TShopifyDateTimeHelper::IsEmpty(AValue) ? QVariant() : QVariant(AValue);
}
