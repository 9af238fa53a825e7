#include "Shopify.CacheManager.h"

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
    std::lock_guard LGuard(FLock);
    return FCursor;
}

void qel::TCacheTaskFilter::SetCursor(const QString &AValue)
{
    std::lock_guard LGuard(FLock);
    FCursor = AValue;
}

namespace {
std::atomic<int> GLockWaitMs{0};
// A locked database is tried again after at most this long, so a stop is seen in time.
constexpr int CLockStepMs = 50;

bool IsBusyError(const QSqlError &AError)
{
    bool LOk = false;
    const int LCode = AError.nativeErrorCode().toInt(&LOk) & 0xff;
    return LOk && (LCode == 5 || LCode == 6); // SQLITE_BUSY, SQLITE_LOCKED
}

int ReadBusyTimeout(QSqlDatabase &ADb)
{
    QSqlQuery LQuery(ADb);
    if (LQuery.exec(QStringLiteral("PRAGMA busy_timeout")) && LQuery.next())
        return LQuery.value(0).toInt();
    return -1;
}

void SetBusyTimeout(QSqlDatabase &ADb, int AMs)
{
    QSqlQuery LQuery(ADb);
    LQuery.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(AMs));
}

// Copies the store's log into the file without holding up anyone. The copy itself takes no
// lock a writer waits for; the log is then emptied, which takes the write lock for a moment and
// only when it is free, so the next start has nothing to read back. A reader still on an older
// state keeps the frames it needs.
void CheckpointWithoutWaiting(IDataConnection &AData)
{
    QSqlDatabase LDb = AData.Database();
    QSqlQuery(LDb).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    const int LBusyTimeout = ReadBusyTimeout(LDb);
    SetBusyTimeout(LDb, 0);
    QSqlQuery(LDb).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (LBusyTimeout >= 0)
        SetBusyTimeout(LDb, LBusyTimeout);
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
    SetBusyTimeout(FDb, qMin(CLockStepMs, FLockWaitMs));
    try {
        QSqlQuery LBegin(FDb);
        ExecWaiting(LBegin, QStringLiteral("BEGIN IMMEDIATE"));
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
        QSqlQuery LRollback(FDb);
        if (!LRollback.exec(QStringLiteral("ROLLBACK")))
            Log::w(FOwnerClass + QStringLiteral(": rolling the page back failed: ") +
                   LRollback.lastError().text());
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
    QElapsedTimer LTimer;
    LTimer.start();
    while (true) {
        CheckStop();
        if (ASQL.isEmpty() ? AQuery.exec() : AQuery.exec(ASQL))
            return;
        const QSqlError LError = AQuery.lastError();
        if (!IsBusyError(LError))
            throw EDataConnectionError(LError.text());
        if (LTimer.elapsed() >= FLockWaitMs)
            throw ECachePageBusy(FOwnerClass + QStringLiteral(": the store database is locked: ") +
                                 LError.text());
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
    QSqlQuery LQuery(FDb);
    if (!LQuery.prepare(QStringLiteral("INSERT INTO configuration ( name, value ) VALUES ( ?, ? ) "
                                       "ON CONFLICT (name) DO UPDATE SET value = excluded.value")))
        throw EDataConnectionError(LQuery.lastError().text());
    LQuery.addBindValue(AName);
    LQuery.addBindValue(AValue);
    ExecWaiting(LQuery);
}

void qel::TCachePageWriter::Commit()
{
    FQuery.finish();
    QSqlQuery LCommit(FDb);
    ExecWaiting(LCommit, QStringLiteral("COMMIT"));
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
    std::shared_ptr<IDataConnection> LData;
    PlatformServiceSupports(LData);
    if (!LData || ATaskName.isEmpty())
        return QString();
    std::vector<QSqlRecord> LRows;
    try {
        LData->OpenRows(QStringLiteral("SELECT value FROM configuration WHERE name = ?"), LRows,
                        {CacheFillCursorName(ATaskName)});
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("CacheFillCursor"));
        return QString();
    }
    return LRows.empty() ? QString() : LRows.front().value(0).toString();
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
    ITask LTask;
    {
        std::lock_guard LGuard(FTaskLock);
        LTask = FTask;
    }
    try {
        // On the main thread the wait runs the queued hand-overs the body may wait for.
        while (LTask && !LTask->Wait(100)) {
        }
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("TCacheTask.Destroy"));
    } catch (...) {
    }
    std::lock_guard LGuard(FTaskLock);
    FTask.reset();
}

bool TCacheTask::IsRunning() const
{
    std::lock_guard LGuard(FTaskLock);
    return FTask && !IsTaskFinished(FTask->Status());
}

bool TCacheTask::Start()
{
    std::lock_guard LGuard(FTaskLock);
    if (FStatus.load() == TQelTaskStatus::Execute || FTask)
        return false;
    FWaitEvent.ResetEvent();
    FCancel->Reset();
    // Execute is set before the body can run, so a fast body's final status is never
    // overwritten; a failed start puts the previous status back.
    const TQelTaskStatus LPrevious = FStatus.exchange(TQelTaskStatus::Execute);
    bool LStarted = false;
    try {
        LStarted = TQelTaskBase::Start();
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("Start"));
    }
    if (!LStarted) {
        FTask.reset();
        TQelTaskStatus LExpected = TQelTaskStatus::Execute;
        FStatus.compare_exchange_strong(LExpected, LPrevious);
    }
    return LStarted;
}

void TCacheTask::Stop()
{
    if (FStatus.load() != TQelTaskStatus::Execute)
        return;
    // The wait runs the main thread's queue, where the manager may free this task.
    const std::shared_ptr<TCacheTask> LKeep = weak_from_this().lock();
    DoStop();
    // A body that completed or failed meanwhile keeps that status.
    TQelTaskStatus LExpected = TQelTaskStatus::Execute;
    FStatus.compare_exchange_strong(LExpected, TQelTaskStatus::Wait);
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
    ITask LTask;
    {
        std::lock_guard LGuard(FTaskLock);
        LTask = FTask;
    }
    try {
        // On the main thread each wait runs the queued hand-overs, so a body waiting in a
        // synchronous hand-over can finish.
        while (LTask && !LTask->Wait(50))
            TMainThread::ProcessQueued(0);
    } catch (const EAggregateException &E) {
        TUtils::ExceptionLog(this, E,
                             QStringLiteral("Destroy: ") + E.ClassName() + QStringLiteral(": ") +
                                 AggregateExceptionText(E));
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("Destroy"));
    } catch (...) {
    }
    std::lock_guard LGuard(FTaskLock);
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

bool TCacheTask::StorePage(const QString &ASQL, const QString &AOwnerClass,
                           const std::function<void(qel::TCachePageWriter &APage)> &AWrite,
                           const QString &ALastCursor, bool AHasNextPage, const QString &ATable,
                           const std::function<TMessageBase *(int ACount)> &ACountMessage)
{
    const std::shared_ptr<IDataConnection> LData = DataConnection();
    {
        qel::TCachePageWriter LPage = BeginPage(*LData, ASQL, AOwnerClass);
        AWrite(LPage);
        CommitPage(LPage, ALastCursor);
    }
    // A stop during the fill (the program's exit, or another list's fill) skips the count, which
    // reads the whole table: the fill resumes where this page ended and counts after its next
    // page. The last page is always counted, as no fill follows it.
    if (!AHasNextPage || !GetIsWaitEventSignaled())
        TMessageManager::DefaultManager().SendMessage(
            this, ACountMessage(LData->GetCountTableRows(ATable)));
    if (!AHasNextPage) {
        // The log the pages wrote goes into the file here, off the main thread: the store's
        // connections leave the log at close, and the next start reads back what is left.
        CheckpointWithoutWaiting(*LData);
        FStatus.store(TQelTaskStatus::Complete);
    }
    if (!ALastCursor.isEmpty())
        FFilter.SetCursor(ALastCursor);
    return AHasNextPage;
}

void TCacheTask::SendTableCountEvent(const QString &ATable, const QString &ACounterName)
{
    try {
        const std::shared_ptr<IDataConnection> LData = DataConnection();
        const int LCount = LData ? LData->GetCountTableRows(ATable) : 0;
        if (LCount > 0)
            AnalyticsTracker()->SendCountRangeEvent(ACounterName, LCount);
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
    std::lock_guard LGuard(FTimesLock);
    return FTimes;
}

void TCacheTask::AddTime(qint64 qel::TCacheTaskTimes::*AField, qint64 AMs)
{
    std::lock_guard LGuard(FTimesLock);
    FTimes.*AField += AMs;
}

std::shared_ptr<IShopifyConnection> TCacheTask::ApiConnection()
{
    std::shared_ptr<IShopifyConnection> LService;
    PlatformServiceSupports(LService);
    return LService;
}

std::shared_ptr<IDataConnection> TCacheTask::DataConnection()
{
    std::shared_ptr<IDataConnection> LService;
    PlatformServiceSupports(LService);
    return LService;
}

std::shared_ptr<IThrottleManager> TCacheTask::ThrottleManager()
{
    std::shared_ptr<IThrottleManager> LService;
    PlatformServiceSupports(LService);
    return LService;
}

void TCacheTask::WaitForThrottle()
{
    const std::shared_ptr<IThrottleManager> LThrottle = ThrottleManager();
    if (!LThrottle)
        return;
    QElapsedTimer LTimer;
    LTimer.start();
    while (!LThrottle->CanExecute()) {
        if (FWaitEvent.WaitFor(CThrottleWaitMs) == TWaitResult::wrSignaled) {
            Log::d(QStringLiteral("TCacheTask.Execute_WaitFor: IsTimeout"));
            break;
        }
    }
    AddTime(&qel::TCacheTaskTimes::ThrottleWaitMs, LTimer.elapsed());
}

bool TCacheTask::CountFailure(const QString &AReason)
{
    const int LFailures = FRetryCount.fetch_add(1) + 1;
    Log::w(GetTaskName() +
           QStringLiteral(": request failed (%1 of %2): ").arg(LFailures).arg(CMaxFailures) +
           AReason);
    if (LFailures < CMaxFailures)
        return false;
    FStatus.store(TQelTaskStatus::Error);
    return true;
}

void TCacheTask::RequestLoop()
{
    const std::shared_ptr<IShopifyConnection> LApi = ApiConnection();
    if (!LApi || !DataConnection()) {
        Log::e(GetTaskName() +
               QStringLiteral(": the store connection or the store database is not registered"));
        FStatus.store(TQelTaskStatus::Error);
        return;
    }
    TGraphQLClient LClient(std::make_shared<TCancellableConnection>(LApi, FCancel));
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

        TGraphQLResponse &LResponse = LClient.Response();
        LResponse.Clear();
        LClient.Request().SetRequestBody(BuildQuery());
        LClient.Request().SetRequestVariables(BuildVariables());
        QString LFailure;
        QElapsedTimer LTimer;
        LTimer.start();
        {
            std::lock_guard LGuard(FTimesLock);
            ++FTimes.Requests;
        }
        try {
            LClient.Execute();
        } catch (const qel::EHttpError &E) {
            // A transfer aborted by a stop is no failure of the store.
            if (FWaitEvent.IsSet()) {
                Log::d(GetTaskName() + QStringLiteral(": request aborted by a stop"));
                break;
            }
            LFailure = qel::ExceptionMessage(E);
        }
        AddTime(&qel::TCacheTaskTimes::RequestMs, LTimer.elapsed());

        if (LFailure.isEmpty()) {
            // A throttled reply is repeated without counting, after the throttle wait.
            if (!LResponse.IsSuccessful())
                LFailure = QStringLiteral("StatusCode: %1; StatusText: %2")
                               .arg(LResponse.StatusCode())
                               .arg(LResponse.StatusText());
            else if (LResponse.HasErrors() && !LResponse.IsThrottled())
                LFailure = LResponse.ErrorMessage();
            else if (!LResponse.DataJson() && !LResponse.IsThrottled())
                // A reply that cannot be read would otherwise be asked for again forever.
                LFailure = QStringLiteral("The reply holds no data");
        }
        if (!LFailure.isEmpty()) {
            if (CountFailure(LFailure))
                break;
            continue;
        }

        if (GetIsWaitEventSignaled()) {
            Log::d(QStringLiteral("TCacheTask.Execute_WaitFor3: IsSignaled"));
            break;
        }
        const qel::TJson *LData = LResponse.DataJson();
        if (!LData)
            continue; // a throttled reply
        LTimer.restart();
        bool LMore = false;
        try {
            LMore = DoUpdateCacheData(*LData);
        } catch (const qel::ECachePageStopped &) {
            Log::d(GetTaskName() + QStringLiteral(": page stopped, nothing of it kept"));
            break;
        } catch (const qel::ECachePageBusy &E) {
            // Rolled back whole; the same page is asked for again.
            AddTime(&qel::TCacheTaskTimes::StoreMs, LTimer.elapsed());
            if (CountFailure(E.Message()))
                break;
            continue;
        }
        AddTime(&qel::TCacheTaskTimes::StoreMs, LTimer.elapsed());
        FRetryCount.store(0); // the limit counts failures in a row
        if (!LMore)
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
    QElapsedTimer LTimer;
    LTimer.start();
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
        TQelTaskStatus LExpected = TQelTaskStatus::Execute;
        FStatus.compare_exchange_strong(LExpected, TQelTaskStatus::Error);
    }
    AddTime(&qel::TCacheTaskTimes::BodyMs, LTimer.elapsed());

    const TQelTaskStatus LStatus = FStatus.load();
    if (IsFinal(LStatus)) {
        const QString LEnd = GetTaskName() +
                             (LStatus == TQelTaskStatus::Complete ? QStringLiteral(": complete")
                                                                  : QStringLiteral(": gave up")) +
                             QStringLiteral(", %1 rows skipped").arg(FSkipped.load());
        if (LStatus == TQelTaskStatus::Complete && FSkipped.load() == 0)
            Log::i(LEnd);
        else
            Log::w(LEnd);
    }
    if (LStatus == TQelTaskStatus::Complete)
        RunOnComplete();
    // Read after DoOnComplete: a manager that let the task go meanwhile has cleared it.
    if (IsFinal(LStatus) && FOnTerminate) {
        TCacheTaskNotifyEvent LTerminate = FOnTerminate;
        TMainThread::Queue([LTerminate, this] { LTerminate(this); });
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
    TBusy LBusy(*this);
    std::weak_ptr<TCacheManager *> LAlive = FAlive;
    ATask->SetOnTerminate([LAlive](TCacheTask *) {
        if (const auto LManager = LAlive.lock())
            (*LManager)->DoTaskTerminate();
    });
    const QString LName = ATask->TaskName();
    FItems.push_back(std::shared_ptr<TCacheTask>(ATask.release(), &TCacheTask::Release));
    if (AStart)
        StartTask(LName);
}

void TCacheManager::StartTask(const QString &AName)
{
    TBusy LBusy(*this);
    if (FActiveTask && FActiveTask->TaskName() == AName) {
        if (!IsFinal(FActiveTask->Status()))
            return;
        // The active task of that name has ended: a newer one of the same name is meant.
        std::shared_ptr<TCacheTask> LFinished = Extract(FActiveTask);
        FActiveTask = nullptr;
        LFinished.reset();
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
    for (const auto &LTask : FItems)
        if (!IsFinal(LTask->Status()) && LTask->TaskName() == AName)
            return LTask.get();
    return nullptr;
}

void TCacheManager::Clear()
{
    TBusy LBusy(*this);
    if (FActiveTask)
        FActiveTask->Stop();
    FActiveTask = nullptr;
    // Freed one by one outside the list: each destructor waits for its body.
    std::vector<std::shared_ptr<TCacheTask>> LFreed;
    LFreed.swap(FItems);
    LFreed.clear();
    FChoosePending = false;
}

void TCacheManager::DoTaskTerminate()
{
    if (FBusy > 0) {
        FChoosePending = true;
        return;
    }
    TBusy LBusy(*this);
    try {
        ChooseNextTask();
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("DoTaskTerminate"));
    }
}

std::shared_ptr<TCacheTask> TCacheManager::Extract(TCacheTask *ATask)
{
    for (auto LIt = FItems.begin(); LIt != FItems.end(); ++LIt) {
        if (LIt->get() == ATask) {
            std::shared_ptr<TCacheTask> LTask = std::move(*LIt);
            FItems.erase(LIt);
            return LTask;
        }
    }
    return nullptr;
}

void TCacheManager::FreeFinishedTasks()
{
    std::vector<std::shared_ptr<TCacheTask>> LFreed;
    for (auto LIt = FItems.begin(); LIt != FItems.end();) {
        if (IsFinal((*LIt)->Status())) {
            if (LIt->get() == FActiveTask)
                FActiveTask = nullptr;
            LFreed.push_back(std::move(*LIt));
            LIt = FItems.erase(LIt);
        } else
            ++LIt;
    }
    LFreed.clear();
}

void TCacheManager::ChooseNextTask()
{
    if (FActiveTask && FActiveTask->Status() == TQelTaskStatus::Execute)
        return;
    FActiveTask = nullptr;
    FreeFinishedTasks();
    TCacheTask *LNext = nullptr;
    for (const auto &LTask : FItems) {
        if (LTask->Group() == FActiveGroup) {
            LNext = LTask.get();
            break;
        }
    }
    if (!LNext && !FItems.empty())
        LNext = FItems.front().get();
    FActiveTask = LNext;
    if (LNext)
        LNext->Start();
}
