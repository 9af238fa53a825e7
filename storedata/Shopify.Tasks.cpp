/*
 * Runs background jobs on pool threads and hands their outcome to the main thread. AddTask puts a
 * job into one of four priority queues; the manager thread moves it to the set of started jobs,
 * where its Execute runs DoExecute, then the completion or error event, and last queues a
 * terminate call that removes and frees the job. Cancelling goes another way: the events are
 * dropped, so whoever clears the set frees the job. Locks guard the queues, the started set, and
 * each job's events and pool task, and destructors that may wait run outside the manager's locks.
 */
#include "Shopify.Tasks.h"

#include <chrono>
#include <thread>

#include <QBuffer>

#include "Qel.Logs.h"
#include "Qel.Thread.h"

namespace {
// Atomic, so that jobs created on different threads at the same moment still get different
// serials.
std::atomic<quint64> GNextSerial{1};

QString ExceptionClassName(const std::exception &E)
{
    if (const auto *LQel = dynamic_cast<const EQelException *>(&E))
        return LQel->ClassName();
    return QStringLiteral("Exception");
}
} // namespace

// --- TTaskBase -------------------------------------------------------------------------------

TTaskBase::TTaskBase() : FSerial(GNextSerial.fetch_add(1))
{
}

// By now the derived parts are gone, so DoAbort would reach only the empty base version. If a
// derived destructor has already stopped the job, its task reference is reset and this call does
// nothing.
TTaskBase::~TTaskBase()
{
    StopBeforeDestroy();
}

void TTaskBase::StopBeforeDestroy()
{
    if (!HasTask())
        return;
    ClearEvents();
    // Set before the wait in DoStop, so that a body finishing meanwhile sees the cancel and skips
    // its events.
    FStatus.store(TQelTaskStatus::Canceled);
    DoStop();
}

bool TTaskBase::HasTask() const
{
    std::lock_guard LGuard(FTaskLock);
    return bool(FTask);
}

bool TTaskBase::Start()
{
    std::lock_guard LGuard(FTaskLock);
    // A job is good for one start: the task reference stays after the body has ended, so a second
    // call returns false.
    if (FStatus.load() == TQelTaskStatus::Execute || FTask)
        return false;
    FWaitEvent.ResetEvent();
    // Execute is set before the body can run, so a fast body's final status is never
    // overwritten; a failed start puts the previous status back.
    const TQelTaskStatus LPrevious = FStatus.exchange(TQelTaskStatus::Execute);
    bool LStarted = false;
    try {
        LStarted = TQelTaskBase::Start();
    } catch (const std::exception &E) {
        Log::Exception(E, GetName() + QStringLiteral(".Start"));
    }
    if (!LStarted) {
        // The old status returns only if it is still Execute; a different status set in the
        // meantime stays.
        TQelTaskStatus LExpected = TQelTaskStatus::Execute;
        FStatus.compare_exchange_strong(LExpected, LPrevious);
    }
    return LStarted;
}

bool TTaskBase::Cancel()
{
    try {
        ITask LTask;
        {
            std::lock_guard LGuard(FTaskLock);
            // Copied under the lock and used outside it, so the abort and the cancel run without
            // holding FTaskLock.
            LTask = FTask;
        }
        if (!LTask)
            return false;
        // Events go first, then the status, then the wake-up: a body woken by the wait event
        // already finds the job cancelled.
        ClearEvents();
        FStatus.store(TQelTaskStatus::Canceled);
        FWaitEvent.SetEvent();
        DoAbort();
        LTask->Cancel();
        return true;
    } catch (...) {
        return false;
    }
}

TTaskBase *TTaskBase::SetArgs(const QString &AArgs, const std::any &AValue)
{
    DoSetArgs(AArgs, AValue);
    return this;
}

void TTaskBase::DoSetArgs(const QString &AArgs, const std::any &AValue)
{
    if (AArgs == QLatin1String("retry_count")) {
        // The pointer form of any_cast gives null for another type instead of throwing, so a value
        // of the wrong type leaves the setting unchanged.
        if (const int *LInt = std::any_cast<int>(&AValue))
            FRetryCount = *LInt;
        else if (const qint64 *LLong = std::any_cast<qint64>(&AValue))
            FRetryCount = int(*LLong);
    } else if (AArgs == QLatin1String("on_complete")) {
        if (const auto *LEvent = std::any_cast<TTaskNotifyEvent>(&AValue))
            SetOnComplete(*LEvent);
    } else if (AArgs == QLatin1String("on_error")) {
        if (const auto *LEvent = std::any_cast<TTaskNotifyEvent>(&AValue))
            SetOnError(*LEvent);
    }
}

TTaskNotifyEvent TTaskBase::OnComplete() const
{
    // Returns a copy, so the handler runs without the lock and may itself set or clear events.
    std::lock_guard LGuard(FEventLock);
    return FOnComplete;
}

void TTaskBase::SetOnComplete(TTaskNotifyEvent AEvent)
{
    std::lock_guard LGuard(FEventLock);
    FOnComplete = std::move(AEvent);
}

TTaskNotifyEvent TTaskBase::OnError() const
{
    std::lock_guard LGuard(FEventLock);
    return FOnError;
}

void TTaskBase::SetOnError(TTaskNotifyEvent AEvent)
{
    std::lock_guard LGuard(FEventLock);
    FOnError = std::move(AEvent);
}

void TTaskBase::SetOnTerminate(TTaskNotifyEvent AEvent)
{
    std::lock_guard LGuard(FEventLock);
    FOnTerminate = std::move(AEvent);
}

void TTaskBase::ClearEvents()
{
    std::lock_guard LGuard(FEventLock);
    FOnTerminate = nullptr;
    FOnComplete = nullptr;
    FOnError = nullptr;
}

void TTaskBase::Execute()
{
    // Raises the flag for the whole body, event hand-over included, and lowers it on every way
    // out. TExecTasks::Clear polls it.
    struct TProcessing
    {
        std::atomic<bool> &Flag;
        explicit TProcessing(std::atomic<bool> &AFlag) : Flag(AFlag) { Flag.store(true); }
        ~TProcessing() { Flag.store(false); }
    } LProcessing(FProcessing);

    // Error is the starting value, so an exception from DoExecute counts as a failure.
    TQelTaskStatus LResult = TQelTaskStatus::Error;
    try {
        LResult = DoExecute() ? TQelTaskStatus::Complete : TQelTaskStatus::Error;
    } catch (const std::exception &E) {
        if (FStatus.load() != TQelTaskStatus::Canceled)
            Log::Exception(E, GetName() + QStringLiteral(".Execute"));
    } catch (...) {
    }
    // A cancel that came meanwhile keeps its status.
    TQelTaskStatus LExpected = TQelTaskStatus::Execute;
    // Example: DoExecute returns true after a cancel. The status is Canceled, not the expected
    // Execute, so Complete is not stored.
    FStatus.compare_exchange_strong(LExpected, LResult);

    try {
        // A set wait event or a Canceled status ends the body here, with neither an event nor a
        // terminate call.
        if (FWaitEvent.WaitFor(10) == TWaitResult::wrSignaled ||
            FStatus.load() == TQelTaskStatus::Canceled)
            return;
        const TQelTaskStatus LStatus = FStatus.load();
        const TTaskNotifyEvent LEvent =
            LStatus == TQelTaskStatus::Complete ? OnComplete() : OnError();
        // Sync holds this thread until the handler has returned, which is why LEvent can be
        // captured by reference.
        if (LEvent)
            TMainThread::Sync([&LEvent, this] { LEvent(this); });
        TTaskNotifyEvent LTerminate;
        {
            std::lock_guard LGuard(FEventLock);
            LTerminate = FOnTerminate;
        }
        // This must be queued, not waited for: the handler frees the job, and the job's destructor
        // waits for this body to end, so waiting here would deadlock. The handler is captured by
        // value because it outlives this call.
        if (LTerminate)
            TMainThread::Queue([LTerminate, this] { LTerminate(this); });
    } catch (const std::exception &E) {
        Log::Exception(E, GetName() + QStringLiteral(".RunTask"));
    } catch (...) {
    }
}

void TTaskBase::DoStop()
{
    // Waking and aborting come before the wait below, which has no time limit and would otherwise
    // last as long as the work does.
    FWaitEvent.SetEvent();
    DoAbort();
    ITask LTask;
    {
        std::lock_guard LGuard(FTaskLock);
        LTask = FTask;
    }
    if (LTask) {
        // The pool task's status turns Canceled as soon as it is asked to stop, while its body
        // may still run; only the end of the body makes it safe to go on.
        try {
            LTask->Wait(qel::Infinite);
        } catch (const EOperationCancelled &) {
        } catch (const std::exception &E) {
            qel::HLog(QStringLiteral("TTaskBase"), QStringLiteral("DoStop"),
                      ExceptionClassName(E) + QStringLiteral(": ") + AggregateExceptionText(E));
        } catch (...) {
        }
    }
    std::lock_guard LGuard(FTaskLock);
    // With the reference gone HasTask is false, so a later StopBeforeDestroy in a base destructor
    // returns at once.
    FTask.reset();
}

// --- TTaskStream -----------------------------------------------------------------------------

TTaskStream::~TTaskStream()
{
    // The body may still be using the stream, so it has to end before FStream is destroyed.
    StopBeforeDestroy();
}

QIODevice *TTaskStream::Stream()
{
    // The lock keeps two threads from each creating a stream. If CreateStream gives null, null is
    // returned and the next call tries again.
    std::lock_guard LGuard(FStreamLock);
    if (!FStream) {
        FStream = CreateStream();
        if (FStream && !FStream->isOpen())
            FStream->open(QIODevice::ReadWrite);
    }
    return FStream.get();
}

std::unique_ptr<QIODevice> TTaskStream::CreateStream()
{
    return std::make_unique<QBuffer>();
}

// --- TTaskManager::TTasksQueue ---------------------------------------------------------------

TTaskManager::TTasksQueue::TQueue &TTaskManager::TTasksQueue::QueueOf(TTaskPriority APriority)
{
    switch (APriority) {
    case TTaskPriority::Immediate:
        return FImmediate;
    case TTaskPriority::High:
        return FHigh;
    case TTaskPriority::Low:
        return FLow;
    case TTaskPriority::Normal:
        break;
    }
    return FNormal;
}

void TTaskManager::TTasksQueue::Add(std::unique_ptr<TTaskBase> ATask, TTaskPriority APriority)
{
    std::lock_guard LGuard(FLock);
    QueueOf(APriority).push_back(std::move(ATask));
}

std::unique_ptr<TTaskBase> TTaskManager::TTasksQueue::ExtractNextTask()
{
    // Within one priority the oldest job goes first. Jobs added as Low, Normal, High come out as
    // High, Normal, Low; a Low job waits as long as the other queues are filled.
    for (const TTaskPriority LPriority : {TTaskPriority::Immediate, TTaskPriority::High,
                                          TTaskPriority::Normal, TTaskPriority::Low}) {
        std::lock_guard LGuard(FLock);
        TQueue &LQueue = QueueOf(LPriority);
        if (!LQueue.empty()) {
            std::unique_ptr<TTaskBase> LTask = std::move(LQueue.front());
            LQueue.pop_front();
            return LTask;
        }
    }
    return nullptr;
}

void TTaskManager::TTasksQueue::Clear()
{
    TQueue LFreed;
    {
        std::lock_guard LGuard(FLock);
        for (TQueue *LQueue : {&FImmediate, &FHigh, &FNormal, &FLow}) {
            for (auto &LTask : *LQueue)
                LFreed.push_back(std::move(LTask));
            LQueue->clear();
        }
    }
    // Freed outside the lock: a job's destructor may wait.
}

int TTaskManager::TTasksQueue::Count() const
{
    std::lock_guard LGuard(FLock);
    return int(FImmediate.size() + FHigh.size() + FNormal.size() + FLow.size());
}

// --- TTaskManager::TExecTasks ----------------------------------------------------------------

void TTaskManager::TExecTasks::AddAndStart(std::unique_ptr<TTaskBase> ATask)
{
    // Started under the lock, so a clear sees the job either not yet taken or started.
    std::lock_guard LGuard(FLock);
    TTaskBase *LTask = ATask.get();
    FTasks.push_back(std::move(ATask));
    LTask->Start();
}

std::unique_ptr<TTaskBase> TTaskManager::TExecTasks::Remove(const TTaskBase *ATask, quint64 ASerial)
{
    std::lock_guard LGuard(FLock);
    for (auto LIt = FTasks.begin(); LIt != FTasks.end(); ++LIt) {
        // ATask may point to a job already freed, so it is only compared, never dereferenced; the
        // serial is read from the job in the set.
        if (LIt->get() == ATask && (*LIt)->Serial() == ASerial) {
            std::unique_ptr<TTaskBase> LTask = std::move(*LIt);
            FTasks.erase(LIt);
            return LTask;
        }
    }
    return nullptr;
}

bool TTaskManager::TExecTasks::AnyProcessing() const
{
    std::lock_guard LGuard(FLock);
    for (const auto &LTask : FTasks)
        if (LTask->Processing())
            return true;
    return false;
}

void TTaskManager::TExecTasks::Clear()
{
    try {
        {
            std::lock_guard LGuard(FLock);
            for (const auto &LTask : FTasks)
                LTask->Cancel();
        }
        // Bodies may wait in a hand-over to the main thread, which is the caller.
        while (AnyProcessing()) {
            // The lock is not held here, because a terminate call run by ProcessQueued takes it in
            // Remove.
            if (TMainThread::IsMainThread())
                TMainThread::ProcessQueued(100);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } catch (...) {
    }
    std::vector<std::unique_ptr<TTaskBase>> LFreed;
    {
        std::lock_guard LGuard(FLock);
        LFreed.swap(FTasks);
    }
    LFreed.clear(); // outside the lock: each destructor waits for its body's end
}

int TTaskManager::TExecTasks::Count() const
{
    std::lock_guard LGuard(FLock);
    return int(FTasks.size());
}

// --- TTaskManager ----------------------------------------------------------------------------

TTaskManager::TTaskManager() : FAlive(std::make_shared<TTaskManager *>(this))
{
    // Started in the constructor's body, when the queues the loop uses have already been
    // initialised.
    TThreadHelper::HCreateLoop(
        QStringLiteral("TTaskManager.TaskManagerExec"), [this] { TaskManagerExec(); },
        &FManagerThread);
}

TTaskManager::~TTaskManager()
{
    // Terminate calls still queued to the main thread now find no manager and return without
    // touching it.
    FAlive.reset();
    try {
        // The manager thread has to end before the clearing, or it could start another job
        // afterwards.
        TThreadHelper::HTerminate(FManagerThread);
        TThreadHelper::HWaitCleared(FManagerThread);
    } catch (...) {
    }
    FTasks.Clear();
    FExecuteTasks.Clear();
}

void TTaskManager::TaskManagerExec()
{
    try {
        // With ten jobs queued and none ending, the first six passes start one each; the seventh
        // finds a count of 6 and starts none.
        if (FExecuteTasks.Count() < CMaxStarted) {
            std::unique_ptr<TTaskBase> LTask = FTasks.ExtractNextTask();
            if (LTask)
                FExecuteTasks.AddAndStart(std::move(LTask));
        }
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TTaskManager.TaskManagerExec"));
    }
    if (!TThreadHelper::HSleep(TThread::CurrentThread(), CPollMs) &&
        TThreadHelper::HIsTerminated(TThread::CurrentThread()))
        qel::HLog(QStringLiteral("TTaskManager"), QStringLiteral("TaskManagerExec"),
                  QStringLiteral("IsTerminated"));
}

void TTaskManager::AddTask(std::unique_ptr<TTaskBase> ATask, TTaskPriority APriority)
{
    if (!ATask)
        return;
    std::weak_ptr<TTaskManager *> LAlive = FAlive;
    // Read before the move below, which leaves ATask empty. The handler keeps the serial and a
    // weak reference, so it does not prolong the manager's life.
    const quint64 LSerial = ATask->Serial();
    ATask->SetOnTerminate([LAlive, LSerial](TTaskBase *ASender) {
        if (const auto LManager = LAlive.lock())
            (*LManager)->DoTaskTerminate(ASender, LSerial);
    });
    FTasks.Add(std::move(ATask), APriority);
}

void TTaskManager::AddTask(std::unique_ptr<TTaskBase> ATask)
{
    AddTask(std::move(ATask), TTaskPriority::Normal);
}

void TTaskManager::AddImmediateTask(std::unique_ptr<TTaskBase> ATask)
{
    AddTask(std::move(ATask), TTaskPriority::Immediate);
}

void TTaskManager::AddHighTask(std::unique_ptr<TTaskBase> ATask)
{
    AddTask(std::move(ATask), TTaskPriority::High);
}

void TTaskManager::AddLowTask(std::unique_ptr<TTaskBase> ATask)
{
    AddTask(std::move(ATask), TTaskPriority::Low);
}

void TTaskManager::ClearTasks()
{
    // Queued jobs go first, so that the manager thread does not start them while the running ones
    // are being cancelled.
    FTasks.Clear();
    FExecuteTasks.Clear();
}

void TTaskManager::DoTaskTerminate(TTaskBase *ASender, quint64 ASerial)
{
    // Freed here, outside the set's lock.
    std::unique_ptr<TTaskBase> LTask = FExecuteTasks.Remove(ASender, ASerial);
}
