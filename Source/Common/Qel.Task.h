#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QString>

#include "Qel.Exceptions.h"
#include "Qel.MainThread.h"

class QThreadPool;
class TTask;

// Reference to a pool task; the task lives while its body runs or someone holds it.
using ITask = std::shared_ptr<TTask>;

// A task's state, in the platform's order. WaitingForChildren is declared for completeness;
// tasks here have no children.
enum class TTaskStatus
{
    Created,
    WaitingToRun,
    Running,
    Completed,
    WaitingForChildren,
    Canceled,
    Exception
};

// Raised by TTask::CheckCanceled inside a cancelled task's body, and by Wait on a cancelled task.
class EOperationCancelled : public EQelException
{
public:
    EOperationCancelled() : EQelException(QStringLiteral("Operation cancelled")) {}
    QString ClassName() const override { return QStringLiteral("EOperationCancelled"); }
};

// The exceptions of one or more tasks, as Wait hands them to the waiter.
class EAggregateException : public EQelException
{
public:
    explicit EAggregateException(
        std::vector<std::exception_ptr> AInnerExceptions,
        const QString &AMessage = QStringLiteral("One or more errors occurred"));
    QString ClassName() const override { return QStringLiteral("EAggregateException"); }

    int Count() const { return int(FInnerExceptions.size()); }
    const std::exception_ptr &InnerException(int AIndex) const
    {
        return FInnerExceptions.at(AIndex);
    }

private:
    std::vector<std::exception_ptr> FInnerExceptions;
};

namespace qel {
// The message of a caught exception: EQelException's message, what() of other standard
// exceptions, "Unknown exception" for anything else.
QString ExceptionMessage(const std::exception_ptr &AException);
QString ExceptionMessage(const std::exception &AException);
} // namespace qel

// A job on the one process-wide pool (a QThreadPool with room for at least 64 threads, since
// tasks wait on tasks).
//
// Cancel is cooperative: a task that has not begun is never run; a running body goes on until
// it calls CheckCanceled (which raises EOperationCancelled) or ends. From Cancel on, Status is
// Canceled. Wait returns when the body has ended and raises what it raised, inside an
// EAggregateException, or EOperationCancelled for a cancelled task. On the main thread Wait
// keeps running the queued hand-overs, so the body may hand work to the main thread.
class TTask final : public std::enable_shared_from_this<TTask>
{
public:
    using TProc = std::function<void()>;

    // A task in state Created; Start puts it on the pool.
    static ITask Create(TProc AProc);
    // Create and Start.
    static ITask Run(TProc AProc);
    // The task whose body runs on the calling thread; nullptr outside task bodies.
    static TTask *CurrentTask();
    // The process-wide pool.
    static QThreadPool &Pool();
    // Tasks started and not yet released by their pool thread; every WaitFor is woken when it
    // falls to 0, so a wait for the pool to empty ends with its last task.
    static int LiveCount();

    // Puts a Created task on the pool; does nothing in any other state.
    ITask Start();
    TTaskStatus Status() const;
    // True when the body ended (or will never run) within ATimeoutMs; see the class comment
    // for what it raises.
    bool Wait(int ATimeoutMs = qel::Infinite);
    void Cancel();
    bool CancelRequested() const;
    // Raises EOperationCancelled when Cancel was called.
    void CheckCanceled() const;

    ~TTask();
    Q_DISABLE_COPY_MOVE(TTask)

private:
    explicit TTask(TProc AProc);
    friend class TTaskRunnable;
    void RunBody();

    mutable std::mutex FLock;
    TProc FProc;
    TTaskStatus FStatus = TTaskStatus::Created;
    bool FCancelRequested = false;
    bool FEnded = false; // the body returned, or will never run
    std::exception_ptr FException;
};
