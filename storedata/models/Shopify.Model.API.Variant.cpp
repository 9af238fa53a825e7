#include "Shopify.Model.API.Variant.h"

#include "Shopify.API.Input.Types.h"
#include "Shopify.Model.API.InventoryItem.h"
#include "Shopify.Model.Entity.h"

QString TModelVariantApiData::VariantUpdateDocument()
{
    auto root = TGraphQLObject::Mutation(QStringLiteral("productVariantUpdate"));
    root->AddVariable(QStringLiteral("input"), QStringLiteral("ProductVariantInput!"));
    TGraphQLObject *field =
        root->EnterField(QStringLiteral("productVariantUpdate"))
            ->AddArgument(QStringLiteral("input"), TGQLParam(QStringLiteral("input")));
    field->EnterField(QStringLiteral("productVariant"))->AddFragment(QStringLiteral("VariantData"));
    TGraphQLObjectHelper::AddUserErrors(field);

    TGraphQLObject *fragment = root->EnterFragmentDefinition(QStringLiteral("VariantData"),
                                                             QStringLiteral("ProductVariant"));
    fragment->AddField({QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("sku"),
                        QStringLiteral("barcode"), QStringLiteral("displayName"),
                        QStringLiteral("availableForSale"), QStringLiteral("inventoryQuantity"),
                        QStringLiteral("inventoryPolicy"), QStringLiteral("price"),
                        QStringLiteral("compareAtPrice"), QStringLiteral("taxable"),
                        QStringLiteral("taxCode"), QStringLiteral("weight"),
                        QStringLiteral("weightUnit")});
    fragment->EnterField(QStringLiteral("inventoryItem"))
        ->AddField({QStringLiteral("id"), QStringLiteral("requiresShipping"),
                    QStringLiteral("tracked"), QStringLiteral("countryCodeOfOrigin"),
                    QStringLiteral("provinceCodeOfOrigin"), QStringLiteral("harmonizedSystemCode")})
        ->EnterField(QStringLiteral("unitCost"))
        ->AddField({QStringLiteral("amount"), QStringLiteral("currencyCode")});
    fragment->AddField(
        {QStringLiteral("position"), QStringLiteral("createdAt"), QStringLiteral("updatedAt")});
    return root->ToString();
}

qel::TJson TModelVariantApiData::VariantInputJson(TShopifyProductVariantInput &AInput)
{
    qel::TJson json = AInput.ToJson();
    if (AInput.HarmonizedSystemCode().HasValue() && AInput.HarmonizedSystemCode().Value().isEmpty())
        json["harmonizedSystemCode"] = nullptr;
    return json;
}

bool TModelVariantApiData::DoUpdate(TEntityBase *AEntity)
{
    if (!AEntity)
        return false;
    const TShopifyID id = AEntity->GetValueAsString(QStringLiteral("id"));
    if (TShopifyIDHelper::IsEmpty(id))
        return false;
    TShopifyProductVariantInput input;
    input.LoadData(*AEntity);
    qel::TJson vars = qel::TJson::object();
    vars["input"] = VariantInputJson(input);
    const bool result = QueueItem(
        NewItem(QStringLiteral("productVariantUpdate"), id, VariantUpdateDocument(), vars));

    TEntityField *country = nullptr;
    if (AEntity->FindModifiedField(QStringLiteral("countryCodeOfOrigin"), country)) {
        TEntityInventoryItem item(AEntity->TableName());
        const TShopifyID itemID = AEntity->GetValueAsString(QStringLiteral("inventory_item_id"));
        item.CreateField(QStringLiteral("id"))->SetFieldValue(itemID);
        TEntityField *field = item.CreateField(QStringLiteral("countryCodeOfOrigin"));
        field->SetFieldValue(country->Value());
        field->SetIsModified(true);
        if (!TShopifyIDHelper::IsEmpty(itemID)) {
            TModelInventoryItemApiData().Update(&item);
        } else if (auto update = NewItemOf<TMutationVariantInventoryItemUpdate>()) {
            // The row does not name its inventory item: the store's variant does.
            update->SetVariant(id, TModelInventoryItemApiData::InputJson(item));
            QueueItem(std::move(update));
        }
    }
    return result;
}
