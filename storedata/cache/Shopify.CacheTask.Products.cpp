#include "Shopify.CacheTask.Products.h"

#include "Qel.GraphQL.h"
#include "Qel.Messaging.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.Classes.h"

namespace {
const QString KProducts = QStringLiteral("products");

QVariant DateOrNull(const TShopifyDateTime &AValue)
{
    // Kept as the store's ISO 8601 text, so comparisons with later replies are exact.
    return TShopifyDateTimeHelper::IsEmpty(AValue) ? QVariant() : QVariant(AValue);
}
} // namespace

TProductCacheTask::TProductCacheTask() = default;

TProductCacheTask::~TProductCacheTask()
{
    StopBeforeDestroy();
}

const QStringList &TProductCacheTask::Columns()
{
    static const QStringList LColumns{
        QStringLiteral("id"),
        QStringLiteral("handle"),
        QStringLiteral("title"),
        QStringLiteral("status"),
        QStringLiteral("productType"),
        QStringLiteral("vendor"),
        QStringLiteral("description"),
        QStringLiteral("descriptionHtml"),
        QStringLiteral("tracksInventory"),
        QStringLiteral("totalInventory"),
        QStringLiteral("totalVariants"),
        QStringLiteral("hasOnlyDefaultVariant"),
        QStringLiteral("hasOutOfStockVariants"),
        QStringLiteral("isGiftCard"),
        QStringLiteral("seo_title"),
        QStringLiteral("seo_description"),
        QStringLiteral("tags"),
        QStringLiteral("createdAt"),
        QStringLiteral("updatedAt"),
        QStringLiteral("publishedAt"),
    };
    return LColumns;
}

QString TProductCacheTask::ResumeCursor()
{
    return qel::CacheFillCursor(QStringLiteral("product_cache_task"));
}

QString TProductCacheTask::UpsertSQL()
{
    // A reply may have been made before a change the merchant applied since: a row in place
    // is replaced only by a newer edit of the store, and never while a change of the merchant
    // is on its way to the store (the store's dates compared as instants).
    return qel::CacheUpsertSQL(
        QStringLiteral("PRODUCTS"), Columns(), Columns().mid(1),
        QStringLiteral("NOT ") +
            qel::TUnconfirmedChanges::ExistsSQL(KProducts, QStringLiteral("excluded.id")) +
            QStringLiteral(" AND (julianday(PRODUCTS.updatedAt) IS NULL OR "
                           "julianday(excluded.updatedAt) > julianday(PRODUCTS.updatedAt))"));
}

QString TProductCacheTask::BuildQuery()
{
    auto LRoot = TGraphQLObject::Query(QString());
    TGraphQLObject *LProducts =
        LRoot->EnterField(KProducts)->AddArgument(QStringLiteral("first"), Filter().RecCount());
    if (Filter().HasCursor())
        LProducts->AddArgument(QStringLiteral("after"), Filter().Cursor());
    LProducts->EnterField(QStringLiteral("pageInfo"))
        ->AddField(QStringList{QStringLiteral("hasNextPage"), QStringLiteral("hasPreviousPage")});
    LProducts->EnterField(QStringLiteral("edges"))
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
    return LRoot->ToString();
}

bool TProductCacheTask::DoUpdateCacheData(const qel::TJson &AData)
{
    const auto LNode = AData.find(KProducts.toStdString());
    if (LNode == AData.end() || !LNode->is_object())
        return false;
    TShopifyProducts LProducts;
    LProducts.LoadFromJson(*LNode);

    const std::shared_ptr<IDataConnection> LData = DataConnection();
    const QString LLastCursor = LastEdgeCursor(LProducts);
    {
        qel::TCachePageWriter LPage =
            BeginPage(*LData, UpsertSQL(), QStringLiteral("TProductCacheTask"));
        for (const auto &LEdge : LProducts.Edges()) {
            if (!LEdge)
                continue;
            const TShopifyProduct &LProduct = LEdge->Node();
            LPage.Write([&LProduct](QSqlQuery &AQuery) {
                AQuery.bindValue(QStringLiteral(":id"), LProduct.ID());
                AQuery.bindValue(QStringLiteral(":handle"), LProduct.Handle());
                AQuery.bindValue(QStringLiteral(":title"), LProduct.Title());
                AQuery.bindValue(QStringLiteral(":status"), LProduct.Status());
                AQuery.bindValue(QStringLiteral(":productType"), LProduct.ProductType());
                AQuery.bindValue(QStringLiteral(":vendor"), LProduct.Vendor());
                AQuery.bindValue(QStringLiteral(":description"), LProduct.Description());
                AQuery.bindValue(QStringLiteral(":descriptionHtml"), LProduct.DescriptionHtml());
                AQuery.bindValue(QStringLiteral(":tracksInventory"),
                                 int(LProduct.TracksInventory()));
                AQuery.bindValue(QStringLiteral(":totalInventory"), LProduct.TotalInventory());
                AQuery.bindValue(QStringLiteral(":totalVariants"), LProduct.TotalVariants());
                AQuery.bindValue(QStringLiteral(":hasOnlyDefaultVariant"),
                                 int(LProduct.HasOnlyDefaultVariant()));
                AQuery.bindValue(QStringLiteral(":hasOutOfStockVariants"),
                                 int(LProduct.HasOutOfStockVariants()));
                AQuery.bindValue(QStringLiteral(":isGiftCard"), int(LProduct.IsGiftCard()));
                AQuery.bindValue(QStringLiteral(":seo_title"), LProduct.Seo().Title());
                AQuery.bindValue(QStringLiteral(":seo_description"), LProduct.Seo().Description());
                AQuery.bindValue(QStringLiteral(":tags"), LProduct.TagsAsStr());
                AQuery.bindValue(QStringLiteral(":createdAt"), DateOrNull(LProduct.CreatedAt()));
                AQuery.bindValue(QStringLiteral(":updatedAt"), DateOrNull(LProduct.UpdatedAt()));
                AQuery.bindValue(QStringLiteral(":publishedAt"),
                                 DateOrNull(LProduct.PublishedAt()));
            });
        }
        CommitPage(LPage, LLastCursor);
    }
    TMessageManager::DefaultManager().SendMessage(
        this, new TMessageProductCountChange(LData->GetCountTableRows(KProducts)));

    return FinishPage(LProducts.PageInfo().HasNextPage(), LLastCursor);
}

void TProductCacheTask::DoOnComplete()
{
    SendTableCountEvent(KProducts, QStringLiteral("Products in shop"));
}
