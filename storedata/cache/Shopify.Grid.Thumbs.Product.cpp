/*
 * Builds the address queries behind the product and variant grids. Both run through the base
 * class's FillThumbNames, which maps each row's id_parent to its preview_url, so id_parent must be
 * the ID of the grid row: the product in one query, the variant in the other. Product IDs left
 * without an address go to the media task through the installed hook, while variants ask for
 * nothing.
 */
#include "Shopify.Grid.Thumbs.Product.h"

#include "Shopify.Classes.h"

namespace {
const QString KId = QStringLiteral("id");
const QString KIdParent = QStringLiteral("id_parent");
const QString KPreviewUrl = QStringLiteral("preview_url");
} // namespace

// ---- TProductGridThumbs ----

TProductGridThumbs::TProductGridThumbs(TKey AKey, const QString &AGridName)
    : TGridThumbsItem(AKey, AGridName)
{
}

std::shared_ptr<TProductGridThumbs> TProductGridThumbs::Create(const QString &AGridName)
{
    return TGridThumbsItem::Create<TProductGridThumbs>(AGridName);
}

void TProductGridThumbs::LoadThumbNames()
{
    // One row per product; of its media the one with the lowest position, the first the
    // merchant sees in the store.
    const QString inner = TSQLBuilder::New()
                              .Select()
                              .Fields({KId, KIdParent, QStringLiteral("position"), KPreviewUrl,
                                       QStringLiteral("transformedSrc")})
                              .From()
                              .Table(QStringLiteral("images"))
                              .Where()
                              .Field(KIdParent)
                              .In(QStringLiteral("%1"))
                              .OrderBy()
                              .Field(QStringLiteral("position"))
                              .ToSQL();
    // In SQLite, plain columns beside a single MIN() take their values from the row that holds the
    // minimum, so id and preview_url belong to the medium with the lowest position. Media at
    // positions 2 and 1 give the row of position 1; without MIN the row picked would not be
    // defined.
    TSQLBuilder outer = TSQLBuilder::New().Select().Fields(
        {KId, KIdParent, QStringLiteral("MIN(position) AS position"), KPreviewUrl,
         QStringLiteral("transformedSrc")});
    TSQLBuilderHelper::FromSelect(outer, inner).GroupBy().Field(KIdParent);
    FillThumbNames(outer.ToSQL(), QStringLiteral("images"), {KId}, KPreviewUrl);
}

void TProductGridThumbs::RequestMissing(const QList<TShopifyID> &AIDs)
{
    // Without an installed handler this copy is empty and the IDs are not asked for.
    if (const qel::TThumbsRequestMissing request = qel::ThumbsRequestMissing())
        request(KTaskName, AIDs);
}

TMessageClass TProductGridThumbs::GetMessageClass() const
{
    return MessageClassOf<TMessageProductCacheTaskChange>();
}

// ---- TVariantGridThumbs ----

TVariantGridThumbs::TVariantGridThumbs(TKey AKey, const QString &AGridName)
    : TGridThumbsItem(AKey, AGridName)
{
}

std::shared_ptr<TVariantGridThumbs> TVariantGridThumbs::Create(const QString &AGridName)
{
    return TGridThumbsItem::Create<TVariantGridThumbs>(AGridName);
}

void TVariantGridThumbs::LoadThumbNames()
{
    // Refresh has already cleared the addresses, so returning here leaves none known.
    if (RefreshIDs().isEmpty())
        return;
    TSQLBuilder builder = TSQLBuilder::New().Select().Fields(
        {QStringLiteral("Tvi.id_parent AS id_parent"), QStringLiteral("Ti.id AS id"),
         QStringLiteral("Ti.preview_url AS preview_url")});
    builder.From();
    // Images with no linked variant get NULL in the Tvi columns, and the condition on
    // Tvi.id_parent then drops them.
    TSQLBuilderHelper::TableAs(builder, QStringLiteral("images"), QStringLiteral("Ti")).LeftJoin();
    TSQLBuilderHelper::TableAs(builder, QStringLiteral("variant_image"), QStringLiteral("Tvi"));
    TSQLBuilderHelper::OnJoin(builder);
    TSQLBuilderHelper::EqualFields(builder, QStringLiteral("Tvi"), KId, QStringLiteral("Ti"), KId)
        .Where()
        .Field(KIdParent, QStringLiteral("Tvi"))
        .In(QStringLiteral("%1"))
        .GroupBy()
        .Field(KIdParent, QStringLiteral("Tvi"));
    // Keyed on id_parent because variants can share a medium: two variants linked to the same
    // image give two rows with equal id but different id_parent.
    FillThumbNames(builder.ToSQL(), QStringLiteral("images"), {KIdParent}, KPreviewUrl);
}

void TVariantGridThumbs::RequestMissing(const QList<TShopifyID> &)
{
    // Variant pictures come with their product's media; nothing to ask for.
}
