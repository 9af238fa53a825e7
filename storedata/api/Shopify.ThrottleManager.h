#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QHash>
#include <QString>
#include <QUuid>

#include "Qel.Classes.h"
#include "Qel.Messaging.h"
#include "Qel.SysUtils.h"

class TThread;

// The API point budget.
class IThrottleManager : public virtual IInterface
{
    QEL_INTERFACE(IThrottleManager, "{350BA0E0-7B11-46A3-83C4-7303CF9C4D0B}")
public:
    virtual int AvailPoints() const = 0;
    // True from a quarter of the maximum on.
    virtual bool CanExecute() const = 0;

    // The merchant's reads that wait or run; the cache fill sends nothing while there are any.
    virtual void BeginInteractive() = 0;
    virtual void EndInteractive() = 0;
    virtual int InteractiveCount() const = 0;
    // The store's last requested cost of an interactive read of kind AKind; 0 when not known.
    virtual void SetInteractiveCost(const QString &AKind, int ACost) = 0;
    virtual int InteractiveCost(const QString &AKind) const = 0;
    // The points a fill page of AFillCost leaves for the interactive reads: their largest
    // requested cost, at most the maximum less the page.
    virtual int Reserve(int AFillCost) const = 0;
    // Waits until the points reach ACost (the maximum at most); false when AStopped said so
    // first. Any thread; on the main thread the queued hand-overs run meanwhile.
    virtual bool WaitForPoints(int ACost, const std::function<bool()> &AStopped) const = 0;
};

// Keeps the program's estimate of the available API points: the exact value from every 2xx
// reply (TMessageThrottleSetNewValue), refilled between replies by one thread of its own, each
// change broadcast as TMessageThrottleChanged. No refill runs before the first reply. The
// refill thread lives from the first reply to the manager's end and waits on a condition; no
// lock is held while a change is broadcast, so a receiver may wait for the main thread.
class TThrottleManager final : public IThrottleManager, public IQelThreadOwner
{
public:
    static constexpr int MaxPoints = 1000;
    static constexpr int RestoreRate = 50;     // points a step
    static constexpr int RestoreStepMs = 1000; // one second

    // AStepMs: length of one refill step (tests pass a short one).
    explicit TThrottleManager(int AStepMs = RestoreStepMs);
    ~TThrottleManager() override;
    Q_DISABLE_COPY_MOVE(TThrottleManager)

    // The refill ends and starts no more; the destructor joins its thread.
    void RequestStop() override;

    int AvailPoints() const override { return FAvailPoints.load(); }
    bool CanExecute() const override { return AvailPoints() >= MaxPoints / 4; }

    void BeginInteractive() override { ++FInteractive; }
    void EndInteractive() override { --FInteractive; }
    int InteractiveCount() const override { return FInteractive.load(); }
    void SetInteractiveCost(const QString &AKind, int ACost) override;
    int InteractiveCost(const QString &AKind) const override;
    int Reserve(int AFillCost) const override;
    bool WaitForPoints(int ACost, const std::function<bool()> &AStopped) const override;

    // A different value is stored, logged at debug level and broadcast.
    void SetAvailPoints(int AValue);
    // True while the points refill (diagnostics and tests).
    bool IsRestoring() const;
    // The most refill loops that ever ran at the same time (diagnostics and tests).
    int MaxConcurrentRestores() const { return FMaxRunningLoops.load(); }

private:
    void DoThrottleSetNewValue(int AValue);
    // Ends the refill of the old value: a step under way adds nothing any more.
    void StopRestoreProc();
    // Refills from the value just set, a whole step from now; starts the thread once.
    void StartRestoreProc();
    void RestoreLoop();
    // Every change of the points: a WaitForPoints checks them again.
    void PointsChanged();

    const int FStepMs;
    std::atomic<int> FAvailPoints{MaxPoints};
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    bool FRestoring = false;
    bool FQuit = false;
    quint64 FGeneration = 0; // advanced by every stop and start; a step of an older one is void
    std::unique_ptr<TThread> FRestoreThread;
    int FSubscription = 0;
    std::atomic<int> FRunningLoops{0};
    std::atomic<int> FMaxRunningLoops{0};
    std::atomic<int> FInteractive{0};
    mutable std::mutex FCostLock;
    QHash<QString, int> FInteractiveCosts;
};
