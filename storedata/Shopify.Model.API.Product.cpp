/*
 * Turns product saves and deletions into queued mutations. A save becomes one bulk item when
 * several rows of a mass-editable entity are selected, a create when its ID is empty or temporary,
 * and an update otherwise. While the create for a temporary ID is out, later saves of that row are
 * held under that ID. The finish handler of the create then releases them as updates of the new
 * product, or uses the first one for another attempt.
 */
#include "Shopify.Model.API.Product.h"

#include "Qel.Logs.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.Model.Entity.h"

namespace {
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
    // An id already in the input is skipped, so the one passed in wins.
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
    TGraphQLObject *field = root->EnterField(AMutationName)
                                ->AddArgument(QStringLiteral("input"),
                                              TGQLParam(QStringLiteral("input")));
    field->EnterField(QStringLiteral("product"))->AddFragment(QStringLiteral("ProductData"));
    TGraphQLObjectHelper::AddUserErrors(field);

    // The mutation only spreads ProductData by name; the fragment has to be defined in the same
    // document for that name to resolve.
    TGraphQLObject *fragment =
        root->EnterFragmentDefinition(QStringLiteral("ProductData"), QStringLiteral("Product"));
    fragment->AddField({QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("status"),
                        QStringLiteral("productType"), QStringLiteral("vendor"),
                        QStringLiteral("descriptionHtml"), QStringLiteral("tracksInventory"),
                        QStringLiteral("totalInventory"), QStringLiteral("totalVariants"),
                        QStringLiteral("hasOnlyDefaultVariant"),
                        QStringLiteral("hasOutOfStockVariants"), QStringLiteral("isGiftCard"),
                        QStringLiteral("handle"), QStringLiteral("tags")});
    // GraphQL does not allow an object field with an empty selection, so seo is entered only when
    // at least one of its fields is wanted.
    if (ASeoTitle || ASeoDescription) {
        TGraphQLObject *seo = fragment->EnterField(QStringLiteral("seo"));
        if (ASeoTitle)
            seo->AddField(QStringLiteral("title"));
        if (ASeoDescription)
            seo->AddField(QStringLiteral("description"));
    }
    fragment->AddField({QStringLiteral("createdAt"), QStringLiteral("updatedAt"),
                        QStringLiteral("publishedAt")});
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
    TGraphQLObject *field = root->EnterField(QStringLiteral("productDelete"))
                                ->AddArgument(QStringLiteral("input"),
                                              TGQLParam(QStringLiteral("input")))
                                ->AddField(QStringLiteral("deletedProductId"));
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

bool TModelProductApiData::DoUpdate(TEntityBase *AEntity)
{
    if (!AEntity)
        return false;
    // Only these two entity types are treated as carrying a selection; other entities always take
    // the single-product path.
    const bool massEditable = dynamic_cast<TEntityProduct *>(AEntity) ||
                              dynamic_cast<TEntityProductCollections *>(AEntity);
    if (massEditable) {
        const auto &entity = static_cast<const TEntity &>(*AEntity);
        // A selection of one row is saved like an ordinary product.
        if (entity.Selected().size() > 1)
            return QueueMassEdit(entity);
    }

    const TShopifyID id = AEntity->GetValueAsString(QStringLiteral("id"));
    TShopifyProductInput input;
    input.LoadData(*AEntity);
    // The seo flags are kept next to the JSON because a held save builds its document later, when
    // the input object is gone.
    TSave save;
    save.SeoTitle = !input.Seo().IsEmpty() && input.Seo().Title().HasValue();
    save.SeoDescription = !input.Seo().IsEmpty() && input.Seo().Description().HasValue();

    if (TShopifyIDHelper::IsEmpty(id) || TShopifyIDHelper::IsNewID(id)) {
        // The temporary ID means nothing to the store, so it is cleared before the input is
        // written. If the save is held and later sent as an update, WithID adds the real one.
        input.SetID(QString());
        save.Input = input.ToJson();
        // A second save while the first is being created would create the product twice.
        auto pending = FPendingCreates.find(id);
        // The map entry itself marks a create as pending, even while its queue is empty. Saves
        // with an empty ID are not held, as that ID does not tell one row from another.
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
    // One document serves every row, since all rows share the same input and differ only in ID.
    item->SetMutation(ProductDocument(QStringLiteral("productUpdate"), input));
    for (const QVariant &selected : AEntity.Selected()) {
        const TShopifyID id = selected.toString();
        // Rows the store does not know yet are not part of its bulk run.
        if (TShopifyIDHelper::IsLocal(id))
            continue;
        input.SetID(id);
        // The variables are JSON Lines, one object per product. Three selected rows of which one
        // is local give two lines.
        item->Vars().append(qel::JsonToText(Wrapped("input", input.ToJson())));
        item->Vars().append('\n');
    }
    // With only local rows selected there is nothing to run, so no item is queued.
    if (item->Vars().isEmpty())
        return false;
    return QueueItem(std::move(item));
}

bool TModelProductApiData::QueueCreate(const TShopifyID &ATempID, const TSave &ASave)
{
    auto item = NewItem(QStringLiteral("productCreate"), ATempID,
                        ProductDocument(QStringLiteral("productCreate"), ASave.SeoTitle,
                                        ASave.SeoDescription),
                        Wrapped("input", ASave.Input));
    if (!item)
        return false;
    // The life token lets the handler notice that this object is gone and leave its members alone.
    item->SetOnFinish([this, life = LifeToken()](TShopifyMutation *ASender,
                                                 TShopifyPayload *APayload) {
        if (!life.expired())
            ProductCreated(ASender->ID(), APayload);
    });
    if (!QueueItem(std::move(item)))
        return false;
    // Indexing creates the empty queue that marks the create as pending. It is done only after the
    // item was queued, because otherwise later saves would wait for a reply that never comes.
    if (TShopifyIDHelper::IsNewID(ATempID))
        FPendingCreates[ATempID];
    return true;
}

bool TModelProductApiData::QueueUpdate(const TShopifyID &AID, const TSave &ASave)
{
    return QueueItem(NewItem(QStringLiteral("productUpdate"), AID,
                             ProductDocument(QStringLiteral("productUpdate"), ASave.SeoTitle,
                                             ASave.SeoDescription),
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
            // The event fires before the held saves are released, so the listener learns the new
            // ID before updates for it are queued.
            if (FOnNewProduct)
                FOnNewProduct(this, AOldID, &payload->Product());
        }
    }
    // Called after a failure too, with an empty new ID; without it the entry would stay and hold
    // back every later save of the row.
    ReleaseHeld(AOldID, newID);
}

void TModelProductApiData::ReleaseHeld(const TShopifyID &AOldID, const TShopifyID &ANewID)
{
    auto pending = FPendingCreates.find(AOldID);
    if (pending == FPendingCreates.end())
        return;
    // The queue is moved out and its entry erased first, so the ID no longer counts as pending
    // when QueueCreate registers it again. Say saves B and C were held behind create A: on success
    // both go out as updates, in that order; on failure B becomes the new create and C goes back
    // to waiting.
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
    // QueueCreate has just registered an empty queue for this ID, and the remaining saves take its
    // place.
    if (QueueCreate(AOldID, next))
        FPendingCreates[AOldID] = std::move(held);
}

bool TModelProductApiData::DoDelete(const QList<TShopifyID> &AIDs)
{
    bool result = false;
    for (const TShopifyID &id : AIDs) {
        // A local product has nothing to delete in the store, so it is reported as deleted at
        // once, without a request.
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
        item->SetOnFinish([this, life = LifeToken()](TShopifyMutation *,
                                                     TShopifyPayload *APayload) {
            auto *payload = dynamic_cast<TShopifyProductDeletePayload *>(APayload);
            // Without a deleted ID in the reply the deletion did not happen, so no event is
            // raised.
            if (!payload || payload->DeletedProductID().isEmpty())
                return;
            // The ID is copied out of the payload so that the queued call does not depend on the
            // payload still existing.
            const TShopifyID deleted = payload->DeletedProductID();
            TMainThread::Queue([this, life, deleted] {
                // The life token is checked here rather than on the pool thread, since the object
                // can go away while the call waits in the queue.
                if (!life.expired() && FOnDeleteProduct)
                    FOnDeleteProduct(this, deleted);
            });
        });
        result = QueueItem(std::move(item));
    }
    return result;
}
