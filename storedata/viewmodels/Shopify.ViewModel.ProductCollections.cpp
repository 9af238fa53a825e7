/*
 * Shows the collections of one product and queues joins and leaves until the product is saved.
 * DoRefresh reads on a worker thread and returns to the main thread to fill the view table; FSelf
 * tells it whether the view model still exists, and FGeneration whether the load is still the
 * newest. Changes do not touch the table: they wait in FPendingChanges until ApplyChanges hands
 * them to FApiMutation or CancelChanges discards them.
 */
#include "Shopify.ViewModel.ProductCollections.h"

#include "Qel.JsonWriter.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Task.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Types.h"
#include "Shopify.MerchantRead.h"
#include "Shopify.Model.API.Product.h"
#include "Shopify.Model.Entity.h"
#include "Shopify.StoreSwitch.h"

namespace {
// These field names are all that tells a queued join from a queued leave: the change carries the
// collection's ID under one or the other.
const QString KJoin = QStringLiteral("collectionsToJoin");
const QString KLeave = QStringLiteral("collectionsToLeave");
} // namespace

TViewModelProductCollections::TViewModelProductCollections()
    : FApiMutation(std::make_unique<TModelProductApiData>()),
      FSelf(std::make_shared<TViewModelProductCollections *>(this))
{
}

// The callbacks hold copies of the shared pointer, and all of them lead to the same cell. Setting
// the cell to null, and not just releasing FSelf, is what lets them see that the object is gone.
TViewModelProductCollections::~TViewModelProductCollections()
{
    *FSelf = nullptr;
}

QString TViewModelProductCollections::CollectionsQuery()
{
    // The ID travels as a variable, so no ID text can change the document.
    return QStringLiteral("query ProductCollections($id: ID!) { product(id: $id) { id title "
                          "collections(first: 100) { pageInfo { hasNextPage hasPreviousPage } "
                          "edges { cursor node { id handle title } } } } }");
}

std::unique_ptr<TEntityBase> TViewModelProductCollections::CreateEntity()
{
    return std::make_unique<TEntityProductCollections>(QStringLiteral("product_collections"));
}

std::unique_ptr<TQelDataSet> TViewModelProductCollections::CreateViewData()
{
    auto data = std::make_unique<TQelDataSet>();
    data->AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    data->AddField(QStringLiteral("title"), TFieldType::ftWideString, 255);
    return data;
}

void TViewModelProductCollections::DoBeginLoad()
{
    TQelDataSet *data = ViewData();
    data->Close();
    data->Open();
}

void TViewModelProductCollections::DoEndLoad()
{
    TQelDataSet *data = ViewData();
    if (!data->Active())
        data->Open();
    data->First();
    SendMessage(this, qel::vmDataShown);
}

void TViewModelProductCollections::DoRefresh(const TModelArgs &Args)
{
    QString id;
    TModelParams::ParseArgsValue(Args, QStringLiteral("ProductID"), id);
    FProductID = id;
    // Each refresh takes the next number. If load 3 is still running when load 4 starts, the reply
    // of 3 no longer matches and is dropped, even when both are for the same product.
    const quint64 generation = ++FGeneration;
    DoBeginLoad();
    // A product with a local ID is not asked of the store; its load ends at once with an empty
    // list.
    if (TShopifyIDHelper::IsLocal(FProductID)) {
        DoEndLoad();
        return;
    }
    const std::shared_ptr<TViewModelProductCollections *> self = FSelf;
    const TShopifyID asked = FProductID;
    // A store switch ends the load with the list empty.
    const std::shared_ptr<qel::TStoreRequest> request = qel::TStoreRequest::Start([self,
                                                                                   generation] {
        // The cancel of an older load must not end a newer one, hence the check of the generation
        // as well as of the owner.
        if (TViewModelProductCollections *owner = *self; owner && owner->FGeneration == generation)
            owner->DoEndLoad();
    });
    // The worker gets the shared cell and copies of the values, never this. It reads the cell only
    // inside the block that runs on the main thread, where the view model can be used.
    TTask::Run([self, asked, generation, request] {
        auto product = std::make_unique<TShopifyProduct>();
        QString error;
        bool ok = false;
        // Without a connection ok stays false and the error empty: nothing is logged, and the load
        // still ends below with an empty list.
        if (auto connection = TModelBase::GetApiConnection()) {
            qel::TJson vars = qel::TJson::object();
            vars["id"] = asked.toStdString();
            const QString variables = QString::fromUtf8(qel::JsonToText(vars));
            ok = qel::ReadForMerchant(
                QStringLiteral("TViewModelProductCollections"),
                [&](QString &AError, qel::TStoreOutcome &AOutcome) {
                    return connection->GraphQL(CollectionsQuery(), QStringLiteral("product"),
                                               product.get(), variables, &AError, AOutcome);
                },
                error);
        }
        if (!ok && !error.isEmpty())
            Log::w(QStringLiteral("TViewModelProductCollections.DoRefresh: ") + error);
        // The block captures the worker's locals by reference, so this has to be a call that
        // waits. Queueing it would let product and error go out of scope first.
        TMainThread::Sync([&] {
            TViewModelProductCollections *owner = *self;
            // An overlapping older load of the same product would append its rows again.
            if (!owner || owner->FGeneration != generation) {
                request->Drop();
                return;
            }
            // False when the request has already been ended, as by a store switch; its callback
            // has then closed the load, and this reply must not be written.
            if (!request->Finish())
                return;
            if (ok)
                owner->PopulateCollections(product.get(), asked);
            // Runs after a failed read too, so the page does not wait for a message that would not
            // come.
            if (owner->FProductID == asked)
                owner->DoEndLoad();
        });
    });
}

void TViewModelProductCollections::PopulateCollections(const TShopifyProduct *AProduct,
                                                       const TShopifyID &AAskedID)
{
    // Rows are written only for the product now shown; a reply without a product leaves the table
    // empty.
    if (!AProduct || AAskedID != FProductID)
        return;
    TQelDataSet *data = ViewData();
    if (!data->Active())
        data->Open();
    // The rows go in as one batch. It is closed on an exception as well, or the table would stay
    // in batch mode.
    data->BeginBatch();
    try {
        const auto &collections = AProduct->Collections();
        // The limit of 100 is the same as in CollectionsQuery; to show more, both have to change.
        for (qsizetype i = 0; i < collections.Count() && i < 100; ++i) {
            const auto *edge = collections.Edges().Items(i);
            if (!edge)
                continue;
            data->Append();
            data->FieldByName(QStringLiteral("id"))->SetAsString(edge->Node().ID());
            data->FieldByName(QStringLiteral("title"))->SetAsString(edge->Node().Title());
            data->Post();
        }
    } catch (...) {
        data->EndBatch();
        throw;
    }
    data->EndBatch();
}

bool TViewModelProductCollections::HasPendingChanges()
{
    // The queue has to be counted here because joins and leaves leave the view table untouched, so
    // the base class cannot be relied on to notice them.
    return TViewModelChanges::HasPendingChanges() || !FPendingChanges.empty();
}

void TViewModelProductCollections::AddCollection(const TShopifyID &ACollectionID)
{
    QueueChange(KJoin, ACollectionID);
}

void TViewModelProductCollections::RemoveCollection(const TShopifyID &ACollectionID)
{
    QueueChange(KLeave, ACollectionID);
}

void TViewModelProductCollections::QueueChange(const QString &AFieldName,
                                               const TShopifyID &ACollectionID)
{
    if (TShopifyIDHelper::IsEmpty(ACollectionID))
        return;
    try {
        auto change =
            std::make_unique<TEntityProductCollections>(QStringLiteral("product_collections"));
        // A change names the product shown now, so it keeps its target even if another product is
        // loaded before the save.
        change->CreateField(QStringLiteral("id"))->SetValue(FProductID);
        change->CreateField(AFieldName)->SetValue(ACollectionID.trimmed());
        if (SelectedIDs())
            change->SetSelected(*SelectedIDs());
        FPendingChanges.push_back(std::move(change));
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TViewModelProductCollections.QueueChange"));
    }
    SendMessage(this, qel::vmEditing);
}

bool TViewModelProductCollections::ApplyChanges(TEntityBase *AEntity)
{
    // Set in both cases: with nothing selected the entity gets an empty list, so no earlier
    // selection remains on it. Entities of another type, and null, pass by.
    if (auto *entity = dynamic_cast<TEntityProductCollections *>(AEntity))
        entity->SetSelected(SelectedIDs() ? *SelectedIDs() : QVariantList());
    const bool result = TViewModelChanges::ApplyChanges(AEntity);
    if (AEntity && AEntity->IsModified())
        FApiMutation->Update(AEntity);
    // Handed over in the order they were queued: a join and a leave of one collection keep
    // their meaning.
    std::vector<std::unique_ptr<TEntityBase>> changes;
    // The queue is emptied before the changes are handed over, so one that is queued meanwhile
    // waits for the next save. The local list keeps the entities alive until the loop is done.
    changes.swap(FPendingChanges);
    for (const auto &change : changes)
        FApiMutation->Update(change.get());
    return result;
}

void TViewModelProductCollections::CancelChanges()
{
    TViewModelChanges::CancelChanges();
    // The queue is cleared before the refresh, so the changes no longer count as pending while the
    // list loads again.
    FPendingChanges.clear();
    Refresh({{QStringLiteral("ProductID"), FProductID}});
    // Sent at once, without waiting for the store's reply; DoEndLoad sends the same message when
    // the load ends.
    SendMessage(this, qel::vmDataShown);
}
