#pragma once

#include <any>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QIODevice>
#include <QString>

#include "Qel.Classes.h"
#include "Qel.SyncObjs.h"
#include "Qel.SysUtils.h"
#include "Qel.Tasks.h"
#include "Qel.Threading.h"

class TTaskBase;

// Immediate is served first.
enum class TTaskPriority
{
    Low,
    Normal,
    High,
    Immediate
};

using TTaskNotifyEvent = std::function<void(TTaskBase *ASender)>;

// Runs background jobs by priority, a few at a time. Every job it accepts is its own from then
// on: it frees the job when the job has ended, or when the job is cleared.
class ITaskManager : public virtual IInterface
{
    QEL_INTERFACE(ITaskManager, "{A37C3503-D389-49FE-B1F1-8BE4EF6DF2CF}")
public:
    // Queue the job with priority Normal, Immediate, High or Low; an empty pointer is ignored.
    virtual void AddTask(std::unique_ptr<TTaskBase> ATask) = 0;
    virtual void AddImmediateTask(std::unique_ptr<TTaskBase> ATask) = 0;
    virtual void AddHighTask(std::unique_ptr<TTaskBase> ATask) = 0;
    virtual void AddLowTask(std::unique_ptr<TTaskBase> ATask) = 0;
    // Frees the queued jobs, then cancels the started ones, waits until their bodies have
    // ended and frees them. Called on the main thread. A job whose OnComplete or OnError is
    // running on the caller's stack (a clear from a job's own event) is not waited for: it is
    // cancelled and freed once that event has returned.
    virtual void ClearTasks() = 0;
};

// A job of the task manager: DoExecute runs once on a pool thread; OnComplete or OnError then
// run on the main thread (the caller waits for them), unless the job was cancelled.
class TTaskBase : public TQelTaskBase
{
public:
    TTaskBase();
    ~TTaskBase() override;

    // False when the job runs or was started before.
    bool Start() override;
    // Stops the job: no events run any more, its wait event is set and its pool task is asked
    // to stop (a transfer in flight is aborted). False when the job was never started.
    bool Cancel();
    // "retry_count" (int), "on_complete" and "on_error" (TTaskNotifyEvent); other keys are
    // ignored. Keys are compared case-sensitively.
    TTaskBase *SetArgs(const QString &AArgs, const std::any &AValue);

    TQelTaskStatus Status() const { return FStatus.load(); }
    bool Processing() const { return FProcessing.load(); }
    int RetryCount() const { return FRetryCount; }
    virtual QString GetName() const { return QStringLiteral("TTaskBase"); }

    TTaskNotifyEvent OnComplete() const;
    void SetOnComplete(TTaskNotifyEvent AEvent);
    TTaskNotifyEvent OnError() const;
    void SetOnError(TTaskNotifyEvent AEvent);

protected:
    // The pool body.
    void Execute() override;
    // The job's work; true on success.
    virtual bool DoExecute() = 0;
    // Sets the wait event, aborts the work in flight and waits until the pool body has ended.
    virtual void DoStop();
    virtual void DoSetArgs(const QString &AArgs, const std::any &AValue);
    // Makes the work in flight end at once (a transfer, a wait); any thread.
    virtual void DoAbort() {}

    // Every class with state of its own calls this first in its destructor, so that a body
    // still running never sees a half-destroyed job.
    void StopBeforeDestroy();

    TEvent &WaitEvent() { return FWaitEvent; }

private:
    friend class TTaskManager;
    // The manager's deleter: a job whose event is running on the main thread's stack is freed
    // once the event has returned instead of being waited for.
    struct TRelease
    {
        void operator()(TTaskBase *ATask) const;
    };
    void ClearEvents();
    void RunEvent(const TTaskNotifyEvent &AEvent);
    // Main thread: the job's OnComplete or OnError is running.
    bool InEvent() const { return FInEvent.load(); }
    bool HasTask() const;
    void SetOnTerminate(TTaskNotifyEvent AEvent);
    // Unique per job for the process; tells a job apart from a later one at the same address.
    quint64 Serial() const { return FSerial; }

    const quint64 FSerial;
    // Guards the pool task reference against a cancel from another thread.
    mutable std::mutex FTaskLock;

    std::atomic<TQelTaskStatus> FStatus{TQelTaskStatus::Wait};
    TEvent FWaitEvent{true, false};
    std::atomic<bool> FProcessing{false};
    std::atomic<bool> FInEvent{false};
    bool FFreeAfterEvent = false; // main thread
    int FRetryCount = 0;

    mutable std::mutex FEventLock;
    TTaskNotifyEvent FOnTerminate;
    TTaskNotifyEvent FOnComplete;
    TTaskNotifyEvent FOnError;
};

// A job for one store item.
class TShopifyTask : public TTaskBase
{
public:
    QString GetName() const override { return QStringLiteral("TShopifyTask"); }
    QString ID() const { return FID; }
    void SetID(const QString &AID) { FID = AID; }

private:
    QString FID;
};

// A job that produces a stream of bytes (an in-memory buffer unless CreateStream says otherwise).
class TTaskStream : public TShopifyTask
{
public:
    ~TTaskStream() override;
    QString GetName() const override { return QStringLiteral("TTaskStream"); }
    // Made by CreateStream on first use, open for reading and writing.
    QIODevice *Stream();

protected:
    virtual std::unique_ptr<QIODevice> CreateStream();

private:
    std::mutex FStreamLock;
    std::unique_ptr<QIODevice> FStream;
};

// Runs the jobs: while jobs wait, a manager thread looks every 100 ms and starts at most one
// queued job per look while no more than five have been started and not yet freed, so at most
// six run at once; with none queued it sleeps until one is added, and takes it at once. A
// job moves from the queues to the started set in one step under the manager's lock, so a
// clear sees every job, queued or started.
class TTaskManager final : public ITaskManager, public IQelThreadOwner
{
public:
    TTaskManager();
    ~TTaskManager() override;
    Q_DISABLE_COPY_MOVE(TTaskManager)

    // The manager thread starts no job any more and ends; the destructor joins it and clears.
    void RequestStop() override;

    void AddTask(std::unique_ptr<TTaskBase> ATask) override;
    void AddImmediateTask(std::unique_ptr<TTaskBase> ATask) override;
    void AddHighTask(std::unique_ptr<TTaskBase> ATask) override;
    void AddLowTask(std::unique_ptr<TTaskBase> ATask) override;
    void ClearTasks() override;

    void AddTask(std::unique_ptr<TTaskBase> ATask, TTaskPriority APriority);
    // Jobs waiting in the queues, and jobs started and not yet freed.
    int QueuedCount() const { return FTasks.Count(); }
    int ExecuteCount() const { return FExecuteTasks.Count(); }

    static constexpr int KMaxStarted = 6;
    static constexpr int KPollMs = 100;

private:
    using TJob = std::unique_ptr<TTaskBase, TTaskBase::TRelease>;

    class TTasksQueue final
    {
    public:
        void Add(TJob ATask, TTaskPriority APriority);
        // The head of the first non-empty queue, Immediate first.
        TJob ExtractNextTask();
        // Hands every queued job to the caller.
        std::vector<TJob> ExtractAll();
        int Count() const;

    private:
        using TQueue = std::deque<TJob>;
        TQueue &QueueOf(TTaskPriority APriority);

        mutable std::mutex FLock;
        TQueue FImmediate;
        TQueue FHigh;
        TQueue FNormal;
        TQueue FLow;
    };

    class TExecTasks final
    {
    public:
        // Takes the job and starts it.
        void AddAndStart(TJob ATask);
        // The job if it is still in the set and is the one that serial was given to.
        TJob Remove(const TTaskBase *ATask, quint64 ASerial);
        // Cancels every started job and moves it to the jobs being cleared.
        void CancelAll();
        // Waits until the bodies of the jobs being cleared have ended (but for a job whose
        // event runs on the caller's stack), then frees them.
        void FreeCleared();
        int Count() const;

    private:
        bool AnyClearedProcessing() const;

        mutable std::mutex FLock;
        std::vector<TJob> FTasks;
        std::vector<TJob> FCleared;
    };

    void TaskManagerExec();
    void StartNextTask();
    void DoTaskTerminate(TTaskBase *ASender, quint64 ASerial);

    // Lets a terminate call queued to the main thread learn whether the manager still exists.
    std::shared_ptr<TTaskManager *> FAlive;
    TTasksQueue FTasks;
    TExecTasks FExecuteTasks;
    // Held while a job moves from the queues to the started set, and while a clear takes both.
    std::mutex FMoveLock;
    std::mutex FThreadLock;
    std::condition_variable FWake; // the manager thread's pause; ends at once on termination
    bool FTerminated = false;
    std::thread FManagerThread;
};
