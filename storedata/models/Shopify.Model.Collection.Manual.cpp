/*
 * Keeps a map from ID to title of the store's custom collections and answers lookups from it. A
 * refresh goes through the shared lookup helper, which sends the query on a pool task and passes
 * an arrived reply to DoLoaded on the main thread. DoLoaded replaces the map, sets the state to
 * Done and then broadcasts the refresh message. When a load fails, FKeepData is set while the
 * state returns to Empty, so DoClear leaves the map as it was.
 */
#include "Shopify.Model.Collection.Manual.h"

#include <algorithm>

#include "Qel.GraphQL.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Types.h"
#include "Shopify.Classes.h"

QStringList TModelCollectionManual::ManualColectionsArray() const
{
    // The map yields the titles in ID order, hence the sort. Collections sharing a title give
    // equal entries, and "Zebra" comes before "apple" because capitals have lower character codes.
    QStringList result = FManualCollections.values();
    std::sort(result.begin(), result.end());
    return result;
}

TShopifyID TModelCollectionManual::GetManualColectionID(const QString &ATitle) const
{
    // The scan runs in ID order, so of several collections with the same title the one with the
    // lowest ID wins.
    for (auto it = FManualCollections.cbegin(); it != FManualCollections.cend(); ++it)
        if (it.value() == ATitle)
            return it.key();
    return TShopifyID();
}

QString TModelCollectionManual::GetQueryText()
{
    const QString fragment = QStringLiteral("CollectionFragment");
    auto root = TGraphQLObject::Query(QStringLiteral("CollectionsFind"));
    // The lookup sends no variables, so these defaults take effect: 100 collections, from the
    // start, sorted by title.
    root->AddVariable(QStringLiteral("first"), QStringLiteral("Int"), QStringLiteral("100"))
        ->AddVariable(QStringLiteral("after"), QStringLiteral("String"), QStringLiteral("null"))
        ->AddVariable(QStringLiteral("sortKey"), QStringLiteral("CollectionSortKeys"),
                      QStringLiteral("TITLE"))
        ->EnterField(QStringLiteral("customCollections"), QStringLiteral("collections"))
        ->AddArgument(QStringLiteral("first"), TGQLParam(QStringLiteral("first")))
        ->AddArgument(QStringLiteral("query"), QStringLiteral("collection_type:custom"))
        ->AddArgument(QStringLiteral("after"), TGQLParam(QStringLiteral("after")))
        ->AddArgument(QStringLiteral("sortKey"), TGQLParam(QStringLiteral("sortKey")))
        ->AddFragment(fragment);
    root->EnterFragmentDefinition(fragment, QStringLiteral("CollectionConnection"))
        ->Add([](TGraphQLObject *ADef) {
            ADef->EnterField(QStringLiteral("pageInfo"))
                ->AddField({QStringLiteral("hasNextPage"), QStringLiteral("hasPreviousPage")});
        })
        ->EnterField(QStringLiteral("edges"))
        ->AddField(QStringLiteral("cursor"))
        ->EnterField(QStringLiteral("node"))
        ->AddField({QStringLiteral("id"), QStringLiteral("handle"), QStringLiteral("title")});
    return root->ToString();
}

void TModelCollectionManual::DoRefresh(const TModelArgs &)
{
    qel::RunSharedLookup<TShopifyCollections>(
        *this, FRequests, FKeepData, GetQueryText(), QStringLiteral("customCollections"),
        [this](std::unique_ptr<TShopifyCollections> AReply) { DoLoaded(std::move(AReply)); });
}

void TModelCollectionManual::DoLoaded(std::unique_ptr<TShopifyCollections> ACollections)
{
    FManualCollections.clear();
    for (const auto &edge : ACollections->Edges())
        if (edge)
            FManualCollections.insert(edge->Node().ID(), edge->Node().Title());
    SetState(TModelState::Done);
    // Frees the reply before the listeners run; the map and the state are already up to date for
    // them.
    ACollections.reset();
    TMessageManager::DefaultManager().SendMessage(this, new TMessageCollectionsManualRefresh());
}

void TModelCollectionManual::DoClear()
{
    if (FKeepData)
        return;
    FManualCollections.clear();
}
