#include "Shopify.ThrottleManager.h"

#include <chrono>
#include <exception>

#include "Qel.Logs.h"
#include "Qel.Task.h"
#include "Qel.Thread.h"
#include "Shopify.Classes.h"

namespace {
class TRestoreThread final : public TThread
{
public:
    explicit TRestoreThread(std::function<void()> AProc) : FProc(std::move(AProc))
    {
        SetName(QStringLiteral("TThrottleManager.Restore"));
    }
    ~TRestoreThread() override
    {
        Terminate();
        if (Started())
            WaitFor();
    }

protected:
    void Execute() override { FProc(); }

private:
    std::function<void()> FProc;
};
} // namespace

TThrottleManager::TThrottleManager(int AStepMs) : FStepMs(AStepMs > 0 ? AStepMs : RestoreStepMs)
{
    FSubscription =
        TMessageManager::DefaultManager().SubscribeToMessage<TMessageThrottleSetNewValue>(
            [this](const void *, const TMessageThrottleSetNewValue &AMessage) {
                DoThrottleSetNewValue(AMessage.Value());
            });
}

TThrottleManager::~TThrottleManager()
{
    // After this no reply handler runs here any more; then the refill thread is stopped and
    // joined (outside the lock, so a broadcast under way can finish) while everything it uses
    // still exists.
    TMessageManager::DefaultManager().Unsubscribe<TMessageThrottleSetNewValue>(FSubscription);
    RequestStop();
    std::unique_ptr<TThread> LThread;
    {
        std::lock_guard LGuard(FLock);
        LThread = std::move(FRestoreThread);
    }
    LThread.reset();
}

void TThrottleManager::RequestStop()
{
    {
        std::lock_guard LGuard(FLock);
        FQuit = true;
        if (FRestoreThread)
            FRestoreThread->Terminate();
    }
    FChanged.notify_all();
}

void TThrottleManager::SetAvailPoints(int AValue)
{
    if (FAvailPoints.load() == AValue)
        return;
    FAvailPoints.exchange(AValue);
    Log::d(QStringLiteral("TThrottleManager.SetAvailPoints: ") + QString::number(AValue));
    TMessageManager::DefaultManager().SendMessage(this, new TMessageThrottleChanged(AValue));
}

bool TThrottleManager::IsRestoring() const
{
    std::lock_guard LGuard(FLock);
    return FRestoring;
}

void TThrottleManager::DoThrottleSetNewValue(int AValue)
{
    StopRestoreProc();
    std::exception_ptr LError;
    try {
        SetAvailPoints(AValue);
    } catch (...) {
        LError = std::current_exception();
    }
    StartRestoreProc();
    if (LError)
        std::rethrow_exception(LError);
}

void TThrottleManager::StopRestoreProc()
{
    {
        std::lock_guard LGuard(FLock);
        ++FGeneration;
        FRestoring = false;
    }
    FChanged.notify_all();
}

void TThrottleManager::StartRestoreProc()
{
    {
        std::lock_guard LGuard(FLock);
        if (FQuit)
            return;
        ++FGeneration;
        FRestoring = true;
        if (!FRestoreThread) {
            FRestoreThread = std::make_unique<TRestoreThread>([this] { RestoreLoop(); });
            FRestoreThread->Start();
        }
    }
    FChanged.notify_all();
}

void TThrottleManager::RestoreLoop()
{
    const int LRunning = ++FRunningLoops;
    for (int LMax = FMaxRunningLoops.load(); LRunning > LMax;)
        if (FMaxRunningLoops.compare_exchange_weak(LMax, LRunning))
            break;
    struct TCountDown
    {
        std::atomic<int> &Count;
        ~TCountDown() { --Count; }
    } LCountDown{FRunningLoops};

    std::unique_lock LLock(FLock);
    for (;;) {
        FChanged.wait(LLock, [this] { return FQuit || FRestoring; });
        if (FQuit)
            return;
        // A reply or the end within the step starts the wait over.
        const quint64 LGeneration = FGeneration;
        if (FChanged.wait_for(LLock, std::chrono::milliseconds(FStepMs),
                              [this, LGeneration] { return FQuit || FGeneration != LGeneration; }))
            continue;
        const int LSum = FAvailPoints.fetch_add(RestoreRate) + RestoreRate;
        LLock.unlock();
        try {
            if (LSum > MaxPoints)
                SetAvailPoints(MaxPoints);
            else
                TMessageManager::DefaultManager().SendMessage(
                    this, new TMessageThrottleChanged(AvailPoints()));
        } catch (const std::exception &E) {
            Log::Exception(E, QStringLiteral("TThrottleManager.RestoreLoop"));
        }
        LLock.lock();
        if (FGeneration == LGeneration && AvailPoints() >= MaxPoints)
            FRestoring = false;
    }
}
