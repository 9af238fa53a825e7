/*
 * Runs Execute of a thread object on a system thread and reports its end through an atomic flag.
 * Start launches Run, which keeps an exception that escapes Execute, sets the flag and wakes the
 * waiters. WaitFor waits for the flag first and joins the thread after that. FreeOnTerminate
 * threads are detached and delete themselves, so the flag must be set before Start.
 */
#include "Qel.Thread.h"

#include <memory>

#include <pthread.h>

#include "Qel.Assert.h"

class TExternalThread final : public TThread
{
public:
    explicit TExternalThread(bool AMain) : TThread(TExternalTag(), AMain) {}

protected:
    // Never runs, since Start refuses external objects.
    void Execute() override {}
};

namespace {

thread_local TThread *tCurrentThread = nullptr;
thread_local std::unique_ptr<TThread> tExternalThread;

class TAnonymousThread final : public TThread
{
public:
    explicit TAnonymousThread(std::function<void()> AProc) : FProc(std::move(AProc)) {}
    ~TAnonymousThread() override
    {
        // Stops the body while FProc still exists; the base destructor would come too late. A
        // self-freeing thread is already past Execute here and cannot wait for itself.
        if (!FreeOnTerminate() && Started()) {
            Terminate();
            WaitFor();
        }
    }

protected:
    void Execute() override
    {
        if (FProc)
            FProc();
    }

private:
    std::function<void()> FProc;
};

} // namespace

TThread::TThread() = default;

// Must run on the thread it represents, because it takes the calling thread's id.
TThread::TThread(TExternalTag, bool AMain)
    : FThreadID(std::this_thread::get_id()), FStarted(true), FExternal(true), FMain(AMain)
{
}

TThread::~TThread()
{
    // A self-freeing thread deletes itself on its own thread, after Execute.
    if (FExternal || !Started() || FFreeOnTerminate)
        return;
    // Destroying a std::thread that is still joinable ends the process, so it is joined first.
    Terminate();
    WaitFor();
}

void TThread::Start()
{
    // The exchange tests and sets in one step, so only one of two simultaneous calls can start the
    // thread.
    qel::Assert(!FExternal && !FStarted.exchange(true), QStringLiteral("Thread already started"));
    if (FFreeOnTerminate) {
        // From here on the thread may end and delete this object at any moment.
        std::thread(&TThread::Run, this).detach();
        return;
    }
    std::lock_guard LGuard(FLock);
    FHandle = std::thread(&TThread::Run, this);
}

void TThread::Run(TThread *AThread)
{
    {
        // Start holds this while it stores the handle; it also makes the fields written before
        // Start visible here.
        std::lock_guard LGuard(AThread->FLock);
        AThread->FThreadID = std::this_thread::get_id();
    }
    tCurrentThread = AThread;
    if (!AThread->FName.isEmpty())
        qel::NameThisThread(AThread->FName);
    try {
        AThread->Execute();
    } catch (...) {
        AThread->FFatalException = std::current_exception();
    }
    tCurrentThread = nullptr;
    const bool LFree = AThread->FFreeOnTerminate;
    // Set before Wake, so a woken waiter finds it true, and after FFatalException, so whoever sees
    // the flag can read that too.
    AThread->FFinished.store(true);
    TMainThread::Wake();
    if (LFree)
        delete AThread;
}

void TThread::Terminate()
{
    FTerminated.store(true);
    TerminatedSet();
}

int TThread::WaitFor()
{
    qel::Assert(!FFreeOnTerminate && !FExternal,
                QStringLiteral("Cannot call WaitFor on a FreeOnTerminate thread"));
    if (!Started())
        return ReturnValue();
    // A bare join on the main thread would hold up the queued calls that Execute may be waiting
    // for.
    TMainThread::WaitFor([this] { return Finished(); });
    std::lock_guard LGuard(FLock);
    // After the first join the handle is no longer joinable, so a repeated WaitFor just returns
    // the value.
    if (FHandle.joinable() && FHandle.get_id() != std::this_thread::get_id())
        FHandle.join();
    return ReturnValue();
}

std::thread::id TThread::ThreadID() const
{
    std::lock_guard LGuard(FLock);
    return FThreadID;
}

TThread *TThread::CurrentThread()
{
    if (tCurrentThread)
        return tCurrentThread;
    // Made on first use and owned by the calling thread, so the pointer must not outlive that
    // thread.
    if (!tExternalThread)
        tExternalThread = std::make_unique<TExternalThread>(TMainThread::IsMainThread());
    return tExternalThread.get();
}

TThread *TThread::CreateAnonymousThread(std::function<void()> AProc)
{
    auto *LThread = new TAnonymousThread(std::move(AProc));
    LThread->SetFreeOnTerminate(true);
    return LThread;
}

void TThread::Synchronize(TThread *, std::function<void()> AProc)
{
    TMainThread::Sync(std::move(AProc));
}

void TThread::Queue(TThread *, std::function<void()> AProc)
{
    TMainThread::Queue(std::move(AProc));
}

namespace qel {
void NameThisThread(const QString &AName)
{
    // Longer names are refused outright, so the cut is made on the UTF-8 bytes, not on characters.
    pthread_setname_np(pthread_self(), AName.toUtf8().left(15).constData());
}
} // namespace qel
