/*
 * Runs a product search against the store and keeps copies of the products found. A refresh first
 * reads its arguments into members, then builds the document from them and sends it. The reply
 * handler parks the reply in FReply just long enough for DoPopulateData to copy it into FItems.
 * That order matters, because GetQueryText takes no arguments and uses whatever DoReadArgs stored
 * last.
 */
#include "Shopify.Model.API.QueryProducts.h"

#include "Qel.GraphQL.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Types.h"

// Constructor and destructor are defined here because the header only forward-declares types it
// holds through smart pointers, and destroying those needs the full definitions.
TModelQueryProducts::TModelQueryProducts() = default;
TModelQueryProducts::~TModelQueryProducts() = default;

bool TModelQueryProducts::DoReadArgs(const TModelArgs &Args)
{
    const QString query = TModelParams::ParseArgsValue(Args, QStringLiteral("QueryArgs"));
    // A blank search text is refused before a member changes, so the previous text, collection ID
    // and items all stay.
    if (query.trimmed().isEmpty())
        return false;
    FQueryArg = query;
    FColID = TModelParams::ParseArgsValue(Args, QStringLiteral("ColID"));
    return true;
}

// The search text and the collection ID are string values the builder escapes, so neither
// can change the document.
QString TModelQueryProducts::GetQueryText()
{
    auto root = TGraphQLObject::Query(QString());
    TGraphQLObject *node =
        root->EnterField(QStringLiteral("products"))
            ->AddArgument(QStringLiteral("first"), 50)
            ->AddArgument(QStringLiteral("query"), FQueryArg)
            ->Add([](TGraphQLObject *AProducts) {
                AProducts->EnterField(QStringLiteral("pageInfo"))
                    ->AddField({QStringLiteral("hasNextPage"), QStringLiteral("hasPreviousPage")});
            })
            ->EnterField(QStringLiteral("edges"))
            ->AddField(QStringLiteral("cursor"))
            ->EnterField(QStringLiteral("node"));
    node->AddField({QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("status")});
    // The inCollection field needs an ID as its argument, so it is left out of the selection when
    // no collection was given.
    if (!FColID.trimmed().isEmpty())
        node->EnterField(QStringLiteral("inCollection"))->AddArgument(QStringLiteral("id"), FColID);
    node->EnterField(QStringLiteral("featuredImage"))
        ->AddField(QStringLiteral("id"))
        ->EnterField(QStringLiteral("transformedSrc"))
        ->AddArgument(QStringLiteral("maxWidth"), 80)
        ->AddArgument(QStringLiteral("maxHeight"), 80);
    return root->ToString();
}

void TModelQueryProducts::DoRefresh(const TModelArgs &Args)
{
    if (!DoReadArgs(Args))
        return;
    // The old results go before the new search is sent, so the list stays empty if that search
    // brings no reply.
    FItems.clear();
    qel::RunLookupQuery<TShopifyProducts>(
        FRequests, GetApiConnection(), GetQueryText(), QStringLiteral("products"),
        qel::TLookupHandOver::Sync,
        [this](std::unique_ptr<TShopifyProducts> AReply, bool ALatest) {
            // Only the latest search fills the list, so two searches never mix.
            if (!AReply || !ALatest)
                return;
            FReply = std::move(AReply);
            DoPopulateData();
            FReply.reset();
        },
        [this] { SendMessage(this, MsgSearchDone); });
}

void TModelQueryProducts::DoPopulateData()
{
    if (!FReply)
        return;
    // Null edges are skipped. The nodes are copied because the reply that owns them is released
    // right after this returns.
    for (const auto &edge : FReply->Edges())
        if (edge) {
            auto product = std::make_unique<TShopifyProduct>();
            product->Assign(edge->Node());
            FItems.push_back(std::move(product));
        }
}
