/*
 * Reads chosen records again from the store and brings the local database tables in line with
 * them. Work comes in two phases: Fetch sends the queries and gathers the replies in FFound, then
 * Write handles one ID at a time from that memory without using the network. An ID that Fetch did
 * not find counts as deleted in the store and loses its local rows, so Write must follow a Fetch
 * that returned true. The node readers share this flow and differ in selection and SQL; the media
 * reader has its own version working on product objects.
 */
#include "Shopify.Model.StoreRows.h"

#include <QSqlRecord>

#include "Qel.API.Types.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Messaging.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Types.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Model.API.Product.Media.h"
#include "Shopify.Model.CacheData.Product.Media.h"
#include "Shopify.Services.h"

namespace {
// IDs sent in one query: 250 IDs go out as 100, 100 and 50.
constexpr qsizetype KNodesBatch = 100;

// Follows a dotted path through nested objects and returns a pointer into AObject, valid only
// while that object lives and is not changed. A missing key gives nullptr, but a key present with
// a JSON null gives a pointer to that null, so callers must still test the type.
const qel::TJson *Member(const qel::TJson &AObject, const char *APath)
{
    const qel::TJson *node = &AObject;
    for (const QString &key : QString::fromLatin1(APath).split(QLatin1Char('.'))) {
        // Stops at a null or a list along the way. With "inventoryItem.unitCost.amount" and a null
        // unitCost, the step to "amount" ends here with nullptr.
        if (!node->is_object())
            return nullptr;
        const auto found = node->find(key.toStdString());
        if (found == node->end())
            return nullptr;
        node = &*found;
    }
    return node;
}

// Anything but a JSON string, including a missing member or a number, becomes an empty text, so
// the result can be used with toString without a check.
QVariant Text(const qel::TJson &AObject, const char *APath)
{
    const qel::TJson *value = Member(AObject, APath);
    return value && value->is_string() ? QVariant(QString::fromStdString(value->get<std::string>()))
                                       : QVariant(QString());
}

// Money comes as a decimal text; none stays NULL.
QVariant Money(const qel::TJson &AObject, const char *APath)
{
    // The text "19.90" becomes 19.9. A plain JSON number is taken too, and a missing member or a
    // null gives an invalid variant.
    const qel::TJson *value = Member(AObject, APath);
    if (value && value->is_string())
        return QString::fromStdString(value->get<std::string>()).toDouble();
    if (value && value->is_number())
        return value->get<double>();
    return QVariant();
}

// Turns true and false into 1 and 0 for the database columns; a missing member, a null or a text
// gives an invalid variant.
QVariant Number(const qel::TJson &AObject, const char *APath)
{
    const qel::TJson *value = Member(AObject, APath);
    if (value && value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    // Must come before the general number test, which whole numbers also pass; they would then be
    // stored as floating point.
    if (value && value->is_number_integer())
        return value->get<qint64>();
    if (value && value->is_number())
        return value->get<double>();
    return QVariant();
}

// Queued so that the listeners run on the main thread and not inside the caller's database work.
// The message is created there as well.
void QueueVariantsRefresh()
{
    TMainThread::Queue([] {
        TMessageManager::DefaultManager().SendMessage(
            nullptr, new TMessageMassChangerVariantsRefresh(false));
    });
}
} // namespace

namespace qel {
// ---- TNodeRowsReader -------------------------------------------------------------------------

TNodeRowsReader::TNodeRowsReader(QString AType, QString ASelection)
    : FType(std::move(AType)), FSelection(std::move(ASelection))
{
}

// Returns false when there is no connection, a query fails or the reply has no node list. Batches
// read before a failure stay in FFound, so the result must be checked: writing after false would
// treat the unread IDs as deleted. An empty ID list succeeds without a query.
bool TNodeRowsReader::Fetch(const QList<TShopifyID> &AIDs)
{
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IShopifyConnection> connection = core ? core->ApiConnection() : nullptr;
    if (!connection)
        return false;
    // The inline fragment selects fields on FType alone. An ID that belongs to another type yields
    // a node without "id", which is then skipped like an unknown one.
    const QString query = QStringLiteral("query($ids: [ID!]!) { nodes(ids: $ids) { ... on ") +
                          FType + QStringLiteral(" { ") + FSelection + QStringLiteral(" } } }");
    for (qsizetype first = 0; first < AIDs.size(); first += KNodesBatch) {
        TJson list = TJson::array();
        // The slice is shortened at the end of the list, so the last batch may be smaller.
        for (const TShopifyID &id : AIDs.mid(first, KNodesBatch))
            list.push_back(id.toStdString());
        TJson vars = TJson::object();
        vars["ids"] = std::move(list);
        qel::TRawReply reply;
        QString error;
        if (!connection->GraphQL(query, QString(), &reply, std::optional<TJson>(std::move(vars)),
                                 &error)) {
            Log::e(FType + QStringLiteral(" rows not read again: ") + error);
            return false;
        }
        const TJson *nodes = Member(reply.Json(), "nodes");
        if (!nodes || !nodes->is_array())
            return false;
        for (const TJson &node : *nodes) {
            const QVariant id = Text(node, "id");
            // Unknown IDs come back as null nodes and have no "id". Leaving them out of FFound is
            // what later makes Write remove their rows.
            if (!id.toString().isEmpty())
                FFound[id.toString()] = node;
        }
    }
    return true;
}

// Chooses between the subclass hooks: a fetched node goes to WriteRow, a missing one to RemoveRow.
// The result is that of their SQL.
bool TNodeRowsReader::Write(IDataConnection &AData, const TShopifyID &AID)
{
    const auto found = FFound.find(AID);
    return found == FFound.end() ? RemoveRow(AData, AID) : WriteRow(AData, AID, found->second);
}

// ASQL must have one placeholder, filled with AID, and the wanted text in its first column.
// Without a matching row the result is empty.
QString TNodeRowsReader::FirstText(IDataConnection &AData, const QString &ASQL,
                                   const TShopifyID &AID)
{
    std::vector<QSqlRecord> rows;
    AData.OpenRows(ASQL, rows, {AID});
    return rows.empty() ? QString() : rows.front().value(0).toString();
}

// ---- TVariantRowsReader ----------------------------------------------------------------------

TVariantRowsReader::TVariantRowsReader()
    : TNodeRowsReader(QStringLiteral("ProductVariant"),
                      QStringLiteral("id title displayName sku barcode price compareAtPrice "
                                     "taxable taxCode weight weightUnit inventoryPolicy "
                                     "inventoryQuantity updatedAt inventoryItem { id "
                                     "requiresShipping tracked countryCodeOfOrigin "
                                     "provinceCodeOfOrigin harmonizedSystemCode unitCost { "
                                     "amount } }"))
{
}

// Updates an existing row; an ID that is not in the table changes nothing, since no row is
// inserted.
bool TVariantRowsReader::WriteRow(IDataConnection &AData, const TShopifyID &AID, const TJson &ANode)
{
    // The values are bound by position: their order must match the placeholders in the statement
    // below, with AID last for the WHERE clause.
    QVariantList values{Text(ANode, "title"),
                        Text(ANode, "displayName"),
                        Text(ANode, "sku"),
                        Text(ANode, "barcode"),
                        Money(ANode, "price"),
                        Money(ANode, "compareAtPrice"),
                        Number(ANode, "taxable"),
                        Text(ANode, "taxCode"),
                        Number(ANode, "weight"),
                        Text(ANode, "weightUnit"),
                        Text(ANode, "inventoryPolicy"),
                        Number(ANode, "inventoryQuantity"),
                        Text(ANode, "updatedAt"),
                        Number(ANode, "inventoryItem.requiresShipping"),
                        Number(ANode, "inventoryItem.tracked"),
                        Text(ANode, "inventoryItem.countryCodeOfOrigin"),
                        Text(ANode, "inventoryItem.provinceCodeOfOrigin"),
                        Text(ANode, "inventoryItem.harmonizedSystemCode"),
                        Money(ANode, "inventoryItem.unitCost.amount"),
                        AID};
    // COALESCE keeps the stored cost when the reply has none: with a stored 7.5 and a null
    // unitCost, 7.5 stays. The other columns take what the reply gives, so a missing
    // compareAtPrice clears the old one.
    return AData.ExecSQL(
        QStringLiteral("UPDATE variants SET title = ?, displayName = ?, sku = ?, barcode = ?, "
                       "price = ?, compareAtPrice = ?, taxable = ?, taxCode = ?, weight = ?, "
                       "weightUnit = ?, inventoryPolicy = ?, inventoryQuantity = ?, "
                       "updatedAt = ?, requiresShipping = ?, tracked = ?, "
                       "countryCodeOfOrigin = ?, provinceCodeOfOrigin = ?, "
                       "harmonizedSystemCode = ?, unitCost = COALESCE(?, unitCost) WHERE id = ?"),
        values);
}

bool TVariantRowsReader::RemoveRow(IDataConnection &AData, const TShopifyID &AID)
{
    return AData.ExecSQL(QStringLiteral("DELETE FROM variants WHERE id = ?"), {AID});
}

// Reads through the variants row, so it has to be called before Write deletes that row; afterwards
// it returns an empty text.
QString TVariantRowsReader::ProductTitle(IDataConnection &AData, const TShopifyID &AID) const
{
    return FirstText(AData,
                     QStringLiteral("SELECT p.title FROM variants v JOIN products p ON p.id = "
                                    "v.id_parent WHERE v.id = ?"),
                     AID);
}

// Tells the views that show variants to load the changed rows again.
void TVariantRowsReader::Written() const
{
    QueueVariantsRefresh();
}

// ---- TInventoryItemRowsReader ----------------------------------------------------------------

TInventoryItemRowsReader::TInventoryItemRowsReader()
    : TNodeRowsReader(QStringLiteral("InventoryItem"), QStringLiteral("id countryCodeOfOrigin"))
{
}

// The country of origin is kept in two tables, and both must agree. The second update runs only if
// the first succeeded; when it fails, the result is false although the first has already been
// executed.
bool TInventoryItemRowsReader::WriteRow(IDataConnection &AData, const TShopifyID &AID,
                                        const TJson &ANode)
{
    const QVariant country = Text(ANode, "countryCodeOfOrigin");
    return AData.ExecSQL(
               QStringLiteral("UPDATE inventory_items SET countryCodeOfOrigin = ? WHERE id = ?"),
               {country, AID}) &&
           AData.ExecSQL(QStringLiteral("UPDATE variants SET countryCodeOfOrigin = ? WHERE "
                                        "inventory_item_id = ?"),
                         {country, AID});
}

bool TInventoryItemRowsReader::RemoveRow(IDataConnection &AData, const TShopifyID &AID)
{
    return AData.ExecSQL(QStringLiteral("DELETE FROM inventory_items WHERE id = ?"), {AID});
}

// The ID is that of an inventory item, so the product is reached through the variant that refers
// to it. Removing the inventory_items row does not affect this query.
QString TInventoryItemRowsReader::ProductTitle(IDataConnection &AData, const TShopifyID &AID) const
{
    return FirstText(AData,
                     QStringLiteral("SELECT p.title FROM variants v JOIN products p ON p.id = "
                                    "v.id_parent WHERE v.inventory_item_id = ?"),
                     AID);
}

// ---- TLevelRowsReader ------------------------------------------------------------------------

TLevelRowsReader::TLevelRowsReader()
    : TNodeRowsReader(QStringLiteral("InventoryItem"),
                      QStringLiteral("id inventoryLevels(first: 100) { edges { node { id "
                                     "available incoming location { id name } } } }"))
{
}

// Replaces the item's levels as a whole, then stores their sum as the variant's quantity.
// Available amounts of 5, null and 3 give three rows and a quantity of 8.
bool TLevelRowsReader::WriteRow(IDataConnection &AData, const TShopifyID &AID, const TJson &ANode)
{
    // Deleting first removes levels of locations that the reply no longer lists; the inserts alone
    // would leave them behind.
    if (!RemoveRow(AData, AID))
        return false;
    const TJson *edges = Member(ANode, "inventoryLevels.edges");
    qint64 total = 0;
    // Without an edge list the loop runs over an empty array, so the item ends with no levels and
    // a quantity of 0. The choice yields a temporary copy that lives as long as the loop, which
    // keeps the level pointers valid in its body.
    for (const TJson &edge : edges && edges->is_array() ? *edges : TJson::array()) {
        const TJson *level = Member(edge, "node");
        if (!level)
            continue;
        const QVariant available = Number(*level, "available");
        // An unknown amount adds 0 to the sum, while the row itself still receives the invalid
        // variant and not a 0.
        total += available.toLongLong();
        if (!AData.ExecSQL(QStringLiteral("INSERT OR REPLACE INTO inventory_levels ( id, "
                                          "inventory_item_id, location_id, location_name, "
                                          "available, incoming ) VALUES ( ?, ?, ?, ?, ?, ? )"),
                           {Text(*level, "id"), AID, Text(*level, "location.id"),
                            Text(*level, "location.name"), available, Number(*level, "incoming")}))
            return false;
    }
    return AData.ExecSQL(
        QStringLiteral("UPDATE variants SET inventoryQuantity = ? WHERE inventory_item_id = ?"),
        {total, AID});
}

// Also the first step of WriteRow. Called alone for a vanished item, it leaves the quantity in
// variants as it is.
bool TLevelRowsReader::RemoveRow(IDataConnection &AData, const TShopifyID &AID)
{
    return AData.ExecSQL(QStringLiteral("DELETE FROM inventory_levels WHERE inventory_item_id = ?"),
                         {AID});
}

QString TLevelRowsReader::ProductTitle(IDataConnection &AData, const TShopifyID &AID) const
{
    return FirstText(AData,
                     QStringLiteral("SELECT p.title FROM variants v JOIN products p ON p.id = "
                                    "v.id_parent WHERE v.inventory_item_id = ?"),
                     AID);
}

// The quantity shown with a variant comes from the levels, so the variant views must reload here
// too.
void TLevelRowsReader::Written() const
{
    QueueVariantsRefresh();
}
} // namespace qel

namespace qel {
// ---- TMediaRowsReader ------------------------------------------------------------------------

bool TMediaRowsReader::Fetch(const QList<TShopifyID> &AIDs)
{
    // Here the IDs are product IDs and one query is sent per product, unlike the batches of the
    // node readers. The first failure ends the loop with false; products read so far remain in
    // FFound, so Write should not follow.
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IShopifyConnection> connection = core ? core->ApiConnection() : nullptr;
    if (!connection)
        return false;
    for (const TShopifyID &id : AIDs) {
        auto product = std::make_unique<TShopifyProduct>();
        QString error;
        if (!connection->GraphQL(TModelProductMediaApiData::MediaQuery(), QStringLiteral("product"),
                                 product.get(),
                                 TModelProductMediaApiData::MediaQueryVariables(
                                     id, TModelProductMediaApiData::KShownMedia),
                                 &error)) {
            Log::e(QStringLiteral("Media not read again: ") + error);
            return false;
        }
        // A product the store does not know leaves the object without an ID. It is not kept, and
        // Write then sees it as deleted.
        if (!product->ID().isEmpty())
            FFound[id] = std::move(product);
    }
    return true;
}

bool TMediaRowsReader::Write(IDataConnection &AData, const TShopifyID &AID)
{
    const auto found = FFound.find(AID);
    // A product that was not found gives an empty list, so the replacement below has no media rows
    // to put in. The limit KShownMedia is the same as in the query, which keeps both sides at one
    // number of media.
    const QList<QVariantMap> rows =
        found == FFound.end() ? QList<QVariantMap>()
                              : TModelProductMediaApiData::MediaRows(
                                    *found->second, AID, TModelProductMediaApiData::KShownMedia);
    return TModelCacheDataProductMedia::ReplaceProductMedia(AData, AID, rows);
}

QString TMediaRowsReader::ProductTitle(IDataConnection &AData, const TShopifyID &AID) const
{
    // The ID is already a product's, so the title is read directly without a join over variants.
    return TNodeRowsReader::FirstText(
        AData, QStringLiteral("SELECT title FROM products WHERE id = ?"), AID);
}
} // namespace qel
