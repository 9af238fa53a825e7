/*
 * Builds a product variant mutation from a saved row and queues it. A null entity or an empty ID
 * ends the save with false. Unlike a mutation with a separate id variable, this document declares
 * input alone, so all the row's data travels in that one object.
 */
#include "Shopify.Model.API.InventoryLevels.h"

#include "Shopify.API.Input.Types.h"

QString TModelInventoryLevelsApiData::InventoryLevelDocument()
{
    // The caller needs nothing from the reply but its errors.
    auto root = TGraphQLObject::Mutation(QStringLiteral("productVariantUpdate"));
    root->AddVariable(QStringLiteral("input"), QStringLiteral("ProductVariantInput!"));
    TGraphQLObject *field = root->EnterField(QStringLiteral("productVariantUpdate"))
                                ->AddArgument(QStringLiteral("input"),
                                              TGQLParam(QStringLiteral("input")));
    // This chain descends into nested selections, while field still points at the mutation itself,
    // so the user errors below are added at that level.
    field->EnterField(QStringLiteral("productVariant"))
        ->AddField(QStringLiteral("id"))
        ->EnterField(QStringLiteral("inventoryItem"))
        ->AddField(QStringLiteral("id"));
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

bool TModelInventoryLevelsApiData::DoUpdate(TEntityBase *AEntity)
{
    if (!AEntity)
        return false;
    const TShopifyID id = AEntity->GetValueAsString(QStringLiteral("id"));
    if (TShopifyIDHelper::IsEmpty(id))
        return false;
    TShopifyProductVariantInput input;
    input.LoadData(*AEntity);
    qel::TJson vars = qel::TJson::object();
    vars["input"] = input.ToJson();
    return QueueItem(
        NewItem(QStringLiteral("productVariantUpdate"), id, InventoryLevelDocument(), vars));
}
