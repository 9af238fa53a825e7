#include "Shopify.Tasks.h"

#include <chrono>
#include <thread>

#include <QBuffer>

#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Thread.h"

namespace {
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

TTaskBase::~TTaskBase()
{
    StopBeforeDestroy();
}

void TTaskBase::StopBeforeDestroy()
{
    if (!HasTask())
        return;
    ClearEvents();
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
            LTask = FTask;
        }
        if (!LTask)
            return false;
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
    struct TProcessing
    {
        std::atomic<bool> &Flag;
        explicit TProcessing(std::atomic<bool> &AFlag) : Flag(AFlag) { Flag.store(true); }
        ~TProcessing() { Flag.store(false); }
    } LProcessing(FProcessing);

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
    FStatus.compare_exchange_strong(LExpected, LResult);

    try {
        if (FWaitEvent.WaitFor(10) == TWaitResult::wrSignaled ||
            FStatus.load() == TQelTaskStatus::Canceled)
            return;
        const TQelTaskStatus LStatus = FStatus.load();
        const TTaskNotifyEvent LEvent =
            LStatus == TQelTaskStatus::Complete ? OnComplete() : OnError();
        if (LEvent)
            TMainThread::Sync([&LEvent, this] { RunEvent(LEvent); });
        TTaskNotifyEvent LTerminate;
        {
            std::lock_guard LGuard(FEventLock);
            LTerminate = FOnTerminate;
        }
        if (LTerminate)
            TMainThread::Queue([LTerminate, this] { LTerminate(this); });
    } catch (const std::exception &E) {
        Log::Exception(E, GetName() + QStringLiteral(".RunTask"));
    } catch (...) {
    }
}

void TTaskBase::RunEvent(const TTaskNotifyEvent &AEvent)
{
    // A job cancelled while its hand-over waited runs no event.
    if (FStatus.load() == TQelTaskStatus::Canceled)
        return;
    struct TInEvent
    {
        TTaskBase &Task;
        explicit TInEvent(TTaskBase &ATask) : Task(ATask) { Task.FInEvent.store(true); }
        ~TInEvent()
        {
            Task.FInEvent.store(false);
            // Let go by a clear inside the event: freed after this hand-over, since the body
            // waits for it.
            if (Task.FFreeAfterEvent) {
                TTaskBase *LTask = &Task;
                TMainThread::Queue([LTask] { delete LTask; });
            }
        }
    } LInEvent(*this);
    AEvent(this);
}

void TTaskBase::TRelease::operator()(TTaskBase *ATask) const
{
    if (!ATask)
        return;
    if (TMainThread::IsMainThread() && ATask->InEvent()) {
        ATask->ClearEvents();
        ATask->FFreeAfterEvent = true;
        return;
    }
    delete ATask;
}

void TTaskBase::DoStop()
{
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
    FTask.reset();
}

// --- TTaskStream -----------------------------------------------------------------------------

TTaskStream::~TTaskStream()
{
    StopBeforeDestroy();
}

QIODevice *TTaskStream::Stream()
{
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

void TTaskManager::TTasksQueue::Add(TJob ATask, TTaskPriority APriority)
{
    std::lock_guard LGuard(FLock);
    QueueOf(APriority).push_back(std::move(ATask));
}

TTaskManager::TJob TTaskManager::TTasksQueue::ExtractNextTask()
{
    for (const TTaskPriority LPriority : {TTaskPriority::Immediate, TTaskPriority::High,
                                          TTaskPriority::Normal, TTaskPriority::Low}) {
        std::lock_guard LGuard(FLock);
        TQueue &LQueue = QueueOf(LPriority);
        if (!LQueue.empty()) {
            TJob LTask = std::move(LQueue.front());
            LQueue.pop_front();
            return LTask;
        }
    }
    return nullptr;
}

std::vector<TTaskManager::TJob> TTaskManager::TTasksQueue::ExtractAll()
{
    std::vector<TJob> LJobs;
    std::lock_guard LGuard(FLock);
    for (TQueue *LQueue : {&FImmediate, &FHigh, &FNormal, &FLow}) {
        for (auto &LTask : *LQueue)
            LJobs.push_back(std::move(LTask));
        LQueue->clear();
    }
    return LJobs;
}

int TTaskManager::TTasksQueue::Count() const
{
    std::lock_guard LGuard(FLock);
    return int(FImmediate.size() + FHigh.size() + FNormal.size() + FLow.size());
}

// --- TTaskManager::TExecTasks ----------------------------------------------------------------

void TTaskManager::TExecTasks::AddAndStart(TJob ATask)
{
    std::lock_guard LGuard(FLock);
    TTaskBase *LTask = ATask.get();
    FTasks.push_back(std::move(ATask));
    LTask->Start();
}

TTaskManager::TJob TTaskManager::TExecTasks::Remove(const TTaskBase *ATask, quint64 ASerial)
{
    std::lock_guard LGuard(FLock);
    for (auto LIt = FTasks.begin(); LIt != FTasks.end(); ++LIt) {
        if (LIt->get() == ATask && (*LIt)->Serial() == ASerial) {
            TJob LTask = std::move(*LIt);
            FTasks.erase(LIt);
            return LTask;
        }
    }
    return nullptr;
}

void TTaskManager::TExecTasks::CancelAll()
{
    std::lock_guard LGuard(FLock);
    for (auto &LTask : FTasks) {
        try {
            LTask->Cancel();
        } catch (...) {
        }
        FCleared.push_back(std::move(LTask));
    }
    FTasks.clear();
}

bool TTaskManager::TExecTasks::AnyClearedProcessing() const
{
    const bool LOnMain = TMainThread::IsMainThread();
    std::lock_guard LGuard(FLock);
    for (const auto &LTask : FCleared)
        // A job whose event runs on the main thread's stack ends only after this clear.
        if (LTask->Processing() && !(LOnMain && LTask->InEvent()))
            return true;
    return false;
}

void TTaskManager::TExecTasks::FreeCleared()
{
    try {
        // Bodies may wait in a hand-over to the main thread, which is the caller.
        while (AnyClearedProcessing()) {
            if (TMainThread::IsMainThread())
                TMainThread::ProcessQueued(100);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } catch (...) {
    }
    std::vector<TJob> LFreed;
    {
        std::lock_guard LGuard(FLock);
        LFreed.swap(FCleared);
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
    FManagerThread = std::thread([this] {
        // Named, so that a profile or the process's thread list tells it apart.
        qel::NameThisThread(QStringLiteral("TTaskManager"));
        TaskManagerExec();
    });
}

TTaskManager::~TTaskManager()
{
    FAlive.reset();
    RequestStop();
    if (FManagerThread.joinable())
        FManagerThread.join();
    ClearTasks();
}

void TTaskManager::RequestStop()
{
    {
        std::lock_guard LGuard(FThreadLock);
        FTerminated = true;
    }
    FWake.notify_all();
}

void TTaskManager::TaskManagerExec()
{
    std::unique_lock LGuard(FThreadLock);
    while (!FTerminated) {
        LGuard.unlock();
        StartNextTask();
        LGuard.lock();
        // Jobs waiting get the pass every CPollMs; with none the thread sleeps until AddTask.
        if (FTasks.Count() > 0)
            FWake.wait_for(LGuard, std::chrono::milliseconds(CPollMs),
                           [this] { return FTerminated; });
        else
            FWake.wait(LGuard, [this] { return FTerminated || FTasks.Count() > 0; });
    }
    qel::HLog(QStringLiteral("TTaskManager"), QStringLiteral("TaskManagerExec"),
              QStringLiteral("IsTerminated"));
}

void TTaskManager::StartNextTask()
{
    try {
        std::lock_guard LMove(FMoveLock);
        if (FExecuteTasks.Count() < CMaxStarted) {
            TJob LTask = FTasks.ExtractNextTask();
            if (LTask)
                FExecuteTasks.AddAndStart(std::move(LTask));
        }
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TTaskManager.TaskManagerExec"));
    } catch (...) {
    }
}

void TTaskManager::AddTask(std::unique_ptr<TTaskBase> ATask, TTaskPriority APriority)
{
    if (!ATask)
        return;
    std::weak_ptr<TTaskManager *> LAlive = FAlive;
    const quint64 LSerial = ATask->Serial();
    ATask->SetOnTerminate([LAlive, LSerial](TTaskBase *ASender) {
        if (const auto LManager = LAlive.lock())
            (*LManager)->DoTaskTerminate(ASender, LSerial);
    });
    FTasks.Add(TJob(ATask.release()), APriority);
    {
        // Taken so that the wake cannot fall between the manager's look and its wait.
        std::lock_guard LGuard(FThreadLock);
    }
    FWake.notify_all();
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
    std::vector<TJob> LQueued;
    {
        // No job is between the queues and the started set while both are taken.
        std::lock_guard LMove(FMoveLock);
        LQueued = FTasks.ExtractAll();
        FExecuteTasks.CancelAll();
    }
    LQueued.clear(); // never started: nothing to wait for
    FExecuteTasks.FreeCleared();
}

void TTaskManager::DoTaskTerminate(TTaskBase *ASender, quint64 ASerial)
{
    // Freed here, outside the set's lock.
    TJob LTask = FExecuteTasks.Remove(ASender, ASerial);
}
