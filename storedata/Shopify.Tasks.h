#pragma once

#include <any>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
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
    // ended and frees them. Called on the main thread.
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
    void ClearEvents();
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

// Runs the jobs: a manager thread looks every 100 ms and starts at most one queued job per look
// while no more than five have been started and not yet freed, so at most six run at once.
class TTaskManager final : public ITaskManager
{
public:
    TTaskManager();
    ~TTaskManager() override;
    Q_DISABLE_COPY_MOVE(TTaskManager)

    void AddTask(std::unique_ptr<TTaskBase> ATask) override;
    void AddImmediateTask(std::unique_ptr<TTaskBase> ATask) override;
    void AddHighTask(std::unique_ptr<TTaskBase> ATask) override;
    void AddLowTask(std::unique_ptr<TTaskBase> ATask) override;
    void ClearTasks() override;

    void AddTask(std::unique_ptr<TTaskBase> ATask, TTaskPriority APriority);
    // Jobs waiting in the queues, and jobs started and not yet freed.
    int QueuedCount() const { return FTasks.Count(); }
    int ExecuteCount() const { return FExecuteTasks.Count(); }

    static constexpr int CMaxStarted = 6;
    static constexpr int CPollMs = 100;

private:
    class TTasksQueue final
    {
    public:
        void Add(std::unique_ptr<TTaskBase> ATask, TTaskPriority APriority);
        // The head of the first non-empty queue, Immediate first.
        std::unique_ptr<TTaskBase> ExtractNextTask();
        void Clear();
        int Count() const;

    private:
        using TQueue = std::deque<std::unique_ptr<TTaskBase>>;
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
        void AddAndStart(std::unique_ptr<TTaskBase> ATask);
        // The job if it is still in the set and is the one that serial was given to.
        std::unique_ptr<TTaskBase> Remove(const TTaskBase *ATask, quint64 ASerial);
        void Clear();
        int Count() const;

    private:
        bool AnyProcessing() const;

        mutable std::mutex FLock;
        std::vector<std::unique_ptr<TTaskBase>> FTasks;
    };

    void TaskManagerExec();
    void DoTaskTerminate(TTaskBase *ASender, quint64 ASerial);

    // Lets a terminate call queued to the main thread learn whether the manager still exists.
    std::shared_ptr<TTaskManager *> FAlive;
    TTasksQueue FTasks;
    TExecTasks FExecuteTasks;
    TThreadSelfPointer FManagerThread{nullptr};
};
