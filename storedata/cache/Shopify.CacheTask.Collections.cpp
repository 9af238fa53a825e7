/*
 * Fills the local collections table one page of the store's GraphQL collections connection at a
 * time. BuildQuery asks for a page of Filter().RecCount() entries after the filter's cursor, and
 * DoUpdateCacheData hands the reply to the shared page writer together with the column set and the
 * upsert statement. The edge cursors and pageInfo requested here let a later page or a later fill
 * carry on from a stored position.
 */
#include "Shopify.CacheTask.Collections.h"

#include "Qel.GraphQL.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.Classes.h"

namespace {
// Serves as the query's field, the reply's key and the counted table's name, so all three change
// together.
const QString KCollections = QStringLiteral("collections");
} // namespace

TCollectionCacheTask::~TCollectionCacheTask()
{
    // Stopped here, not in the base: once this destructor ends, virtual calls no longer reach
    // BuildQuery and DoUpdateCacheData of this class.
    StopBeforeDestroy();
}

QString TCollectionCacheTask::ResumeCursor()
{
    // The same text as GetTaskName(), which a static method cannot call; change both together.
    return qel::CacheFillCursor(QStringLiteral("collection_cache_task"));
}

QString TCollectionCacheTask::UpsertSQL()
{
    return qel::CollectionColumns().UpsertSQL(qel::KFill);
}

QString TCollectionCacheTask::BuildQuery()
{
    auto root = TGraphQLObject::Query(QString());
    TGraphQLObject *collections =
        root->EnterField(KCollections)->AddArgument(QStringLiteral("first"), Filter().RecCount());
    // Without "after" the connection starts at its first entry.
    if (Filter().HasCursor())
        collections->AddArgument(QStringLiteral("after"), Filter().Cursor());
    collections->EnterField(QStringLiteral("pageInfo"))
        ->AddField(QStringList{QStringLiteral("hasNextPage"), QStringLiteral("hasPreviousPage")});
    collections->EnterField(QStringLiteral("edges"))
        ->AddField(QStringLiteral("cursor"))
        ->EnterField(QStringLiteral("node"))
        ->AddField(QStringList{QStringLiteral("id"), QStringLiteral("handle"),
                               QStringLiteral("title"), QStringLiteral("description"),
                               QStringLiteral("descriptionHtml")})
        ->Add([](TGraphQLObject *ANode) {
            // The lambda enters seo and ruleSet on its own, so the chain after it is still on the
            // node and adds productsCount to the collection, not to a rule.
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
    return root->ToString();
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
