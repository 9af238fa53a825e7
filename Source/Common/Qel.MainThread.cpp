#include "Qel.MainThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include "Qel.AppException.h"

namespace {

using TClock = std::chrono::steady_clock;

// A Sync caller waits on this until the main thread has run its work.
struct TSyncState
{
    std::atomic<bool> Done{false};
    std::exception_ptr Error;
};

struct THandOver
{
    TMainThread::TProc Proc;
    std::shared_ptr<TSyncState> Sync; // empty for Queue
};

struct TState
{
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<THandOver> Items;
    quint64 Generation = 0;                  // raised by every Wake and every new hand-over
    bool Posted = false;                     // a drain call is waiting in the event loop
    QObject *Receiver = nullptr;             // of the drain call, in the main thread
    QCoreApplication *ReceiverApp = nullptr; // the application it was made for
};

// Never destroyed: workers may still hand over while the program exits.
TState &State()
{
    static TState *state = new TState;
    return *state;
}

// A main-thread wait wakes at least this often, in case a condition changed without Wake.
constexpr int KWaitSliceMs = 50;

bool RunQueued();

QEvent::Type DrainEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Takes the drain call in the main thread. The call is a plain event, made under the state's
// lock and read only under it: the hand-over through Qt's own event queue is invisible to
// ThreadSanitizer, the lock is not. (A queued functor would be made by the worker and run and
// freed by the main thread with nothing visible between.)
class TDrainReceiver final : public QObject
{
public:
    bool event(QEvent *AEvent) override
    {
        std::unique_lock guard(State().Lock);
        if (AEvent->type() != DrainEventType()) {
            guard.unlock();
            return QObject::event(AEvent);
        }
        State().Posted = false;
        guard.unlock();
        RunQueued();
        return true;
    }
};

void PostDrain()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    TState &S = State();
    const QEvent::Type type = DrainEventType();
    bool newApp = false;
    {
        std::lock_guard guard(S.Lock);
        if (S.Posted)
            return;
        S.Posted = true; // until the drain runs, no other thread comes past here
        newApp = S.ReceiverApp != app;
    }
    if (newApp) {
        // One per application, never freed: a late worker may still post to it. Made outside
        // the lock, as the move sends the receiver an event of its own.
        auto *newReceiver = new TDrainReceiver;
        newReceiver->moveToThread(app->thread());
        std::lock_guard guard(S.Lock);
        S.Receiver = newReceiver;
        S.ReceiverApp = app;
    }
    QObject *receiver = nullptr;
    QEvent *event = nullptr;
    {
        std::lock_guard guard(S.Lock);
        receiver = S.Receiver;
        event = new QEvent(type);
    }
    QCoreApplication::postEvent(receiver, event);
}

void Enqueue(THandOver AItem)
{
    TState &S = State();
    {
        std::lock_guard guard(S.Lock);
        S.Items.push_back(std::move(AItem));
        ++S.Generation;
    }
    S.Changed.notify_all();
    PostDrain();
}

void RunOne(THandOver &AItem)
{
    if (AItem.Sync) {
        try {
            AItem.Proc();
        } catch (...) {
            AItem.Sync->Error = std::current_exception();
        }
        AItem.Sync->Done.store(true);
        TMainThread::Wake();
        return;
    }
    try {
        AItem.Proc();
    } catch (...) {
        ShowAppException(std::current_exception());
    }
}

// Runs every queued hand-over, in order, on the main thread.
bool RunQueued()
{
    TState &S = State();
    bool any = false;
    for (;;) {
        THandOver item;
        {
            std::lock_guard guard(S.Lock);
            if (S.Items.empty())
                break;
            item = std::move(S.Items.front());
            S.Items.pop_front();
        }
        any = true;
        RunOne(item);
    }
    return any;
}

} // namespace

bool TMainThread::IsMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void TMainThread::Sync(TProc AProc)
{
    if (!AProc)
        return;
    if (IsMainThread() || !QCoreApplication::instance()) {
        AProc();
        return;
    }
    auto state = std::make_shared<TSyncState>();
    Enqueue({std::move(AProc), state});
    WaitFor([&state] { return state->Done.load(); });
    if (state->Error)
        std::rethrow_exception(state->Error);
}

void TMainThread::Queue(TProc AProc)
{
    if (!AProc)
        return;
    Enqueue({std::move(AProc), nullptr});
}

bool TMainThread::ProcessQueued(int ATimeoutMs)
{
    if (!IsMainThread())
        return false;
    if (RunQueued())
        return true;
    if (ATimeoutMs == 0)
        return false;
    TState &S = State();
    {
        std::unique_lock guard(S.Lock);
        auto hasItems = [&S] { return !S.Items.empty(); };
        if (ATimeoutMs < 0)
            S.Changed.wait(guard, hasItems);
        else
            S.Changed.wait_for(guard, std::chrono::milliseconds(ATimeoutMs), hasItems);
    }
    return RunQueued();
}

bool TMainThread::WaitFor(const std::function<bool()> &ADone, int ATimeoutMs)
{
    const bool onMainThread = IsMainThread();
    const auto deadline = TClock::now() + std::chrono::milliseconds(qMax(ATimeoutMs, 0));
    TState &S = State();
    for (;;) {
        quint64 generation;
        {
            std::lock_guard guard(S.Lock);
            generation = S.Generation;
        }
        // A condition that already holds returns before the queue runs: callers wait inside
        // destructors (unsubscribing, say), where a queued hand-over must not re-enter.
        // Only a wait that has to wait runs the queue.
        if (ADone && ADone())
            return true;
        if (onMainThread && RunQueued() && ADone && ADone())
            return true;
        auto slice = std::chrono::milliseconds(KWaitSliceMs);
        if (ATimeoutMs >= 0) {
            const auto now = TClock::now();
            if (now >= deadline)
                return false;
            slice = qMin(slice, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - now + std::chrono::microseconds(999)));
        }
        std::unique_lock guard(S.Lock);
        S.Changed.wait_for(guard, slice, [&] {
            return S.Generation != generation || (onMainThread && !S.Items.empty());
        });
    }
}

void TMainThread::Wake()
{
    TState &S = State();
    {
        std::lock_guard guard(S.Lock);
        ++S.Generation;
    }
    S.Changed.notify_all();
}

void TMainThread::Sleep(int AMs)
{
    if (AMs <= 0)
        return;
    if (IsMainThread())
        WaitFor(nullptr, AMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(AMs));
}

int TMainThread::PendingCount()
{
    TState &S = State();
    std::lock_guard guard(S.Lock);
    return int(S.Items.size());
}

#if defined(__SANITIZE_THREAD__)
// Libraries that are not built for ThreadSanitizer synchronise through locks it cannot see, so
// the memory calls they make under them look like races. Our code stays checked.
// - Qt: the thread pool's own lists (Core), the image scaler's and painter's workers (Gui).
// - Qt's X11 plug-in and libxcb: the X event reader thread, which hands events and replies to
//   the main thread under libxcb's own lock and condition (waits on the main thread's stack).
//   libxcb's lock calls stay seen, because libX11 and its extensions share its locks; only
//   libxcb's own reports are named: its races, its lock order, and its connection lock, which
//   it destroys at disconnect while the checker, blind to the plug-in's calls, sees it taken.
// - glib: the wake-up descriptor of Qt's event dispatcher, whose life Qt guards.
// - OpenSSL: its lock objects, freed after pool threads whose end Qt signals through its own
//   wait condition, not a thread join.
// - glibc: the time-zone cache, which tzset guards with a lock of glibc's own.
extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6XcbQpa.so.6\n"
           "race:libxcb.so.1\n"
           "mutex:libxcb.so.1\n"
           "deadlock:libxcb.so.1\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libcrypto.so.3\n"
           "race:tzset_internal\n";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// Memory Qt leaves behind, of which nothing of ours is matched by these:
// - An exception that a handler raises reaches the application's notify through
//   QApplication::notify, which Qt builds without unwinding clean-ups: its local copy of the
//   mouse event and its guarded pointer to the receiver, a few hundred bytes each time.
// - On X11: the read buffer of the session bus that Qt's D-Bus thread keeps open until the
//   process ends, and the fontconfig patterns of Qt's fallback-font engines, still held when
//   the process ends.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QMutableEventPoint::detach\n"
           "leak:QSinglePointEvent::QSinglePointEvent\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:libdbus-1.so.3\n"
           "leak:QFontEngineMultiFontConfig::getMatchPatternForFallback\n";
}
#endif
