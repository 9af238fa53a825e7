#include "Shopify.CacheManager.h"

#include <algorithm>

#include <QBuffer>
#include <QElapsedTimer>
#include <QSqlError>

#include "Qel.FMX.Analytics.Google.h"
#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Messaging.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.ThrottleManager.h"

namespace {
// The store connection's transport with a cancel token, so that stopping a task aborts its
// request at once instead of waiting for the store's answer.
class TCancellableConnection final : public IApiConnection
{
public:
    TCancellableConnection(std::shared_ptr<IShopifyConnection> AConnection,
                           std::shared_ptr<qel::HttpCancelToken> ACancel)
        : FConnection(std::move(AConnection)), FCancel(std::move(ACancel))
    {
    }

    QString GetEndpointURL() override { return FConnection->GetEndpointURL(); }
    qel::TNetHeaders GetRequestHeaders() override { return FConnection->GetRequestHeaders(); }
    std::shared_ptr<IHTTPResponse> Post(QIODevice &ASource, QIODevice &AResponseContent,
                                        const QString &AContentType) override;

private:
    std::shared_ptr<IShopifyConnection> FConnection;
    std::shared_ptr<qel::HttpCancelToken> FCancel;
};

std::shared_ptr<IHTTPResponse> TCancellableConnection::Post(QIODevice &ASource,
                                                            QIODevice &AResponseContent,
                                                            const QString &AContentType)
{
    return qel::PostStoreRequest(GetEndpointURL(), GetRequestHeaders(), ASource, AResponseContent,
                                 AContentType, FCancel);
}

std::atomic<quint64> GNextTaskSerial{1};

bool IsFinal(TQelTaskStatus AStatus)
{
    return AStatus == TQelTaskStatus::Complete || AStatus == TQelTaskStatus::Error;
}
} // namespace

// --- qel helpers -------------------------------------------------------------------------------

QString qel::TCacheTaskFilter::Cursor() const
{
    std::lock_guard guard(FLock);
    return FCursor;
}

void qel::TCacheTaskFilter::SetCursor(const QString &AValue)
{
    std::lock_guard guard(FLock);
    FCursor = AValue;
}

namespace {
std::atomic<int> GLockWaitMs{0};
// A locked database is tried again after at most this long, so a stop is seen in time.
constexpr int KLockStepMs = 50;

bool IsBusyError(const QSqlError &AError)
{
    bool ok = false;
    const int code = AError.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 5 || code == 6); // SQLITE_BUSY, SQLITE_LOCKED
}

int ReadBusyTimeout(QSqlDatabase &ADb)
{
    QSqlQuery query(ADb);
    if (query.exec(QStringLiteral("PRAGMA busy_timeout")) && query.next())
        return query.value(0).toInt();
    return -1;
}

void SetBusyTimeout(QSqlDatabase &ADb, int AMs)
{
    QSqlQuery query(ADb);
    query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(AMs));
}

// Copies the store's log into the file without holding up anyone. The copy itself takes no
// lock a writer waits for; the log is then emptied, which takes the write lock for a moment and
// only when it is free, so the next start has nothing to read back. A reader still on an older
// state keeps the frames it needs.
void CheckpointWithoutWaiting(IDataConnection &AData)
{
    QSqlDatabase db = AData.Database();
    QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    const int busyTimeout = ReadBusyTimeout(db);
    SetBusyTimeout(db, 0);
    QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (busyTimeout >= 0)
        SetBusyTimeout(db, busyTimeout);
}
} // namespace

void qel::TCachePageWriter::SetLockWaitMs(int AMs)
{
    GLockWaitMs.store(AMs);
}

qel::TCachePageWriter::TCachePageWriter(IDataConnection &AData, const QString &ASQL,
                                        const QString &AOwnerClass,
                                        std::function<bool()> AStopRequested)
    : FDb(AData.Database()), FQuery(FDb), FOwnerClass(AOwnerClass),
      FStopRequested(std::move(AStopRequested))
{
    FBusyTimeoutMs = ReadBusyTimeout(FDb);
    FLockWaitMs = GLockWaitMs.load() > 0 ? GLockWaitMs.load() : qMax(0, FBusyTimeoutMs);
    // The connection's own wait would hold the page (and a stop) for the whole time-out.
    SetBusyTimeout(FDb, qMin(KLockStepMs, FLockWaitMs));
    try {
        QSqlQuery begin(FDb);
        ExecWaiting(begin, QStringLiteral("BEGIN IMMEDIATE"));
        FOpen = true;
        if (!FQuery.prepare(ASQL))
            throw EDataConnectionError(FQuery.lastError().text());
    } catch (...) {
        Close();
        throw;
    }
}

qel::TCachePageWriter::~TCachePageWriter()
{
    Close();
}

void qel::TCachePageWriter::Close()
{
    FQuery.finish();
    if (FOpen) {
        FOpen = false;
        QSqlQuery rollback(FDb);
        if (!rollback.exec(QStringLiteral("ROLLBACK")))
            Log::w(FOwnerClass + QStringLiteral(": rolling the page back failed: ") +
                   rollback.lastError().text());
    }
    if (FBusyTimeoutMs >= 0)
        SetBusyTimeout(FDb, FBusyTimeoutMs);
}

void qel::TCachePageWriter::CheckStop() const
{
    if (FStopRequested && FStopRequested())
        throw ECachePageStopped(FOwnerClass + QStringLiteral(": the page was stopped"));
}

void qel::TCachePageWriter::ExecWaiting(QSqlQuery &AQuery, const QString &ASQL)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        CheckStop();
        if (ASQL.isEmpty() ? AQuery.exec() : AQuery.exec(ASQL))
            return;
        const QSqlError error = AQuery.lastError();
        if (!IsBusyError(error))
            throw EDataConnectionError(error.text());
        if (timer.elapsed() >= FLockWaitMs)
            throw ECachePageBusy(FOwnerClass + QStringLiteral(": the store database is locked: ") +
                                 error.text());
    }
}

bool qel::TCachePageWriter::Write(const std::function<void(QSqlQuery &)> &ABind)
{
    CheckStop();
    try {
        ABind(FQuery);
        ExecWaiting(FQuery);
        return true;
    } catch (const ECachePageBusy &) {
        throw;
    } catch (const ECachePageStopped &) {
        throw;
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("DoUpdateCacheData"), FOwnerClass);
    }
    ++FSkipped;
    return false;
}

void qel::TCachePageWriter::SaveConfiguration(const QString &AName, const QString &AValue)
{
    QSqlQuery query(FDb);
    if (!query.prepare(QStringLiteral("INSERT INTO configuration ( name, value ) VALUES ( ?, ? ) "
                                      "ON CONFLICT (name) DO UPDATE SET value = excluded.value")))
        throw EDataConnectionError(query.lastError().text());
    query.addBindValue(AName);
    query.addBindValue(AValue);
    ExecWaiting(query);
}

void qel::TCachePageWriter::Commit()
{
    FQuery.finish();
    QSqlQuery commit(FDb);
    ExecWaiting(commit, QStringLiteral("COMMIT"));
    FOpen = false;
}

QString qel::CacheFillCursorName(const QString &ATaskName)
{
    return ATaskName + QStringLiteral(".cursor");
}

QString qel::CacheFillCursorPattern()
{
    return QLatin1Char('%') + CacheFillCursorName(QString());
}

QString qel::CacheFillCursor(const QString &ATaskName)
{
    std::shared_ptr<IDataConnection> data;
    PlatformServiceSupports(data);
    if (!data || ATaskName.isEmpty())
        return QString();
    std::vector<QSqlRecord> rows;
    try {
        data->OpenRows(QStringLiteral("SELECT value FROM configuration WHERE name = ?"), rows,
                       {CacheFillCursorName(ATaskName)});
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("CacheFillCursor"));
        return QString();
    }
    return rows.empty() ? QString() : rows.front().value(0).toString();
}

// --- TCacheTask --------------------------------------------------------------------------------

TCacheTask::TCacheTask() : FCancel(std::make_shared<qel::HttpCancelToken>())
{
    FFilter.SetRecCount(100);
}

TCacheTask::~TCacheTask()
{
    StopBeforeDestroy();
}

void TCacheTask::StopBeforeDestroy()
{
    Stop();
    // A body that ended with a final status may still be handing over its completion.
    ITask task;
    {
        std::lock_guard guard(FTaskLock);
        task = FTask;
    }
    try {
        // On the main thread the wait runs the queued hand-overs the body may wait for.
        while (task && !task->Wait(100)) {
        }
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("TCacheTask.Destroy"));
    } catch (...) {
    }
    std::lock_guard guard(FTaskLock);
    FTask.reset();
}

bool TCacheTask::IsRunning() const
{
    std::lock_guard guard(FTaskLock);
    return FTask && !IsTaskFinished(FTask->Status());
}

bool TCacheTask::Start()
{
    std::lock_guard guard(FTaskLock);
    if (FStatus.load() == TQelTaskStatus::Execute || FTask)
        return false;
    FWaitEvent.ResetEvent();
    FCancel->Reset();
    // Execute is set before the body can run, so a fast body's final status is never
    // overwritten; a failed start puts the previous status back.
    const TQelTaskStatus previous = FStatus.exchange(TQelTaskStatus::Execute);
    bool started = false;
    try {
        started = TQelTaskBase::Start();
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("Start"));
    }
    if (!started) {
        FTask.reset();
        TQelTaskStatus expected = TQelTaskStatus::Execute;
        FStatus.compare_exchange_strong(expected, previous);
    }
    return started;
}

void TCacheTask::Stop()
{
    if (FStatus.load() != TQelTaskStatus::Execute)
        return;
    // The wait runs the main thread's queue, where the manager may free this task.
    const std::shared_ptr<TCacheTask> keep = weak_from_this().lock();
    DoStop();
    // A body that completed or failed meanwhile keeps that status.
    TQelTaskStatus expected = TQelTaskStatus::Execute;
    FStatus.compare_exchange_strong(expected, TQelTaskStatus::Wait);
}

TCacheTask *TCacheTask::SetCursor(const QString &ACusrsor)
{
    FFilter.SetCursor(ACusrsor);
    return this;
}

void TCacheTask::DoStop()
{
    FWaitEvent.SetEvent();
    FCancel->Cancel();
    ITask task;
    {
        std::lock_guard guard(FTaskLock);
        task = FTask;
    }
    try {
        // On the main thread each wait runs the queued hand-overs, so a body waiting in a
        // synchronous hand-over can finish.
        while (task && !task->Wait(50))
            TMainThread::ProcessQueued(0);
    } catch (const EAggregateException &E) {
        TUtils::ExceptionLog(this, E,
                             QStringLiteral("Destroy: ") + E.ClassName() + QStringLiteral(": ") +
                                 AggregateExceptionText(E));
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("Destroy"));
    } catch (...) {
    }
    std::lock_guard guard(FTaskLock);
    FTask.reset();
}

qel::TCachePageWriter TCacheTask::BeginPage(IDataConnection &AData, const QString &ASQL,
                                            const QString &AOwnerClass)
{
    return qel::TCachePageWriter(AData, ASQL, AOwnerClass, [this] { return FWaitEvent.IsSet(); });
}

void TCacheTask::CommitPage(qel::TCachePageWriter &APage, const QString &ALastCursor)
{
    if (!ALastCursor.isEmpty())
        APage.SaveConfiguration(qel::CacheFillCursorName(GetTaskName()), ALastCursor);
    APage.Commit();
    FSkipped.fetch_add(APage.Skipped());
}

bool TCacheTask::StorePage(
    const QString &ASQL, const QString &AOwnerClass,
    const std::function<void(qel::TCachePageWriter &APage)> &AWrite, const QString &ALastCursor,
    bool AHasNextPage, const QString &ATable,
    const std::function<TMessageBase *(int ACount, bool AMore)> &ACountMessage)
{
    const std::shared_ptr<IDataConnection> data = DataConnection();
    {
        qel::TCachePageWriter page = BeginPage(*data, ASQL, AOwnerClass);
        AWrite(page);
        CommitPage(page, ALastCursor);
    }
    // A stop during the fill (the program's exit, or another list's fill) skips the count, which
    // reads the whole table: the fill resumes where this page ended and counts after its next
    // page. The last page is always counted, as no fill follows it.
    if (!AHasNextPage || !GetIsWaitEventSignaled())
        TMessageManager::DefaultManager().SendMessage(
            this, ACountMessage(data->GetCountTableRows(ATable), AHasNextPage));
    if (!AHasNextPage) {
        // The log the pages wrote goes into the file here, off the main thread: the store's
        // connections leave the log at close, and the next start reads back what is left.
        CheckpointWithoutWaiting(*data);
        FStatus.store(TQelTaskStatus::Complete);
    }
    if (!ALastCursor.isEmpty())
        FFilter.SetCursor(ALastCursor);
    return AHasNextPage;
}

void TCacheTask::SendTableCountEvent(const QString &ATable, const QString &ACounterName)
{
    try {
        const std::shared_ptr<IDataConnection> data = DataConnection();
        const int count = data ? data->GetCountTableRows(ATable) : 0;
        if (count > 0)
            AnalyticsTracker()->SendCountRangeEvent(ACounterName, count);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("DoOnComplete"));
    }
}

bool TCacheTask::GetIsWaitEventSignaled()
{
    if (!FWaitEvent.IsSet())
        return false;
    Log::d(QStringLiteral("TCacheTask.GetIsWaitEventSignaled: IsSignaled"));
    return true;
}

qel::TCacheTaskTimes TCacheTask::Times() const
{
    std::lock_guard guard(FTimesLock);
    return FTimes;
}

void TCacheTask::AddTime(qint64 qel::TCacheTaskTimes::*AField, qint64 AMs)
{
    std::lock_guard guard(FTimesLock);
    FTimes.*AField += AMs;
}

std::shared_ptr<IShopifyConnection> TCacheTask::ApiConnection()
{
    std::shared_ptr<IShopifyConnection> service;
    PlatformServiceSupports(service);
    return service;
}

std::shared_ptr<IDataConnection> TCacheTask::DataConnection()
{
    std::shared_ptr<IDataConnection> service;
    PlatformServiceSupports(service);
    return service;
}

std::shared_ptr<IThrottleManager> TCacheTask::ThrottleManager()
{
    std::shared_ptr<IThrottleManager> service;
    PlatformServiceSupports(service);
    return service;
}

void TCacheTask::WaitForThrottle()
{
    const std::shared_ptr<IThrottleManager> throttle = ThrottleManager();
    if (!throttle)
        return;
    QElapsedTimer timer;
    timer.start();
    while (!throttle->CanExecute() || !LeavesReserve(*throttle)) {
        if (FWaitEvent.WaitFor(KThrottleWaitMs) == TWaitResult::wrSignaled) {
            Log::d(QStringLiteral("TCacheTask.Execute_WaitFor: IsTimeout"));
            break;
        }
    }
    AddTime(&qel::TCacheTaskTimes::ThrottleWaitMs, timer.elapsed());
}

bool TCacheTask::LeavesReserve(const IThrottleManager &AThrottle) const
{
    if (AThrottle.InteractiveCount() > 0)
        return false;
    // A throttled reply may price the page above the bucket; the next reply corrects it.
    const int cost = std::min(FPageCost.load(), TThrottleManager::MaxPoints);
    return AThrottle.AvailPoints() - cost >= AThrottle.Reserve(cost);
}

int TCacheTask::Reserve() const
{
    const std::shared_ptr<IThrottleManager> throttle = ThrottleManager();
    return throttle ? throttle->Reserve(std::min(FPageCost.load(), TThrottleManager::MaxPoints))
                    : 0;
}

bool TCacheTask::CountFailure(const QString &AReason)
{
    const int failures = FRetryCount.fetch_add(1) + 1;
    Log::w(GetTaskName() +
           QStringLiteral(": request failed (%1 of %2): ").arg(failures).arg(KMaxFailures) +
           AReason);
    if (failures < KMaxFailures)
        return false;
    FStatus.store(TQelTaskStatus::Error);
    return true;
}

void TCacheTask::RequestLoop()
{
    const std::shared_ptr<IShopifyConnection> api = ApiConnection();
    if (!api || !DataConnection()) {
        Log::e(GetTaskName() +
               QStringLiteral(": the store connection or the store database is not registered"));
        FStatus.store(TQelTaskStatus::Error);
        return;
    }
    TGraphQLClient client(std::make_shared<TCancellableConnection>(api, FCancel));
    while (true) {
        if (GetIsWaitEventSignaled()) {
            Log::d(QStringLiteral("TCacheTask.Execute_WaitFor1: IsSignaled"));
            break;
        }
        if (CompleteWhenNothingToFetch())
            break;
        WaitForThrottle();
        if (GetIsWaitEventSignaled()) {
            Log::d(QStringLiteral("TCacheTask.Execute_WaitFor2: IsSignaled"));
            break;
        }

        TGraphQLResponse &response = client.Response();
        response.Clear();
        client.Request().SetRequestBody(BuildQuery());
        client.Request().SetRequestVariables(BuildVariables());
        QString failure;
        QElapsedTimer timer;
        timer.start();
        {
            std::lock_guard guard(FTimesLock);
            ++FTimes.Requests;
        }
        try {
            client.Execute();
        } catch (const qel::EHttpError &E) {
            // A transfer aborted by a stop is no failure of the store.
            if (FWaitEvent.IsSet()) {
                Log::d(GetTaskName() + QStringLiteral(": request aborted by a stop"));
                break;
            }
            failure = qel::ExceptionMessage(E);
        }
        AddTime(&qel::TCacheTaskTimes::RequestMs, timer.elapsed());
        if (const int cost = response.GqlResponse().Extensions().Cost().RequestedQueryCost();
            cost > 0)
            FPageCost.store(cost);

        if (failure.isEmpty()) {
            // A throttled reply is repeated without counting, after the throttle wait.
            if (!response.IsSuccessful()) {
                Log::e(GetTaskName() + QStringLiteral(": ") + response.StatusFailureText());
                failure = qel::StatusFailureMessage(response.StatusCode(), response.StatusText(),
                                                    api->Credentials().FStoreName);
            } else if (response.HasErrors() && !response.IsThrottled())
                failure = response.ErrorMessage();
            else if (!response.DataJson() && !response.IsThrottled())
                // A reply that cannot be read would otherwise be asked for again forever.
                failure = QStringLiteral("The reply holds no data");
        }
        if (!failure.isEmpty()) {
            if (CountFailure(failure))
                break;
            continue;
        }

        if (GetIsWaitEventSignaled()) {
            Log::d(QStringLiteral("TCacheTask.Execute_WaitFor3: IsSignaled"));
            break;
        }
        const qel::TJson *data = response.DataJson();
        if (!data)
            continue; // a throttled reply
        timer.restart();
        bool more = false;
        try {
            more = DoUpdateCacheData(*data);
        } catch (const qel::ECachePageStopped &) {
            Log::d(GetTaskName() + QStringLiteral(": page stopped, nothing of it kept"));
            break;
        } catch (const qel::ECachePageBusy &E) {
            // Rolled back whole; the same page is asked for again.
            AddTime(&qel::TCacheTaskTimes::StoreMs, timer.elapsed());
            if (CountFailure(E.Message()))
                break;
            continue;
        }
        AddTime(&qel::TCacheTaskTimes::StoreMs, timer.elapsed());
        FRetryCount.store(0); // the limit counts failures in a row
        if (!more)
            break;
    }
}

void TCacheTask::RunOnComplete()
{
    try {
        TMainThread::Sync([this] {
            FInComplete = true;
            try {
                DoOnComplete();
            } catch (const std::exception &E) {
                TUtils::ExceptionLog(this, E, QStringLiteral("DoOnComplete"));
            }
            FInComplete = false;
            // Released by the manager meanwhile: freed once this hand-over is over.
            if (FFreeAfterComplete)
                TMainThread::Queue([this] { delete this; });
        });
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("Execute"));
    }
}

void TCacheTask::Release(TCacheTask *ATask)
{
    if (!ATask)
        return;
    if (TMainThread::IsMainThread() && ATask->FInComplete) {
        // Its body waits for DoOnComplete, which is on this very call stack.
        ATask->FOnTerminate = nullptr;
        ATask->FFreeAfterComplete = true;
        return;
    }
    delete ATask;
}

void TCacheTask::Execute()
{
    QElapsedTimer timer;
    timer.start();
    try {
        RequestLoop();
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("Execute"));
    } catch (...) {
        Log::e(GetTaskName() + QStringLiteral(": unknown exception in the cache task"));
    }
    // A body that ends without a final status and without a stop (a reply without the kind's
    // root node, a failed commit) fails, so that the manager can run the other tasks.
    if (FStatus.load() == TQelTaskStatus::Execute && !FWaitEvent.IsSet()) {
        Log::w(GetTaskName() + QStringLiteral(": ended without a result"));
        TQelTaskStatus expected = TQelTaskStatus::Execute;
        FStatus.compare_exchange_strong(expected, TQelTaskStatus::Error);
    }
    AddTime(&qel::TCacheTaskTimes::BodyMs, timer.elapsed());

    const TQelTaskStatus status = FStatus.load();
    if (IsFinal(status)) {
        const QString end = GetTaskName() +
                            (status == TQelTaskStatus::Complete ? QStringLiteral(": complete")
                                                                : QStringLiteral(": gave up")) +
                            QStringLiteral(", %1 rows skipped").arg(FSkipped.load()) +
                            QStringLiteral(", reserve %1").arg(Reserve());
        if (status == TQelTaskStatus::Complete && FSkipped.load() == 0)
            Log::i(end);
        else
            Log::w(end);
    }
    if (status == TQelTaskStatus::Complete)
        RunOnComplete();
    // Read after DoOnComplete: a manager that let the task go meanwhile has cleared it.
    if (IsFinal(status) && FOnTerminate) {
        TCacheTaskNotifyEvent terminate = FOnTerminate;
        TMainThread::Queue([terminate, this] { terminate(this); });
    }
}

// --- TCacheManager ------------------------------------------------------------------------------

class TCacheManager::TBusy final
{
public:
    explicit TBusy(TCacheManager &AManager) : FManager(AManager) { ++FManager.FBusy; }
    ~TBusy()
    {
        if (--FManager.FBusy > 0)
            return;
        // A terminate call that came during the wait is handled now.
        while (FManager.FChoosePending) {
            FManager.FChoosePending = false;
            ++FManager.FBusy;
            try {
                FManager.ChooseNextTask();
            } catch (const std::exception &E) {
                TUtils::ExceptionLog(E, QStringLiteral("TCacheManager.DoTaskTerminate"));
            }
            --FManager.FBusy;
        }
    }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

private:
    TCacheManager &FManager;
};

TCacheManager::TCacheManager() : FAlive(std::make_shared<TCacheManager *>(this))
{
}

TCacheManager::~TCacheManager()
{
    FAlive.reset();
    Clear();
}

void TCacheManager::SetActiveGroup(TCacheTaskGroup AGroup)
{
    FActiveGroup = AGroup;
}

void TCacheManager::AddTask(std::unique_ptr<TCacheTask> ATask, bool AStart)
{
    if (!ATask)
        return;
    TBusy busy(*this);
    std::weak_ptr<TCacheManager *> alive = FAlive;
    ATask->SetOnTerminate([alive](TCacheTask *) {
        if (const auto manager = alive.lock())
            (*manager)->DoTaskTerminate();
    });
    const QString name = ATask->TaskName();
    FItems.push_back(std::shared_ptr<TCacheTask>(ATask.release(), &TCacheTask::Release));
    if (AStart)
        StartTask(name);
}

void TCacheManager::StartTask(const QString &AName)
{
    TBusy busy(*this);
    if (FActiveTask && FActiveTask->TaskName() == AName) {
        if (!IsFinal(FActiveTask->Status()))
            return;
        // The active task of that name has ended: a newer one of the same name is meant.
        std::shared_ptr<TCacheTask> finished = Extract(FActiveTask);
        FActiveTask = nullptr;
        finished.reset();
    }
    if (FActiveTask && FActiveTask->Status() == TQelTaskStatus::Execute)
        FActiveTask->Stop();
    FActiveTask = FindTask(AName);
    if (FActiveTask)
        FActiveTask->Start();
}

TCacheTask *TCacheManager::FindTask(const QString &AName)
{
    if (AName.isEmpty())
        return nullptr;
    for (const auto &task : FItems)
        if (!IsFinal(task->Status()) && task->TaskName() == AName)
            return task.get();
    return nullptr;
}

void TCacheManager::Clear()
{
    TBusy busy(*this);
    if (FActiveTask)
        FActiveTask->Stop();
    FActiveTask = nullptr;
    // Freed one by one outside the list: each destructor waits for its body.
    std::vector<std::shared_ptr<TCacheTask>> freed;
    freed.swap(FItems);
    freed.clear();
    FChoosePending = false;
}

void TCacheManager::DoTaskTerminate()
{
    if (FBusy > 0) {
        FChoosePending = true;
        return;
    }
    TBusy busy(*this);
    try {
        ChooseNextTask();
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("DoTaskTerminate"));
    }
}

std::shared_ptr<TCacheTask> TCacheManager::Extract(TCacheTask *ATask)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->get() == ATask) {
            std::shared_ptr<TCacheTask> task = std::move(*it);
            FItems.erase(it);
            return task;
        }
    }
    return nullptr;
}

void TCacheManager::FreeFinishedTasks()
{
    std::vector<std::shared_ptr<TCacheTask>> freed;
    for (auto it = FItems.begin(); it != FItems.end();) {
        if (IsFinal((*it)->Status())) {
            if (it->get() == FActiveTask)
                FActiveTask = nullptr;
            freed.push_back(std::move(*it));
            it = FItems.erase(it);
        } else
            ++it;
    }
    freed.clear();
}

void TCacheManager::ChooseNextTask()
{
    if (FActiveTask && FActiveTask->Status() == TQelTaskStatus::Execute)
        return;
    FActiveTask = nullptr;
    FreeFinishedTasks();
    TCacheTask *next = nullptr;
    for (const auto &task : FItems) {
        if (task->Group() == FActiveGroup) {
            next = task.get();
            break;
        }
    }
    if (!next && !FItems.empty())
        next = FItems.front().get();
    FActiveTask = next;
    if (next)
        next->Start();
}
