/*
 * Shows the stock levels of one inventory item, one row for each location. DoRefresh tries the
 * cache and then the store; PopulateData writes the store's reply to the cache table, copies that
 * to the view and reports the total to FOnStoreLevels. FInventoryID is the shared state: replies,
 * unconfirmed changes and cache updates are all matched against it. Edits leave through
 * ApplyChanges, while ShowAvailable writes a quantity the store already has and so bypasses that
 * path.
 */
#include "Shopify.ViewModel.InventoryLevels.h"

#include "Qel.GraphQL.h"
#include "Qel.Logs.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Model.API.InventoryLevels.h"
#include "Shopify.Model.CacheData.InventoryLevels.h"
#include "Shopify.Model.ChangeRecord.h"

TViewModelInventoryLevels::TViewModelInventoryLevels() = default;

TViewModelInventoryLevels::~TViewModelInventoryLevels() = default;

// The base part is set up first, then the two models this class owns. DoRefresh, ApplyChanges and
// CacheData call Create before they use them.
void TViewModelInventoryLevels::DoCreate()
{
    qel::TViewModelRecords::DoCreate();
    FCacheData = std::make_unique<TModelCacheDataInventoryLevel>();
    FApiMutation = std::make_unique<TModelInventoryLevelsApiData>();
}

TModelCacheDataInventoryLevel *TViewModelInventoryLevels::CacheData()
{
    Create();
    return FCacheData.get();
}

std::unique_ptr<TQelDataSet> TViewModelInventoryLevels::CreateViewData()
{
    using T = TFieldType;
    return qel::MakeViewData({{"id", T::ftWideString, 128},
                              {"inventory_item_id", T::ftWideString, 64},
                              {"location_id", T::ftWideString, 128},
                              {"location_name", T::ftWideString, 64},
                              {"available", T::ftInteger},
                              {"incoming", T::ftInteger}});
}

bool TViewModelInventoryLevels::ApplyChanges(TEntityBase *AEntity)
{
    Create();
    return ApplyToModels(AEntity, FCacheData.get(), FApiMutation.get());
}

bool TViewModelInventoryLevels::ShowAvailable(const QString &ALocationID, int AValue)
{
    TQelDataSet *view = ViewData();
    // The order of the tests matters: Locate moves the view's current row, so it runs only on an
    // open table with no edit in progress. The lines below then write to, and read the level's ID
    // from, the row it found.
    if (!view->Active() || view->IsEditing() || ALocationID.isEmpty() ||
        !view->Locate(QStringLiteral("location_id"), ALocationID))
        return false;
    WriteStoredValue(QStringLiteral("available"), AValue);
    // The cached row is matched by level and item together. Without a connection only the view
    // changes, and the result is still true.
    if (const std::shared_ptr<IDataConnection> data = GetDataConnection())
        data->ExecSQL(QStringLiteral("UPDATE inventory_levels SET available = ? WHERE id = ? AND "
                                     "inventory_item_id = ?"),
                      {AValue, view->FieldByName(QStringLiteral("id"))->AsString(), FInventoryID});
    return true;
}

void TViewModelInventoryLevels::DoEndLoad()
{
    // The base class finishes the load before listeners hear of it, so they react to a load that
    // is over.
    qel::TViewModelRecords::DoEndLoad();
    SendMessage(this, qel::vmDataShown);
}

void TViewModelInventoryLevels::DoRefresh(const TModelArgs &Args)
{
    Create();
    // Without an ID to load, neither the cache nor the store is asked.
    if (!TakeInventoryID(Args, FInventoryID))
        return;
    // The cache model reads the item under this name.
    if (LoadFromCache(Args, FCacheData.get(), {{QStringLiteral("InventotyID"), FInventoryID}}))
        return;

    auto query = TGraphQLObject::Query(QStringLiteral("GetInventoryLevels"));
    TGraphQLObject *item = query->EnterField(QStringLiteral("inventoryItem"))
                               ->AddArgument(QStringLiteral("id"), FInventoryID)
                               ->AddField(QStringLiteral("id"));
    item->EnterField(QStringLiteral("inventoryLevels"))
        ->AddArgument(QStringLiteral("first"), 100)
        ->EnterField(QStringLiteral("edges"))
        ->AddField(QStringLiteral("cursor"))
        ->EnterField(QStringLiteral("node"))
        ->AddField({QStringLiteral("id"), QStringLiteral("available"), QStringLiteral("incoming")})
        ->EnterField(QStringLiteral("location"))
        ->AddField({QStringLiteral("id"), QStringLiteral("name")});
    auto reply = std::make_shared<TShopifyInventoryItem>();
    // Copied for the callback, which must know which item this request was for even after
    // FInventoryID has changed.
    const TShopifyID asked = FInventoryID;
    RunStoreRequest(query->ToString(), QStringLiteral("inventoryItem"), reply,
                    [this, asked, reply](bool ASuccess, const QString &) {
                        // DoEndLoad follows on failure too, so listeners get their message for a
                        // failed load as well.
                        if (ASuccess)
                            Guarded([&] { PopulateData(asked, *reply); });
                        DoEndLoad();
                    });
}

void TViewModelInventoryLevels::PopulateData(const TShopifyID &AID,
                                             const TShopifyInventoryItem &AItem)
{
    if (AID != FInventoryID) {
        Log::d(QStringLiteral("TViewModelInventoryLevels.PopulateData: ") + AID);
        return;
    }
    TQelDataSet *cached = FCacheData->ViewData();
    if (!cached->Active()) {
        Log::w(QStringLiteral(
            "TViewModelInventoryLevels.PopulateData: FCachedDataSet is not Active!!!"));
        return;
    }
    // As the fill does: the levels of an item whose change is on its way to the store keep the
    // merchant's values.
    if (const std::shared_ptr<IDataConnection> data = GetDataConnection();
        data && qel::TUnconfirmedChanges::Count(*data, qel::KLevelRows, FInventoryID) > 0) {
        // The reply is left out altogether: the view shows the cache as it stands, and
        // FOnStoreLevels is not called because the store's levels were not shown.
        CopyCacheToView(FCacheData.get());
        return;
    }
    // The old rows are removed first; otherwise a level that the store no longer returns would
    // stay in the list.
    while (!cached->IsEmpty()) {
        cached->First();
        cached->Delete();
    }
    // Sums the available quantity of the levels written below; levels of 5, 0 and 3 report 8.
    // Skipped edges add nothing, and a reply without levels reports 0.
    int total = 0;
    const auto &edges = AItem.InventoryLevels().Edges();
    for (qsizetype i = 0; i < edges.Count(); ++i) {
        if (!edges.Items(i))
            continue;
        const TShopifyInventoryLevel &level = edges.Items(i)->Node();
        // The ID is the key of the row, so a level without one cannot be stored.
        if (TShopifyIDHelper::IsEmpty(level.ID()))
            continue;
        // The table was emptied above, so a match can only be a level repeated within this reply;
        // its row is rewritten instead of doubled.
        if (cached->Locate(QStringLiteral("id"), level.ID()))
            cached->Edit();
        else
            cached->Append();
        const TShopifyLocation *location = level.Location();
        cached->FieldByName(QStringLiteral("inventory_item_id"))->SetValue(FInventoryID);
        cached->FieldByName(QStringLiteral("id"))->SetValue(level.ID());
        cached->FieldByName(QStringLiteral("available"))->SetValue(level.Available());
        cached->FieldByName(QStringLiteral("incoming"))->SetValue(level.Incoming());
        // A level without a location is kept, with null location texts. ShowAvailable cannot reach
        // such a row, as it refuses an empty location ID.
        cached->FieldByName(QStringLiteral("location_id"))
            ->SetValue(location ? location->ID() : QString());
        cached->FieldByName(QStringLiteral("location_name"))
            ->SetValue(location ? location->Name() : QString());
        cached->Post();
        total += level.Available();
    }
    // The view is filled before the handler is called, so a handler that reads the view finds the
    // levels that make up the total.
    CopyCacheToView(FCacheData.get());
    if (FOnStoreLevels)
        FOnStoreLevels(FInventoryID, total);
}
