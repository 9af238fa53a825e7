/*
 * Runs the paged list of a view model: it shows a page from the cache or fetches it from the
 * store, and passes edits on to the cache, the store queue and child view models. A refresh opens
 * with DoBeforeRefresh and must end with DoAfterRefresh, either at once for cached rows or through
 * RefreshFinished or CancelRefresh when a task was started. The task works on a fixed copy of the
 * request and touches the view model only on the main thread, through a shared link that is
 * emptied on destruction. Request and reset counters tell replies that still fit from outdated
 * ones.
 */
#include "Shopify.ViewModel.Child.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>

#include "Qel.HttpClient.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.MerchantRead.h"

namespace {
const QString KFilterSelectedIDs = QStringLiteral("FilterSelectedIDs");

// A missing key, a null and a value of another type all give an empty string, so callers need just
// one test for an absent text.
QString JsonText(const qel::TJson &AObject, const char *AKey)
{
    auto it = AObject.find(AKey);
    if (it == AObject.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

// Only a real JSON true counts; the string "true" or the number 1 gives false.
bool JsonBool(const qel::TJson &AObject, const char *AKey)
{
    auto it = AObject.find(AKey);
    return it != AObject.end() && it->is_boolean() && it->get<bool>();
}

// Runs on the main thread now when already there, else queues it there.
void OnMainThread(TMainThread::TProc AProc)
{
    // The call may run long after the caller returned, so the procedures passed in capture values
    // and the link, not references to locals.
    if (TMainThread::IsMainThread())
        AProc();
    else
        TMainThread::Queue(std::move(AProc));
}

// A stored edit time (the API's text, or a date-time) against the store's text: the same
// instant in any form counts as the same.
bool SameInstant(const QVariant &AStored, const QString &AText)
{
    if (AStored.isNull() || !AStored.isValid())
        return false;
    // Equal texts need no parsing, and two identical texts that are no valid dates still match.
    if (AStored.typeId() != QMetaType::QDateTime && AStored.toString() == AText)
        return true;
    const QDateTime stored = AStored.typeId() == QMetaType::QDateTime
                                 ? AStored.toDateTime()
                                 : TShopifyDateTimeHelper::ToDateTime(AStored.toString());
    const QDateTime text = TShopifyDateTimeHelper::ToDateTime(AText);
    // "2024-01-02T10:00:00Z" and "2024-01-02T12:00:00+02:00" give the same milliseconds and match.
    // If either side cannot be parsed the answer is false, so the row is written again instead of
    // being skipped.
    return stored.isValid() && text.isValid() &&
           stored.toMSecsSinceEpoch() == text.toMSecsSinceEpoch();
}

// An SQL text literal: single quotes, inner ones doubled.
QString SqlQuoted(const QString &AText)
{
    QString text = AText;
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}
} // namespace

// ---- TShopifyFilterCriteria ----

QString TShopifyFilterCriteria::DoBuildQueryVariables() const
{
    if (FNodeIDs.isEmpty())
        return QString();
    // Temporary IDs are left out because the store does not know them. A selection of nothing but
    // new records thus sends an empty list, whereas no selection sends no variables.
    qel::TJson ids = qel::TJson::array();
    for (const TShopifyID &id : FNodeIDs)
        if (!TShopifyIDHelper::IsNewID(id))
            ids.push_back(id.toStdString());
    qel::TJson variables = qel::TJson::object();
    variables["ids"] = ids;
    return QString::fromLatin1(qel::JsonToText(variables));
}

void TShopifyFilterCriteria::DoReset()
{
    FCursor.clear();
    FNodeIDs.clear();
}

// ---- TPaginations ----

int TPaginations::PagesOf(int AItemsCount)
{
    // Rounds up: if PageSize were 50, 100 items would give 2 pages, 101 would give 3 and 0 would
    // give none.
    return AItemsCount / PageSize + (AItemsCount % PageSize > 0 ? 1 : 0);
}

void TPaginations::SetPageIndex(int AValue)
{
    // There is no upper limit, since the next page of a cursor-paged list may have no record yet.
    // Setting the current index again does not call the handler, so it starts no refresh.
    const int value = std::max(AValue, 0);
    if (value == FPageIndex)
        return;
    FPageIndex = value;
    if (FOnChangePage)
        FOnChangePage(this);
}

void TPaginations::SetPageCount(int AValue)
{
    if (AValue <= 0 || PageCount() >= AValue)
        return;
    // Only adds: try_emplace leaves existing records with their cursors alone. With pages 0 and 1
    // known, a count of 4 adds empty records for 2 and 3.
    for (int i = 0; i < AValue; ++i)
        FPages.try_emplace(i);
}

void TPaginations::SetItemsCount(int AValue)
{
    if (AValue <= 0 || AValue == FItemsCount)
        return;
    // A smaller count is stored too, but SetPageCount removes nothing; surplus pages stay until
    // Reset or ResetPages.
    FItemsCount = AValue;
    SetPageCount(PagesOf(AValue));
}

bool TPaginations::HasNextPage() const
{
    // A following page is known either from the item count or from the flag the store sent with
    // the current page; the flag matters while the count is still unknown.
    return FPageIndex + 1 < PageCount() || Page(FPageIndex).FHasNextPage;
}

bool TPaginations::HasPreviousPage() const
{
    return FPageIndex > 0 || Page(FPageIndex).FHasPreviousPage;
}

bool TPaginations::HasPagination() const
{
    return Page(FPageIndex).HasPagination() || PageCount() > 1;
}

bool TPaginations::HasNextLastPage() const
{
    return Page(PageCount() - 1).FHasNextPage;
}

void TPaginations::Reset()
{
    // Set directly and not through SetPageIndex, so the change handler stays silent;
    // OnRefreshMessage starts its own refresh after this. The item count is kept.
    FPageIndex = 0;
    FPages.clear();
}

void TPaginations::ResetPages()
{
    // Later pages depend on the cursors collected before them, so the records are rebuilt from the
    // item count only on the first page.
    if (FPageIndex > 0)
        return;
    FPages.clear();
    SetPageCount(PagesOf(FItemsCount));
}

QString TPaginations::GetPageCursor(int AIdx) const
{
    return Page(AIdx).FCursor;
}

TPaginationPage TPaginations::Page(int AIdx) const
{
    // An unknown index, including -1 from an empty list, yields a default record and adds nothing
    // to the map.
    auto it = FPages.find(AIdx);
    return it == FPages.end() ? TPaginationPage() : it->second;
}

// ---- TViewModelChild ----

// The view model as the refresh task and the queued hand-overs see it: read and cleared on the
// main thread only, so a hand-over that runs after the view model went finds nothing.
struct TViewModelChild::TLink
{
    TViewModelChild *Owner = nullptr;
};

// One store request, fixed on the main thread before its task starts.
struct TViewModelChild::TRequest
{
    QString Query;
    QString Variables;
    int PageIndex = 0;
    // Decides whether the reply is written to the cache first or straight into the view.
    bool UseCache = false;
    QString ClassName;
    // Compared with FRequestID; a cancelled or newer request makes the two differ and this one
    // outdated.
    quint64 ID = 0;
    // Compared with FResetGeneration when rows arrive: after a reset the request may still finish,
    // but its rows are dropped.
    quint64 ResetGeneration = 0;
    std::shared_ptr<qel::TStoreRequest> Store;
};

TViewModelChild::TViewModelChild() : FLink(std::make_shared<TLink>())
{
    FLink->Owner = this;
}

TViewModelChild::~TViewModelChild()
{
    // Comes first: it empties the link and drops the store request, so hand-overs still queued do
    // nothing while the members below are released.
    Detach();
    FPagination.reset();
    FFilterCriteria.reset();
    FApiMutation.reset();
    FCacheData.reset();
    FChilds.clear();
    FRefreshTask.reset();
}

void TViewModelChild::DoCreate()
{
    TViewModelChanges::DoCreate();
    FInitCacheTask = false;
    FRefreshTask.reset();
    FCacheData = CacheDataClass();
    FApiMutation = ApiMutationClass();
    FFilterCriteria = FilterCriteriaClass();
    // An override may return null for the criteria, and this default stands in, since the refresh
    // code uses them unchecked. Cache data and mutation may stay null and are tested where they
    // are used.
    if (!FFilterCriteria)
        FFilterCriteria = std::make_unique<TShopifyFilterCriteria>();
    FPagination = std::make_unique<TPaginations>();
    // Capturing this is fine because the view model owns the pagination and outlives it.
    FPagination->SetOnChangePage([this](TPaginations *ASender) { PageChanged(ASender); });
    SubscribeListMessages();
    DoInitialize();
}

void TViewModelChild::SubscribeListMessages()
{
    TMessageManager &manager = TMessageManager::DefaultManager();
    // The handlers hold the link instead of this, so a message that arrives late finds an empty
    // owner, not a dead object.
    const std::shared_ptr<TLink> link = FLink;
    // Count messages come from the cache tasks' pool threads: the value is read there (the
    // message is freed after delivery) and applied on the main thread.
    FCountSubscription = manager.SubscribeToMessage(
        CountMessageClass(), [link](const void *, const TMessageBase &AMessage) {
            const auto *count = dynamic_cast<const TMessageCountChange *>(&AMessage);
            if (!count)
                return;
            const int value = count->Value();
            const bool more = count->More();
            OnMainThread([link, value, more] {
                if (link->Owner)
                    link->Owner->OnCountMessage(value, more);
            });
        });
    FRefreshSubscription = manager.SubscribeToMessage(RefreshMessageClass(),
                                                      [link](const void *, const TMessageBase &) {
                                                          OnMainThread([link] {
                                                              if (link->Owner)
                                                                  link->Owner->OnRefreshMessage();
                                                          });
                                                      });
}

void TViewModelChild::Detach()
{
    FLink->Owner = nullptr;
    if (FStoreRequest)
        FStoreRequest->Drop();
    FStoreRequest.reset();
    UnsubscribeListMessages();
}

void TViewModelChild::UnsubscribeListMessages()
{
    TMessageManager &manager = TMessageManager::DefaultManager();
    // Zero means not subscribed; the fields are zeroed below so that a second call unsubscribes
    // nothing.
    if (FCountSubscription > 0)
        manager.Unsubscribe(FCountSubscription);
    if (FRefreshSubscription > 0)
        manager.Unsubscribe(FRefreshSubscription);
    FCountSubscription = 0;
    FRefreshSubscription = 0;
}

TPaginations *TViewModelChild::Pagination()
{
    // DoCreate makes the pagination, criteria, mutation and cache objects, so this getter and the
    // next three call Create before they hand one out. The mutation and the cache may still be
    // null.
    Create();
    return FPagination.get();
}

TShopifyFilterCriteria *TViewModelChild::FilterCriteria()
{
    Create();
    return FFilterCriteria.get();
}

TModelApiMutation *TViewModelChild::ApiMutation()
{
    Create();
    return FApiMutation.get();
}

TModelCacheData *TViewModelChild::CacheData()
{
    Create();
    return FCacheData.get();
}

void TViewModelChild::ActivateView()
{
    Create();
    DoActivate();
}

void TViewModelChild::AddChildViewModel(IInterface *AViewModel)
{
    auto *child = dynamic_cast<TViewModelChanges *>(AViewModel);
    // A view model that was its own child would be asked to save itself again in the middle of
    // ApplyChanges.
    if (!child || child == this)
        return;
    // The child is not owned. The token stored beside the raw pointer tells later whether the
    // object still exists.
    FChilds.push_back({child, child->AliveToken()});
}

void TViewModelChild::RemoveChildViewModel(IInterface *AViewModel)
{
    auto *child = dynamic_cast<TViewModelChanges *>(AViewModel);
    auto it = std::find_if(FChilds.begin(), FChilds.end(),
                           [child](const TChild &AItem) { return AItem.Model == child; });
    if (child && it != FChilds.end())
        FChilds.erase(it);
}

// Skips children that are gone without touching their pointers. The result is a separate list, so
// a child that adds or removes entries during Save or Cancel does not disturb the caller's loop.
std::vector<TViewModelChanges *> TViewModelChild::Childs() const
{
    std::vector<TViewModelChanges *> result;
    for (const TChild &child : FChilds)
        if (!child.Alive.expired())
            result.push_back(child.Model);
    return result;
}

bool TViewModelChild::HasPendingChanges()
{
    const auto childs = Childs();
    return std::any_of(childs.begin(), childs.end(),
                       [](TViewModelChanges *AChild) { return AChild->IsModified(); });
}

// Writes the entity to the cache and queues it for the store, then saves the modified children.
// The children are saved even if the entity failed, and their outcome does not enter the result.
bool TViewModelChild::ApplyChanges(TEntityBase *AEntity)
{
    bool result = TViewModelChanges::ApplyChanges(AEntity);
    if (AEntity && AEntity->IsModified()) {
        // Having no cache counts as success, but having no mutation object below counts as a
        // failure, because the edit would never reach the store. Both steps are tried, so the log
        // can name each one that failed.
        const bool cached = !FCacheData || FCacheData->Update(AEntity);
        const bool queued = FApiMutation && FApiMutation->Update(AEntity);
        if (cached && queued) {
            SendMessage(this, qel::vmEntityApplied);
        } else {
            // Reported, and the edit stays pending for the next Save.
            result = false;
            const QString id = AEntity->GetValueAsString(IdFieldName());
            Log::w(ClassName() + QStringLiteral(".ApplyChanges: ") + id +
                   (cached ? QString() : QStringLiteral(" not written to the cache")) +
                   (queued ? QString() : QStringLiteral(" not queued for the store")));
            ReportError(QStringLiteral("The changes of %1 were not saved.").arg(id));
        }
    }
    for (TViewModelChanges *child : Childs())
        if (child->IsModified())
            child->Save();
    return result;
}

void TViewModelChild::CancelChanges()
{
    TViewModelChanges::CancelChanges();
    for (TViewModelChanges *child : Childs())
        if (child->IsModified())
            child->Cancel();
}

bool TViewModelChild::DeleteIDs(const QList<TShopifyID> &AIDs)
{
    Create();
    return FApiMutation ? FApiMutation->Delete(AIDs) : false;
}

std::unique_ptr<TModelCacheData> TViewModelChild::CacheDataClass()
{
    return std::make_unique<TModelCacheData>();
}

std::unique_ptr<TModelApiMutation> TViewModelChild::ApiMutationClass()
{
    return std::make_unique<qel::TModelApiMutationNone>();
}

TMessageClass TViewModelChild::CountMessageClass() const
{
    return MessageClassOf<TMessageCountChange>();
}

TMessageClass TViewModelChild::RefreshMessageClass() const
{
    return MessageClassOf<TMessageDataRefresh>();
}

std::unique_ptr<TShopifyFilterCriteria> TViewModelChild::FilterCriteriaClass()
{
    return std::make_unique<TShopifyFilterCriteria>();
}

// Runs on the main thread through the link. AMore marks the pagination as still filling, and the
// view is told even if the count did not change.
void TViewModelChild::OnCountMessage(int ACount, bool AMore)
{
    Pagination()->SetItemsCount(ACount);
    Pagination()->SetFilling(AMore);
    SendMessage(this, qel::vmPagesChanged);
}

void TViewModelChild::OnRefreshMessage()
{
    // The running request keeps its own copy of the criteria; its reply no longer fits them.
    Pagination()->Reset();
    FilterCriteria()->Reset();
    // Makes LoadResponseData discard rows of the running request. Its ID stays valid, so
    // RefreshFinished still ends it and then starts the pending refresh.
    ++FResetGeneration;
    if (FRefreshTask) {
        FRefreshPending = true;
        return;
    }
    Refresh();
}

void TViewModelChild::PageChanged(TPaginations *)
{
    // During shutdown the application object may be gone, so a page change starts no further work.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return;
    if (FRefreshTask) {
        // The cursor comes from the page records the running request is still bringing.
        FRefreshPending = true;
        return;
    }
    // Open edits are dealt with before the refresh replaces the rows they belong to.
    AutoProcessChanges();
    // Set before Refresh, because StartRefreshTask builds the query from the criteria as they are
    // then.
    FFilterCriteria->SetCursor(CurrentPageCursor());
    Refresh();
}

// Uses the recorded cursor where there is one. The first page needs none; for another page without
// one, say index 3, PageResumeCursor is asked with the previous index, 2.
QString TViewModelChild::CurrentPageCursor()
{
    const QString cursor = FPagination->PageAfterCursor();
    const int previous = FPagination->PageIndex() - 1;
    if (!cursor.isEmpty() || previous < 0)
        return cursor;
    return PageResumeCursor(previous);
}

void TViewModelChild::RunPendingRefresh()
{
    // Cleared before Refresh, so a page change during the new request can set it again.
    FRefreshPending = false;
    AutoProcessChanges();
    FFilterCriteria->SetCursor(CurrentPageCursor());
    Refresh();
}

// Serves the page from the cache when it can and asks the store when the cache is empty or a
// reload is wanted. A call during a running request returns without effect; callers that need a
// later run set FRefreshPending themselves.
void TViewModelChild::DoRefresh(const TModelArgs &Args)
{
    Create();
    if (FRefreshTask)
        return;
    AutoProcessChanges();
    DoBeforeRefresh();
    try {
        bool filterSelected = false;
        TModelParams::ParseArgsValue(Args, KFilterSelectedIDs, filterSelected);
        // A reference into the criteria: what is filled in here shapes both the cache lookup and
        // the query built later. It is cleared first so that an earlier selection does not linger.
        QList<TShopifyID> &nodeIDs = FFilterCriteria->NodeIDs();
        nodeIDs.clear();
        if (filterSelected)
            nodeIDs = SelectedIDsAsStrArray();

        LoadCachedData(filterSelected);
        bool fetch = !FCacheData || !FCacheData->HasData();
        if (!fetch) {
            bool reload = false;
            // Read only when the cache has rows, as an empty cache leads to a fetch anyway.
            TModelParamsHelper::ParseArgsReloadData(Args, reload);
            fetch = reload;
            if (reload) {
                // Ask the store for exactly the rows of this page.
                TQelDataSet *cached = FCacheData->ViewData();
                const TQelField *id = cached->FieldByName(IdFieldName());
                cached->First();
                while (!cached->Eof()) {
                    // The list may already hold the selected IDs, so duplicates are left out.
                    if (!id->IsNull() && !nodeIDs.contains(id->AsString()))
                        nodeIDs << id->AsString();
                    cached->Next();
                }
            } else {
                // Copied only when the cache answers alone; on a reload the cached rows wait and
                // are shown together with the store's reply.
                CopyCacheToView();
            }
        }
        // Passed to the view with vmDataShown at the end of the refresh.
        FForceRefresh = fetch || filterSelected;
        if (fetch) {
            StartRefreshTask();
            // The refresh is still open here: DoAfterRefresh follows from RefreshFinished or
            // CancelRefresh, and until then the view's controls stay disabled.
            return;
        }
        FPagination->ResetPages();
    } catch (...) {
        // The view still hears the end of the refresh.
        SetState(TModelState::Done);
        DoAfterRefresh();
        throw;
    }
    SetState(TModelState::Done);
    DoAfterRefresh();
}

void TViewModelChild::DoBeforeRefresh()
{
    SendMessage(this, qel::vmBeforeRefresh);
    TQelDataSet *data = ViewData();
    // Paired with EnableControls in DoAfterRefresh, so each call of this method needs exactly one
    // of that, on failure too.
    data->DisableControls();
    // Read before Close, because closing loses the position.
    FSaveRecNo = data->RecNo();
    data->Close();
    data->Open();
}

void TViewModelChild::DoAfterRefresh()
{
    TQelDataSet *data = ViewData();
    if (!data->Active())
        data->Open();
    // A negative number means no position was saved, and the list starts at its first row.
    // Otherwise the saved one is used once and then reset to -1.
    if (FSaveRecNo < 0) {
        data->First();
    } else {
        data->SetRecNo(FSaveRecNo);
        FSaveRecNo = -1;
    }
    data->EnableControls();
    SendMessage(this, qel::vmAfterRefresh);
    SendMessage(this, qel::vmDataShown, std::make_unique<TMessage<bool>>(FForceRefresh));
    // The flag suppresses the background cache task; CancelRefresh raises it for a moment for that
    // purpose.
    if (!FInitCacheTask)
        DoStartCacheTask();
}

void TViewModelChild::LoadCachedData(bool AFilterSelectedIDs)
{
    if (!FCacheData)
        return;
    // Cleared before the criteria are asked: when they rule out the cache, it stays empty and
    // DoRefresh turns to the store.
    FCacheData->Clear();
    if (!FFilterCriteria->CanUseCache())
        return;
    if (AFilterSelectedIDs) {
        // For the IDs a and b'c the condition ends in ('a','b''c') and the record count is 2.
        const QList<TShopifyID> &ids = FFilterCriteria->NodeIDs();
        QStringList quoted;
        for (const TShopifyID &id : ids)
            quoted << SqlQuoted(id);
        // The selection is read from its start: without paging arguments the query would
        // keep skipping the rows of the page shown before.
        const QString where = IdFieldName() + QStringLiteral(" in (") +
                              quoted.join(QLatin1Char(',')) + QStringLiteral(")");
        FCacheData->Refresh(
            {{QStringLiteral("where"), where},
             {QStringLiteral("PageIndex"), 0},
             {QStringLiteral("RecCount"), std::max(1, static_cast<int>(ids.size()))}});
    } else {
        FCacheData->Refresh({{QStringLiteral("PageIndex"), FPagination->PageIndex()},
                             {QStringLiteral("RecCount"), FFilterCriteria->RecCount()}});
    }
}

// Replaces the view's rows with those of the cache set. An empty cache leaves the view as it is.
void TViewModelChild::CopyCacheToView()
{
    if (!FCacheData || !FCacheData->HasData())
        return;
    TQelDataSet *data = ViewData();
    {
        TQelControlsGuard controls(data);
        data->Close();
        data->Open();
        data->BeginBatch();
        try {
            FCacheData->CopyDataSetTo(data);
        } catch (...) {
            // The batch is closed on both paths; otherwise the view would stay in batch mode after
            // a failed copy.
            data->EndBatch();
            throw;
        }
        data->EndBatch();
    }
    // Emptied once shown, so a later call in the same refresh does not copy the rows again.
    FCacheData->Clear();
}

void TViewModelChild::StartRefreshTask()
{
    // Everything the task needs is read here on the main thread, so later changes to the criteria
    // or the page do not alter a running request.
    TRequest request;
    request.Query = FFilterCriteria->BuildQuery();
    request.Variables = FFilterCriteria->BuildQueryVariables();
    request.PageIndex = FPagination->PageIndex();
    request.UseCache = FCacheData && FFilterCriteria->CanUseCache();
    request.ClassName = ClassName();
    request.ID = ++FRequestID;
    request.ResetGeneration = FResetGeneration;
    SetState(TModelState::Working);
    const std::shared_ptr<TLink> link = FLink;
    const quint64 id = request.ID;
    // The ID test keeps the cancel callback of an old request from ending a newer one.
    request.Store = qel::TStoreRequest::Start([link, id] {
        if (link->Owner && link->Owner->FRequestID == id)
            link->Owner->CancelRefresh();
    });
    FStoreRequest = request.Store;
    FRefreshTask = TTask::Run([link, request] { RunRefreshTask(link, request); });
}

// Must run on the main thread, as it reads the counters and the task. It not only answers: a
// request begun for another store is cancelled on the spot.
bool TViewModelChild::IsCurrentRequest(const TRequest &ARequest)
{
    if (ARequest.ID != FRequestID || !FRefreshTask || ARequest.Store->Ended())
        return false;
    if (ARequest.Store->Generation() != qel::TStoreRequest::CurrentGeneration()) {
        // Another store is active by now: nothing of this reply is written.
        ARequest.Store->Cancel();
        return false;
    }
    return true;
}

void TViewModelChild::CancelRefresh()
{
    if (!FRefreshTask)
        return;
    // Raised first, so whatever the cancelled task still hands over fails IsCurrentRequest.
    ++FRequestID;
    FRefreshTask->Cancel();
    FRefreshTask.reset();
    FRefreshPending = false;
    if (FStoreRequest)
        FStoreRequest->Drop();
    FStoreRequest.reset();
    SetState(TModelState::Done);
    // Ended, not finished: no cache task starts for it.
    const bool initCacheTask = FInitCacheTask;
    FInitCacheTask = true;
    try {
        // Needed even without rows, since it enables the controls again. The flag is restored on
        // both paths, so later refreshes can start the cache task.
        DoAfterRefresh();
    } catch (...) {
        FInitCacheTask = initCacheTask;
        throw;
    }
    FInitCacheTask = initCacheTask;
}

// Runs on a pool thread, and the view model may disappear meanwhile. It therefore works from the
// request and the link and reads the owner only inside calls to the main thread.
void TViewModelChild::RunRefreshTask(const std::shared_ptr<TLink> &ALink, const TRequest &ARequest)
{
    QString error;
    try {
        std::shared_ptr<IShopifyConnection> connection =
            TModelBase::GetApiConnection<IShopifyConnection>();
        // Without a connection nothing is read and the error stays empty; RefreshFinished is still
        // called and ends the refresh.
        if (connection)
            qel::ReadForMerchant(
                ARequest.ClassName,
                [&](QString &AError, qel::TStoreOutcome &AOutcome) {
                    return ReadPage(connection, ALink, ARequest, AError, AOutcome);
                },
                error);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("GetData"), ARequest.ClassName);
        error = qel::ExceptionMessage(E);
    }
    try {
        // Outside the first try block, so the end is reported after a failed read too. Sync waits,
        // which keeps the captured references to locals valid.
        TMainThread::Sync([&ALink, &ARequest, &error] {
            if (ALink->Owner)
                ALink->Owner->RefreshFinished(ARequest, error);
        });
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("DoAfterRefresh"), ARequest.ClassName);
    }
}

// Sends one query and loads its rows. True means the reply was handed over; on false AError holds
// the text for the user and AOutcome the kind of failure.
bool TViewModelChild::ReadPage(const std::shared_ptr<IShopifyConnection> &AConnection,
                               const std::shared_ptr<TLink> &ALink, const TRequest &ARequest,
                               QString &AError, qel::TStoreOutcome &AOutcome)
{
    TGraphQLClient client(AConnection);
    client.Request().SetRequestBody(ARequest.Query);
    client.Request().SetRequestVariables(ARequest.Variables);
    try {
        client.Execute();
    } catch (const qel::EHttpError &E) {
        // A cancelled transfer arrives as a special kind of HTTP error and is told apart here, so
        // it is not classed as a transfer failure.
        AOutcome.Failure = dynamic_cast<const qel::EHttpCancelled *>(&E)
                               ? qel::TStoreFailure::Cancelled
                               : qel::TStoreFailure::Transfer;
        AError = qel::ExceptionMessage(E);
        return false;
    }
    TGraphQLResponse &response = client.Response();
    AOutcome = qel::OutcomeOf(response);
    if (!response.IsSuccessful()) {
        Log::w(response.StatusFailureText());
        AError = qel::StatusFailureMessage(response.StatusCode(), response.StatusText(),
                                           AConnection->Credentials().FStoreName);
        return false;
    }
    // Errors that come along with data are logged and the data is still loaded; they become a
    // failure below when there is no data.
    if (response.HasErrors())
        Log::e(QStringLiteral("Response Error Message: ") + response.ErrorMessage());
    const qel::TJson *data = response.DataJson();
    // A throttled reply counts as failed even if it carries data.
    if (!data || AOutcome.Failure == qel::TStoreFailure::Throttled) {
        AError = response.HasErrors()
                     ? response.ErrorMessage()
                     : QStringLiteral("Response Error. Content: ") + response.Content();
        return false;
    }
    // The pointer leads into the client's response, a local of this method. Sync returns only
    // after the rows are loaded; a queued call would find the response gone.
    TMainThread::Sync([&ALink, &ARequest, data] {
        if (ALink->Owner)
            ALink->Owner->LoadResponseData(*data, ARequest);
    });
    return true;
}

void TViewModelChild::LoadResponseData(const qel::TJson &AJson, const TRequest &ARequest)
{
    if (!IsCurrentRequest(ARequest) || ARequest.ResetGeneration != FResetGeneration)
        return;
    // With the cache in use the rows go there first and CopyCacheToView carries them over.
    // Otherwise they go directly into the view.
    TQelDataSet *target = ARequest.UseCache && FCacheData ? FCacheData->ViewData() : ViewData();
    if (!target->Active())
        return;
    // The user may have moved to another page meanwhile; AddPageRecord uses this index to file the
    // cursor under the page that was requested. It returns to -1 on both paths.
    FLoadingPageIndex = ARequest.PageIndex;
    try {
        PopulateData(AJson, target);
    } catch (...) {
        FLoadingPageIndex = -1;
        throw;
    }
    FLoadingPageIndex = -1;
    CopyCacheToView();
}

// Ends the request on the main thread: rows, messages, error report, then any refresh that had to
// wait. The order keeps the list usable before the error is shown.
void TViewModelChild::RefreshFinished(const TRequest &ARequest, const QString &AError)
{
    // A cancelled or superseded request has been ended already.
    if (!IsCurrentRequest(ARequest) || !ARequest.Store->Finish())
        return;
    FStoreRequest.reset();
    SetState(TModelState::Done);
    try {
        if (!AError.isEmpty())
            ShowCachedRows();
        DoAfterRefresh();
    } catch (...) {
        FRefreshTask.reset();
        FRefreshPending = false;
        throw;
    }
    // Kept until now, so a refresh message or page change set off by DoAfterRefresh is noted as
    // pending and does not start a second request in the middle of this one.
    FRefreshTask.reset();
    if (!AError.isEmpty())
        ReportError(
            QStringLiteral("The store did not send the list (%1); it shows the rows of the cache.")
                .arg(AError));
    // Comes last, because RunPendingRefresh needs the task cleared and the page records of this
    // reply in place.
    if (FRefreshPending)
        RunPendingRefresh();
}

void TViewModelChild::ShowCachedRows()
{
    // The store did not answer: the list shows what the cache holds for the page, and for a
    // filter the cached rows that match it.
    QString where;
    QVariantMap params;
    // Criteria that allow the cache had their rows loaded by LoadCachedData already. This covers
    // the other case, a filter without chosen IDs that can be expressed as a cache condition;
    // CacheCondition fills where and params and tells whether that worked.
    if (FCacheData && !FFilterCriteria->CanUseCache() && FFilterCriteria->NodeIDs().isEmpty() &&
        FFilterCriteria->CacheCondition(where, params))
        FCacheData->Refresh({{QStringLiteral("where"), where},
                             {QStringLiteral("Params"), params},
                             {QStringLiteral("PageIndex"), FPagination->PageIndex()},
                             {QStringLiteral("RecCount"), FFilterCriteria->RecCount()}});
    CopyCacheToView();
}

void TViewModelChild::AddPageRecord(const TPaginationPage &APage)
{
    // Outside a loading reply the index is -1 and the record goes to the current page.
    Pagination()->AddPage(FLoadingPageIndex >= 0 ? FLoadingPageIndex : FPagination->PageIndex(),
                          APage);
}

// Copies the simple values of a node into the fields with the same names. Keys without a field are
// skipped, and nested objects and lists leave their field unchanged, so AFill has to handle those.
void TViewModelChild::FillScalarFields(TQelDataSet *ADataSet, const qel::TJson &ANode)
{
    if (!ANode.is_object())
        return;
    for (auto it = ANode.begin(); it != ANode.end(); ++it) {
        TQelField *field = ADataSet->FindField(QString::fromStdString(it.key()));
        if (!field)
            continue;
        const qel::TJson &value = it.value();
        // A JSON null clears the field, unlike a missing key, which leaves the old value. Integers
        // are tested before general numbers because is_number accepts both, and a double would
        // turn 9007199254740993 into 9007199254740992.
        if (value.is_null())
            field->Clear();
        else if (value.is_string())
            field->SetValue(QString::fromStdString(value.get<std::string>()));
        else if (value.is_boolean())
            field->SetValue(value.get<bool>());
        else if (value.is_number_integer())
            field->SetValue(QVariant::fromValue<qint64>(value.get<qint64>()));
        else if (value.is_number())
            field->SetValue(value.get<double>());
    }
}

// Accepts two reply shapes: a named connection with edges and page information, or a plain "nodes"
// list as a query by IDs returns. If the connection is present, the list is not read.
void TViewModelChild::PopulateNodes(const qel::TJson &AData, const QString &AConnectionName,
                                    TQelDataSet *ADataSet, const TFillRecord &AFill,
                                    const QString &AMethodName, bool ANextNeedsRows)
{
    if (!ADataSet || !ADataSet->Active() || !AData.is_object())
        return;
    const QString idName = IdFieldName();
    auto upsert = [&](const qel::TJson &ANode) {
        if (!ANode.is_object())
            return; // an unknown ID gives null in the node list
        try {
            const QString id = JsonText(ANode, "id");
            if (id.isEmpty())
                return;
            // A known ID updates its row and a new one appends a row, so the same node arriving
            // twice does not produce two rows.
            const bool found = ADataSet->Locate(idName, id);
            if (found) {
                // Only a node that carries its edit time can be known unchanged.
                const QString updatedAt = JsonText(ANode, "updatedAt");
                const TQelField *stored = ADataSet->FindField(QStringLiteral("updatedAt"));
                if (stored && !updatedAt.isEmpty() && SameInstant(stored->Value(), updatedAt))
                    return;
                ADataSet->Edit();
            } else {
                ADataSet->Append();
                // The ID is set before AFill runs, so the fill code can rely on it in new and
                // existing rows alike.
                ADataSet->FieldByName(idName)->SetAsString(id);
            }
            AFill(ADataSet, ANode);
            ADataSet->Post();
        } catch (const std::exception &E) {
            // Leaves the edit state so that the next node can be located and written; one bad node
            // costs only its own row.
            if (ADataSet->State() == TDataSetState::dsEdit ||
                ADataSet->State() == TDataSetState::dsInsert)
                ADataSet->Cancel();
            TUtils::ExceptionLog(E, AMethodName, ClassName());
        }
    };

    const std::string connectionName = AConnectionName.toStdString();
    auto connection = AData.find(connectionName);
    if (!connectionName.empty() && connection != AData.end() && connection->is_object()) {
        QString lastCursor;
        auto edges = connection->find("edges");
        if (edges != connection->end() && edges->is_array())
            for (const qel::TJson &edge : *edges) {
                if (!edge.is_object())
                    continue;
                // Taken from each edge, even one whose node is skipped, so it ends as the cursor
                // of the last edge and paging goes on from there.
                lastCursor = JsonText(edge, "cursor");
                if (auto node = edge.find("node"); node != edge.end())
                    upsert(*node);
            }
        bool hasNext = false;
        bool hasPrevious = false;
        if (auto info = connection->find("pageInfo");
            info != connection->end() && info->is_object()) {
            hasNext = JsonBool(*info, "hasNextPage");
            hasPrevious = JsonBool(*info, "hasPreviousPage");
        }
        // For lists that ask for it, a page that brought no rows offers no next page, whatever the
        // store says.
        if (ANextNeedsRows)
            hasNext = hasNext && !ADataSet->IsEmpty();
        AddPageRecord(TPaginationPage::Create(hasNext, hasPrevious, lastCursor));
        return;
    }
    // No page record is added here: a query by IDs refetches known rows and says nothing about the
    // pages around them.
    auto nodes = AData.find("nodes");
    if (nodes != AData.end() && nodes->is_array())
        for (const qel::TJson &node : *nodes)
            upsert(node);
}
