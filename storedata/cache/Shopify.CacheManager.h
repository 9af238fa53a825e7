#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QSqlQuery>
#include <QString>

#include "Qel.HttpClient.h"
#include "Qel.JsonWriter.h"
#include "Qel.SyncObjs.h"
#include "Qel.SysUtils.h"
#include "Qel.Tasks.h"
#include "Qel.Threading.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.Data.Connection.h"

class TCacheTask;
class TMessageBase;
class IShopifyConnection;
class IThrottleManager;

// 0: no group; 1: products and product media; 2: collections and collection images.
using TCacheTaskGroup = int;

using TCacheTaskNotifyEvent = std::function<void(TCacheTask *ASender)>;

// Schedules the cache tasks: one runs at a time, the tasks of the active group first. Used on
// the main thread only.
class ICacheManager : public virtual IInterface
{
    QEL_INTERFACE(ICacheManager, "{B89C0CF5-470E-4856-801A-4AA27E46710D}")
public:
    // Starts nothing by itself; it decides which task follows the one that is running.
    virtual void SetActiveGroup(TCacheTaskGroup AGroup) = 0;
    // The manager owns the task from now on; with AStart it is started at once (StartTask).
    // An empty pointer is ignored.
    virtual void AddTask(std::unique_ptr<TCacheTask> ATask, bool AStart) = 0;
    // Stops the running task (waiting for its body) and starts the task of that name. Nothing
    // happens when the active task has that name and has not finished.
    virtual void StartTask(const QString &AName) = 0;
    // The first task of that name that has not finished (Complete or Error); nullptr for an
    // empty name or when there is none. The manager keeps owning it.
    virtual TCacheTask *FindTask(const QString &AName) = 0;
    // Stops the active task and frees every task.
    virtual void Clear() = 0;
};

namespace qel {
// The paging position of a cache task: rows a request and the "after" cursor.
class TCacheTaskFilter final
{
public:
    int RecCount() const { return FRecCount; }
    void SetRecCount(int AValue) { FRecCount = AValue; }
    QString Cursor() const;
    void SetCursor(const QString &AValue);
    bool HasCursor() const { return !Cursor().isEmpty(); }

private:
    int FRecCount = 100;
    mutable std::mutex FLock; // read by the main thread while the body pages
    QString FCursor;
};

// Where a cache task's time went (diagnostics and the benchmark).
struct TCacheTaskTimes
{
    int Requests = 0;          // requests sent, repeated ones included
    qint64 ThrottleWaitMs = 0; // waiting for the point budget
    qint64 RequestMs = 0;      // sending, the store's answer and reading the reply
    qint64 StoreMs = 0;        // writing the pages into the store database
    qint64 BodyMs = 0;         // the whole body, from start to end
};

// Raised by a page that met a locked or busy database: the page is rolled back and the
// request repeated, like a failed request.
QEL_DECLARE_EXCEPTION(ECachePageBusy, EDataConnectionError);
// Raised by a page when a stop was asked for while it was written: nothing of it is committed.
QEL_DECLARE_EXCEPTION(ECachePageStopped, EQelException);

// One page of a cache task: a write transaction on the calling thread's connection, the
// statement prepared once, one execution per item. A locked database is waited for in short
// steps (at most the lock wait), so that a stop is seen within a step.
class TCachePageWriter final
{
public:
    // Begins the page (BEGIN IMMEDIATE). AStopRequested is asked between steps. Raises
    // ECachePageStopped, ECachePageBusy when the lock wait ran out, EDataConnectionError when
    // the statement cannot be prepared.
    TCachePageWriter(IDataConnection &AData, const QString &ASQL, const QString &AOwnerClass,
                     std::function<bool()> AStopRequested = {});
    // Rolls an uncommitted page back.
    ~TCachePageWriter();
    TCachePageWriter(const TCachePageWriter &) = delete;
    TCachePageWriter &operator=(const TCachePageWriter &) = delete;

    // Binds one item's values and runs the statement. An item the table refuses (a binding
    // failure, a constraint) is logged with the method name "DoUpdateCacheData", counted as
    // skipped and gives false; the page goes on. A stop or a locked database raises (above).
    bool Write(const std::function<void(QSqlQuery &)> &ABind);
    // Writes a configuration row inside the page, so it is committed with it or not at all.
    void SaveConfiguration(const QString &AName, const QString &AValue);
    // Commits the page; raises as Write does, or EDataConnectionError (the page is rolled back).
    void Commit();
    int Skipped() const { return FSkipped; }

    // The longest wait for a locked database, per page; 0 (the default): the connection's
    // busy time-out.
    static void SetLockWaitMs(int AMs);

private:
    // Runs AQuery (prepared) or ASQL, waiting in steps while the database is locked.
    void ExecWaiting(QSqlQuery &AQuery, const QString &ASQL = QString());
    void CheckStop() const;
    void Close();

    QSqlDatabase FDb;
    QSqlQuery FQuery;
    QString FOwnerClass;
    std::function<bool()> FStopRequested;
    int FBusyTimeoutMs = -1; // the connection's own, put back at the end
    int FLockWaitMs = 0;
    bool FOpen = false;
    int FSkipped = 0;
};

// The paging position a fill of that task name last committed, kept in the store database's
// configuration table; empty when none was committed.
QString CacheFillCursor(const QString &ATaskName);
// The configuration row that holds it.
QString CacheFillCursorName(const QString &ATaskName);
// The LIKE pattern of the rows of every fill's position.
QString CacheFillCursorPattern();
} // namespace qel

// A background task that pages one kind of store data into the store database: one GraphQL
// request, then one transaction per page. It waits while the point budget is low, repeats
// throttled requests without counting them and ends with Error after three failed requests or
// pages in a row (a page that met a locked database is rolled back and asked for again).
// Stop keeps the paging position, so a later Start goes on where it was; the position of the
// last committed page is also kept in the store database, so a later fill resumes from it.
class TCacheTask : public TQelTaskBase, public std::enable_shared_from_this<TCacheTask>
{
public:
    TCacheTask();
    ~TCacheTask() override;

    // False while the task is executing; otherwise starts its body on the pool.
    bool Start() override;
    // Main thread: when executing, asks the body to stop, waits for its end (aborting the
    // request in flight) and goes back to Wait. A task that ended meanwhile keeps its status.
    // A task of the manager may be freed by the time Stop returns (its end was handled while
    // Stop waited): do not touch it afterwards.
    void Stop();
    // The cursor after which the next request starts; returns the task for chaining.
    TCacheTask *SetCursor(const QString &ACusrsor);

    TCacheTaskGroup Group() const { return GetGroup(); }
    QString TaskName() const { return GetTaskName(); }
    TQelTaskStatus Status() const { return FStatus.load(); }
    TEvent &WaitEvent() { return FWaitEvent; }
    // Failed requests and pages in a row; a committed page resets it.
    int RetryCount() const { return FRetryCount.load(); }
    // Items the cache refused and skipped since the task was made.
    int SkippedRows() const { return FSkipped.load(); }
    QString Cursor() const { return FFilter.Cursor(); }
    qel::TCacheTaskTimes Times() const;
    // True between the start of the body and its end.
    bool IsRunning() const;

    static constexpr int KMaxFailures = 3;
    static constexpr int KThrottleWaitMs = 1000;

protected:
    // The pool body: the request loop.
    void Execute() override;
    virtual void DoStop();
    // Main thread, after the last page; nothing here.
    virtual void DoOnComplete() {}
    virtual QString BuildQuery() = 0;
    // The request variables as JSON text; empty: none.
    virtual QString BuildVariables() { return QString(); }
    // Writes one page from the reply's "data" object; true when another request must follow.
    // Sets Complete when nothing more is to come.
    virtual bool DoUpdateCacheData(const qel::TJson &AData) = 0;
    virtual QString GetTaskName() const { return QString(); }
    virtual TCacheTaskGroup GetGroup() const { return 0; }
    // Completes the task when no request is needed any more (an ID task with no IDs waiting),
    // the check and the status change in one step; true when it did.
    virtual bool CompleteWhenNothingToFetch() { return false; }

    // A page of this task: a stop ends its writing at once.
    qel::TCachePageWriter BeginPage(IDataConnection &AData, const QString &ASQL,
                                    const QString &AOwnerClass);
    // Commits the page; a paged kind (ALastCursor not empty) keeps its cursor with it.
    void CommitPage(qel::TCachePageWriter &APage, const QString &ALastCursor = QString());
    // One page of a paged kind, from the connection under ARoot of the reply: the node of every
    // edge written by ASQL with the fill's columns, in one transaction with the page's cursor;
    // then a TCountMessage with the row count of the columns' table is sent. The last edge's
    // cursor (when the page had edges) is the position of the next request; Complete when no
    // page follows. Returns whether one follows; false, writing nothing, when the reply holds
    // no such connection.
    template <class TConnection, class TCountMessage, class TItem>
    bool StoreConnectionPage(const qel::TJson &AData, const QString &ARoot,
                             const qel::TCacheColumns<TItem> &AColumns, const QString &ASQL,
                             const QString &AOwnerClass);
    // Main thread, after the last page: the analytics count event ACounterName with the row
    // count of ATable, when the table holds rows. Failures are logged.
    void SendTableCountEvent(const QString &ATable, const QString &ACounterName);

    // Whether a stop was asked for (it does not wait).
    bool GetIsWaitEventSignaled();
    void SetStatus(TQelTaskStatus AStatus) { FStatus.store(AStatus); }
    qel::TCacheTaskFilter &Filter() { return FFilter; }

    // Every class with state of its own calls this first in its destructor, so that a body
    // still running never sees a half-destroyed task.
    void StopBeforeDestroy();

    static std::shared_ptr<IShopifyConnection> ApiConnection();
    static std::shared_ptr<IDataConnection> DataConnection();
    static std::shared_ptr<IThrottleManager> ThrottleManager();

private:
    friend class TCacheManager;
    void SetOnTerminate(TCacheTaskNotifyEvent AEvent) { FOnTerminate = std::move(AEvent); }
    // The manager's deleter: a task whose DoOnComplete is running (the caller is inside it)
    // is freed once DoOnComplete has returned instead of being waited for.
    static void Release(TCacheTask *ATask);
    // The part of StoreConnectionPage that is the same for every kind.
    bool StorePage(const QString &ASQL, const QString &AOwnerClass,
                   const std::function<void(qel::TCachePageWriter &APage)> &AWrite,
                   const QString &ALastCursor, bool AHasNextPage, const QString &ATable,
                   const std::function<TMessageBase *(int ACount, bool AMore)> &ACountMessage);
    template <class TConnection> static QString LastEdgeCursor(const TConnection &AConnection)
    {
        const qsizetype count = AConnection.Count();
        const auto *edge = count > 0 ? AConnection.Edges().Items(count - 1) : nullptr;
        return edge ? edge->Cursor() : QString();
    }
    void RequestLoop();
    // A failed request or page; true when it was the last one allowed.
    bool CountFailure(const QString &AReason);
    void RunOnComplete();
    // Waits until a page may go: a quarter of the points left, no interactive read waiting or
    // running, and the page's requested cost leaving their reserve.
    void WaitForThrottle();
    bool LeavesReserve(const IThrottleManager &AThrottle) const;
    // The points the fill leaves for the merchant's reads now.
    int Reserve() const;
    void AddTime(qint64 qel::TCacheTaskTimes::*AField, qint64 AMs);

    std::atomic<TQelTaskStatus> FStatus{TQelTaskStatus::Wait};
    std::atomic<int> FRetryCount{0};
    std::atomic<int> FSkipped{0};
    std::atomic<int> FPageCost{0}; // the store's requested cost of the last page
    TEvent FWaitEvent{true, false};
    // Main thread: DoOnComplete is running; freed when it returns.
    bool FInComplete = false;
    bool FFreeAfterComplete = false;
    // Aborts the transfer in flight when the task is stopped.
    std::shared_ptr<qel::HttpCancelToken> FCancel;
    qel::TCacheTaskFilter FFilter;
    TCacheTaskNotifyEvent FOnTerminate;
    mutable std::mutex FTaskLock; // the pool task reference
    mutable std::mutex FTimesLock;
    qel::TCacheTaskTimes FTimes;
};

template <class TConnection, class TCountMessage, class TItem>
bool TCacheTask::StoreConnectionPage(const qel::TJson &AData, const QString &ARoot,
                                     const qel::TCacheColumns<TItem> &AColumns, const QString &ASQL,
                                     const QString &AOwnerClass)
{
    const auto node = AData.find(ARoot.toStdString());
    if (node == AData.end() || !node->is_object())
        return false;
    TConnection connection;
    connection.LoadFromJson(*node);
    const auto write = [&connection, &AColumns](qel::TCachePageWriter &APage) {
        for (const auto &edge : connection.Edges()) {
            if (!edge)
                continue;
            TItem &item = edge->Node();
            APage.Write([&](QSqlQuery &AQuery) { AColumns.Bind(AQuery, item, qel::KFill); });
        }
    };
    return StorePage(
        ASQL, AOwnerClass, write, LastEdgeCursor(connection), connection.PageInfo().HasNextPage(),
        AColumns.Table(),
        [](int ACount, bool AMore) -> TMessageBase * { return new TCountMessage(ACount, AMore); });
}

// The cache manager service: holds the tasks (it owns them) and runs one at a time.
class TCacheManager final : public ICacheManager
{
public:
    TCacheManager();
    ~TCacheManager() override;
    Q_DISABLE_COPY_MOVE(TCacheManager)

    void SetActiveGroup(TCacheTaskGroup AGroup) override;
    void AddTask(std::unique_ptr<TCacheTask> ATask, bool AStart) override;
    void StartTask(const QString &AName) override;
    TCacheTask *FindTask(const QString &AName) override;
    void Clear() override;

    TCacheTaskGroup ActiveGroup() const { return FActiveGroup; }
    TCacheTask *ActiveTask() const { return FActiveTask; }
    int Count() const { return int(FItems.size()); }

private:
    // Keeps a terminate call that comes while the manager waits for a body (such waits run
    // the main thread's queue) from changing the list under the waiting operation.
    class TBusy;

    void DoTaskTerminate();
    void ChooseNextTask();
    // Frees the tasks that ended with Complete or Error.
    void FreeFinishedTasks();
    std::shared_ptr<TCacheTask> Extract(TCacheTask *ATask);

    TCacheTaskGroup FActiveGroup = 0;
    TCacheTask *FActiveTask = nullptr; // one of FItems
    // Shared only so that a task being stopped outlives a terminate call handled meanwhile.
    std::vector<std::shared_ptr<TCacheTask>> FItems;
    int FBusy = 0;
    bool FChoosePending = false;
    // Lets a terminate call queued to the main thread learn whether the manager still exists.
    std::shared_ptr<TCacheManager *> FAlive;
};
