#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QList>
#include <QString>
#include <QVariantMap>

#include "Qel.JsonWriter.h"
#include "Qel.Messaging.h"
#include "Qel.Task.h"
#include "Shopify.Classes.h"
#include "Shopify.Model.API.h"
#include "Shopify.Model.CacheData.h"
#include "Shopify.StoreSwitch.h"
#include "Shopify.ViewModel.h"

class IShopifyConnection;
namespace qel {
struct TStoreOutcome;
} // namespace qel

// What a list asks the store for: the page size, the "after" cursor of the next request and,
// when set, the exact nodes to fetch. The kinds add their filter fields and their documents.
class TShopifyFilterCriteria
{
public:
    TShopifyFilterCriteria() = default;
    virtual ~TShopifyFilterCriteria() = default;
    Q_DISABLE_COPY_MOVE(TShopifyFilterCriteria)

    int RecCount() const { return FRecCount; }
    void SetRecCount(int AValue) { FRecCount = AValue; }
    const QString &Cursor() const { return FCursor; }
    void SetCursor(const QString &AValue) { FCursor = AValue; }
    QList<TShopifyID> &NodeIDs() { return FNodeIDs; }
    const QList<TShopifyID> &NodeIDs() const { return FNodeIDs; }
    bool HasCursor() const { return !FCursor.isEmpty(); }
    // True while no filter field is set, so the local cache may serve the list.
    virtual bool CanUseCache() const { return true; }

    QString BuildQuery() const { return DoBuildQuery(); }
    QString BuildQueryVariables() const { return DoBuildQueryVariables(); }
    // Clears the cursor and the node IDs; the filter fields stay.
    void Reset() { DoReset(); }
    // The text of the store request's "query" argument.
    virtual QString GetSearchQuery() const { return QString(); }
    // The cached rows that match the filter, for a list the store could not serve: an SQL
    // condition over the kind's cache table whose values are bound by name (AParams); false
    // when the kind has none.
    virtual bool CacheCondition(QString &AWhere, QVariantMap &AParams) const
    {
        Q_UNUSED(AWhere)
        Q_UNUSED(AParams)
        return false;
    }

protected:
    virtual QString DoBuildQuery() const { return QString(); }
    // {"ids": [...]} of every node ID that is not a temporary one, when there are node IDs.
    virtual QString DoBuildQueryVariables() const;
    virtual void DoReset();

private:
    int FRecCount = 50;
    QString FCursor;
    QList<TShopifyID> FNodeIDs;
};

// The store's page information of one fetched page.
struct TPaginationPage
{
    bool FHasNextPage = false;
    bool FHasPreviousPage = false;
    QString FCursor; // of the page's last row

    static TPaginationPage Create(bool AHasNextPage, bool AHasPreviousPage, const QString &ACursor)
    {
        return {AHasNextPage, AHasPreviousPage, ACursor};
    }
    void Clear() { *this = TPaginationPage(); }
    bool HasPagination() const { return FHasNextPage || FHasPreviousPage; }
};

// The page bookkeeping of a list: the current page, the item count from the cache and a page
// record per index. Main thread only.
class TPaginations : public TShopifyObj
{
public:
    using TChangePageEvent = std::function<void(TPaginations *ASender)>;
    static constexpr int PageSize = 50;

    int PageIndex() const { return FPageIndex; }
    // Negative values become 0; a change fires OnChangePage.
    void SetPageIndex(int AValue);
    int PageCount() const { return static_cast<int>(FPages.size()); }
    // Adds empty records up to n pages; never removes any.
    void SetPageCount(int AValue);
    int ItemsCount() const { return FItemsCount; }
    // A new positive count sets the page count from it; 0 and negative values are ignored.
    void SetItemsCount(int AValue);
    // True while the list's fill still stores pages: the page count grows with the cache.
    bool Filling() const { return FFilling; }
    void SetFilling(bool AValue) { FFilling = AValue; }

    QString PageAfterCursor() const { return GetPageCursor(FPageIndex - 1); }
    bool HasNextPage() const;
    bool HasPreviousPage() const;
    bool HasPagination() const;
    bool HasNextLastPage() const;

    // Stores APage under the current page index.
    void AddNextPage(const TPaginationPage &APage) { AddPage(FPageIndex, APage); }
    // Stores APage under AIndex (the page a request was made for).
    void AddPage(int AIndex, const TPaginationPage &APage) { FPages[AIndex] = APage; }
    void NextPage() { SetPageIndex(FPageIndex + 1); }
    void PrevPage() { SetPageIndex(FPageIndex - 1); }
    // Page 0 without firing the event, every record removed.
    void Reset();
    // Only on page 0: every record removed and the page count derived again from the items.
    void ResetPages();
    QString GetPageCursor(int AIdx) const;
    // The record of that page; a cleared one when there is none.
    TPaginationPage Page(int AIdx) const;
    bool HasPage(int AIdx) const { return FPages.count(AIdx) > 0; }

    const TChangePageEvent &OnChangePage() const { return FOnChangePage; }
    void SetOnChangePage(TChangePageEvent AValue) { FOnChangePage = std::move(AValue); }

private:
    static int PagesOf(int AItemsCount);

    int FPageIndex = 0;
    int FItemsCount = 0;
    bool FFilling = false;
    std::map<int, TPaginationPage> FPages;
    TChangePageEvent FOnChangePage;
};

class IViewModelChild : public virtual IViewModelChanges
{
    QEL_INTERFACE(IViewModelChild, "{B3C8833C-FAF8-412F-92D1-090D7A24E84D}")
public:
    virtual TPaginations *Pagination() = 0;
    virtual TShopifyFilterCriteria *FilterCriteria() = 0;
    virtual void AddChildViewModel(IInterface *AViewModel) = 0;
    virtual void RemoveChildViewModel(IInterface *AViewModel) = 0;
};

// A paged list: one page of rows at a time, from the local cache when it can serve the page,
// else from the store in one GraphQL request on a pool task, whose rows are written through the
// cache when no filter is active. Owns a cache model, a mutation model, the filter criteria,
// the pagination and a list of child view models that one Save or Cancel covers too.
//
// Kinds fill in CreateViewData, PopulateData and the ...Class slots (which make the owned
// objects). Everything runs on the main thread except the request itself; the request text is
// built before the task starts, and every write of the reply happens on the main thread. A view
// model freed while its request runs drops the reply (the hand-overs find it gone); kinds must
// not run hand-overs (wait on the main thread) in their own destructors, and call Detach first
// in them, so that a reply queued meanwhile never reaches a half-destroyed view model. A page
// change or a filter change (the refresh broadcast) made while a request runs is kept and runs
// once when that request ends (the newest state wins); a reply made under a filter that was
// reset since is not written. A store switch cancels the running request.
class TViewModelChild : public TViewModelChanges, public virtual IViewModelChild
{
public:
    using TFillRecord = std::function<void(TQelDataSet *ADataSet, const qel::TJson &ANode)>;

    TViewModelChild();
    ~TViewModelChild() override;

    TPaginations *Pagination() override;
    TShopifyFilterCriteria *FilterCriteria() override;
    TModelApiMutation *ApiMutation();
    TModelCacheData *CacheData();
    // The running refresh task; empty when none runs.
    const ITask &RefreshTask() const { return FRefreshTask; }
    bool ForceRefresh() const { return FForceRefresh; }

    // The list view calls this each time it is shown.
    void ActivateView();
    // Appends a view model that is a TViewModelChanges; anything else is ignored. A child freed
    // without being removed is skipped from then on.
    void AddChildViewModel(IInterface *AViewModel) override;
    void RemoveChildViewModel(IInterface *AViewModel) override;
    // The live children, in the order they were added.
    std::vector<TViewModelChanges *> Childs() const;
    // Cuts the view model off its running request and its broadcasts: nothing of theirs reaches
    // it afterwards. The kinds' destructors call it first; calling it again does nothing.
    void Detach();
    // Ends a running request as if it had failed (codes 5 and 6); its late reply is dropped.
    void CancelRefresh();
    // A page or filter change waits for the running request.
    bool RefreshPending() const { return FRefreshPending; }

protected:
    void DoCreate() override;
    void DoRefresh(const TModelArgs &Args) override;
    bool HasPendingChanges() override;
    bool ApplyChanges(TEntityBase *AEntity) override;
    void CancelChanges() override;
    bool DeleteIDs(const QList<TShopifyID> &AIDs) override;

    virtual void DoInitialize() {}
    virtual void DoActivate() {}
    virtual void DoStartCacheTask() { FInitCacheTask = true; }
    virtual void DoBeforeRefresh();
    virtual void DoAfterRefresh();
    // The reply's data object into ADataSet (the cache query or the view table), each node
    // upserted by its ID; see PopulateNodes.
    virtual void PopulateData(const qel::TJson &AJson, TQelDataSet *ADataSet) = 0;
    // The owned parts; the names keep the original slots' names though they make the objects.
    // No cache model (nullptr) means every page comes from the store.
    virtual std::unique_ptr<TModelCacheData> CacheDataClass();
    virtual std::unique_ptr<TModelApiMutation> ApiMutationClass();
    virtual TMessageClass CountMessageClass() const;
    virtual TMessageClass RefreshMessageClass() const;
    virtual std::unique_ptr<TShopifyFilterCriteria> FilterCriteriaClass();

    // The count and refresh broadcasts, handed to the main thread: the new item count (the
    // pages follow it, code 12, the current page and row stay), or the pagination and the
    // criteria reset and a refresh.
    void OnCountMessage(int ACount, bool AMore);
    void OnRefreshMessage();
    // Saves or cancels pending edits, takes the previous page's cursor and refreshes.
    void PageChanged(TPaginations *ASender);
    // The "after" cursor that resumes the store's list behind page APageIndex when that page's
    // record holds none (it was served from the cache); empty starts from the beginning.
    virtual QString PageResumeCursor(int APageIndex)
    {
        Q_UNUSED(APageIndex)
        return QString();
    }

    // The upsert every kind's PopulateData runs: the connection AData[AConnectionName]
    // (edges with cursors, page info) or the node list AData["nodes"]. A node is located by its
    // ID; a row whose "updatedAt" equals the node's stays as it is, any other is edited (or
    // appended) and filled by AFill, then posted. A failing node is logged under AMethodName
    // and the next follows. The connection form then stores its page record; with
    // ANextNeedsRows the next flag also needs a row in ADataSet.
    void PopulateNodes(const qel::TJson &AData, const QString &AConnectionName,
                       TQelDataSet *ADataSet, const TFillRecord &AFill, const QString &AMethodName,
                       bool ANextNeedsRows = false);
    // Sets every field of the current row named like a scalar member of ANode.
    static void FillScalarFields(TQelDataSet *ADataSet, const qel::TJson &ANode);
    // Stores a page record under the page whose request is being loaded (the current page
    // outside a load).
    void AddPageRecord(const TPaginationPage &APage);

    void LoadCachedData(bool AFilterSelectedIDs);
    void CopyCacheToView();

private:
    struct TLink;
    struct TRequest;
    // The after-cursor of the current page: the previous page's record, else its resume cursor.
    QString CurrentPageCursor();
    void StartRefreshTask();
    static void RunRefreshTask(const std::shared_ptr<TLink> &ALink, const TRequest &ARequest);
    // One try of the page's request; its rows are loaded on the main thread.
    static bool ReadPage(const std::shared_ptr<IShopifyConnection> &AConnection,
                         const std::shared_ptr<TLink> &ALink, const TRequest &ARequest,
                         QString &AError, qel::TStoreOutcome &AOutcome);
    void LoadResponseData(const qel::TJson &AJson, const TRequest &ARequest);
    void ShowCachedRows();
    // AError is the reason a store request failed (empty when it did not): the rows the cache
    // holds for the page are shown, and the reason as an error toast (code 11 first).
    void RefreshFinished(const TRequest &ARequest, const QString &AError);
    // True when ARequest is the running one and its store is still the active one; a reply of
    // another store's generation cancels it.
    bool IsCurrentRequest(const TRequest &ARequest);
    void RunPendingRefresh();
    void SubscribeListMessages();
    void UnsubscribeListMessages();

    bool FInitCacheTask = false;
    struct TChild
    {
        TViewModelChanges *Model = nullptr;
        std::weak_ptr<void> Alive;
    };
    std::vector<TChild> FChilds;
    ITask FRefreshTask;
    std::unique_ptr<TModelCacheData> FCacheData;
    std::unique_ptr<TModelApiMutation> FApiMutation;
    int FSaveRecNo = 0;
    std::unique_ptr<TShopifyFilterCriteria> FFilterCriteria;
    std::unique_ptr<TPaginations> FPagination;
    bool FForceRefresh = false;

    // Shared with the refresh task and the hand-overs; cleared when the view model goes.
    std::shared_ptr<TLink> FLink;
    int FCountSubscription = 0;
    int FRefreshSubscription = 0;
    int FLoadingPageIndex = -1;
    // Moves on with every request; a reply of another number has been dropped.
    quint64 FRequestID = 0;
    // Moves on with every filter reset; a reply made before one is not written.
    quint64 FResetGeneration = 0;
    bool FRefreshPending = false;
    std::shared_ptr<qel::TStoreRequest> FStoreRequest;
};

namespace qel {
// A view model's base mutation model: nothing is queued (lists that show without changing).
class TModelApiMutationNone final : public TModelApiMutation
{
protected:
    bool DoUpdate(TEntityBase *) override { return false; }
    bool DoDelete(const QList<TShopifyID> &) override { return false; }
};
} // namespace qel
