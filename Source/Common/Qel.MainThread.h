#pragma once

#include <functional>

namespace qel {
// Wait time meaning "no limit" for every wait of the library.
inline constexpr int Infinite = -1;
} // namespace qel

// Hands work to the main thread (the thread of the application object).
//
// Sync runs the work at once on the main thread and otherwise queues it and waits; Queue only
// queues it (first in, first out). The queue is run by the application's event loop and by every
// wait of the library on the main thread (WaitFor, Sleep, task and thread waits), so a worker
// that needs a hand-over can never deadlock a main thread that waits for that worker.
class TMainThread final
{
public:
    using TProc = std::function<void()>;

    TMainThread() = delete;

    // True on the thread of the application object. Without an application object there is no
    // main thread: this is false everywhere and Sync runs the work on the caller.
    static bool IsMainThread();

    // Runs AProc on the main thread and waits for it; its exception reaches the caller.
    static void Sync(TProc AProc);
    // Queues AProc to the main thread without waiting. An exception it raises there goes to the
    // application's exception handler (ShowAppException).
    static void Queue(TProc AProc);

    // Main thread only: runs the queued hand-overs, waiting up to ATimeoutMs for the first one
    // when none is queued. True when at least one ran. Does nothing off the main thread.
    static bool ProcessQueued(int ATimeoutMs = 0);

    // Waits until ADone returns true or ATimeoutMs passed (qel::Infinite: no limit); true when
    // ADone returned true. On the main thread the queued hand-overs run meanwhile. ADone is
    // checked again whenever Wake is called, so whoever changes what it reads calls Wake.
    static bool WaitFor(const std::function<bool()> &ADone, int ATimeoutMs = qel::Infinite);
    // Tells every WaitFor to check its condition again.
    static void Wake();

    // Sleeps AMs milliseconds; on the main thread the queued hand-overs run meanwhile.
    static void Sleep(int AMs);

    // Number of hand-overs waiting for the main thread.
    static int PendingCount();
};
