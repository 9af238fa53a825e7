#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QHashFunctions>
#include <QList>
#include <QString>

#include "Qel.Assert.h"
#include "Qel.Exceptions.h"
#include "Qel.MainThread.h"
#include "Qel.SyncObjs.h"
#include "Qel.SysUtils.h"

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
            // Hand-overs must keep running while the main thread waits here. Another thread may
            // take what the wait saw between the wait and the re-lock, so it goes on until the
            // condition holds under the lock or the deadline has passed.
            const auto LDeadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(ATimeoutMs, 0));
            ++FMainWaiters;
            for (;;) {
                int LLeft = qel::Infinite;
                if (ATimeoutMs >= 0) {
                    const auto LNow = std::chrono::steady_clock::now();
                    if (LNow >= LDeadline)
                        break;
                    LLeft =
                        int(std::chrono::ceil<std::chrono::milliseconds>(LDeadline - LNow).count());
                }
                AGuard.unlock();
                TMainThread::WaitFor(
                    [this, &AReady] {
                        std::lock_guard LGuard(FLock);
                        return AReady();
                    },
                    LLeft);
                AGuard.lock();
                if (AReady())
                    break;
            }
            --FMainWaiters;
            return AReady() ? TWaitResult::wrSignaled : TWaitResult::wrTimeout;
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

namespace qel {
// A duplicate key, a missing key, a position out of range.
using EListError = ::EListError; // the platform's list error, declared with the standard errors

struct TQtHash
{
    template <typename K> size_t operator()(const K &AKey) const noexcept { return qHash(AKey); }
};
} // namespace qel

// An owning dictionary that also keeps its keys in the order they were added. Values are
// released when they are removed, replaced or cleared, and with the dictionary.
template <typename TKey, typename TValue> class TObjectDictionaryWithIndex
{
public:
    using TPair = std::pair<TKey, TValue *>;

    TObjectDictionaryWithIndex() = default;
    Q_DISABLE_COPY_MOVE(TObjectDictionaryWithIndex)

    qsizetype Count() const { return qsizetype(FItems.size()); }
    bool ContainsKey(const TKey &AKey) const { return FItems.count(AKey) > 0; }

    // Raises "Duplicates not allowed" when the key is present (AValue is then released).
    void Add(const TKey &AKey, std::unique_ptr<TValue> AValue)
    {
        if (ContainsKey(AKey))
            throw qel::EListError(QStringLiteral("Duplicates not allowed"));
        FItems.emplace(AKey, std::move(AValue));
        FKeysByIndex.append(AKey);
    }

    // Replacing the value of a key releases the old value and keeps the key's position.
    void AddOrSetValue(const TKey &AKey, std::unique_ptr<TValue> AValue)
    {
        auto it = FItems.find(AKey);
        if (it != FItems.end())
            it->second = std::move(AValue);
        else
            Add(AKey, std::move(AValue));
    }

    // None when the key is missing.
    TValue *TryGetValue(const TKey &AKey) const
    {
        auto it = FItems.find(AKey);
        return it != FItems.end() ? it->second.get() : nullptr;
    }

    // Raises "Item not found" when the key is missing.
    TValue *Item(const TKey &AKey) const
    {
        auto it = FItems.find(AKey);
        if (it == FItems.end())
            throw qel::EListError(QStringLiteral("Item not found"));
        return it->second.get();
    }

    // Takes the value out without releasing it; none when the key is missing.
    std::unique_ptr<TValue> Extract(const TKey &AKey)
    {
        auto it = FItems.find(AKey);
        if (it == FItems.end())
            return nullptr;
        std::unique_ptr<TValue> value = std::move(it->second);
        FItems.erase(it);
        FKeysByIndex.removeOne(AKey);
        return value;
    }

    void Remove(const TKey &AKey) { Extract(AKey); }

    void Clear()
    {
        FKeysByIndex.clear();
        FItems.clear();
    }

    // Sorts the key order only; the dictionary is unchanged.
    void Sort() { std::sort(FKeysByIndex.begin(), FKeysByIndex.end()); }

    const QList<TKey> &Keys() const { return FKeysByIndex; }

    TKey GetKeyByIndex(qsizetype AIndex) const
    {
        if (AIndex < 0 || AIndex >= FKeysByIndex.size())
            throw qel::EListError(QStringLiteral("Item not found"));
        return FKeysByIndex.at(AIndex);
    }

    // None for a position out of range.
    TValue *GetItemByIndex(qsizetype AIndex) const
    {
        if (AIndex < 0 || AIndex >= FKeysByIndex.size())
            return nullptr;
        return TryGetValue(FKeysByIndex.at(AIndex));
    }

    TKey KeyByIndex(qsizetype AIndex) const { return GetKeyByIndex(AIndex); }
    TValue *ItemByIndex(qsizetype AIndex) const { return GetItemByIndex(AIndex); }

    std::vector<TPair> ToArrayByIndex() const
    {
        std::vector<TPair> pairs;
        pairs.reserve(size_t(FKeysByIndex.size()));
        for (const TKey &key : FKeysByIndex)
            pairs.emplace_back(key, TryGetValue(key));
        return pairs;
    }

private:
    std::unordered_map<TKey, std::unique_ptr<TValue>, qel::TQtHash> FItems;
    QList<TKey> FKeysByIndex;
};
