#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include <QString>

#include "Qel.Assert.h"
#include "Qel.MainThread.h"
#include "Qel.SyncObjs.h"

// A bounded blocking queue between threads (mutex and condition variable). Push waits up to
// the push time-out for room, pop up to the pop time-out for an item (qel::Infinite: no limit;
// 0: no wait). After DoShutDown every push and pop is abandoned; the items still held can be
// taken with ExtractAll. Waits on the main thread keep running hand-overs.
template <typename T> class TThreadedQueue
{
public:
    explicit TThreadedQueue(int AQueueDepth = 10, int APushTimeout = qel::Infinite,
                            int APopTimeout = qel::Infinite)
        : FQueueDepth(qMax(AQueueDepth, 1)), FPushTimeout(APushTimeout), FPopTimeout(APopTimeout)
    {
    }
    virtual ~TThreadedQueue() { DoShutDown(); }
    TThreadedQueue(const TThreadedQueue &) = delete;
    TThreadedQueue &operator=(const TThreadedQueue &) = delete;

    TWaitResult PushItem(T AItem)
    {
        std::unique_lock LGuard(FLock);
        const TWaitResult LResult = WaitUntil(
            LGuard, FPushTimeout, [this] { return FShutDown || int(FItems.size()) < FQueueDepth; });
        if (LResult != TWaitResult::wrSignaled)
            return LResult;
        if (FShutDown)
            return TWaitResult::wrAbandoned;
        FItems.push_back(std::move(AItem));
        ++FTotalItemsPushed;
        Changed(LGuard);
        return TWaitResult::wrSignaled;
    }

    // AItem is left as it was unless an item was taken.
    TWaitResult PopItem(T &AItem)
    {
        std::unique_lock LGuard(FLock);
        const TWaitResult LResult =
            WaitUntil(LGuard, FPopTimeout, [this] { return FShutDown || !FItems.empty(); });
        if (LResult != TWaitResult::wrSignaled)
            return LResult;
        if (FShutDown)
            return TWaitResult::wrAbandoned;
        AItem = std::move(FItems.front());
        FItems.pop_front();
        ++FTotalItemsPopped;
        Changed(LGuard);
        return TWaitResult::wrSignaled;
    }

    // Wakes every waiter; from now on pushes and pops are abandoned.
    void DoShutDown()
    {
        std::unique_lock LGuard(FLock);
        if (FShutDown)
            return;
        FShutDown = true;
        Changed(LGuard);
    }

    // The items still queued, oldest first; the queue is empty afterwards.
    std::vector<T> ExtractAll()
    {
        std::unique_lock LGuard(FLock);
        std::vector<T> LItems;
        LItems.reserve(FItems.size());
        for (auto &LItem : FItems)
            LItems.push_back(std::move(LItem));
        FItems.clear();
        Changed(LGuard);
        return LItems;
    }

    bool ShutDown() const
    {
        std::lock_guard LGuard(FLock);
        return FShutDown;
    }
    int QueueSize() const
    {
        std::lock_guard LGuard(FLock);
        return int(FItems.size());
    }
    int QueueDepth() const { return FQueueDepth; }
    int PushTimeout() const { return FPushTimeout; }
    int PopTimeout() const { return FPopTimeout; }
    quint64 TotalItemsPushed() const
    {
        std::lock_guard LGuard(FLock);
        return FTotalItemsPushed;
    }
    quint64 TotalItemsPopped() const
    {
        std::lock_guard LGuard(FLock);
        return FTotalItemsPopped;
    }

private:
    template <class P>
    TWaitResult WaitUntil(std::unique_lock<std::mutex> &AGuard, int ATimeoutMs, P AReady)
    {
        if (AReady())
            return TWaitResult::wrSignaled;
        if (ATimeoutMs == 0)
            return TWaitResult::wrTimeout;
        if (TMainThread::IsMainThread()) {
            // Hand-overs must keep running while the main thread waits here.
            ++FMainWaiters;
            AGuard.unlock();
            const bool LReady = TMainThread::WaitFor(
                [this, &AReady] {
                    std::lock_guard LGuard(FLock);
                    return AReady();
                },
                ATimeoutMs);
            AGuard.lock();
            --FMainWaiters;
            return LReady && AReady() ? TWaitResult::wrSignaled : TWaitResult::wrTimeout;
        }
        if (ATimeoutMs < 0) {
            FChanged.wait(AGuard, AReady);
            return TWaitResult::wrSignaled;
        }
        return FChanged.wait_for(AGuard, std::chrono::milliseconds(ATimeoutMs), AReady)
                   ? TWaitResult::wrSignaled
                   : TWaitResult::wrTimeout;
    }

    void Changed(std::unique_lock<std::mutex> &AGuard)
    {
        const bool LWakeMain = FMainWaiters > 0;
        AGuard.unlock();
        FChanged.notify_all();
        if (LWakeMain)
            TMainThread::Wake();
        AGuard.lock();
    }

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<T> FItems;
    const int FQueueDepth;
    const int FPushTimeout;
    const int FPopTimeout;
    bool FShutDown = false;
    int FMainWaiters = 0;
    quint64 FTotalItemsPushed = 0;
    quint64 FTotalItemsPopped = 0;
};

// The library's queue: anything but success is an error of the caller.
template <typename T> class TQelThreadedQueue : public TThreadedQueue<T>
{
public:
    using TThreadedQueue<T>::TThreadedQueue;

    // Raises EAssertionFailed ("Assertion failure") when the queue stayed full for the push
    // time-out or is shut down; the item is then dropped.
    void HPushItem(T AItem)
    {
        qel::Assert(this->PushItem(std::move(AItem)) == TWaitResult::wrSignaled);
    }

    // True and the item on success, false when the pop time-out passed. A shut-down queue
    // raises EAssertionFailed "PopItem = TWaitResult.wrAbandoned".
    bool HPopItem(T &AItem)
    {
        const TWaitResult LResult = this->PopItem(AItem);
        if (LResult == TWaitResult::wrSignaled)
            return true;
        if (LResult == TWaitResult::wrTimeout)
            return false;
        throw EAssertionFailed(QStringLiteral("PopItem = TWaitResult.") %
                               qel::WaitResultName(LResult));
    }
};
