#include "Shopify.Grid.Thumbs.Product.h"

#include "Shopify.Classes.h"

namespace {
const QString CId = QStringLiteral("id");
const QString CIdParent = QStringLiteral("id_parent");
const QString CPreviewUrl = QStringLiteral("preview_url");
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
                              .Fields({CId, CIdParent, QStringLiteral("position"), CPreviewUrl,
                                       QStringLiteral("transformedSrc")})
                              .From()
                              .Table(QStringLiteral("images"))
                              .Where()
                              .Field(CIdParent)
                              .In(QStringLiteral("%1"))
                              .OrderBy()
                              .Field(QStringLiteral("position"))
                              .ToSQL();
    TSQLBuilder outer = TSQLBuilder::New().Select().Fields(
        {CId, CIdParent, QStringLiteral("MIN(position) AS position"), CPreviewUrl,
         QStringLiteral("transformedSrc")});
    TSQLBuilderHelper::FromSelect(outer, inner).GroupBy().Field(CIdParent);
    FillThumbNames(outer.ToSQL(), QStringLiteral("images"), {CId}, CPreviewUrl);
}

void TProductGridThumbs::RequestMissing(const QList<TShopifyID> &AIDs)
{
    if (const qel::TThumbsRequestMissing request = qel::ThumbsRequestMissing())
        request(CTaskName, AIDs);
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
    if (RefreshIDs().isEmpty())
        return;
    TSQLBuilder builder = TSQLBuilder::New().Select().Fields(
        {QStringLiteral("Tvi.id_parent AS id_parent"), QStringLiteral("Ti.id AS id"),
         QStringLiteral("Ti.preview_url AS preview_url")});
    builder.From();
    TSQLBuilderHelper::TableAs(builder, QStringLiteral("images"), QStringLiteral("Ti")).LeftJoin();
    TSQLBuilderHelper::TableAs(builder, QStringLiteral("variant_image"), QStringLiteral("Tvi"));
    TSQLBuilderHelper::OnJoin(builder);
    TSQLBuilderHelper::EqualFields(builder, QStringLiteral("Tvi"), CId, QStringLiteral("Ti"), CId)
        .Where()
        .Field(CIdParent, QStringLiteral("Tvi"))
        .In(QStringLiteral("%1"))
        .GroupBy()
        .Field(CIdParent, QStringLiteral("Tvi"));
    FillThumbNames(builder.ToSQL(), QStringLiteral("images"), {CIdParent}, CPreviewUrl);
}

void TVariantGridThumbs::RequestMissing(const QList<TShopifyID> &)
{
    // Variant pictures come with their product's media; nothing to ask for.
}
