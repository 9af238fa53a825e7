/*
 * Runs background jobs from four priority queues on pool threads and hands their outcome to the
 * main thread. A manager thread moves one job per pass into the started set; the job's body
 * settles its status, runs its event on the main thread, then queues a terminate call that takes
 * the job out of the set and frees it. A clear takes queues and set together under FMoveLock,
 * cancels what was started and waits for the bodies, serving the main thread's queue meanwhile.
 */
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
    if (const auto *qelError = dynamic_cast<const EQelException *>(&E))
        return qelError->ClassName();
    // An exception outside the EQelException family carries no class name of its own, so it is
    // logged under this general one.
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

// The most derived destructor calls this first, while its DoAbort override can still be reached.
// DoStop resets FTask, so the same call in each base destructor finds no task and returns at once.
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
    std::lock_guard guard(FTaskLock);
    return bool(FTask);
}

bool TTaskBase::Start()
{
    // Held through the whole start, so a Cancel from another thread sees either no pool task or a
    // finished reference. FTask stays set after the body has ended, which is why a second Start is
    // refused.
    std::lock_guard guard(FTaskLock);
    if (FStatus.load() == TQelTaskStatus::Execute || FTask)
        return false;
    FWaitEvent.ResetEvent();
    // Execute is set before the body can run, so a fast body's final status is never
    // overwritten; a failed start puts the previous status back.
    const TQelTaskStatus previous = FStatus.exchange(TQelTaskStatus::Execute);
    bool started = false;
    try {
        started = TQelTaskBase::Start();
    } catch (const std::exception &E) {
        Log::Exception(E, GetName() + QStringLiteral(".Start"));
    }
    if (!started) {
        // Only a status that is still Execute is rolled back; a status set by someone else
        // meanwhile stays.
        TQelTaskStatus expected = TQelTaskStatus::Execute;
        FStatus.compare_exchange_strong(expected, previous);
    }
    return started;
}

bool TTaskBase::Cancel()
{
    try {
        ITask task;
        {
            // The copy keeps the pool task alive after the lock is released, even if DoStop resets
            // FTask at that moment.
            std::lock_guard guard(FTaskLock);
            task = FTask;
        }
        if (!task)
            return false;
        // The order matters: events and status go first, so that a body woken by the wait event or
        // by the abort already finds itself cancelled and reports nothing.
        ClearEvents();
        FStatus.store(TQelTaskStatus::Canceled);
        FWaitEvent.SetEvent();
        DoAbort();
        task->Cancel();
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

// The pointer form of any_cast gives null for another type, so a mistyped value changes nothing.
// The events must be wrapped as TTaskNotifyEvent; a bare lambda in the any does not match. A
// qint64 retry count is narrowed to int.
void TTaskBase::DoSetArgs(const QString &AArgs, const std::any &AValue)
{
    if (AArgs == QLatin1String("retry_count")) {
        if (const int *intValue = std::any_cast<int>(&AValue))
            FRetryCount = *intValue;
        else if (const qint64 *longValue = std::any_cast<qint64>(&AValue))
            FRetryCount = int(*longValue);
    } else if (AArgs == QLatin1String("on_complete")) {
        if (const auto *event = std::any_cast<TTaskNotifyEvent>(&AValue))
            SetOnComplete(*event);
    } else if (AArgs == QLatin1String("on_error")) {
        if (const auto *event = std::any_cast<TTaskNotifyEvent>(&AValue))
            SetOnError(*event);
    }
}

TTaskNotifyEvent TTaskBase::OnComplete() const
{
    // Returns a copy, so the event can run without the lock and a ClearEvents during the run does
    // not destroy it.
    std::lock_guard guard(FEventLock);
    return FOnComplete;
}

void TTaskBase::SetOnComplete(TTaskNotifyEvent AEvent)
{
    std::lock_guard guard(FEventLock);
    FOnComplete = std::move(AEvent);
}

TTaskNotifyEvent TTaskBase::OnError() const
{
    std::lock_guard guard(FEventLock);
    return FOnError;
}

void TTaskBase::SetOnError(TTaskNotifyEvent AEvent)
{
    std::lock_guard guard(FEventLock);
    FOnError = std::move(AEvent);
}

void TTaskBase::SetOnTerminate(TTaskNotifyEvent AEvent)
{
    std::lock_guard guard(FEventLock);
    FOnTerminate = std::move(AEvent);
}

void TTaskBase::ClearEvents()
{
    std::lock_guard guard(FEventLock);
    FOnTerminate = nullptr;
    FOnComplete = nullptr;
    FOnError = nullptr;
}

void TTaskBase::Execute()
{
    // Keeps FProcessing true until the method is left by any path, the hand-over to the main
    // thread included. FreeCleared relies on this flag to know when a body is done.
    struct TProcessing
    {
        std::atomic<bool> &Flag;
        explicit TProcessing(std::atomic<bool> &AFlag) : Flag(AFlag) { Flag.store(true); }
        ~TProcessing() { Flag.store(false); }
    } processing(FProcessing);

    TQelTaskStatus result = TQelTaskStatus::Error;
    try {
        result = DoExecute() ? TQelTaskStatus::Complete : TQelTaskStatus::Error;
    } catch (const std::exception &E) {
        // An aborted transfer may end in an exception; after a cancel that is expected and is not
        // logged. The result stays Error in either case.
        if (FStatus.load() != TQelTaskStatus::Canceled)
            Log::Exception(E, GetName() + QStringLiteral(".Execute"));
    } catch (...) {
    }
    // A cancel that came meanwhile keeps its status.
    TQelTaskStatus expected = TQelTaskStatus::Execute;
    FStatus.compare_exchange_strong(expected, result);

    try {
        // Gives a cancel up to 10 ms to arrive before the outcome is announced. Leaving here
        // queues no terminate call either; a job cancelled by a clear is freed by that clear.
        if (FWaitEvent.WaitFor(10) == TWaitResult::wrSignaled ||
            FStatus.load() == TQelTaskStatus::Canceled)
            return;
        const TQelTaskStatus status = FStatus.load();
        const TTaskNotifyEvent event =
            status == TQelTaskStatus::Complete ? OnComplete() : OnError();
        // Sync blocks this pool thread until the event has returned, so capturing the local event
        // by reference is sound.
        if (event)
            TMainThread::Sync([&event, this] { RunEvent(event); });
        TTaskNotifyEvent terminate;
        {
            std::lock_guard guard(FEventLock);
            terminate = FOnTerminate;
        }
        // Queued, not synced: the call destroys the job, and the destructor waits for this body to
        // end, so a synchronous call would leave both threads waiting for each other. The function
        // is captured by value because the lambda outlives this frame.
        if (terminate)
            TMainThread::Queue([terminate, this] { terminate(this); });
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
    // A guard object, so that FInEvent is reset even when the event throws.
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
                TTaskBase *task = &Task;
                TMainThread::Queue([task] { delete task; });
            }
        }
    } inEvent(*this);
    AEvent(this);
}

// Covers a clear made from a job's own event. For example, OnComplete calls ClearTasks: waiting
// for the body here would never end, as the body waits for that very event. The job is only
// marked, and the guard in RunEvent queues its deletion.
void TTaskBase::TRelease::operator()(TTaskBase *ATask) const
{
    if (!ATask)
        return;
    if (TMainThread::IsMainThread() && ATask->InEvent()) {
        // This drops FOnTerminate too, so Execute queues no terminate call for a job that is about
        // to be deleted another way.
        ATask->ClearEvents();
        ATask->FFreeAfterEvent = true;
        return;
    }
    delete ATask;
}

void TTaskBase::DoStop()
{
    FWaitEvent.SetEvent();
    // Without the abort, the wait below would last as long as the work itself.
    DoAbort();
    ITask task;
    {
        // Waiting on a copy leaves FTaskLock free while the body finishes.
        std::lock_guard guard(FTaskLock);
        task = FTask;
    }
    if (task) {
        // The pool task's status turns Canceled as soon as it is asked to stop, while its body
        // may still run; only the end of the body makes it safe to go on.
        try {
            task->Wait(qel::Infinite);
        } catch (const EOperationCancelled &) {
        } catch (const std::exception &E) {
            qel::HLog(QStringLiteral("TTaskBase"), QStringLiteral("DoStop"),
                      ExceptionClassName(E) + QStringLiteral(": ") + AggregateExceptionText(E));
        } catch (...) {
        }
    }
    std::lock_guard guard(FTaskLock);
    FTask.reset();
}

// --- TTaskStream -----------------------------------------------------------------------------

TTaskStream::~TTaskStream()
{
    StopBeforeDestroy();
}

QIODevice *TTaskStream::Stream()
{
    // The lock covers the creation only, not later reads and writes. The job keeps ownership, so
    // the pointer is valid no longer than the job. A device that CreateStream already opened keeps
    // its mode.
    std::lock_guard guard(FStreamLock);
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
    // Takes no lock itself; the callers hold FLock.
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
    std::lock_guard guard(FLock);
    QueueOf(APriority).push_back(std::move(ATask));
}

// Strict priority, first in first out within a queue: with one Low job and two High jobs waiting,
// three calls return the High jobs in the order they were added, then the Low one. Null when all
// queues are empty.
TTaskManager::TJob TTaskManager::TTasksQueue::ExtractNextTask()
{
    for (const TTaskPriority priority : {TTaskPriority::Immediate, TTaskPriority::High,
                                         TTaskPriority::Normal, TTaskPriority::Low}) {
        std::lock_guard guard(FLock);
        TQueue &queue = QueueOf(priority);
        if (!queue.empty()) {
            TJob task = std::move(queue.front());
            queue.pop_front();
            return task;
        }
    }
    return nullptr;
}

std::vector<TTaskManager::TJob> TTaskManager::TTasksQueue::ExtractAll()
{
    std::vector<TJob> jobs;
    std::lock_guard guard(FLock);
    for (TQueue *queue : {&FImmediate, &FHigh, &FNormal, &FLow}) {
        for (auto &task : *queue)
            jobs.push_back(std::move(task));
        // The moves left null pointers behind; they must go, or Count would still include them.
        queue->clear();
    }
    return jobs;
}

int TTaskManager::TTasksQueue::Count() const
{
    std::lock_guard guard(FLock);
    return int(FImmediate.size() + FHigh.size() + FNormal.size() + FLow.size());
}

// --- TTaskManager::TExecTasks ----------------------------------------------------------------

void TTaskManager::TExecTasks::AddAndStart(TJob ATask)
{
    std::lock_guard guard(FLock);
    // The raw pointer is needed because the move empties ATask. The job joins the set before it
    // starts, so its terminate call can find it there.
    TTaskBase *task = ATask.get();
    FTasks.push_back(std::move(ATask));
    task->Start();
}

TTaskManager::TJob TTaskManager::TExecTasks::Remove(const TTaskBase *ATask, quint64 ASerial)
{
    std::lock_guard guard(FLock);
    for (auto it = FTasks.begin(); it != FTasks.end(); ++it) {
        // The address is compared first, and the serial is read from the set's own job, so ATask
        // is never dereferenced and may already be freed.
        if (it->get() == ATask && (*it)->Serial() == ASerial) {
            TJob task = std::move(*it);
            FTasks.erase(it);
            return task;
        }
    }
    return nullptr;
}

void TTaskManager::TExecTasks::CancelAll()
{
    std::lock_guard guard(FLock);
    for (auto &task : FTasks) {
        try {
            task->Cancel();
        } catch (...) {
        }
        // Moved whatever Cancel returned. From here on Count no longer includes the job, and a
        // late terminate call finds nothing to remove.
        FCleared.push_back(std::move(task));
    }
    FTasks.clear();
}

bool TTaskManager::TExecTasks::AnyClearedProcessing() const
{
    const bool onMain = TMainThread::IsMainThread();
    std::lock_guard guard(FLock);
    for (const auto &task : FCleared)
        // A job whose event runs on the main thread's stack ends only after this clear.
        if (task->Processing() && !(onMain && task->InEvent()))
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
    std::vector<TJob> freed;
    {
        std::lock_guard guard(FLock);
        // The swap empties FCleared under the lock, so each job is freed by one caller only.
        freed.swap(FCleared);
    }
    freed.clear(); // outside the lock: each destructor waits for its body's end
}

int TTaskManager::TExecTasks::Count() const
{
    std::lock_guard guard(FLock);
    return int(FTasks.size());
}

// --- TTaskManager ----------------------------------------------------------------------------

TTaskManager::TTaskManager() : FAlive(std::make_shared<TTaskManager *>(this))
{
    // Started in the constructor's body, when the locks, queues and flag the thread uses have been
    // constructed.
    FManagerThread = std::thread([this] {
        // Named, so that a profile or the process's thread list tells it apart.
        qel::NameThisThread(QStringLiteral("TTaskManager"));
        TaskManagerExec();
    });
}

TTaskManager::~TTaskManager()
{
    // Terminate calls still queued on the main thread now find their weak pointer expired. The
    // thread is joined before the clear, so no job can start after it.
    FAlive.reset();
    RequestStop();
    if (FManagerThread.joinable())
        FManagerThread.join();
    ClearTasks();
}

void TTaskManager::RequestStop()
{
    {
        std::lock_guard guard(FThreadLock);
        FTerminated = true;
    }
    FWake.notify_all();
}

void TTaskManager::TaskManagerExec()
{
    std::unique_lock guard(FThreadLock);
    // An AddTask does not cut the timed pause short. With three jobs waiting when the thread
    // wakes, one starts at once and the others about 100 and 200 ms later, if the set has room.
    while (!FTerminated) {
        // Released during the start, so AddTask and RequestStop are not held up by it.
        guard.unlock();
        StartNextTask();
        guard.lock();
        // Jobs waiting get the pass every KPollMs; with none the thread sleeps until AddTask.
        if (FTasks.Count() > 0)
            FWake.wait_for(guard, std::chrono::milliseconds(KPollMs),
                           [this] { return FTerminated; });
        else
            FWake.wait(guard, [this] { return FTerminated || FTasks.Count() > 0; });
    }
    qel::HLog(QStringLiteral("TTaskManager"), QStringLiteral("TaskManagerExec"),
              QStringLiteral("IsTerminated"));
}

void TTaskManager::StartNextTask()
{
    try {
        std::lock_guard moveGuard(FMoveLock);
        // With five jobs in the set a sixth is started; with six the next one stays queued until a
        // job has been removed from the set.
        if (FExecuteTasks.Count() < KMaxStarted) {
            TJob task = FTasks.ExtractNextTask();
            if (task)
                FExecuteTasks.AddAndStart(std::move(task));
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
    std::weak_ptr<TTaskManager *> alive = FAlive;
    const quint64 serial = ATask->Serial();
    // The weak pointer covers a manager that is gone, the serial a job that is gone. ASender may
    // point to freed memory by then, so it is only passed on for comparison.
    ATask->SetOnTerminate([alive, serial](TTaskBase *ASender) {
        if (const auto manager = alive.lock())
            (*manager)->DoTaskTerminate(ASender, serial);
    });
    // The job changes from the default deleter to TRelease here, which every later way of freeing
    // it depends on.
    FTasks.Add(TJob(ATask.release()), APriority);
    {
        // Taken so that the wake cannot fall between the manager's look and its wait.
        std::lock_guard guard(FThreadLock);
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
    std::vector<TJob> queued;
    {
        // No job is between the queues and the started set while both are taken.
        std::lock_guard moveGuard(FMoveLock);
        queued = FTasks.ExtractAll();
        FExecuteTasks.CancelAll();
    }
    queued.clear(); // never started: nothing to wait for
    // Called after FMoveLock is released: it may run queued main-thread calls, and one that clears
    // again would block on that lock.
    FExecuteTasks.FreeCleared();
}

// Runs on the main thread. The local job is destroyed on return, and its destructor waits for the
// body's last steps. When a clear took the job first, Remove gives null and nothing happens.
void TTaskManager::DoTaskTerminate(TTaskBase *ASender, quint64 ASerial)
{
    // Freed here, outside the set's lock.
    TJob task = FExecuteTasks.Remove(ASender, ASerial);
}
