#include "Qel.Task.h"

#include <atomic>

#include <QRunnable>
#include <QThreadPool>

#include "Qel.Assert.h"

namespace {

thread_local TTask *tCurrentTask = nullptr;

// Room for tasks that wait on other tasks; threads are only made when needed.
constexpr int KPoolThreads = 128;

// Started tasks whose runnable has not yet let go of them.
std::atomic<int> gLiveTasks{0};

// Orders the hand-over of a runnable to a pool thread for every thread checker: the creator
// takes it after building the runnable, the pool thread before reading it.
std::mutex &HandOffLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

class TTaskRunnable final : public QRunnable
{
public:
    explicit TTaskRunnable(ITask ATask) : FTask(std::move(ATask)) {}

    void run() override
    {
        {
            std::lock_guard guard(HandOffLock());
        }
        FTask->RunBody();
        FTask.reset();
        // After the release: what the task held is gone when a waiter sees the pool empty.
        if (--gLiveTasks == 0)
            TMainThread::Wake();
    }

private:
    ITask FTask;
};

EAggregateException::EAggregateException(std::vector<std::exception_ptr> AInnerExceptions,
                                         const QString &AMessage)
    : EQelException(AMessage), FInnerExceptions(std::move(AInnerExceptions))
{
}

QString qel::ExceptionMessage(const std::exception_ptr &AException)
{
    if (!AException)
        return QString();
    try {
        std::rethrow_exception(AException);
    } catch (const std::exception &E) {
        return ExceptionMessage(E);
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

QString qel::ExceptionMessage(const std::exception &AException)
{
    if (auto *qelException = dynamic_cast<const EQelException *>(&AException))
        return qelException->Message();
    return QString::fromUtf8(AException.what());
}

TTask::TTask(TProc AProc) : FProc(std::move(AProc))
{
}

TTask::~TTask() = default;

ITask TTask::Create(TProc AProc)
{
    return ITask(new TTask(std::move(AProc)));
}

ITask TTask::Run(TProc AProc)
{
    return Create(std::move(AProc))->Start();
}

int TTask::LiveCount()
{
    return gLiveTasks.load();
}

TTask *TTask::CurrentTask()
{
    return tCurrentTask;
}

QThreadPool &TTask::Pool()
{
    // Never destroyed, so that exit does not wait for tasks that wait for the main thread.
    static QThreadPool *pool = [] {
        auto *newPool = new QThreadPool;
        newPool->setMaxThreadCount(KPoolThreads);
        return newPool;
    }();
    return *pool;
}

ITask TTask::Start()
{
    ITask self = shared_from_this();
    {
        std::lock_guard guard(FLock);
        if (FStatus != TTaskStatus::Created)
            return self;
        FStatus = TTaskStatus::WaitingToRun;
    }
    auto *runnable = new TTaskRunnable(self);
    ++gLiveTasks;
    {
        std::lock_guard guard(HandOffLock());
    }
    Pool().start(runnable);
    return self;
}

void TTask::RunBody()
{
    TProc proc;
    {
        std::lock_guard guard(FLock);
        if (FStatus != TTaskStatus::WaitingToRun)
            return; // cancelled before it began
        FStatus = TTaskStatus::Running;
        proc = std::move(FProc);
    }
    std::exception_ptr exception;
    tCurrentTask = this;
    try {
        proc();
    } catch (...) {
        exception = std::current_exception();
    }
    tCurrentTask = nullptr;
    // The body's captures go before a waiter wakes up.
    proc = nullptr;
    {
        std::lock_guard guard(FLock);
        if (FCancelRequested)
            FStatus = TTaskStatus::Canceled;
        else if (exception) {
            FStatus = TTaskStatus::Exception;
            FException = exception;
        } else
            FStatus = TTaskStatus::Completed;
        FEnded = true;
    }
    TMainThread::Wake();
}

TTaskStatus TTask::Status() const
{
    std::lock_guard guard(FLock);
    return FStatus;
}

bool TTask::Wait(int ATimeoutMs)
{
    qel::Assert(tCurrentTask != this, QStringLiteral("A task cannot wait for itself"));
    const bool ended = TMainThread::WaitFor(
        [this] {
            std::lock_guard guard(FLock);
            return FEnded;
        },
        ATimeoutMs);
    if (!ended)
        return false;
    std::lock_guard guard(FLock);
    if (FStatus == TTaskStatus::Exception)
        throw EAggregateException({FException});
    if (FStatus == TTaskStatus::Canceled)
        throw EOperationCancelled();
    return true;
}

void TTask::Cancel()
{
    TProc dropped;
    {
        std::lock_guard guard(FLock);
        if (FEnded || FStatus == TTaskStatus::Completed || FStatus == TTaskStatus::Exception)
            return;
        FCancelRequested = true;
        // Only a task that has not begun ends here; a running body ends when it leaves, however
        // often it is cancelled (a second cancel finds the status Canceled, not Running).
        if (FStatus == TTaskStatus::Created || FStatus == TTaskStatus::WaitingToRun) {
            FEnded = true;
            dropped = std::move(FProc);
        }
        FStatus = TTaskStatus::Canceled;
    }
    TMainThread::Wake();
}

bool TTask::CancelRequested() const
{
    std::lock_guard guard(FLock);
    return FCancelRequested;
}

void TTask::CheckCanceled() const
{
    if (CancelRequested())
        throw EOperationCancelled();
}
