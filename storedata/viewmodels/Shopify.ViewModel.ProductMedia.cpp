/*
 * Shows the media of one product and sends additions and deletions to the store. DoRefresh shows
 * cached rows at once, or reads the product on a worker thread, after which PopulateMedia replaces
 * the cached rows and copies them to the view. Additions and deletions go to FApiMutation, whose
 * events lead back to ReloadMedia, which skips the cache. A delayed call repeats the reload for
 * media the store has not finished processing. Callbacks reach the view model through the shared
 * cell FSelf, which is null once it is destroyed.
 */
#include "Shopify.ViewModel.ProductMedia.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Qel.JsonWriter.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Task.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Payload.Types.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.MerchantRead.h"
#include "Shopify.Model.API.Product.Media.h"
#include "Shopify.Model.CacheData.Product.Media.h"
#include "Shopify.Model.Entity.h"
#include "Shopify.StoreSwitch.h"

// ---- qel::TDelayedCall ----

struct qel::TDelayedCall::TState
{
    std::mutex Lock;
    std::condition_variable Wake;
    // Atomic because the queued call in Start reads it on the main thread without taking the lock.
    std::atomic<bool> Stopped{false};
};

qel::TDelayedCall::~TDelayedCall()
{
    // There is no state until the first Start, so an unused object has nobody to wake.
    if (!FState)
        return;
    {
        std::lock_guard guard(FState->Lock);
        // Set under the lock the waiting thread uses. Without it the thread could test the flag
        // just before the change, miss the notification and sleep out its full delay.
        FState->Stopped = true;
    }
    FState->Wake.notify_all();
}

// Runs AProc on the main thread after the delay, unless the object is destroyed first. Each call
// starts a wait of its own and cancels no earlier one: two calls with 5000 ms, made one second
// apart, both run, one second apart. The state is shared with the threads, so it outlives this
// object for as long as one of them needs it.
void qel::TDelayedCall::Start(int ADelayMs, std::function<void()> AProc)
{
    if (!FState)
        FState = std::make_shared<TState>();
    std::shared_ptr<TState> state = FState;
    // A thread of its own: the wait must not hold a pool worker for seconds.
    std::thread([state, ADelayMs, proc = std::move(AProc)]() mutable {
        {
            std::unique_lock guard(state->Lock);
            // True means that the owner has gone, and the call is given up; false means that the
            // time has passed. The condition also covers wake-ups without a cause, and a negative
            // delay counts as 0.
            if (state->Wake.wait_for(guard, std::chrono::milliseconds(qMax(ADelayMs, 0)),
                                     [&] { return state->Stopped.load(); }))
                return;
        }
        // The owner goes on the main thread too, so the check there cannot race with it.
        TMainThread::Queue([state, proc = std::move(proc)] {
            // Checked again because the owner may have been destroyed after the wait ended but
            // before the main thread reached this call.
            if (!state->Stopped)
                proc();
        });
    }).detach();
}

// ---- TViewModelProductMedia ----

namespace {
const QString KImages = QStringLiteral("images");

} // namespace

TViewModelProductMedia::TViewModelProductMedia()
    : FCacheData(std::make_unique<TModelCacheDataProductMedia>()),
      FApiMutation(std::make_unique<TModelProductMediaApiData>()),
      FSelf(std::make_shared<TViewModelProductMedia *>(this))
{
    // The events capture the shared cell and not this, so one that fires after the view model is
    // gone does nothing.
    const std::shared_ptr<TViewModelProductMedia *> self = FSelf;
    FApiMutation->SetOnMediaAdded([self](TShopifyProductCreateMediaPayload *APayload) {
        if (TViewModelProductMedia *owner = *self)
            owner->DoMediaAdded(APayload);
    });
    FApiMutation->SetOnMediaDeleted([self](TModelProductMediaApiData *, const QList<TShopifyID> &) {
        if (TViewModelProductMedia *owner = *self)
            owner->DoMediaDeleted();
    });
}

TViewModelProductMedia::~TViewModelProductMedia()
{
    *FSelf = nullptr;
}

QString TViewModelProductMedia::ProductMediaQuery()
{
    return TModelProductMediaApiData::MediaQuery();
}

QString TViewModelProductMedia::ProductMediaVariables(const TShopifyID &AProductID)
{
    // PopulateMedia passes the same KMediaCount to MediaRows, so the number asked for and the
    // number kept stay equal.
    return TModelProductMediaApiData::MediaQueryVariables(AProductID, KMediaCount);
}

std::unique_ptr<TEntityBase> TViewModelProductMedia::CreateEntity()
{
    return std::make_unique<TEntityProductImages>(KImages);
}

std::unique_ptr<TQelDataSet> TViewModelProductMedia::CreateViewData()
{
    auto data = std::make_unique<TQelDataSet>();
    data->AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    data->AddField(QStringLiteral("alt"), TFieldType::ftWideString, 512);
    data->AddField(QStringLiteral("mediaContentType"), TFieldType::ftWideString, 64);
    data->AddField(QStringLiteral("url"), TFieldType::ftWideString, 512);
    data->AddField(QStringLiteral("filename"), TFieldType::ftWideString, 512);
    data->AddField(QStringLiteral("preview_url"), TFieldType::ftWideString, 512);
    data->AddField(QStringLiteral("status"), TFieldType::ftWideString, 64);
    data->AddField(QStringLiteral("width"), TFieldType::ftInteger);
    data->AddField(QStringLiteral("height"), TFieldType::ftInteger);
    data->AddField(QStringLiteral("transformedSrc"), TFieldType::ftWideString, 512);
    data->AddField(QStringLiteral("position"), TFieldType::ftInteger);
    return data;
}

bool TViewModelProductMedia::ApplyChanges(TEntityBase *AEntity)
{
    // With nothing selected an empty list is set, so the entity keeps no selection from before.
    if (auto *entity = dynamic_cast<TEntityProductImages *>(AEntity))
        entity->SetSelected(SelectedIDs() ? *SelectedIDs() : QVariantList());
    // Media change only through adding and deleting.
    return TViewModelChanges::ApplyChanges(AEntity);
}

void TViewModelProductMedia::DoBeginLoad()
{
    TQelDataSet *data = ViewData();
    data->Close();
    data->Open();
}

void TViewModelProductMedia::DoEndLoad()
{
    TQelDataSet *data = ViewData();
    if (!data->Active())
        data->Open();
    data->First();
    SendMessage(this, qel::vmDataShown);
}

void TViewModelProductMedia::CopyCacheToView()
{
    TQelDataSet *data = ViewData();
    // Controls are held off while the table is emptied and refilled, so they do not draw it half
    // filled. The catch turns them on again, or they would stay frozen after an error.
    data->DisableControls();
    try {
        data->Close();
        data->Open();
        data->BeginBatch();
        FCacheData->CopyDataSetTo(data);
        data->EndBatch();
    } catch (...) {
        data->EnableControls();
        throw;
    }
    data->EnableControls();
    // The view now has its own rows. Whoever copies again must refresh FCacheData first, as
    // DoRefresh and PopulateMedia both do.
    FCacheData->Clear();
}

void TViewModelProductMedia::DoRefresh(const TModelArgs &Args)
{
    QString id;
    TModelParams::ParseArgsValue(Args, QStringLiteral("ProductID"), id);
    FProductID = id;
    bool reload = false;
    TModelParamsHelper::ParseArgsReloadData(Args, reload);
    DoBeginLoad();
    // The cache is read before the choice below, because HasData has to answer for this product
    // and not for the one shown before.
    FCacheData->Refresh({{QStringLiteral("ProductID"), FProductID}});
    // A product with a local ID ends with the emptied view and is not asked of the store.
    if (TShopifyIDHelper::IsLocal(FProductID)) {
        DoEndLoad();
        return;
    }
    // Cached rows are enough for an ordinary refresh. After an addition or a deletion they are out
    // of date, which is why ReloadMedia sets the reload flag.
    if (FCacheData->HasData() && !reload) {
        CopyCacheToView();
        SetState(TModelState::Done);
        DoEndLoad();
        return;
    }
    SetState(TModelState::Working);
    const std::shared_ptr<TViewModelProductMedia *> self = FSelf;
    const TShopifyID asked = FProductID;
    // A store switch ends the load with what the view shows.
    const std::shared_ptr<qel::TStoreRequest> request = qel::TStoreRequest::Start([self, asked] {
        // The state is set to done in any case, but the end of the load is announced only if the
        // product asked for is still the one shown.
        if (TViewModelProductMedia *owner = *self) {
            owner->SetState(TModelState::Done);
            if (owner->FProductID == asked)
                owner->DoEndLoad();
        }
    });
    TTask::Run([self, asked, request] {
        auto product = std::make_unique<TShopifyProduct>();
        QString error;
        bool ok = false;
        // With no connection ok stays false and the error empty; nothing is logged, and the load
        // still ends through the queued block below.
        if (auto connection = TModelBase::GetApiConnection())
            ok = qel::ReadForMerchant(
                QStringLiteral("TViewModelProductMedia"),
                [&](QString &AError, qel::TStoreOutcome &AOutcome) {
                    return connection->GraphQL(ProductMediaQuery(), QStringLiteral("product"),
                                               product.get(), ProductMediaVariables(asked), &AError,
                                               AOutcome);
                },
                error);
        if (!ok && !error.isEmpty())
            Log::w(QStringLiteral("TViewModelProductMedia.DoRefresh: ") + error);
        // Carries the outcome of the main-thread block back to the worker, which must not end a
        // load that is already over.
        bool ended = false;
        // This has to wait for the main thread, as the block uses the worker's locals by reference
        // and sets the flag read right after it.
        TMainThread::Sync([&] {
            TViewModelProductMedia *owner = *self;
            // False for another store's reply: its cancel has ended the load already.
            if (!owner || !request->Finish()) {
                request->Drop();
                ended = true;
                return;
            }
            // A failed write is logged; the load still ends with what the cache holds.
            if (ok)
                try {
                    owner->PopulateMedia(product.get(), asked);
                } catch (const std::exception &E) {
                    Log::Exception(E, QStringLiteral("TViewModelProductMedia.PopulateMedia"));
                }
        });
        if (ended)
            return;
        // Nothing is read back from this block, so the worker need not wait. It captures by value,
        // because the worker's locals may be gone when it runs, and looks at the owner again,
        // which may have been destroyed since the block above.
        TMainThread::Queue([self, asked] {
            if (TViewModelProductMedia *owner = *self) {
                owner->SetState(TModelState::Done);
                if (owner->FProductID == asked)
                    owner->DoEndLoad();
            }
        });
    });
}

void TViewModelProductMedia::PopulateMedia(const TShopifyProduct *AProduct,
                                           const TShopifyID &AAskedID)
{
    if (!AProduct || AAskedID != FProductID)
        return;
    const QList<QVariantMap> rows =
        TModelProductMediaApiData::MediaRows(*AProduct, AAskedID, KMediaCount);
    // The reply goes to the view by way of the cache: the product's rows are replaced, read back
    // and then copied, so the view shows what the cache holds.
    FCacheData->ReplaceProductMedia(AAskedID, rows);
    FCacheData->Refresh({{QStringLiteral("ProductID"), FProductID}});
    CopyCacheToView();
}

// Gives the products an addition applies to and uses the selection up. With three selected
// products it returns those three and empties the selection; a second call then returns just the
// product shown.
QList<TShopifyID> TViewModelProductMedia::TakeTargets()
{
    QList<TShopifyID> targets;
    if (QVariantList *selected = SelectedIDs(); selected && !selected->isEmpty()) {
        for (const QVariant &id : *selected)
            targets << id.toString();
        // Emptied only after the loop, which reads the selection's own list through the pointer.
        EmptySelection();
    } else
        targets << FProductID;
    return targets;
}

void TViewModelProductMedia::ProductImageAdd(const QStringList &AFiles)
{
    // TakeTargets is evaluated once, before the first pass. Every target gets the whole list: two
    // files and three products make three calls with two files each.
    for (const TShopifyID &id : TakeTargets())
        FApiMutation->AddImages(id, AFiles);
}

void TViewModelProductMedia::ProductMediaAddURL(const QStringList &AURLs)
{
    for (const TShopifyID &id : TakeTargets())
        FApiMutation->AddMediaURL(id, AURLs);
}

// Deletes from the product shown only; the grid selection plays no part. The cached rows are
// removed first, and the view follows when the deletion event reloads the media.
void TViewModelProductMedia::ProductMediaDelete(const QList<TShopifyID> &AMediaIDs)
{
    QStringList ids;
    for (const TShopifyID &id : AMediaIDs)
        ids << id;
    FCacheData->RemoveProductMedia(ids);
    FApiMutation->RemoveMedia(FProductID, AMediaIDs);
}

// Reloads at once, and once more later if a medium of the reply still has the status "UPLOADED". A
// null payload gives only the reload at once.
void TViewModelProductMedia::DoMediaAdded(TShopifyProductCreateMediaPayload *ASender)
{
    bool processing = false;
    if (ASender)
        for (const auto &medium : ASender->Media())
            if (medium && medium->Status() == QLatin1String("UPLOADED"))
                processing = true;
    if (processing) {
        const std::shared_ptr<TViewModelProductMedia *> self = FSelf;
        // ReloadMedia reads FProductID when it runs, so the later reload is for the product shown
        // by then, even if that is not the one the media were added to.
        FDelayedReload.Start(FReloadDelayMs, [self] {
            if (TViewModelProductMedia *owner = *self)
                owner->ReloadMedia();
        });
    }
    ReloadMedia();
}

void TViewModelProductMedia::DoMediaDeleted()
{
    ReloadMedia();
}

void TViewModelProductMedia::ReloadMedia()
{
    // The reload flag takes DoRefresh past its cache branch; without it the old cached rows would
    // be shown again and the change would not appear.
    Refresh({{QStringLiteral("ProductID"), FProductID}, TModelParamsHelper::ReloadData(true)});
}
