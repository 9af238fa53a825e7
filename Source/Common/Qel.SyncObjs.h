#pragma once

#include <condition_variable>
#include <mutex>

#include <QString>

#include "Qel.MainThread.h"

// Outcome of a wait.
enum class TWaitResult
{
    wrSignaled,
    wrTimeout,
    wrAbandoned,
    wrError,
    wrIOCompletion
};

namespace qel {
// "wrSignaled", "wrTimeout", ... as the library prints wait results.
QString WaitResultName(TWaitResult AResult);
} // namespace qel

// An event object between threads: manual reset (stays set until ResetEvent) or automatic reset
// (one successful wait clears it). A wait on the main thread keeps running hand-overs.
class TEvent final
{
public:
    explicit TEvent(bool AManualReset = true, bool AInitialState = false);
    Q_DISABLE_COPY_MOVE(TEvent)

    void SetEvent();
    void ResetEvent();
    // wrSignaled when the event was (or became) set within ATimeoutMs, else wrTimeout.
    TWaitResult WaitFor(int ATimeoutMs = qel::Infinite);
    bool IsSet() const;

private:
    bool TryTake();

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    bool FManualReset = true;
    bool FSignaled = false;
};
