/*
 * Builds the GraphQL document that updates a product variant and queues it with the data of a
 * saved record. DoUpdate takes the ID from the entity, lets TShopifyProductVariantInput turn the
 * fields into JSON, wraps that as the variable "input" and queues it with the text from
 * VariantUpdateDocument. A modified country of origin then goes through TModelInventoryItemApiData
 * as a separate update, addressed to the inventory item.
 */
#include "Shopify.Model.API.Variant.h"

#include "Shopify.API.Input.Types.h"
#include "Shopify.Model.API.InventoryItem.h"
#include "Shopify.Model.Entity.h"

// The name "input" must agree in three places: the variable declared here, the argument that
// refers to it, and the key DoUpdate sets in its variables.
QString TModelVariantApiData::VariantUpdateDocument()
{
    auto root = TGraphQLObject::Mutation(QStringLiteral("productVariantUpdate"));
    root->AddVariable(QStringLiteral("input"), QStringLiteral("ProductVariantInput!"));
    TGraphQLObject *field = root->EnterField(QStringLiteral("productVariantUpdate"))
                                ->AddArgument(QStringLiteral("input"),
                                              TGQLParam(QStringLiteral("input")));
    field->EnterField(QStringLiteral("productVariant"))
        ->AddFragment(QStringLiteral("VariantData"));
    // The errors are requested on the mutation field itself, beside productVariant, not inside it.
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
    // Each EnterField in this chain steps one level down, so amount and currencyCode land in
    // unitCost. The fields after it start again from the fragment.
    fragment->EnterField(QStringLiteral("inventoryItem"))
        ->AddField({QStringLiteral("id"), QStringLiteral("requiresShipping"),
                    QStringLiteral("tracked"), QStringLiteral("countryCodeOfOrigin"),
                    QStringLiteral("provinceCodeOfOrigin"), QStringLiteral("harmonizedSystemCode")})
        ->EnterField(QStringLiteral("unitCost"))
        ->AddField({QStringLiteral("amount"), QStringLiteral("currencyCode")});
    fragment->AddField({QStringLiteral("position"), QStringLiteral("createdAt"),
                        QStringLiteral("updatedAt")});
    return root->ToString();
}

bool TModelVariantApiData::DoUpdate(TEntityBase *AEntity)
{
    if (!AEntity)
        return false;
    const TShopifyID id = AEntity->GetValueAsString(QStringLiteral("id"));
    // Without an ID there is no variant to address, so nothing is queued, not even the country
    // change further down.
    if (TShopifyIDHelper::IsEmpty(id))
        return false;
    TShopifyProductVariantInput input;
    input.LoadData(*AEntity);
    qel::TJson json = input.ToJson();
    // A cleared code is sent as null, which clears it in the store.
    if (input.HarmonizedSystemCode().HasValue() && input.HarmonizedSystemCode().Value().isEmpty())
        json["harmonizedSystemCode"] = nullptr;
    qel::TJson vars = qel::TJson::object();
    vars["input"] = std::move(json);
    const bool result = QueueItem(NewItem(QStringLiteral("productVariantUpdate"), id,
                                          VariantUpdateDocument(), vars));

    TEntityField *country = nullptr;
    if (AEntity->FindModifiedField(QStringLiteral("countryCodeOfOrigin"), country)) {
        // This temporary entity holds just the ID and the country. Its ID comes from
        // inventory_item_id, not from the variant's own id.
        TEntityInventoryItem item(AEntity->TableName());
        item.CreateField(QStringLiteral("id"))
            ->SetFieldValue(AEntity->GetValueAsString(QStringLiteral("inventory_item_id")));
        TEntityField *field = item.CreateField(QStringLiteral("countryCodeOfOrigin"));
        field->SetFieldValue(country->Value());
        field->SetIsModified(true);
        TModelInventoryItemApiData().Update(&item);
    }
    return result;
}
