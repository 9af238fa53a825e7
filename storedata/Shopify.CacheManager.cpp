#include "Shopify.CacheManager.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QSqlError>

#include "Qel.FMX.Analytics.Google.h"
#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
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

QString qel::CacheUpsertSQL(const QString &ATable, const QStringList &AColumns,
                            const QStringList &AUpdateColumns)
{
    QStringList LParams;
    for (const QString &LColumn : AColumns)
        LParams.append(QLatin1Char(':') + LColumn);
    QStringList LSets;
    for (const QString &LColumn : AUpdateColumns)
        LSets.append(LColumn + QStringLiteral(" = :") + LColumn);
    return QStringLiteral("INSERT INTO ") + ATable + QStringLiteral(" ( ") +
           AColumns.join(QStringLiteral(", ")) + QStringLiteral(" ) VALUES ( ") +
           LParams.join(QStringLiteral(", ")) +
           QStringLiteral(" ) ON CONFLICT (ID) DO UPDATE SET ") + LSets.join(QStringLiteral(", "));
}

qel::TCachePageWriter::TCachePageWriter(IDataConnection &AData, const QString &ASQL,
                                        const QString &AOwnerClass)
    : FTransaction(AData), FQuery(AData.Database()), FOwnerClass(AOwnerClass)
{
    if (!FQuery.prepare(ASQL))
        throw EDataConnectionError(FQuery.lastError().text());
}

bool qel::TCachePageWriter::Write(const std::function<void(QSqlQuery &)> &ABind)
{
    try {
        ABind(FQuery);
        if (!FQuery.exec())
            throw EDataConnectionError(FQuery.lastError().text());
        return true;
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("DoUpdateCacheData"), FOwnerClass);
    }
    return false;
}

void qel::TCachePageWriter::Commit()
{
    FQuery.finish();
    FTransaction.Commit();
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

bool TCacheTask::FinishPage(bool AHasNextPage, const QString &ALastCursor)
{
    if (!AHasNextPage)
        FStatus.store(TQelTaskStatus::Complete);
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
    if (FWaitEvent.WaitFor(10) != TWaitResult::wrSignaled)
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
        if (IsNothingToFetch()) {
            FStatus.store(TQelTaskStatus::Complete);
            break;
        }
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
            const int LFailures = FRetryCount.fetch_add(1) + 1;
            Log::w(
                GetTaskName() +
                QStringLiteral(": request failed (%1 of %2): ").arg(LFailures).arg(CMaxFailures) +
                LFailure);
            if (LFailures >= CMaxFailures) {
                FStatus.store(TQelTaskStatus::Error);
                break;
            }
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
        const bool LMore = DoUpdateCacheData(*LData);
        AddTime(&qel::TCacheTaskTimes::StoreMs, LTimer.elapsed());
        if (!LMore)
            break;
    }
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
    if (LStatus == TQelTaskStatus::Complete) {
        try {
            TMainThread::Sync([this] {
                try {
                    DoOnComplete();
                } catch (const std::exception &E) {
                    TUtils::ExceptionLog(this, E, QStringLiteral("DoOnComplete"));
                }
            });
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(this, E, QStringLiteral("Execute"));
        }
    }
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
    FItems.push_back(std::move(ATask));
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
