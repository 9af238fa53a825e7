#include "Shopify.CacheTask.Collections.h"

#include "Qel.GraphQL.h"
#include "Qel.Messaging.h"
#include "Shopify.API.Types.h"
#include "Shopify.Classes.h"

namespace {
const QString KCollections = QStringLiteral("collections");
} // namespace

TCollectionCacheTask::~TCollectionCacheTask()
{
    StopBeforeDestroy();
}

const QStringList &TCollectionCacheTask::Columns()
{
    static const QStringList LColumns{QStringLiteral("id"),
                                      QStringLiteral("title"),
                                      QStringLiteral("description"),
                                      QStringLiteral("descriptionHtml"),
                                      QStringLiteral("handle"),
                                      QStringLiteral("seo_title"),
                                      QStringLiteral("seo_description"),
                                      QStringLiteral("isCustom"),
                                      QStringLiteral("ruleSet"),
                                      QStringLiteral("sortOrder"),
                                      QStringLiteral("productsCount"),
                                      QStringLiteral("updatedAt")};
    return LColumns;
}

QString TCollectionCacheTask::ResumeCursor()
{
    return qel::CacheFillCursor(QStringLiteral("collection_cache_task"));
}

QString TCollectionCacheTask::UpsertSQL()
{
    return qel::CacheUpsertSQL(KCollections, Columns(), Columns().mid(1));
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
    const auto LNode = AData.find(KCollections.toStdString());
    if (LNode == AData.end() || !LNode->is_object())
        return false;
    TShopifyCollections LCollections;
    LCollections.LoadFromJson(*LNode);

    const std::shared_ptr<IDataConnection> LData = DataConnection();
    const QString LLastCursor = LastEdgeCursor(LCollections);
    {
        qel::TCachePageWriter LPage =
            BeginPage(*LData, UpsertSQL(), QStringLiteral("TCollectionCacheTask"));
        for (const auto &LEdge : LCollections.Edges()) {
            if (!LEdge)
                continue;
            TShopifyCollection &LCollection = LEdge->Node();
            LPage.Write([&LCollection](QSqlQuery &AQuery) {
                const bool LCustom = LCollection.IsCustom();
                AQuery.bindValue(QStringLiteral(":id"), LCollection.ID());
                AQuery.bindValue(QStringLiteral(":title"), LCollection.Title());
                AQuery.bindValue(QStringLiteral(":description"), LCollection.Description());
                AQuery.bindValue(QStringLiteral(":descriptionHtml"), LCollection.DescriptionHtml());
                AQuery.bindValue(QStringLiteral(":handle"), LCollection.Handle());
                AQuery.bindValue(QStringLiteral(":seo_title"), LCollection.Seo().Title());
                AQuery.bindValue(QStringLiteral(":seo_description"),
                                 LCollection.Seo().Description());
                AQuery.bindValue(QStringLiteral(":isCustom"), LCustom ? 1 : 0);
                // A custom collection has no rules; reading RuleSet would invent an empty one.
                AQuery.bindValue(QStringLiteral(":ruleSet"),
                                 LCustom ? QString() : LCollection.RuleSet().AsJson());
                AQuery.bindValue(QStringLiteral(":sortOrder"), LCollection.SortOrder());
                AQuery.bindValue(QStringLiteral(":productsCount"), LCollection.ProductsCount());
                // The store's ISO 8601 text, kept as it is.
                AQuery.bindValue(QStringLiteral(":updatedAt"), LCollection.UpdatedAt());
            });
        }
        CommitPage(LPage, LLastCursor);
    }
    TMessageManager::DefaultManager().SendMessage(
        this, new TMessageCollectionCountChange(LData->GetCountTableRows(KCollections)));

    return FinishPage(LCollections.PageInfo().HasNextPage(), LLastCursor);
}

void TCollectionCacheTask::DoOnComplete()
{
    SendTableCountEvent(KCollections, QStringLiteral("Collections in shop"));
}
