/*
 * Loads the products of one collection into an in-memory table. A refresh stores the collection
 * ID, builds the query on the calling thread and starts a pool task; DoLoaded then refills the
 * table on the main thread, and the listener message is queued behind it. Replies are matched to
 * request numbers, so quick changes of collection cannot leave the rows of an earlier choice on
 * top of a later one.
 */
#include "Shopify.Model.Collection.Products.h"

#include "Qel.GraphQL.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Types.h"

TModelCollectionProducts::TModelCollectionProducts() : FViewData(std::make_unique<TQelDataSet>())
{
    // The field order is the order of the values in DoLoaded's AppendRecord; change both together.
    FViewData->AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    FViewData->AddField(QStringLiteral("title"), TFieldType::ftWideString, 255);
    FViewData->AddField(QStringLiteral("status"), TFieldType::ftWideString, 20);
    FViewData->AddField(QStringLiteral("featuredImage"), TFieldType::ftWideString, 512);
    FViewData->Open();
}

TModelCollectionProducts::~TModelCollectionProducts() = default;

QString TModelCollectionProducts::GetQueryText(const TShopifyID &ACollectionID)
{
    auto root = TGraphQLObject::Query(QString());
    root->EnterField(QStringLiteral("collection"))
        ->AddArgument(QStringLiteral("id"), ACollectionID)
        ->AddField({QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("productsCount")})
        ->EnterField(QStringLiteral("products"))
        ->AddArgument(QStringLiteral("first"), 50)
        ->Add([](TGraphQLObject *AProducts) {
            AProducts->EnterField(QStringLiteral("pageInfo"))
                ->AddField({QStringLiteral("hasNextPage"), QStringLiteral("hasPreviousPage")});
        })
        ->EnterField(QStringLiteral("edges"))
        ->AddField(QStringLiteral("cursor"))
        ->EnterField(QStringLiteral("node"))
        ->AddField({QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("status")})
        ->EnterField(QStringLiteral("featuredImage"))
        ->AddField(
            {QStringLiteral("id"), QStringLiteral("transformedSrc(maxWidth: 80, maxHeight: 80)")});
    return root->ToString();
}

void TModelCollectionProducts::DoRefresh(const TModelArgs &Args)
{
    const QString id = TModelParams::ParseArgsValue(Args, QStringLiteral("CollectionID"));
    // A blank ID starts no request, so the stored ID and the rows stay and no MsgProductsLoaded
    // follows.
    if (id.trimmed().isEmpty())
        return;
    // Set before the reply arrives: until then CollectionID names the new collection while the
    // table still holds the earlier rows.
    FCollectionID = id;
    qel::RunLookupQuery<TShopifyCollection>(
        FRequests, GetApiConnection(), GetQueryText(FCollectionID), QStringLiteral("collection"),
        qel::TLookupHandOver::Sync,
        [this](std::unique_ptr<TShopifyCollection> ACollection, bool ALatest) {
            DoLoaded(std::move(ACollection), ALatest);
        },
        [this] { SendMessage(this, MsgProductsLoaded); });
}

// Runs on the main thread while the pool task waits. If request 2 starts before the reply to
// request 1 is taken, the latest number is 2, so reply 1 comes with ALatest false and is dropped.
void TModelCollectionProducts::DoLoaded(std::unique_ptr<TShopifyCollection> ACollection,
                                        bool ALatest)
{
    // A failed request keeps the rows; so does the reply of a request a newer one replaced.
    if (!ACollection || !ALatest)
        return;
    qel::RefillTable(*FViewData, [&] {
        for (const auto &edge : ACollection->Products().Edges())
            if (edge) {
                // A reference into ACollection, which lives until this method returns, so nothing
                // is copied before the record is appended.
                const TShopifyCollectionProduct &product = edge->Node();
                FViewData->AppendRecord({product.ID(), product.Title(), product.Status(),
                                         product.FeaturedImageFileName()});
            }
    });
}
