/*
 * Fills the local products table page by page from the store's GraphQL products connection.
 * BuildQuery requests a page after the filter's cursor, and DoUpdateCacheData passes the reply to
 * the shared page writer with an upsert that protects newer local rows. The same upsert statement
 * is open to other code as a static method, as is the position from which a fill resumes.
 */
#include "Shopify.CacheTask.Products.h"

#include "Qel.GraphQL.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.Classes.h"

namespace {
// Query field, reply key and table name at once, also within the upsert's condition.
const QString KProducts = QStringLiteral("products");
} // namespace

TProductCacheTask::TProductCacheTask() = default;

TProductCacheTask::~TProductCacheTask()
{
    // Has to come first, while the task's overrides can still be called.
    StopBeforeDestroy();
}

QString TProductCacheTask::ResumeCursor()
{
    return qel::CacheFillCursor(QStringLiteral("product_cache_task"));
}

// An offset shows why instants are compared: 12:00+02:00 is 10:00Z and does not replace a row of
// 11:00Z, though its text sorts higher. Equal dates keep the row in place. A row whose own date is
// missing or unreadable can be replaced, but an incoming row without a date never replaces a dated
// one.
QString TProductCacheTask::UpsertSQL()
{
    // A reply may have been made before a change the merchant applied since: a row in place
    // is replaced only by a newer edit of the store, and never while a change of the merchant
    // is on its way to the store (the store's dates compared as instants).
    return qel::ProductColumns().UpsertSQL(
        qel::KFill,
        QStringLiteral("NOT ") +
            qel::TUnconfirmedChanges::ExistsSQL(KProducts, QStringLiteral("excluded.id")) +
            QStringLiteral(" AND (julianday(products.updatedAt) IS NULL OR "
                           "julianday(excluded.updatedAt) > julianday(products.updatedAt))"));
}

QString TProductCacheTask::BuildQuery()
{
    auto root = TGraphQLObject::Query(QString());
    TGraphQLObject *products =
        root->EnterField(KProducts)->AddArgument(QStringLiteral("first"), Filter().RecCount());
    // The first page of a fill from the start has no cursor to send.
    if (Filter().HasCursor())
        products->AddArgument(QStringLiteral("after"), Filter().Cursor());
    products->EnterField(QStringLiteral("pageInfo"))
        ->AddField(QStringList{QStringLiteral("hasNextPage"), QStringLiteral("hasPreviousPage")});
    // ExitField steps back from seo to the node, so the three dates are requested on the product.
    // The edge's cursor is what "after" takes for a following page.
    products->EnterField(QStringLiteral("edges"))
        ->AddField(QStringLiteral("cursor"))
        ->EnterField(QStringLiteral("node"))
        ->AddField(QStringList{
            QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("status"),
            QStringLiteral("productType"), QStringLiteral("defaultCursor"),
            QStringLiteral("vendor"), QStringLiteral("description"),
            QStringLiteral("descriptionHtml"), QStringLiteral("tracksInventory"),
            QStringLiteral("totalInventory"), QStringLiteral("totalVariants"),
            QStringLiteral("hasOnlyDefaultVariant"), QStringLiteral("hasOutOfStockVariants"),
            QStringLiteral("isGiftCard"), QStringLiteral("handle"), QStringLiteral("tags")})
        ->EnterField(QStringLiteral("seo"))
        ->AddField(QStringList{QStringLiteral("title"), QStringLiteral("description")})
        ->ExitField()
        ->AddField(QStringList{QStringLiteral("createdAt"), QStringLiteral("updatedAt"),
                               QStringLiteral("publishedAt")});
    return root->ToString();
}

bool TProductCacheTask::DoUpdateCacheData(const qel::TJson &AData)
{
    return StoreConnectionPage<TShopifyProducts, TMessageProductCountChange>(
        AData, KProducts, qel::ProductColumns(), UpsertSQL(), QStringLiteral("TProductCacheTask"));
}

void TProductCacheTask::DoOnComplete()
{
    SendTableCountEvent(KProducts, QStringLiteral("Products in shop"));
}
