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
    const QString LIdParent = QStringLiteral("id_parent");
    const QString LInner = TSQLBuilder::New()
                               .Select()
                               .Fields({QStringLiteral("id"), LIdParent, QStringLiteral("url"),
                                        QStringLiteral("transformedSrc")})
                               .From()
                               .Table(QStringLiteral("collection_image"))
                               .Where()
                               .Field(LIdParent)
                               .In(QStringLiteral("%1"))
                               .ToSQL();
    TSQLBuilder LOuter = TSQLBuilder::New().Select().AllFields();
    TSQLBuilderHelper::FromSelect(LOuter, LInner).GroupBy().Field(LIdParent);
    FillThumbNames(LOuter.ToSQL(), QStringLiteral("collection_image"), {QStringLiteral("id")},
                   QStringLiteral("url"));
}

void TCollectionGridThumbs::RequestMissing(const QList<TShopifyID> &AIDs)
{
    if (const qel::TThumbsRequestMissing LRequest = qel::ThumbsRequestMissing())
        LRequest(CTaskName, AIDs);
}

TMessageClass TCollectionGridThumbs::GetMessageClass() const
{
    return MessageClassOf<TMessageCollectionCacheTaskChange>();
}
