#include "Shopify.CacheTask.Collections.h"

#include "Qel.GraphQL.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.Classes.h"

namespace {
const QString KCollections = QStringLiteral("collections");
} // namespace

TCollectionCacheTask::~TCollectionCacheTask()
{
    StopBeforeDestroy();
}

QString TCollectionCacheTask::ResumeCursor()
{
    return qel::CacheFillCursor(QStringLiteral("collection_cache_task"));
}

QString TCollectionCacheTask::UpsertSQL()
{
    return qel::CollectionColumns().UpsertSQL(qel::CFill);
}

QString TCollectionCacheTask::BuildQuery()
{
    auto LRoot = TGraphQLObject::Query(QString());
    TGraphQLObject *LCollections =
        LRoot->EnterField(KCollections)->AddArgument(QStringLiteral("first"), Filter().RecCount());
    if (Filter().HasCursor())
        LCollections->AddArgument(QStringLiteral("after"), Filter().Cursor());
    LCollections->EnterField(QStringLiteral("pageInfo"))
        ->AddField(QStringList{QStringLiteral("hasNextPage"), QStringLiteral("hasPreviousPage")});
    LCollections->EnterField(QStringLiteral("edges"))
        ->AddField(QStringLiteral("cursor"))
        ->EnterField(QStringLiteral("node"))
        ->AddField(QStringList{QStringLiteral("id"), QStringLiteral("handle"),
                               QStringLiteral("title"), QStringLiteral("description"),
                               QStringLiteral("descriptionHtml")})
        ->Add([](TGraphQLObject *ANode) {
            ANode->EnterField(QStringLiteral("seo"))
                ->AddField(QStringList{QStringLiteral("title"), QStringLiteral("description")});
            ANode->EnterField(QStringLiteral("ruleSet"))
                ->AddField(QStringLiteral("appliedDisjunctively"))
                ->EnterField(QStringLiteral("rules"))
                ->AddField(QStringList{QStringLiteral("column"), QStringLiteral("relation"),
                                       QStringLiteral("condition")});
        })
        ->AddField(QStringList{QStringLiteral("productsCount"), QStringLiteral("sortOrder"),
                               QStringLiteral("updatedAt")});
    return LRoot->ToString();
}

bool TCollectionCacheTask::DoUpdateCacheData(const qel::TJson &AData)
{
    return StoreConnectionPage<TShopifyCollections, TMessageCollectionCountChange>(
        AData, KCollections, qel::CollectionColumns(), UpsertSQL(),
        QStringLiteral("TCollectionCacheTask"));
}

void TCollectionCacheTask::DoOnComplete()
{
    SendTableCountEvent(KCollections, QStringLiteral("Collections in shop"));
}
