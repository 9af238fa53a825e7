/*
 * Turns edited product entities into GraphQL mutations, queues them, and keeps the local products
 * table in step with what the store answers. A save enters at DoUpdate and leaves as a bulk run, a
 * create or an update; deletes enter at DoDelete. FPendingCreates and FDeletedDrafts, keyed by
 * temporary ID, hold what happens to a draft while its create is on its way, and ProductCreated
 * settles both once the reply has come. An update that was not confirmed, or a delete without a
 * confirming ID, goes to RowsNotSaved unless it was cancelled. A confirmed update goes to
 * RowConfirmed.
 */
#include "Shopify.Model.API.Product.h"

#include <climits>
#include <optional>

#include <QDateTime>
#include <QSet>
#include <QSqlRecord>

#include "Qel.DataSet.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Messaging.h"
#include "Qel.Variants.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.Model.Entity.h"
#include "Shopify.Services.h"

namespace {
// These names serve both as entity fields and as columns of the products table: SeoPartner looks
// them up among the modified fields, and FindStoredValue puts them into its SELECT.
const QString KSeoTitle = QStringLiteral("seo_title");
const QString KSeoDescription = QStringLiteral("seo_description");

// GraphQL variables are one object keyed by variable name, so a lone product input goes out as
// {"input": {...}}, matching the "input" variable the documents declare.
qel::TJson Wrapped(const char *AKey, qel::TJson AValue)
{
    qel::TJson vars = qel::TJson::object();
    vars[AKey] = std::move(AValue);
    return vars;
}

using qel::KProductRows;

// The merchant's names of the fields of a product input, in the order of the input.
QString ChangedFieldsText(const qel::TJson &AInput)
{
    // Keys that are not listed, such as "id", add nothing to the text. An input holding "id" and
    // "descriptionHtml" gives just "description".
    static const std::map<std::string, QString> names{
        {"title", QStringLiteral("title")},   {"handle", QStringLiteral("handle")},
        {"status", QStringLiteral("status")}, {"productType", QStringLiteral("product type")},
        {"vendor", QStringLiteral("vendor")}, {"descriptionHtml", QStringLiteral("description")},
        {"tags", QStringLiteral("tags")},     {"seo", QStringLiteral("SEO")}};
    QStringList fields;
    // The is_object test stands in the loop condition, before key() is used, so an input that is
    // not an object names no fields and ends in the fallback below.
    for (auto it = AInput.begin(); AInput.is_object() && it != AInput.end(); ++it)
        if (const auto name = names.find(it.key()); name != names.end())
            fields << name->second;
    return fields.isEmpty() ? QStringLiteral("change") : fields.join(QStringLiteral(", "));
}

// How a message names a product: by its title as the merchant sees it.
QString ProductCaption(const QString &ATitle)
{
    // Only the test is trimmed: a title of blanks counts as missing, while a real title is quoted
    // exactly as it was given.
    return ATitle.trimmed().isEmpty() ? QStringLiteral("A product without a title")
                                      : QStringLiteral("Product \"%1\"").arg(ATitle);
}

// The input with the store ID as its first member.
qel::TJson WithID(const TShopifyID &AID, const qel::TJson &AInput)
{
    // An "id" already in AInput is skipped, so AID alone decides which product is written.
    // ReleaseHeld depends on this: the saves it sends as updates were built for a create, with
    // their ID set to empty.
    qel::TJson input = qel::TJson::object();
    input["id"] = AID.toStdString();
    for (auto it = AInput.begin(); it != AInput.end(); ++it)
        if (it.key() != "id")
            input[it.key()] = it.value();
    return input;
}
} // namespace

// The mutation name is also the name of the root field, so creates and updates share one document
// shape. The two flags choose which SEO texts the reply selects; with both false it selects
// neither.
QString TModelProductApiData::ProductDocument(const QString &AMutationName, bool ASeoTitle,
                                              bool ASeoDescription)
{
    auto root = TGraphQLObject::Mutation(AMutationName);
    root->AddVariable(QStringLiteral("input"), QStringLiteral("ProductInput!"));
    TGraphQLObject *field =
        root->EnterField(AMutationName)
            ->AddArgument(QStringLiteral("input"), TGQLParam(QStringLiteral("input")));
    field->EnterField(QStringLiteral("product"))->AddFragment(QStringLiteral("ProductData"));
    TGraphQLObjectHelper::AddUserErrors(field);

    // The reply brings back the SEO texts the input sends, no others.
    QStringList omitted;
    if (!ASeoTitle)
        omitted << KSeoTitle;
    if (!ASeoDescription)
        omitted << KSeoDescription;
    // The name "ProductData" must match the fragment spread entered under "product" above, or the
    // store refuses the document.
    qel::ProductColumns().AddSelection(
        root->EnterFragmentDefinition(QStringLiteral("ProductData"), QStringLiteral("Product")),
        qel::KPayload, omitted);
    return root->ToString();
}

QString TModelProductApiData::ProductDocument(const QString &AMutationName,
                                              const TShopifyProductInput &AInput)
{
    // An input without SEO gives false for both flags, whatever its title and description would
    // say.
    const bool seo = !AInput.Seo().IsEmpty();
    return ProductDocument(AMutationName, seo && AInput.Seo().Title().HasValue(),
                           seo && AInput.Seo().Description().HasValue());
}

QString TModelProductApiData::ProductDeleteDocument()
{
    auto root = TGraphQLObject::Mutation(QStringLiteral("productDelete"));
    root->AddVariable(QStringLiteral("input"), QStringLiteral("ProductDeleteInput!"));
    // The selected "deletedProductId" is the proof of the delete: the finish handler in
    // QueueDelete takes a reply without it as a delete that did not happen.
    TGraphQLObject *field =
        root->EnterField(QStringLiteral("productDelete"))
            ->AddArgument(QStringLiteral("input"), TGQLParam(QStringLiteral("input")))
            ->AddField(QStringLiteral("deletedProductId"));
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

bool TModelProductApiData::DoUpdate(TEntityBase *AEntity)
{
    if (!AEntity)
        return false;
    const bool massEditable = dynamic_cast<TEntityProduct *>(AEntity) ||
                              dynamic_cast<TEntityProductCollections *>(AEntity);
    if (massEditable) {
        // The dynamic casts above vouch for this static cast. An entity of another type skips the
        // block and is saved as a single product.
        const auto &entity = static_cast<const TEntity &>(*AEntity);
        // One selected row, or none, is an ordinary save; the bulk run starts at two.
        if (entity.Selected().size() > 1)
            return QueueMassEdit(entity);
    }

    const TShopifyID id = AEntity->GetValueAsString(QStringLiteral("id"));
    TShopifyProductInput input;
    input.LoadData(*AEntity);
    // The save carries its own copies of the title, flags and JSON, so it can wait in
    // FPendingCreates and be sent later without AEntity.
    TSave save;
    save.Title = AEntity->GetValueAsString(QStringLiteral("title"));
    save.SeoTitle = !input.Seo().IsEmpty() && input.Seo().Title().HasValue();
    save.SeoDescription = !input.Seo().IsEmpty() && input.Seo().Description().HasValue();

    if (TShopifyIDHelper::IsEmpty(id) || TShopifyIDHelper::IsNewID(id)) {
        // The temporary ID means nothing to the store, so it is cleared before the JSON is built.
        // QueueCreate still gets it, to find the draft again when the reply comes.
        input.SetID(QString());
        save.Input = input.ToJson();
        // A second save while the first is being created would create the product twice.
        auto pending = FPendingCreates.find(id);
        if (TShopifyIDHelper::IsNewID(id) && pending != FPendingCreates.end()) {
            // True here means the save was taken over, not that it was sent. ReleaseHeld sends it
            // as an update once the create has brought an ID, or uses the first one held as a new
            // create if it failed.
            pending->second.push_back(std::move(save));
            return true;
        }
        return QueueCreate(id, save);
    }
    save.Input = input.ToJson();
    return QueueUpdate(id, save);
}

// Builds a single item with one set of variables for each product. Three selected rows of which
// one is a local draft give two lines in Vars().
bool TModelProductApiData::QueueMassEdit(const TEntity &AEntity)
{
    auto item = NewItemOf<TMutationBulkOperationRunMutation>();
    if (!item)
        return false;
    item->SetID(AEntity.GetValueAsString(QStringLiteral("id")));
    TShopifyProductInput input;
    input.LoadData(AEntity);
    // One document serves all lines, so the SEO texts in the reply follow what the merchant
    // changed, not the partner texts filled in for each product below.
    item->SetMutation(ProductDocument(QStringLiteral("productUpdate"), input));
    // The mass-edit record is blank but for what the merchant changed: the SEO half that was
    // not changed is each product's own, never the record's.
    const QString partner = SeoPartner(AEntity);
    // The members of the "seo" object have no prefix: the column seo_title is "title" there. An
    // empty partner yields "description" here, but the test on partner below keeps it from being
    // used.
    const std::string partnerKey =
        partner == KSeoTitle ? std::string("title") : std::string("description");
    for (const QVariant &selected : AEntity.Selected()) {
        const TShopifyID id = selected.toString();
        // Rows the store does not know yet are not part of its bulk run.
        if (TShopifyIDHelper::IsLocal(id))
            continue;
        // The same input is used for each row with only the ID exchanged. The JSON is built anew
        // each time, so the SEO text of one product cannot leak into the next line.
        input.SetID(id);
        qel::TJson json = input.ToJson();
        // If only seo_title was changed, the partner is seo_description: each line carries the new
        // title together with that product's own stored description.
        if (!partner.isEmpty() && json.contains("seo")) {
            QVariant value;
            if (FindStoredValue(id, partner, value)) {
                // A stored null stays null; an empty text would replace it.
                if (qel::VarIsNullText(value))
                    json["seo"][partnerKey] = nullptr;
                else
                    json["seo"][partnerKey] = value.toString().toStdString();
            } else {
                // Unknown is left out: an empty text would wipe it in the store.
                json["seo"].erase(partnerKey);
                Log::w(QStringLiteral("TModelProductApiData: the ") + partner +
                       QStringLiteral(" of ") + id +
                       QStringLiteral(" is not known; the mass edit leaves it as it is"));
            }
        }
        // A bulk mutation takes its variables as JSON Lines: a complete object for each run of the
        // document, ended by a newline.
        item->Vars().append(qel::JsonToText(Wrapped("input", std::move(json))));
        item->Vars().append('\n');
    }
    // With only local rows selected there is nothing to send, and the caller gets false instead of
    // an empty bulk run.
    if (item->Vars().isEmpty())
        return false;
    // The watch has to be set before queueing, because QueueItem takes the item over.
    WatchRefusals(*item);
    return QueueItem(std::move(item));
}

// Names the SEO column the merchant did not change when the other one was. Changing both, or
// neither, gives an empty string, since then no stored text has to be filled in. Only the answers
// of FindModifiedField count; the field it hands out is not used.
QString TModelProductApiData::SeoPartner(const TEntityBase &AEntity)
{
    TEntityField *field = nullptr;
    const bool title = AEntity.FindModifiedField(KSeoTitle, field);
    const bool description = AEntity.FindModifiedField(KSeoDescription, field);
    if (title == description)
        return QString();
    return title ? KSeoDescription : KSeoTitle;
}

// Looks in the open view first and then in the products table. On false AValue is left as it was,
// so a caller such as DoDelete goes on with an empty title. On true the value may still be null,
// which QueueMassEdit tells apart from an unknown one.
bool TModelProductApiData::FindStoredValue(const TShopifyID &AID, const QString &AField,
                                           QVariant &AValue) const
{
    if (FViewData && FViewData->Active()) {
        const QStringList names = FViewData->FieldNames();
        const int idIndex = int(names.indexOf(QStringLiteral("id")));
        // indexOf gives -1 for a column the view does not have; the scan is then skipped and the
        // table is asked.
        const int fieldIndex = int(names.indexOf(AField));
        // Read in place: moving the cursor would post or drop an edit in progress.
        if (idIndex >= 0 && fieldIndex >= 0)
            for (int row = 0; row < FViewData->RowCount(); ++row)
                if (FViewData->RowValue(row, idIndex).toString() == AID) {
                    AValue = FViewData->RowValue(row, fieldIndex);
                    return true;
                }
    }
    // Reached also when the view is open but lacks the row or the column.
    const std::shared_ptr<IDataConnection> data = GetDataConnection();
    std::vector<QSqlRecord> rows;
    // AField is one of the program's own column names, never outside text.
    if (!data ||
        !data->OpenRows(QStringLiteral("SELECT ") + AField +
                            QStringLiteral(" FROM products WHERE id = ?"),
                        rows, {AID}) ||
        rows.empty())
        return false;
    // The query selects a single column, so the value sits at index 0.
    AValue = rows.front().value(0);
    return true;
}

void TModelProductApiData::WatchRefusals(TMutationBulkOperationRunMutation &AItem)
{
    qel::TChangeRecord::WatchBulk(AItem, KProductRows);
}

// The "nodes" field takes IDs of any type, so the product fields have to stand in an inline
// fragment on Product.
QString TModelProductApiData::ReloadQuery()
{
    auto root = TGraphQLObject::Query(QStringLiteral("ReloadProducts"));
    root->AddVariable(QStringLiteral("ids"), QStringLiteral("[ID!]!"));
    TGraphQLObject *product =
        root->EnterField(QStringLiteral("nodes"))
            ->AddArgument(QStringLiteral("ids"), TGQLParam(QStringLiteral("ids")))
            ->EnterInlineFragment(QStringLiteral("Product"));
    AddProductFields(product);
    return root->ToString();
}

// The KReply set chosen here is the one WriteStoreRow writes to the table. Both must use the same
// set, or the update would write columns the query did not ask for.
void TModelProductApiData::AddProductFields(TGraphQLObject *AProduct)
{
    qel::ProductColumns().AddFields(AProduct, qel::KReply);
}

// On false AFound may already hold the products of earlier batches, so a missing ID means "not in
// the store" only after true. An empty ID list gives true without a request.
bool TModelProductApiData::FetchProducts(const QList<TShopifyID> &AIDs, TStoreProducts &AFound)
{
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IShopifyConnection> connection = core ? core->ApiConnection() : nullptr;
    if (!connection)
        return false;
    // IDs go out in batches: 250 of them make requests of 100, 100 and 50, as mid() cuts the last
    // one short.
    constexpr qsizetype cBatch = 100;
    for (qsizetype first = 0; first < AIDs.size(); first += cBatch) {
        qel::TJson list = qel::TJson::array();
        for (const TShopifyID &id : AIDs.mid(first, cBatch))
            list.push_back(id.toStdString());
        qel::TJson vars = qel::TJson::object();
        vars["ids"] = std::move(list);
        TShopifyProductNodes nodes;
        QString error;
        if (!connection->GraphQL(ReloadQuery(), QString(), &nodes,
                                 std::optional<qel::TJson>(std::move(vars)), &error)) {
            Log::e(QStringLiteral("TModelProductApiData: products not read again: ") + error);
            return false;
        }
        // An ID the store does not hold comes back as a null node. It is passed over, and its
        // absence from AFound is what WriteStoreRow and DeleteApplied go by.
        for (auto &node : nodes.Nodes())
            if (node && !node->ID().isEmpty())
                AFound[node->ID()] = std::move(node);
    }
    return true;
}

// AFound must come from a FetchProducts that returned true. After a failed read, a product that
// was merely not fetched would look deleted and its row would be removed.
bool TModelProductApiData::WriteStoreRow(IDataConnection &AData, const TShopifyID &AID,
                                         const TStoreProducts &AFound)
{
    const auto product = AFound.find(AID);
    // The store does not hold it (any more): neither does the cache.
    if (product == AFound.end() || !product->second)
        return AData.ExecSQL(QStringLiteral("DELETE FROM products WHERE id = ?"), {AID});
    // A row the cache dropped already (a delete the store then refused) comes back.
    if (!AData.ExecSQL(QStringLiteral("INSERT OR IGNORE INTO products (id) VALUES (?)"), {AID}))
        return false;
    // The statement and its parameters are made from the same column set, which keeps placeholders
    // and values in line.
    return AData.ExecSQL(qel::ProductColumns().UpdateSQL(qel::KReply),
                         qel::ProductColumns().UpdateParams(*product->second, qel::KReply));
}

// An empty AUpdatedAt leaves the stored edit time alone; RowAnswered passes one when the reply is
// not a product update payload.
void TModelProductApiData::RowConfirmed(const TShopifyID &AID, const TShopifyDateTime &AUpdatedAt)
{
    qel::TChangeRecord::Confirmed(
        KProductRows, AID, nullptr, [&AID, &AUpdatedAt](IDataConnection &AData, TShopifyPayload *) {
            // The store's edit time: a fill reply made before the
            // change is older than it.
            if (!TShopifyDateTimeHelper::IsEmpty(AUpdatedAt))
                AData.ExecSQL(QStringLiteral("UPDATE products SET "
                                             "updatedAt = ? WHERE id = ?"),
                              {AUpdatedAt, AID});
        });
}

void TModelProductApiData::RowsNotSaved(const QList<TShopifyID> &AIDs)
{
    qel::TChangeRecord::NotSaved(KProductRows, AIDs);
}

namespace {
// Fetch must succeed before Write is called: Write judges each ID by FFound, and while that is
// empty each row would be deleted from the cache.
class TProductRowsReader final : public qel::TStoreRowReader
{
public:
    bool Fetch(const QList<TShopifyID> &AIDs) override
    {
        return TModelProductApiData::FetchProducts(AIDs, FFound);
    }
    bool Write(IDataConnection &AData, const TShopifyID &AID) override
    {
        return TModelProductApiData::WriteStoreRow(AData, AID, FFound);
    }
    QString ProductTitle(IDataConnection &AData, const TShopifyID &AID) const override
    {
        std::vector<QSqlRecord> rows;
        AData.OpenRows(QStringLiteral("SELECT title FROM products WHERE id = ?"), rows, {AID});
        return rows.empty() ? QString() : rows.front().value(0).toString();
    }
    void Written() const override
    {
        // The refresh message is sent from the main thread. The lambda captures nothing, so the
        // reader may be gone by the time it runs.
        TMainThread::Queue([] {
            TMessageManager::DefaultManager().SendMessage(nullptr,
                                                          new TMessageMassChangerProductsRefresh());
        });
    }

private:
    TModelProductApiData::TStoreProducts FFound;
};
} // namespace

std::unique_ptr<qel::TStoreRowReader> TModelProductApiData::NewReader()
{
    return std::make_unique<TProductRowsReader>();
}

// Sends a create under its temporary ID, for a first save from DoUpdate as well as for the next
// try from ReleaseHeld.
bool TModelProductApiData::QueueCreate(const TShopifyID &ATempID, const TSave &ASave)
{
    auto item = NewItem(
        QStringLiteral("productCreate"), ATempID,
        ProductDocument(QStringLiteral("productCreate"), ASave.SeoTitle, ASave.SeoDescription),
        Wrapped("input", ASave.Input));
    if (!item)
        return false;
    item->SetFailureText(ProductCaption(ASave.Title) + QStringLiteral(" was not created"));
    // The title is copied into the check, because ASave is only a reference and the check can run
    // after this call has ended.
    item->SetAppliedCheck([title = ASave.Title](TMutationItem &, TShopifyPayload &APayload) {
        return CreateApplied(title, APayload);
    });
    item->SetOnFinish(
        [this, life = LifeToken()](TShopifyMutation *ASender, TShopifyPayload *APayload) {
            // A sender that is not a TMutationItem has no result to read and counts as failed.
            const auto *sent = dynamic_cast<const TMutationItem *>(ASender);
            // The model may be destroyed before the reply comes, so the life token is tested
            // before a member is touched through this.
            if (!life.expired())
                ProductCreated(ASender->ID(), APayload,
                               sent ? sent->Result() : TMutationResult::Failed);
        });
    if (!QueueItem(std::move(item)))
        return false;
    // The entry is made only once the item is queued, so a create that could not be queued leaves
    // no later save waiting. An empty list already means that a create is on its way. A create
    // without a temporary ID gets no entry, as no later save could be matched to it.
    if (TShopifyIDHelper::IsNewID(ATempID))
        FPendingCreates[ATempID];
    return true;
}

// Serves edits of products the store knows and saves held back during a create. The answer handler
// uses static methods only and captures nothing, so it needs no life token.
bool TModelProductApiData::QueueUpdate(const TShopifyID &AID, const TSave &ASave)
{
    auto item = NewItem(
        QStringLiteral("productUpdate"), AID,
        ProductDocument(QStringLiteral("productUpdate"), ASave.SeoTitle, ASave.SeoDescription),
        Wrapped("input", WithID(AID, ASave.Input)));
    if (!item)
        return false;
    // An update sets values: sending it again after a passing failure is safe.
    item->SetResendable(true);
    // Reads, for example: Product "Mug": vendor not saved.
    item->SetFailureText(ProductCaption(ASave.Title) + QStringLiteral(": ") +
                         ChangedFieldsText(ASave.Input) + QStringLiteral(" not saved"));
    // Answered where it arrives: a change that did not reach the store is read back from it.
    item->SetOnAnswered(
        [](TMutationItem &AItem, TShopifyPayload *APayload) { RowAnswered(AItem, APayload); });
    return QueueItem(std::move(item));
}

void TModelProductApiData::RowAnswered(TShopifyMutation &AItem, TShopifyPayload *APayload)
{
    const auto *item = dynamic_cast<const TMutationItem *>(&AItem);
    const TMutationResult result = item ? item->Result() : TMutationResult::Failed;
    // Stopped at the shut-down: the record stays, and the next start reads the row again.
    if (result == TMutationResult::Cancelled)
        return;
    // Whatever is neither cancelled nor confirmed counts as not saved, including an item of an
    // unexpected type.
    if (result != TMutationResult::Confirmed) {
        RowsNotSaved({AItem.ID()});
        return;
    }
    // The cast gives null for another payload type. The row is still confirmed, only without a new
    // edit time.
    const auto *payload = dynamic_cast<const TShopifyProductUpdatePayload *>(APayload);
    RowConfirmed(AItem.ID(), payload ? payload->Product().UpdatedAt() : TShopifyDateTime());
}

// Asks the store whether a create took effect: true when exactly one product fits, false when none
// does, and no value when the question could not be asked or the answer is ambiguous.
std::optional<bool> TModelProductApiData::CreateApplied(const QString &ATitle,
                                                        TShopifyPayload &APayload)
{
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IShopifyConnection> connection = core ? core->ApiConnection() : nullptr;
    const std::shared_ptr<IDataConnection> data = GetDataConnection();
    if (!connection || !data)
        return std::nullopt;
    // The newest products of the last minutes that the cache does not know, by that title.
    const QString since =
        QDateTime::currentDateTimeUtc().addSecs(-cCreateCheckWindowSecs).toString(Qt::ISODate);
    auto root = TGraphQLObject::Query(QStringLiteral("CreatedProducts"));
    root->AddVariable(QStringLiteral("query"), QStringLiteral("String"));
    // Sorted by creation time and reversed, the first ten edges are the ten newest products. The
    // titles are compared below, not in the query.
    TGraphQLObject *products =
        root->EnterField(QStringLiteral("products"))
            ->AddArgument(QStringLiteral("first"), 10)
            ->AddArgumentVar(QStringLiteral("sortKey"), QStringLiteral("CREATED_AT"))
            ->AddArgument(QStringLiteral("reverse"), true)
            ->AddArgument(QStringLiteral("query"), TGQLParam(QStringLiteral("query")));
    AddProductFields(
        products->EnterField(QStringLiteral("edges"))->EnterField(QStringLiteral("node")));
    qel::TJson vars = qel::TJson::object();
    // The time contains colons, which also part field from value in the search syntax, so it is
    // put in quotes.
    vars["query"] =
        QString(QStringLiteral("created_at:>='") + since + QLatin1Char('\'')).toStdString();
    TShopifyProducts found;
    QString error;
    if (!connection->GraphQL(root->ToString(), QStringLiteral("products"), &found,
                             std::optional<qel::TJson>(std::move(vars)), &error))
        return std::nullopt;
    const TShopifyProduct *match = nullptr;
    for (const auto &edge : found.Edges()) {
        if (!edge || edge->Node().Title() != ATitle)
            continue;
        // A product the cache already has cannot be the unconfirmed one, even if it bears the same
        // title.
        std::vector<QSqlRecord> known;
        data->OpenRows(QStringLiteral("SELECT 1 FROM products WHERE id = ?"), known,
                       {edge->Node().ID()});
        if (!known.empty())
            continue;
        // Two unknown products of that title: which one is this change's is not known.
        if (match)
            return std::nullopt;
        // The pointer leads into found, which has to live until the reply is built below.
        match = &edge->Node();
    }
    if (!match)
        return false;
    // The reply is given the shape of the mutation's own answer, {"product": {...}}, so
    // ProductCreated can read the new ID from the payload as usual. The const_cast is allowed
    // because found is not const itself.
    qel::TJson reply = qel::TJson::object();
    reply["product"] = const_cast<TShopifyProduct *>(match)->ToJson();
    APayload.LoadFromJson(reply);
    return true;
}

// The answer is the reverse of the lookup: a product still found means the delete did not happen.
// A failed read gives no value, since absence proves nothing then.
std::optional<bool> TModelProductApiData::DeleteApplied(const TShopifyID &AID,
                                                        TShopifyPayload &APayload)
{
    TStoreProducts found;
    if (!FetchProducts({AID}, found))
        return std::nullopt;
    if (found.count(AID))
        return false;
    // The ID is filled in by hand because the finish handler in QueueDelete takes an empty one for
    // a refused delete.
    if (auto *payload = dynamic_cast<TShopifyProductDeletePayload *>(&APayload))
        payload->SetDeletedProductID(AID);
    return true;
}

// The order matters. A draft deleted in the meantime is dealt with first, so that no new product
// is announced for it; then the listener learns the new ID; the held saves go out last.
void TModelProductApiData::ProductCreated(const TShopifyID &AOldID, TShopifyPayload *APayload,
                                          TMutationResult AResult)
{
    auto *payload = dynamic_cast<TShopifyProductUpdatePayload *>(APayload);
    // A failed create carries no product: nothing was created.
    const TShopifyID newID = payload ? payload->Product().ID() : TShopifyID();
    if (!newID.isEmpty())
        Log::i(QStringLiteral("created product id: ") + newID);
    if (DeleteCreatedDraft(AOldID, newID))
        return;
    if (!newID.isEmpty() && FOnNewProduct)
        FOnNewProduct(this, AOldID, &payload->Product());
    // The row stays a draft the next save sends again; its record keeps it from outliving the
    // program, since the store holds no such product.
    if (newID.isEmpty() && AResult != TMutationResult::Cancelled)
        if (const std::shared_ptr<IDataConnection> data = GetDataConnection())
            qel::TUnconfirmedChanges::Settle(*data, KProductRows, AOldID);
    ReleaseHeld(AOldID, newID);
}

// Returns true when the draft was deleted while its create was on its way, which ends the handling
// in ProductCreated.
bool TModelProductApiData::DeleteCreatedDraft(const TShopifyID &AOldID, const TShopifyID &ANewID)
{
    const auto deleted = FDeletedDrafts.find(AOldID);
    if (deleted == FDeletedDrafts.end())
        return false;
    // The title is copied first, as erasing the entry ends the iterator; the failure text of the
    // delete still needs it.
    const QString title = deleted->second;
    FDeletedDrafts.erase(deleted);
    FPendingCreates.erase(AOldID);
    // What the store made goes again; a create that failed leaves nothing to delete.
    if (!ANewID.isEmpty())
        QueueDelete(ANewID, title);
    return true;
}

// With saves B and C held behind create A: if A succeeds, both go out as updates in that order; if
// A fails, B becomes the new create and C goes on waiting behind it.
void TModelProductApiData::ReleaseHeld(const TShopifyID &AOldID, const TShopifyID &ANewID)
{
    auto pending = FPendingCreates.find(AOldID);
    if (pending == FPendingCreates.end())
        return;
    // The list is moved out and its entry erased before anything is queued, since QueueCreate
    // makes an entry for the same ID.
    std::deque<TSave> held = std::move(pending->second);
    FPendingCreates.erase(pending);
    if (!ANewID.isEmpty()) {
        for (const TSave &save : held)
            QueueUpdate(ANewID, save);
        return;
    }
    // The create failed: the next save tries again, the rest wait for it.
    if (held.empty())
        return;
    // A copy, not a reference: pop_front destroys the element that front() refers to.
    const TSave next = held.front();
    held.pop_front();
    // QueueCreate has just made an empty entry for this ID; the remaining saves take its place.
    if (QueueCreate(AOldID, next))
        FPendingCreates[AOldID] = std::move(held);
}

bool TModelProductApiData::DoDelete(const QList<TShopifyID> &AIDs)
{
    bool result = false;
    for (const TShopifyID &id : AIDs) {
        QVariant title;
        // The title is read before the delete event, while the row can still be found. If it is
        // not known, the message speaks of a product without a title.
        FindStoredValue(id, QStringLiteral("title"), title);
        if (TShopifyIDHelper::IsLocal(id)) {
            // A create on its way would leave the product in the store: its delete waits for
            // the store's ID. The draft itself goes at once.
            if (FPendingCreates.count(id)) {
                // Saves held for the draft are dropped, as they would only change a product about
                // to go. The note in FDeletedDrafts makes ProductCreated delete what the create
                // brings.
                FPendingCreates[id].clear();
                FDeletedDrafts[id] = title.toString();
                result = true;
            }
            if (FOnDeleteProduct)
                FOnDeleteProduct(this, id);
            continue;
        }
        result = QueueDelete(id, title.toString());
    }
    return result;
}

// Used for rows the store knows and for products whose draft was deleted before the create was
// answered.
bool TModelProductApiData::QueueDelete(const TShopifyID &AID, const QString &ATitle)
{
    qel::TJson input = qel::TJson::object();
    input["id"] = AID.toStdString();
    auto item = NewItem(QStringLiteral("productDelete"), AID, ProductDeleteDocument(),
                        Wrapped("input", std::move(input)));
    if (!item)
        return false;
    item->SetFailureText(ProductCaption(ATitle) + QStringLiteral(" was not deleted"));
    item->SetAppliedCheck(
        [AID](TMutationItem &, TShopifyPayload &APayload) { return DeleteApplied(AID, APayload); });
    // The reply is read on the pool thread; the event itself belongs to the main thread.
    item->SetAsyncFinish(true);
    item->SetOnFinish(
        [this, life = LifeToken()](TShopifyMutation *ASender, TShopifyPayload *APayload) {
            auto *payload = dynamic_cast<TShopifyProductDeletePayload *>(APayload);
            const auto *sent = dynamic_cast<const TMutationItem *>(ASender);
            // Both a payload of another type and an empty deleted ID mean that the delete is not
            // confirmed.
            if (!payload || payload->DeletedProductID().isEmpty()) {
                // The row, gone from the grid, comes back as the store holds it.
                if (sent && sent->Result() != TMutationResult::Cancelled)
                    RowsNotSaved({ASender->ID()});
                return;
            }
            // The ID is copied out of the payload because the main thread uses it later, when this
            // handler may long have returned.
            const TShopifyID deleted = payload->DeletedProductID();
            TMainThread::Queue([this, life, deleted] {
                // The token is tested inside the queued call, since the model can still go away
                // between the reply and this moment. With no model or no listener left, the
                // pending record is dropped here instead.
                if (!life.expired() && FOnDeleteProduct)
                    FOnDeleteProduct(this, deleted);
                else if (const std::shared_ptr<IDataConnection> data = GetDataConnection())
                    qel::TUnconfirmedChanges::Forget(*data, KProductRows, deleted);
            });
        });
    // The row stays cached until the store confirms; its pending delete is recorded.
    if (const std::shared_ptr<IDataConnection> data = GetDataConnection())
        qel::TUnconfirmedChanges::Mark(*data, KProductRows, AID);
    // The item is queued after the pending delete was marked, so the record is in place before a
    // reply can settle it.
    return QueueItem(std::move(item));
}
