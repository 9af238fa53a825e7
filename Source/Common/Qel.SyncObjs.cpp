/*
 * Lets one thread signal others through a flag guarded by FLock. Other threads sleep on FChanged,
 * while the main thread waits through TMainThread::WaitFor, so SetEvent has to wake both.
 */
#include "Qel.SyncObjs.h"

#include <chrono>

QString qel::WaitResultName(TWaitResult AResult)
{
    switch (AResult) {
    case TWaitResult::wrSignaled:
        return QStringLiteral("wrSignaled");
    case TWaitResult::wrTimeout:
        return QStringLiteral("wrTimeout");
    case TWaitResult::wrAbandoned:
        return QStringLiteral("wrAbandoned");
    case TWaitResult::wrError:
        return QStringLiteral("wrError");
    case TWaitResult::wrIOCompletion:
        return QStringLiteral("wrIOCompletion");
    }
    return QString();
}

TEvent::TEvent(bool AManualReset, bool AInitialState)
    : FManualReset(AManualReset), FSignaled(AInitialState)
{
}

void TEvent::SetEvent()
{
    {
        std::lock_guard LGuard(FLock);
        FSignaled = true;
    }
    // All waiters wake, but with automatic reset the first to reach TryTake clears the flag and
    // the others wait on.
    FChanged.notify_all();
    TMainThread::Wake();
}

void TEvent::ResetEvent()
{
    std::lock_guard LGuard(FLock);
    FSignaled = false;
}

bool TEvent::IsSet() const
{
    std::lock_guard LGuard(FLock);
    return FSignaled;
}

bool TEvent::TryTake()
{
    // The caller must hold FLock, because the test and the clearing have to be one step.
    if (!FSignaled)
        return false;
    if (!FManualReset)
        FSignaled = false;
    return true;
}

TWaitResult TEvent::WaitFor(int ATimeoutMs)
{
    if (TMainThread::IsMainThread()) {
        const bool LSet = TMainThread::WaitFor(
            [this] {
                std::lock_guard LGuard(FLock);
                return TryTake();
            },
            ATimeoutMs);
        return LSet ? TWaitResult::wrSignaled : TWaitResult::wrTimeout;
    }
    std::unique_lock LGuard(FLock);
    auto LTake = [this] { return TryTake(); };
    // A negative timeout waits without limit; zero tests the flag and returns at once.
    if (ATimeoutMs < 0) {
        FChanged.wait(LGuard, LTake);
        return TWaitResult::wrSignaled;
    }
    return FChanged.wait_for(LGuard, std::chrono::milliseconds(ATimeoutMs), LTake)
               ? TWaitResult::wrSignaled
               : TWaitResult::wrTimeout;
}
