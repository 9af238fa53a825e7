/*
 * Builds the GraphQL mutation for a saved inventory item and queues it with its variables.
 * DoUpdate turns away a null entity or an empty ID before it builds anything. The document
 * declares two variables, id and input, and DoUpdate has to fill both under those same names.
 */
#include "Shopify.Model.API.InventoryItem.h"

#include "Shopify.API.Input.Types.h"

QString TModelInventoryItemApiData::InventoryItemUpdateDocument()
{
    auto root = TGraphQLObject::Mutation(QStringLiteral("inventoryItemUpdate"));
    root->AddVariable(QStringLiteral("id"), QStringLiteral("ID!"))
        ->AddVariable(QStringLiteral("input"), QStringLiteral("InventoryItemUpdateInput!"));
    TGraphQLObject *field =
        root->EnterField(QStringLiteral("inventoryItemUpdate"))
            ->AddArgument(QStringLiteral("id"), TGQLParam(QStringLiteral("id")))
            ->AddArgument(QStringLiteral("input"), TGQLParam(QStringLiteral("input")));
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

bool TModelInventoryItemApiData::DoUpdate(TEntityBase *AEntity)
{
    if (!AEntity)
        return false;
    const TShopifyID id = AEntity->GetValueAsString(QStringLiteral("id"));
    if (TShopifyIDHelper::IsEmpty(id))
        return false;
    TShopifyInventoryItemUpdateInput input;
    input.LoadData(*AEntity);
    // The JSON is patched after ToJson, and only for a code that is set but empty; a code that was
    // never set is left as ToJson wrote it.
    qel::TJson json = input.ToJson();
    // An empty code is no country: null clears it, "" would be refused.
    if (input.CountryCodeOfOrigin().HasValue() && input.CountryCodeOfOrigin().Value().isEmpty())
        json["countryCodeOfOrigin"] = nullptr;
    qel::TJson vars = qel::TJson::object();
    vars["id"] = id.toStdString();
    vars["input"] = std::move(json);
    return QueueItem(NewItem(QStringLiteral("inventoryItemUpdate"), id,
                             InventoryItemUpdateDocument(), vars));
}
