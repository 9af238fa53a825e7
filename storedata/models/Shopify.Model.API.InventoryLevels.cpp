#include "Shopify.Model.API.InventoryLevels.h"

#include "Qel.JsonWriter.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.API.Types.h"
#include "Shopify.Services.h"

namespace {
const QString KAvailable = QStringLiteral("available");
const QString KAdjust = QStringLiteral("inventoryAdjustQuantity");
} // namespace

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

bool TModelInventoryLevelsApiData::AdjustQuantity(const TShopifyID &ALevelID, int ADelta,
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
    item->SetOnFinish(std::move(AOnFinish));
    return QueueItem(std::move(item));
}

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
    item->SetTarget(id, available->AsInteger());
    return QueueItem(std::move(item));
}

// ---- TMutationInventoryLevelSet --------------------------------------------------------------

TMutationInventoryLevelSet::TMutationInventoryLevelSet()
{
    FMutationName = KAdjust;
    FInputQuery = TModelInventoryLevelsApiData::AdjustQuantityDocument();
}

void TMutationInventoryLevelSet::SetTarget(const TShopifyID &ALevelID, int AAvailable)
{
    FID = ALevelID;
    FTarget = AAvailable;
}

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
    QString error = QStringLiteral("No store connection");
    qel::TJson vars = qel::TJson::object();
    vars["id"] = FID.toStdString();
    if (connection &&
        connection->GraphQL(LevelQuery(), QStringLiteral("inventoryLevel"), &level,
                            std::optional<qel::TJson>(std::move(vars)), &error) &&
        level.ID().isEmpty())
        error = QStringLiteral("the store has no such inventory level");
    if (level.ID().isEmpty()) {
        DoError(
            QStringLiteral("The quantity of inventory level %1 was not saved: %2").arg(FID, error));
        DoFinish(nullptr);
        return;
    }
    const int delta = FTarget - level.Available();
    if (delta == 0) {
        DoFinish(nullptr);
        return;
    }
    FInputVariable = TModelInventoryLevelsApiData::AdjustQuantityVariables(FID, delta);
    TMutationItem::RunTask();
}
