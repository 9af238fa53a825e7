/*
 * Turns one saved variant into store mutations and words the messages for those that fail.
 * DoUpdate loads the entity into an input object, queues "productVariantUpdate" with it and, when
 * the country of origin was modified, sends that value on its own through the inventory item. The
 * failure texts are put together while queueing, from titles in the cached variants and products
 * tables and from the modified fields of the entity. Mutations queued directly here are recorded
 * against the variant's cached row.
 */
#include "Shopify.Model.API.Variant.h"

#include <QSqlRecord>

#include "Shopify.API.Input.Types.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Model.API.InventoryItem.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.Model.Entity.h"

namespace {
// AWhere is pasted into the SQL as it stands, so it must be fixed text with exactly one
// placeholder, which AID fills. The left join keeps a variant whose product is not cached; its
// product title then reads as empty.
QString CaptionOf(const QString &AWhere, const TShopifyID &AID)
{
    std::vector<QSqlRecord> rows;
    if (const std::shared_ptr<IDataConnection> data = TModelBase::GetDataConnection())
        data->OpenRows(QStringLiteral("SELECT p.title, v.title FROM variants v LEFT JOIN products "
                                      "p ON p.id = v.id_parent WHERE ") +
                           AWhere,
                       rows, {AID});
    const QString product = rows.empty() ? QString() : rows.front().value(0).toString();
    const QString variant = rows.empty() ? QString() : rows.front().value(1).toString();
    // No connection, no row and a blank product title all end in "A product". A row with an empty
    // product title and the variant title Red gives: A product, variant "Red".
    QString caption = product.trimmed().isEmpty() ? QStringLiteral("A product")
                                                  : QStringLiteral("Product \"%1\"").arg(product);
    if (!variant.trimmed().isEmpty())
        caption += QStringLiteral(", variant \"%1\"").arg(variant);
    return caption;
}
} // namespace

QString TModelVariantApiData::VariantCaption(const TShopifyID &AVariantID)
{
    return CaptionOf(QStringLiteral("v.id = ?"), AVariantID);
}

QString TModelVariantApiData::InventoryItemCaption(const TShopifyID &AItemID)
{
    return CaptionOf(QStringLiteral("v.inventory_item_id = ?"), AItemID);
}

// The names come out in the order of this table, not in the order of the edits: a record with
// barcode and sku modified gives "SKU, barcode". A new editable field needs an entry here to be
// named in messages.
QString TModelVariantApiData::ChangedFieldsText(const TEntityBase &AEntity)
{
    static const std::pair<const char *, const char *> names[] = {
        {"sku", "SKU"},
        {"price", "price"},
        {"compareAtPrice", "compare-at price"},
        {"barcode", "barcode"},
        {"unitCost", "cost"},
        {"taxable", "taxable"},
        {"taxCode", "tax code"},
        {"weight", "weight"},
        {"weightUnit", "weight unit"},
        {"requiresShipping", "requires shipping"},
        {"tracked", "tracked"},
        {"inventoryPolicy", "inventory policy"},
        {"harmonizedSystemCode", "HS code"},
        {"countryCodeOfOrigin", "country of origin"},
        {"position", "position"}};
    QStringList fields;
    TEntityField *field = nullptr;
    for (const auto &[name, shown] : names)
        if (AEntity.FindModifiedField(QLatin1String(name), field))
            fields << QLatin1String(shown);
    // When none of the listed fields is modified, the word "change" keeps the caller's sentence
    // whole: "... : change not saved".
    return fields.isEmpty() ? QStringLiteral("change") : fields.join(QStringLiteral(", "));
}

// The values travel in the $input variable, so the document text is the same for every variant.
// The fragment name used in the selection must match the definition below, or the document is
// invalid GraphQL.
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
    // The chain moves down a level with each EnterField: unitCost is selected inside
    // inventoryItem, while the fields added after it go to the variant again through the fragment
    // pointer.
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
    // HasValue tells a cleared code from one that was not set. Only a set but empty code becomes
    // null; without a value the JSON stays as ToJson wrote it, so this step never clears a code
    // the save did not carry.
    if (AInput.HarmonizedSystemCode().HasValue() && AInput.HarmonizedSystemCode().Value().isEmpty())
        json["harmonizedSystemCode"] = nullptr;
    return json;
}

// The result tells whether the variant update was queued; the outcome of the separate country of
// origin change does not alter it. An entity without an ID is refused before anything is marked or
// queued.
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
    std::unique_ptr<TMutationItem> item =
        NewItem(QStringLiteral("productVariantUpdate"), id, VariantUpdateDocument(), vars);
    // Without a mutation controller there is no item to label; the null pointer still goes on to
    // QueueRecorded, which answers false for it.
    if (item)
        item->SetFailureText(VariantCaption(id) + QStringLiteral(": ") +
                             ChangedFieldsText(*AEntity) + QStringLiteral(" not saved"));
    const bool result = QueueRecorded(std::move(item), qel::KVariantRows, {id});

    TEntityField *country = nullptr;
    if (AEntity->FindModifiedField(QStringLiteral("countryCodeOfOrigin"), country)) {
        // A separate entity carries just the item's ID and the country, so no other variant field
        // reaches the inventory item. It hides the outer item, which has already been moved into
        // the queue.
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
            update->SetFailureText(VariantCaption(id) +
                                   QStringLiteral(": country of origin not saved"));
            // The variant row is the one recorded, since the ID of the inventory item is not known
            // in this branch.
            QueueRecorded(std::move(update), qel::KVariantRows, {id});
        }
    }
    return result;
}
