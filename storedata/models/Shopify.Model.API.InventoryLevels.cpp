/*
 * Changes stock through three store mutations: adjusting a quantity, stocking an item at a
 * location and ending that. The queueing methods give a mutation item its document, JSON variables
 * and failure text, then hand it to QueueRecorded with the inventory item concerned. An edited row
 * goes another way: DoUpdate queues a TMutationInventoryLevelSet holding just the target, and its
 * RunTask reads the store's quantity and works out the delta right before sending. Adjustments and
 * removals carry an applied check that asks the store again through StoreAvailable, because a
 * delta sent twice would count twice.
 */
#include "Shopify.Model.API.InventoryLevels.h"

#include <QSqlRecord>

#include "Qel.JsonWriter.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.API.Types.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Model.API.Variant.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.Services.h"

namespace {
// Serves both as the GraphQL field and as the column name DoUpdate looks for, so the one spelling
// has to fit the store and the table.
const QString KAvailable = QStringLiteral("available");
// Each of these three is the operation name, the root field and the item's mutation name at once.
const QString KAdjust = QStringLiteral("inventoryAdjustQuantity");
const QString KActivate = QStringLiteral("inventoryActivate");
const QString KDeactivate = QStringLiteral("inventoryDeactivate");
} // namespace

// Holds no level data: the values travel in $input, so the same text serves AdjustQuantity and
// TMutationInventoryLevelSet.
QString TModelInventoryLevelsApiData::AdjustQuantityDocument()
{
    auto root = TGraphQLObject::Mutation(KAdjust);
    root->AddVariable(QStringLiteral("input"), TGraphQLObjectHelper::NonNullType(
                                                   QStringLiteral("InventoryAdjustQuantityInput")));
    TGraphQLObject *field = root->EnterField(KAdjust)->AddArgument(
        QStringLiteral("input"), TGQLParam(QStringLiteral("input")));
    field->EnterField(QStringLiteral("inventoryLevel"))
        ->AddField({QStringLiteral("id"), KAvailable});
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

// The number is relative: -2 takes two off whatever the store holds when the mutation arrives, not
// off the quantity last shown.
QString TModelInventoryLevelsApiData::AdjustQuantityVariables(const TShopifyID &ALevelID,
                                                              int ADelta)
{
    TShopifyInventoryAdjustQuantityInput input;
    input.SetAvailableDelta(ADelta);
    input.SetInventoryLevelId(ALevelID);
    qel::TJson vars = qel::TJson::object();
    vars["input"] = input.ToJson();
    return qel::JsonToString(vars);
}

TShopifyID TModelInventoryLevelsApiData::ItemOfLevel(const TShopifyID &ALevelID)
{
    const QString key = QStringLiteral("inventory_item_id=");
    const qsizetype at = ALevelID.indexOf(key);
    if (at < 0)
        return TShopifyID();
    const QString number = ALevelID.mid(at + key.size()).section(QLatin1Char('&'), 0, 0);
    return number.isEmpty() ? TShopifyID()
                            : QStringLiteral("gid://shopify/InventoryItem/") + number;
}

// AExists is written only when the query succeeded, so callers must test the optional before they
// read it. For a missing level the optional still holds a number, taken from an unfilled object,
// so AExists has to be read before that number is used.
std::optional<int> TModelInventoryLevelsApiData::StoreAvailable(const TShopifyID &ALevelID,
                                                                bool &AExists)
{
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IShopifyConnection> connection = core ? core->ApiConnection() : nullptr;
    TShopifyInventoryLevel level;
    QString error;
    qel::TJson vars = qel::TJson::object();
    vars["id"] = ALevelID.toStdString();
    if (!connection || !connection->GraphQL(TMutationInventoryLevelSet::LevelQuery(),
                                            QStringLiteral("inventoryLevel"), &level,
                                            std::optional<qel::TJson>(std::move(vars)), &error))
        return std::nullopt;
    AExists = !level.ID().isEmpty();
    return level.Available();
}

namespace {
// Whether an adjustment from AOld by ADelta took effect.
std::optional<bool> AdjustApplied(const TShopifyID &ALevelID, int AOld, int ADelta)
{
    bool exists = false;
    const std::optional<int> available =
        TModelInventoryLevelsApiData::StoreAvailable(ALevelID, exists);
    if (!available || !exists)
        return std::nullopt;
    // With AOld 5 and ADelta -2, a store quantity of 3 means applied and 5 means not applied; 4
    // fits neither and stays unknown.
    if (*available == AOld + ADelta)
        return true;
    if (*available == AOld)
        return false;
    // Someone else changed the level meanwhile: which part is this change's is not known.
    return std::nullopt;
}

QString LevelCaption(const TShopifyID &ALevelID, const QString &ALocationName)
{
    const QString item = TModelInventoryLevelsApiData::ItemOfLevel(ALevelID);
    QString caption = TModelVariantApiData::InventoryItemCaption(item);
    if (!ALocationName.isEmpty())
        caption += QStringLiteral(" at \"%1\"").arg(ALocationName);
    return caption;
}

// Reads the local table, not the store. Without a data connection or a matching row the name is
// empty, and LevelCaption then leaves the location out of the text.
QString LocationName(const TShopifyID &ALevelID)
{
    std::vector<QSqlRecord> rows;
    if (const std::shared_ptr<IDataConnection> data = TModelBase::GetDataConnection())
        data->OpenRows(QStringLiteral("SELECT location_name FROM inventory_levels WHERE id = ?"),
                       rows, {ALevelID});
    return rows.empty() ? QString() : rows.front().value(0).toString();
}
} // namespace

// The delta is fixed here and stays the same however long the item waits. AOld is not sent; it
// serves the applied check alone.
bool TModelInventoryLevelsApiData::AdjustQuantity(const TShopifyID &ALevelID, int AOld, int ADelta,
                                                  TMutationFinishEvent AOnFinish)
{
    if (TShopifyIDHelper::IsEmpty(ALevelID) || ADelta == 0)
        return false;
    std::unique_ptr<TMutationItem> item = NewItem();
    if (!item)
        return false;
    item->SetMutationName(KAdjust);
    item->SetID(ALevelID);
    item->SetInputQuery(AdjustQuantityDocument());
    item->SetInputVariable(AdjustQuantityVariables(ALevelID, ADelta));
    item->SetFailureText(LevelCaption(ALevelID, LocationName(ALevelID)) +
                         QStringLiteral(": the adjustment by %1 not saved").arg(ADelta));
    // Everything is captured by value, since the check can run long after this method has
    // returned.
    item->SetAppliedCheck([ALevelID, AOld, ADelta](TMutationItem &, TShopifyPayload &) {
        return AdjustApplied(ALevelID, AOld, ADelta);
    });
    item->SetOnFinish(std::move(AOnFinish));
    return QueueRecorded(std::move(item), qel::KLevelRows, {ItemOfLevel(ALevelID)});
}

// The item is identified by the inventory item, not by a level, because the caller has no level ID
// to give. The location name goes into the failure text only; the store gets the two IDs.
bool TModelInventoryLevelsApiData::Activate(const TShopifyID &AItemID,
                                            const TShopifyID &ALocationID,
                                            const QString &ALocationName,
                                            TMutationFinishEvent AOnFinish)
{
    std::unique_ptr<TMutationItem> item = NewItem();
    if (!item || TShopifyIDHelper::IsEmpty(AItemID) || TShopifyIDHelper::IsEmpty(ALocationID))
        return false;
    item->SetMutationName(KActivate);
    item->SetID(AItemID);
    item->SetInputQuery(ActivateDocument());
    qel::TJson vars = qel::TJson::object();
    vars["inventoryItemId"] = AItemID.toStdString();
    vars["locationId"] = ALocationID.toStdString();
    item->SetInputVariable(qel::JsonToString(vars));
    item->SetFailureText(TModelVariantApiData::InventoryItemCaption(AItemID) +
                         QStringLiteral(": stocking at \"%1\" not saved").arg(ALocationName));
    item->SetOnFinish(std::move(AOnFinish));
    return QueueRecorded(std::move(item), qel::KLevelRows, {AItemID});
}

bool TModelInventoryLevelsApiData::Deactivate(const TShopifyID &ALevelID,
                                              const QString &ALocationName,
                                              TMutationFinishEvent AOnFinish)
{
    std::unique_ptr<TMutationItem> item = NewItem();
    if (!item || TShopifyIDHelper::IsEmpty(ALevelID))
        return false;
    item->SetMutationName(KDeactivate);
    item->SetID(ALevelID);
    item->SetInputQuery(DeactivateDocument());
    qel::TJson vars = qel::TJson::object();
    vars["inventoryLevelId"] = ALevelID.toStdString();
    item->SetInputVariable(qel::JsonToString(vars));
    item->SetFailureText(LevelCaption(ALevelID, ALocationName) +
                         QStringLiteral(": the removal of the location not saved"));
    item->SetAppliedCheck([ALevelID](TMutationItem &, TShopifyPayload &) -> std::optional<bool> {
        bool exists = true;
        // Tests whether there was an answer, not the quantity: a level holding 0 still counts as
        // answered. Taking a failed read for a missing level would report a removal that may not
        // have happened.
        if (!StoreAvailable(ALevelID, exists))
            return std::nullopt;
        return !exists;
    });
    item->SetOnFinish(std::move(AOnFinish));
    return QueueRecorded(std::move(item), qel::KLevelRows, {ItemOfLevel(ALevelID)});
}

QString TModelInventoryLevelsApiData::ActivateDocument()
{
    auto root = TGraphQLObject::Mutation(KActivate);
    root->AddVariable(QStringLiteral("inventoryItemId"),
                      TGraphQLObjectHelper::NonNullType(QStringLiteral("ID")))
        ->AddVariable(QStringLiteral("locationId"),
                      TGraphQLObjectHelper::NonNullType(QStringLiteral("ID")));
    TGraphQLObject *field =
        root->EnterField(KActivate)
            ->AddArgument(QStringLiteral("inventoryItemId"),
                          TGQLParam(QStringLiteral("inventoryItemId")))
            ->AddArgument(QStringLiteral("locationId"), TGQLParam(QStringLiteral("locationId")));
    field->EnterField(QStringLiteral("inventoryLevel"))
        ->AddField({QStringLiteral("id"), QStringLiteral("available")});
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

QString TModelInventoryLevelsApiData::DeactivateDocument()
{
    auto root = TGraphQLObject::Mutation(KDeactivate);
    root->AddVariable(QStringLiteral("inventoryLevelId"),
                      TGraphQLObjectHelper::NonNullType(QStringLiteral("ID")));
    TGraphQLObject *field = root->EnterField(KDeactivate)
                                ->AddArgument(QStringLiteral("inventoryLevelId"),
                                              TGQLParam(QStringLiteral("inventoryLevelId")));
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

// Returns false, with nothing queued, for a row without an ID or one whose "available" is
// unmodified.
bool TModelInventoryLevelsApiData::DoUpdate(TEntityBase *AEntity)
{
    if (!AEntity)
        return false;
    const TShopifyID id = AEntity->GetValueAsString(QStringLiteral("id"));
    TEntityField *available = nullptr;
    if (TShopifyIDHelper::IsEmpty(id) || !AEntity->FindModifiedField(KAvailable, available))
        return false;
    auto item = NewItemOf<TMutationInventoryLevelSet>();
    if (!item)
        return false;
    // Just the wanted quantity is passed on; the row's old value is not needed, as RunTask asks
    // the store for the current one.
    item->SetTarget(id, available->AsInteger());
    item->SetFailureText(LevelCaption(id, LocationName(id)) +
                         QStringLiteral(": the available quantity not saved"));
    return QueueRecorded(std::move(item), qel::KLevelRows, {ItemOfLevel(id)});
}

// ---- TMutationInventoryLevelSet --------------------------------------------------------------

TMutationInventoryLevelSet::TMutationInventoryLevelSet()
{
    // Name and document are the same for every level, so they are set once; the variables have to
    // wait until RunTask knows the delta.
    FMutationName = KAdjust;
    FInputQuery = TModelInventoryLevelsApiData::AdjustQuantityDocument();
}

// Has to be called before the item runs: RunTask takes both the level to read and the quantity to
// reach from here.
void TMutationInventoryLevelSet::SetTarget(const TShopifyID &ALevelID, int AAvailable)
{
    FID = ALevelID;
    FTarget = AAvailable;
}

// Shared by RunTask and StoreAvailable, so the quantity the delta is based on and the one checked
// afterwards are read the same way.
QString TMutationInventoryLevelSet::LevelQuery()
{
    auto root = TGraphQLObject::Query(QStringLiteral("InventoryLevelAvailable"));
    root->AddVariable(QStringLiteral("id"),
                      TGraphQLObjectHelper::NonNullType(QStringLiteral("ID")));
    root->EnterField(QStringLiteral("inventoryLevel"))
        ->AddArgument(QStringLiteral("id"), TGQLParam(QStringLiteral("id")))
        ->AddField({QStringLiteral("id"), KAvailable});
    return root->ToString();
}

void TMutationInventoryLevelSet::RunTask()
{
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IShopifyConnection> connection = core ? core->ApiConnection() : nullptr;
    TShopifyInventoryLevel level;
    // This text stands when there is no connection; otherwise GraphQL gets the string to report
    // its own error in.
    QString error = QStringLiteral("No store connection");
    qel::TJson vars = qel::TJson::object();
    vars["id"] = FID.toStdString();
    if (connection &&
        connection->GraphQL(LevelQuery(), QStringLiteral("inventoryLevel"), &level,
                            std::optional<qel::TJson>(std::move(vars)), &error) &&
        level.ID().isEmpty())
        error = QStringLiteral("the store has no such inventory level");
    // One test covers a missing connection, a query that filled nothing in and a level the store
    // does not have. No adjustment has been sent at this point, so the item ends as refused with
    // the reason.
    if (level.ID().isEmpty()) {
        EndUnsent(
            TMutationResult::Refused,
            QStringLiteral("The quantity of inventory level %1 was not saved: %2").arg(FID, error));
        return;
    }
    const int old = level.Available();
    // With a target of 12 and 9 in the store the delta is 3; with 12 already there it is 0 and the
    // item ends as confirmed without a mutation.
    const int delta = FTarget - old;
    if (delta == 0) {
        EndUnsent(TMutationResult::Confirmed, QString());
        return;
    }
    // Set here because the quantity before the change is known only now, and before the base
    // RunTask sends anything. In the example above, 12 found later means applied and 9 means not
    // applied.
    SetAppliedCheck([id = FID, old, delta](TMutationItem &, TShopifyPayload &) {
        return AdjustApplied(id, old, delta);
    });
    FInputVariable = TModelInventoryLevelsApiData::AdjustQuantityVariables(FID, delta);
    TMutationItem::RunTask();
}
