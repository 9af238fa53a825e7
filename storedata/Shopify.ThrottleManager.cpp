/*
 * Keeps a local count of available points and lets it grow with time between the values reported
 * from outside. A TMessageThrottleSetNewValue stops the refill thread, stores the reported value
 * and starts a new thread, whose loop adds RestoreRate per step until MaxPoints is reached.
 * FControlLock puts these restarts in sequence, while FStopLock guards the stop flag. RestoreLoop
 * takes only the second, so it can be joined while the first is held.
 */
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
    // Joining here, not in the base destructor, keeps FProc alive until Execute has returned.
    // Terminate does not end the wait in RestoreLoop, so FStop must be set before this runs.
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
    // joined while everything it uses still exists.
    TMessageManager::DefaultManager().Unsubscribe<TMessageThrottleSetNewValue>(FSubscription);
    std::lock_guard LControl(FControlLock);
    StopRestoreProc();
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
    std::lock_guard LControl(FControlLock);
    return FRestoreThread && !FRestoreThread->Finished();
}

void TThrottleManager::DoThrottleSetNewValue(int AValue)
{
    std::lock_guard LControl(FControlLock);
    // An exception while the new value is announced must not leave the points without a refill, so
    // it is held until the new thread has started.
    std::exception_ptr LError;
    try {
        StopRestoreProc();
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
        // Set under the lock, or the loop could test FStop, miss the notification and sleep on for
        // a full step.
        std::lock_guard LStop(FStopLock);
        FStop = true;
    }
    FStopChanged.notify_all();
    // Joined before another starts, so the points never refill twice as fast.
    std::unique_ptr<TThread> LThread = std::move(FRestoreThread);
    LThread.reset();
}

void TThrottleManager::StartRestoreProc()
{
    // The old loop must be gone before FStop is cleared, or it could miss the stop and run on.
    StopRestoreProc();
    {
        std::lock_guard LStop(FStopLock);
        FStop = false;
    }
    FRestoreThread = std::make_unique<TRestoreThread>([this] { RestoreLoop(); });
    FRestoreThread->Start();
}

void TThrottleManager::RestoreLoop()
{
    const int LRunning = ++FRunningLoops;
    // Raises the recorded peak without ever lowering it: LRunning 2 replaces LMax 1, but if
    // another loop has stored 3 meanwhile, the failed exchange reloads LMax and the search ends.
    for (int LMax = FMaxRunningLoops.load(); LRunning > LMax;)
        if (FMaxRunningLoops.compare_exchange_weak(LMax, LRunning))
            break;
    struct TCountDown
    {
        std::atomic<int> &Count;
        ~TCountDown() { --Count; }
    } LCountDown{FRunningLoops};
    try {
        for (;;) {
            {
                std::unique_lock LStop(FStopLock);
                // True means a stop was asked for, false that a whole step went by. The lock is
                // released before messages are sent.
                if (FStopChanged.wait_for(LStop, std::chrono::milliseconds(FStepMs),
                                          [this] { return FStop; }))
                    return;
            }
            const int LSum = FAvailPoints.fetch_add(RestoreRate) + RestoreRate;
            if (LSum > MaxPoints)
                SetAvailPoints(MaxPoints);
            else
                TMessageManager::DefaultManager().SendMessage(
                    this, new TMessageThrottleChanged(AvailPoints()));
            if (AvailPoints() >= MaxPoints)
                return;
        }
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TThrottleManager.RestoreLoop"));
    }
}
