/*
 * Builds the mutation that updates an inventory item and gets it sent in one of two ways. When the
 * item's id is known, DoUpdate fills a mutation item and queues it. When only the variant is
 * known, TMutationVariantInventoryItemUpdate first reads the inventory item's id as it runs, then
 * sends the same document. Both share the document and the variable builder.
 */
#include "Shopify.Model.API.InventoryItem.h"

#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.API.Types.h"
#include "Shopify.Model.API.Variant.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.Services.h"

namespace {
const QString KInventoryItemUpdate = QStringLiteral("inventoryItemUpdate");

// The keys must match the variables declared in InventoryItemUpdateDocument.
QString UpdateVariables(const TShopifyID &AID, const qel::TJson &AInput)
{
    qel::TJson vars = qel::TJson::object();
    vars["id"] = AID.toStdString();
    vars["input"] = AInput;
    return qel::JsonToString(vars);
}
} // namespace

// The user errors are selected in the reply so that an input the server refuses can be told from a
// saved one.
QString TModelInventoryItemApiData::InventoryItemUpdateDocument()
{
    auto root = TGraphQLObject::Mutation(KInventoryItemUpdate);
    root->AddVariable(QStringLiteral("id"), QStringLiteral("ID!"))
        ->AddVariable(QStringLiteral("input"), QStringLiteral("InventoryItemUpdateInput!"));
    TGraphQLObject *field =
        root->EnterField(KInventoryItemUpdate)
            ->AddArgument(QStringLiteral("id"), TGQLParam(QStringLiteral("id")))
            ->AddArgument(QStringLiteral("input"), TGQLParam(QStringLiteral("input")));
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

// A country that was not set is left as ToJson wrote it, a code such as "CA" passes unchanged, and
// a set but empty one becomes null.
qel::TJson TModelInventoryItemApiData::InputJson(const TEntityBase &AEntity)
{
    TShopifyInventoryItemUpdateInput input;
    input.LoadData(AEntity);
    qel::TJson json = input.ToJson();
    // An empty code is no country: null clears it, "" would be refused.
    if (input.CountryCodeOfOrigin().HasValue() && input.CountryCodeOfOrigin().Value().isEmpty())
        json["countryCodeOfOrigin"] = nullptr;
    return json;
}

// Returns false with nothing queued for a null entity, an empty id or when no mutation item could
// be made.
bool TModelInventoryItemApiData::DoUpdate(TEntityBase *AEntity)
{
    if (!AEntity)
        return false;
    const TShopifyID id = AEntity->GetValueAsString(QStringLiteral("id"));
    if (TShopifyIDHelper::IsEmpty(id))
        return false;
    std::unique_ptr<TMutationItem> item = NewItem();
    if (!item)
        return false;
    item->SetMutationName(KInventoryItemUpdate);
    item->SetID(id);
    item->SetInputQuery(InventoryItemUpdateDocument());
    item->SetInputVariable(UpdateVariables(id, InputJson(*AEntity)));
    item->SetFailureText(TModelVariantApiData::InventoryItemCaption(id) +
                         QStringLiteral(": country of origin not saved"));
    return QueueRecorded(std::move(item), qel::KInventoryItemRows, {id});
}

// ---- TMutationVariantInventoryItemUpdate -----------------------------------------------------

TMutationVariantInventoryItemUpdate::TMutationVariantInventoryItemUpdate()
{
    // Name and document are the same for every variant, so they are set here; the id and variables
    // have to wait for RunTask.
    FMutationName = KInventoryItemUpdate;
    FInputQuery = TModelInventoryItemApiData::InventoryItemUpdateDocument();
}

void TMutationVariantInventoryItemUpdate::SetVariant(const TShopifyID &AVariantID,
                                                     const qel::TJson &AInput)
{
    // Must be set before the task runs. The input is sent as given: the change of an empty country
    // to null happens in InputJson, not here.
    FVariantID = AVariantID;
    FInput = AInput;
}

QString TMutationVariantInventoryItemUpdate::VariantItemQuery()
{
    auto root = TGraphQLObject::Query(QStringLiteral("VariantInventoryItem"));
    root->AddVariable(QStringLiteral("id"), QStringLiteral("ID!"));
    // EnterField steps into the nested object, so the last id belongs to inventoryItem, the first
    // to productVariant.
    root->EnterField(QStringLiteral("productVariant"))
        ->AddArgument(QStringLiteral("id"), TGQLParam(QStringLiteral("id")))
        ->AddField(QStringLiteral("id"))
        ->EnterField(QStringLiteral("inventoryItem"))
        ->AddField(QStringLiteral("id"));
    return root->ToString();
}

void TMutationVariantInventoryItemUpdate::RunTask()
{
    const std::shared_ptr<ICore> core = AppCore();
    // Without a core or connection the read is skipped, FID stays empty and the task ends as
    // refused below.
    const std::shared_ptr<IShopifyConnection> connection = core ? core->ApiConnection() : nullptr;
    TShopifyVariant variant;
    QString error;
    qel::TJson vars = qel::TJson::object();
    vars["id"] = FVariantID.toStdString();
    const bool read =
        connection &&
        connection->GraphQL(VariantItemQuery(), QStringLiteral("productVariant"), &variant,
                            std::optional<qel::TJson>(std::move(vars)), &error);
    // The id alone decides whether to go on, since a read can succeed and still bring no inventory
    // item.
    FID = variant.InventoryItem().ID();
    if (FID.isEmpty()) {
        QString text = QStringLiteral("The country of origin of variant %1 was not saved: its "
                                      "inventory item was not found")
                           .arg(FVariantID);
        // The error text is added only for a failed read.
        if (!read && !error.isEmpty())
            text += QStringLiteral(" (") + error + QStringLiteral(")");
        EndUnsent(TMutationResult::Refused, text);
        return;
    }
    // The base RunTask comes last, as it needs the id and variables filled in just before.
    FInputVariable = UpdateVariables(FID, FInput);
    TMutationItem::RunTask();
}
