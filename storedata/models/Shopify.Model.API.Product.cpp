#include "Shopify.Model.API.Product.h"

#include <QSqlRecord>

#include "Qel.DataSet.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Messaging.h"
#include "Qel.Variants.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.CacheTask.Products.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Model.Entity.h"
#include "Shopify.Services.h"

namespace {
const QString KSeoTitle = QStringLiteral("seo_title");
const QString KSeoDescription = QStringLiteral("seo_description");

qel::TJson Wrapped(const char *AKey, qel::TJson AValue)
{
    qel::TJson vars = qel::TJson::object();
    vars[AKey] = std::move(AValue);
    return vars;
}

// The input with the store ID as its first member.
qel::TJson WithID(const TShopifyID &AID, const qel::TJson &AInput)
{
    qel::TJson input = qel::TJson::object();
    input["id"] = AID.toStdString();
    for (auto it = AInput.begin(); it != AInput.end(); ++it)
        if (it.key() != "id")
            input[it.key()] = it.value();
    return input;
}
} // namespace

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

    TGraphQLObject *fragment =
        root->EnterFragmentDefinition(QStringLiteral("ProductData"), QStringLiteral("Product"));
    fragment->AddField({QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("status"),
                        QStringLiteral("productType"), QStringLiteral("vendor"),
                        QStringLiteral("descriptionHtml"), QStringLiteral("tracksInventory"),
                        QStringLiteral("totalInventory"), QStringLiteral("totalVariants"),
                        QStringLiteral("hasOnlyDefaultVariant"),
                        QStringLiteral("hasOutOfStockVariants"), QStringLiteral("isGiftCard"),
                        QStringLiteral("handle"), QStringLiteral("tags")});
    if (ASeoTitle || ASeoDescription) {
        TGraphQLObject *seo = fragment->EnterField(QStringLiteral("seo"));
        if (ASeoTitle)
            seo->AddField(QStringLiteral("title"));
        if (ASeoDescription)
            seo->AddField(QStringLiteral("description"));
    }
    fragment->AddField(
        {QStringLiteral("createdAt"), QStringLiteral("updatedAt"), QStringLiteral("publishedAt")});
    return root->ToString();
}

QString TModelProductApiData::ProductDocument(const QString &AMutationName,
                                              const TShopifyProductInput &AInput)
{
    const bool seo = !AInput.Seo().IsEmpty();
    return ProductDocument(AMutationName, seo && AInput.Seo().Title().HasValue(),
                           seo && AInput.Seo().Description().HasValue());
}

QString TModelProductApiData::ProductDeleteDocument()
{
    auto root = TGraphQLObject::Mutation(QStringLiteral("productDelete"));
    root->AddVariable(QStringLiteral("input"), QStringLiteral("ProductDeleteInput!"));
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
        const auto &entity = static_cast<const TEntity &>(*AEntity);
        if (entity.Selected().size() > 1)
            return QueueMassEdit(entity);
    }

    const TShopifyID id = AEntity->GetValueAsString(QStringLiteral("id"));
    TShopifyProductInput input;
    input.LoadData(*AEntity);
    TSave save;
    save.SeoTitle = !input.Seo().IsEmpty() && input.Seo().Title().HasValue();
    save.SeoDescription = !input.Seo().IsEmpty() && input.Seo().Description().HasValue();

    if (TShopifyIDHelper::IsEmpty(id) || TShopifyIDHelper::IsNewID(id)) {
        input.SetID(QString());
        save.Input = input.ToJson();
        // A second save while the first is being created would create the product twice.
        auto pending = FPendingCreates.find(id);
        if (TShopifyIDHelper::IsNewID(id) && pending != FPendingCreates.end()) {
            pending->second.push_back(std::move(save));
            return true;
        }
        return QueueCreate(id, save);
    }
    save.Input = input.ToJson();
    return QueueUpdate(id, save);
}

bool TModelProductApiData::QueueMassEdit(const TEntity &AEntity)
{
    auto item = NewItemOf<TMutationBulkOperationRunMutation>();
    if (!item)
        return false;
    item->SetID(AEntity.GetValueAsString(QStringLiteral("id")));
    TShopifyProductInput input;
    input.LoadData(AEntity);
    item->SetMutation(ProductDocument(QStringLiteral("productUpdate"), input));
    // The mass-edit record is blank but for what the merchant changed: the SEO half that was
    // not changed is each product's own, never the record's.
    const QString partner = SeoPartner(AEntity);
    const std::string partnerKey =
        partner == KSeoTitle ? std::string("title") : std::string("description");
    for (const QVariant &selected : AEntity.Selected()) {
        const TShopifyID id = selected.toString();
        // Rows the store does not know yet are not part of its bulk run.
        if (TShopifyIDHelper::IsLocal(id))
            continue;
        input.SetID(id);
        qel::TJson json = input.ToJson();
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
        item->Vars().append(qel::JsonToText(Wrapped("input", std::move(json))));
        item->Vars().append('\n');
    }
    if (item->Vars().isEmpty())
        return false;
    WatchRefusals(*item);
    return QueueItem(std::move(item));
}

QString TModelProductApiData::SeoPartner(const TEntityBase &AEntity)
{
    TEntityField *field = nullptr;
    const bool title = AEntity.FindModifiedField(KSeoTitle, field);
    const bool description = AEntity.FindModifiedField(KSeoDescription, field);
    if (title == description)
        return QString();
    return title ? KSeoDescription : KSeoTitle;
}

bool TModelProductApiData::FindStoredValue(const TShopifyID &AID, const QString &AField,
                                           QVariant &AValue) const
{
    if (FViewData && FViewData->Active()) {
        const QStringList names = FViewData->FieldNames();
        const int idIndex = int(names.indexOf(QStringLiteral("id")));
        const int fieldIndex = int(names.indexOf(AField));
        // Read in place: moving the cursor would post or drop an edit in progress.
        if (idIndex >= 0 && fieldIndex >= 0)
            for (int row = 0; row < FViewData->RowCount(); ++row)
                if (FViewData->RowValue(row, idIndex).toString() == AID) {
                    AValue = FViewData->RowValue(row, fieldIndex);
                    return true;
                }
    }
    const std::shared_ptr<IDataConnection> data = GetDataConnection();
    std::vector<QSqlRecord> rows;
    // AField is one of the program's own column names, never outside text.
    if (!data ||
        !data->OpenRows(QStringLiteral("SELECT ") + AField +
                            QStringLiteral(" FROM products WHERE id = ?"),
                        rows, {AID}) ||
        rows.empty())
        return false;
    AValue = rows.front().value(0);
    return true;
}

void TModelProductApiData::WatchRefusals(TMutationBulkOperationRunMutation &AItem)
{
    AItem.SetOnRefused([](TMutationBulkOperationRunMutation *, const QList<TShopifyID> &AIDs) {
        ReloadCachedProducts(AIDs);
    });
}

QString TModelProductApiData::ReloadQuery()
{
    auto root = TGraphQLObject::Query(QStringLiteral("ReloadProducts"));
    root->AddVariable(QStringLiteral("ids"), QStringLiteral("[ID!]!"));
    TGraphQLObject *product =
        root->EnterField(QStringLiteral("nodes"))
            ->AddArgument(QStringLiteral("ids"), TGQLParam(QStringLiteral("ids")))
            ->EnterInlineFragment(QStringLiteral("Product"));
    product->AddField(CachedColumns().mid(0, 14));
    product->EnterField(QStringLiteral("seo"))
        ->AddField({QStringLiteral("title"), QStringLiteral("description")});
    product->AddField({QStringLiteral("tags"), QStringLiteral("createdAt"),
                       QStringLiteral("updatedAt"), QStringLiteral("publishedAt")});
    return root->ToString();
}

void TModelProductApiData::ReloadCachedProducts(const QList<TShopifyID> &AIDs)
{
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IShopifyConnection> connection = core ? core->ApiConnection() : nullptr;
    const std::shared_ptr<IDataConnection> data = GetDataConnection();
    if (!connection || !data)
        return;
    QList<TShopifyID> ids;
    for (const TShopifyID &id : AIDs)
        if (!TShopifyIDHelper::IsLocal(id) && !ids.contains(id))
            ids << id;
    constexpr qsizetype cBatch = 100;
    bool reloaded = false;
    for (qsizetype first = 0; first < ids.size(); first += cBatch) {
        qel::TJson list = qel::TJson::array();
        for (const TShopifyID &id : ids.mid(first, cBatch))
            list.push_back(id.toStdString());
        qel::TJson vars = qel::TJson::object();
        vars["ids"] = std::move(list);
        TShopifyProductNodes nodes;
        QString error;
        if (!connection->GraphQL(ReloadQuery(), QString(), &nodes,
                                 std::optional<qel::TJson>(std::move(vars)), &error)) {
            Log::e(QStringLiteral("TModelProductApiData: refused products not re-read: ") + error);
            continue;
        }
        qel::TDataTransaction transaction(*data);
        for (const auto &node : nodes.Nodes())
            if (node && !node->ID().isEmpty())
                reloaded = data->ExecSQL(CachedRowUpdateSQL(), CachedRowParams(*node)) || reloaded;
        transaction.Commit();
    }
    if (reloaded)
        TMainThread::Queue([] {
            TMessageManager::DefaultManager().SendMessage(nullptr,
                                                          new TMessageMassChangerProductsRefresh());
        });
}

const QStringList &TModelProductApiData::CachedColumns()
{
    // The products table's columns the store fills, as the cache fill writes them.
    return TProductCacheTask::Columns();
}

QString TModelProductApiData::CachedRowUpdateSQL()
{
    QStringList set;
    for (const QString &column : CachedColumns().mid(1))
        set << column + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE products SET ") + set.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE id = ?");
}

QVariantList TModelProductApiData::CachedRowParams(const TShopifyProduct &AProduct)
{
    // Dates stay the store's ISO text, so later comparisons are exact.
    const auto date = [](const TShopifyDateTime &AValue) {
        return TShopifyDateTimeHelper::IsEmpty(AValue) ? QVariant() : QVariant(AValue);
    };
    return {AProduct.Handle(),
            AProduct.Title(),
            AProduct.Status(),
            AProduct.ProductType(),
            AProduct.Vendor(),
            AProduct.Description(),
            AProduct.DescriptionHtml(),
            int(AProduct.TracksInventory()),
            AProduct.TotalInventory(),
            AProduct.TotalVariants(),
            int(AProduct.HasOnlyDefaultVariant()),
            int(AProduct.HasOutOfStockVariants()),
            int(AProduct.IsGiftCard()),
            AProduct.Seo().Title(),
            AProduct.Seo().Description(),
            AProduct.TagsAsStr(),
            date(AProduct.CreatedAt()),
            date(AProduct.UpdatedAt()),
            date(AProduct.PublishedAt()),
            AProduct.ID()};
}

bool TModelProductApiData::QueueCreate(const TShopifyID &ATempID, const TSave &ASave)
{
    auto item = NewItem(
        QStringLiteral("productCreate"), ATempID,
        ProductDocument(QStringLiteral("productCreate"), ASave.SeoTitle, ASave.SeoDescription),
        Wrapped("input", ASave.Input));
    if (!item)
        return false;
    item->SetOnFinish(
        [this, life = LifeToken()](TShopifyMutation *ASender, TShopifyPayload *APayload) {
            if (!life.expired())
                ProductCreated(ASender->ID(), APayload);
        });
    if (!QueueItem(std::move(item)))
        return false;
    if (TShopifyIDHelper::IsNewID(ATempID))
        FPendingCreates[ATempID];
    return true;
}

bool TModelProductApiData::QueueUpdate(const TShopifyID &AID, const TSave &ASave)
{
    return QueueItem(NewItem(
        QStringLiteral("productUpdate"), AID,
        ProductDocument(QStringLiteral("productUpdate"), ASave.SeoTitle, ASave.SeoDescription),
        Wrapped("input", WithID(AID, ASave.Input))));
}

void TModelProductApiData::ProductCreated(const TShopifyID &AOldID, TShopifyPayload *APayload)
{
    TShopifyID newID;
    if (auto *payload = dynamic_cast<TShopifyProductUpdatePayload *>(APayload)) {
        newID = payload->Product().ID();
        // A failed create carries no product: nothing was created.
        if (!newID.isEmpty()) {
            Log::i(QStringLiteral("created product id: ") + newID);
            if (FOnNewProduct)
                FOnNewProduct(this, AOldID, &payload->Product());
        }
    }
    ReleaseHeld(AOldID, newID);
}

void TModelProductApiData::ReleaseHeld(const TShopifyID &AOldID, const TShopifyID &ANewID)
{
    auto pending = FPendingCreates.find(AOldID);
    if (pending == FPendingCreates.end())
        return;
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
    const TSave next = held.front();
    held.pop_front();
    if (QueueCreate(AOldID, next))
        FPendingCreates[AOldID] = std::move(held);
}

bool TModelProductApiData::DoDelete(const QList<TShopifyID> &AIDs)
{
    bool result = false;
    for (const TShopifyID &id : AIDs) {
        if (TShopifyIDHelper::IsLocal(id)) {
            if (FOnDeleteProduct)
                FOnDeleteProduct(this, id);
            continue;
        }
        qel::TJson input = qel::TJson::object();
        input["id"] = id.toStdString();
        auto item = NewItem(QStringLiteral("productDelete"), id, ProductDeleteDocument(),
                            Wrapped("input", std::move(input)));
        if (!item) {
            result = false;
            continue;
        }
        // The reply is read on the pool thread; the event itself belongs to the main thread.
        item->SetAsyncFinish(true);
        item->SetOnFinish(
            [this, life = LifeToken()](TShopifyMutation *, TShopifyPayload *APayload) {
                auto *payload = dynamic_cast<TShopifyProductDeletePayload *>(APayload);
                if (!payload || payload->DeletedProductID().isEmpty())
                    return;
                const TShopifyID deleted = payload->DeletedProductID();
                TMainThread::Queue([this, life, deleted] {
                    if (!life.expired() && FOnDeleteProduct)
                        FOnDeleteProduct(this, deleted);
                });
            });
        result = QueueItem(std::move(item));
    }
    return result;
}
