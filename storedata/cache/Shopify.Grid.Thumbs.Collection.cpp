/*
 * Supplies the collection grid's source with its SQL, the task name for missing pictures and the
 * message that triggers a reload. The base class drives it: Refresh stores the row IDs, runs
 * LoadThumbNames and then passes the store's IDs still without an address to RequestMissing.
 */
#include "Shopify.Grid.Thumbs.Collection.h"

#include "Shopify.Classes.h"

TCollectionGridThumbs::TCollectionGridThumbs(TKey AKey, const QString &AGridName)
    : TGridThumbsItem(AKey, AGridName)
{
}

std::shared_ptr<TCollectionGridThumbs> TCollectionGridThumbs::Create(const QString &AGridName)
{
    return TGridThumbsItem::Create<TCollectionGridThumbs>(AGridName);
}

void TCollectionGridThumbs::LoadThumbNames()
{
    const QString idParent = QStringLiteral("id_parent");
    const QString inner = TSQLBuilder::New()
                              .Select()
                              .Fields({QStringLiteral("id"), idParent, QStringLiteral("url"),
                                       QStringLiteral("transformedSrc")})
                              .From()
                              .Table(QStringLiteral("collection_image"))
                              .Where()
                              .Field(idParent)
                              .In(QStringLiteral("%1"))
                              .ToSQL();
    // The outer GROUP BY leaves one row per id_parent. OpenThumbQuery later puts bound marks in
    // place of %1, at most 500 IDs a run, so 1200 distinct IDs take three runs of 500, 500 and
    // 200.
    TSQLBuilder outer = TSQLBuilder::New().Select().AllFields();
    TSQLBuilderHelper::FromSelect(outer, inner).GroupBy().Field(idParent);
    FillThumbNames(outer.ToSQL(), QStringLiteral("collection_image"), {QStringLiteral("id")},
                   QStringLiteral("url"));
}

void TCollectionGridThumbs::RequestMissing(const QList<TShopifyID> &AIDs)
{
    if (const qel::TThumbsRequestMissing request = qel::ThumbsRequestMissing())
        request(KTaskName, AIDs);
}

TMessageClass TCollectionGridThumbs::GetMessageClass() const
{
    return MessageClassOf<TMessageCollectionCacheTaskChange>();
}
