/*
 * Keeps a running estimate of the API points. A reply's value arrives as a message, replaces the
 * estimate and restarts the refill, whose single thread then adds a step at a time until the
 * maximum is reached. FLock guards the refill state (FRestoring, FQuit, FGeneration,
 * FRestoreThread) and FCostLock the interactive costs, while the points themselves are atomic and
 * read without a lock. FGeneration tells the refill thread that the step it is waiting out belongs
 * to an older value.
 */
#include "Shopify.ThrottleManager.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Task.h"
#include "Qel.Thread.h"
#include "Shopify.Classes.h"

namespace {
// How often a wait for points looks at its stop condition.
constexpr int KPointsStopCheckMs = 100;

class TRestoreThread final : public TThread
{
public:
    explicit TRestoreThread(std::function<void()> AProc) : FProc(std::move(AProc))
    {
        SetName(QStringLiteral("TThrottleManager.Restore"));
    }
    // Joins here and not in the base class: FProc is destroyed before the base destructor runs,
    // and Execute may still be inside it.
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

// A step of zero or less falls back to RestoreStepMs.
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
    std::unique_ptr<TThread> thread;
    {
        std::lock_guard guard(FLock);
        thread = std::move(FRestoreThread);
    }
    thread.reset();
}

void TThrottleManager::RequestStop()
{
    {
        std::lock_guard guard(FLock);
        // Set under the lock, so the refill thread cannot check its condition, miss the change and
        // then go to sleep past the notification.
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
    PointsChanged();
    Log::d(QStringLiteral("TThrottleManager.SetAvailPoints: ") + QString::number(AValue));
    TMessageManager::DefaultManager().SendMessage(this, new TMessageThrottleChanged(AValue));
}

void TThrottleManager::PointsChanged()
{
    TMainThread::Wake();
}

void TThrottleManager::SetInteractiveCost(const QString &AKind, int ACost)
{
    std::lock_guard guard(FCostLock);
    // Out of range costs are pulled in: -5 is stored as 0 and 1500 as 1000.
    FInteractiveCosts.insert(AKind, std::clamp(ACost, 0, MaxPoints));
}

int TThrottleManager::InteractiveCost(const QString &AKind) const
{
    std::lock_guard guard(FCostLock);
    return FInteractiveCosts.value(AKind, 0);
}

int TThrottleManager::Reserve(int AFillCost) const
{
    int largest = 0;
    {
        std::lock_guard guard(FCostLock);
        for (const int cost : FInteractiveCosts)
            largest = std::max(largest, cost);
    }
    // With a largest cost of 300, a page of 800 reserves 200 and a page of 100 reserves 300. The
    // inner max keeps the upper bound at 0 for a page above MaxPoints, as std::clamp needs bounds
    // in order.
    return std::clamp(largest, 0, std::max(0, MaxPoints - AFillCost));
}

bool TThrottleManager::WaitForPoints(int ACost, const std::function<bool()> &AStopped) const
{
    // The refill stops at MaxPoints, so a cost of 1200 waits for 1000 and not forever.
    const int cost = std::min(ACost, MaxPoints);
    const auto ready = [this, cost] { return AvailPoints() >= cost; };
    while (!ready()) {
        // Asked only while points are short: when they suffice at once, the result is true
        // whatever AStopped would say.
        if (AStopped && AStopped())
            return false;
        TMainThread::WaitFor(ready, KPointsStopCheckMs);
    }
    return true;
}

bool TThrottleManager::IsRestoring() const
{
    std::lock_guard guard(FLock);
    return FRestoring;
}

void TThrottleManager::DoThrottleSetNewValue(int AValue)
{
    // The old refill is voided before the new value is stored, so a late step cannot add to it.
    StopRestoreProc();
    std::exception_ptr error;
    try {
        SetAvailPoints(AValue);
    } catch (...) {
        // A receiver of the broadcast may throw. The error is held back until the refill runs
        // again, or the points would stay at the new value until the next reply.
        error = std::current_exception();
    }
    StartRestoreProc();
    if (error)
        std::rethrow_exception(error);
}

void TThrottleManager::StopRestoreProc()
{
    {
        std::lock_guard guard(FLock);
        ++FGeneration;
        FRestoring = false;
    }
    FChanged.notify_all();
}

void TThrottleManager::StartRestoreProc()
{
    {
        std::lock_guard guard(FLock);
        // After RequestStop a late reply must not create a thread again.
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
    const int running = ++FRunningLoops;
    // A failed exchange reloads highest, so the loop ends as soon as another loop has recorded a
    // value at least as large.
    for (int highest = FMaxRunningLoops.load(); running > highest;)
        if (FMaxRunningLoops.compare_exchange_weak(highest, running))
            break;
    struct TCountDown
    {
        std::atomic<int> &Count;
        ~TCountDown() { --Count; }
    } countDown{FRunningLoops};

    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return FQuit || FRestoring; });
        if (FQuit)
            return;
        // A reply or the end within the step starts the wait over.
        const quint64 generation = FGeneration;
        // With the default step, a reply of 600 that arrives 700 ms into a step voids it, and 650
        // follows a full second after the reply.
        if (FChanged.wait_for(lock, std::chrono::milliseconds(FStepMs),
                              [this, generation] { return FQuit || FGeneration != generation; }))
            continue;
        // Still under FLock, which StopRestoreProc needs too, so no reply can void the step
        // between the check and the addition. fetch_add returns the old value, hence the second
        // addition.
        const int sum = FAvailPoints.fetch_add(RestoreRate) + RestoreRate;
        lock.unlock();
        PointsChanged();
        try {
            // From 980 the sum is 1030 and SetAvailPoints brings it back to 1000 and broadcasts.
            // From 950 it is exactly 1000, where SetAvailPoints would see no difference and send
            // nothing, so the message is sent directly.
            if (sum > MaxPoints)
                SetAvailPoints(MaxPoints);
            else
                TMessageManager::DefaultManager().SendMessage(
                    this, new TMessageThrottleChanged(AvailPoints()));
        } catch (const std::exception &E) {
            Log::Exception(E, QStringLiteral("TThrottleManager.RestoreLoop"));
        }
        lock.lock();
        // If the generation moved on during the broadcast, FRestoring belongs to a newer reply and
        // must stay as it is.
        if (FGeneration == generation && AvailPoints() >= MaxPoints)
            FRestoring = false;
    }
}
