/*
 * Tests how work is handed to the main thread through TMainThread and how the main thread runs it
 * while it waits. The test bodies run on the main thread and start workers that call Sync or
 * Queue. A worker inside Sync depends on the main thread, so such tests wait with WaitFor or
 * TEvent first and join the worker afterwards. Atomics carry the results that both threads touch.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "Qel.Classes.h"
#include "Qel.MainThread.h"
#include "Qel.SyncObjs.h"

namespace {

// Catches what reaches the application's exception handler during one test.
class TAppExceptionCatcher
{
public:
    TAppExceptionCatcher()
    {
        SetAppExceptionHandler([this](const std::exception &E) {
            std::lock_guard LGuard(FLock);
            FMessages << QString::fromUtf8(E.what());
        });
    }
    // The handler holds a pointer to this object, so it has to be removed before the object goes.
    ~TAppExceptionCatcher() { SetAppExceptionHandler(nullptr); }
    QStringList Messages()
    {
        std::lock_guard LGuard(FLock);
        return FMessages;
    }

private:
    std::mutex FLock;
    QStringList FMessages;
};

TEST(MainThreadTest, SyncOnTheMainThreadRunsAtOnce)
{
    ASSERT_TRUE(TMainThread::IsMainThread());
    bool LRan = false;
    TMainThread::Sync([&] { LRan = true; });
    EXPECT_TRUE(LRan);
}

TEST(MainThreadTest, SyncFromAWorkerRunsOnTheMainThreadAndCarriesTheException)
{
    std::atomic<bool> LOnMain{false};
    std::atomic<bool> LWorkerSawError{false};
    std::atomic<bool> LDone{false};
    std::thread LWorker([&] {
        EXPECT_FALSE(TMainThread::IsMainThread());
        TMainThread::Sync([&] { LOnMain = TMainThread::IsMainThread(); });
        // The exception is thrown on the main thread but has to come out of Sync here, with its
        // message intact.
        try {
            TMainThread::Sync([] { throw EQelException(QStringLiteral("from main")); });
        } catch (const EQelException &E) {
            LWorkerSawError = E.Message() == QStringLiteral("from main");
        }
        LDone = true;
    });
    // Joining first would hang: the worker sits in Sync until the main thread runs its hand-over.
    EXPECT_TRUE(TMainThread::WaitFor([&] { return LDone.load(); }, 5000));
    LWorker.join();
    EXPECT_TRUE(LOnMain);
    EXPECT_TRUE(LWorkerSawError);
}

TEST(MainThreadTest, QueuedHandOversRunInOrderAndFailuresGoToTheAppHandler)
{
    TAppExceptionCatcher LCatcher;
    // Needs no lock, as the hand-overs push to it on the main thread, which also reads it.
    std::vector<int> LOrder;
    std::thread LWorker([&] {
        for (int I = 0; I < 200; ++I) {
            TMainThread::Queue([&LOrder, I] { LOrder.push_back(I); });
            // This lands between 100 and 101, so by the time 200 numbers are in, the failure has
            // been handled as well. It must not stop the numbers after it.
            if (I == 100)
                TMainThread::Queue([] { throw EQelException(QStringLiteral("queued failure")); });
        }
    });
    // Joining first is fine here, because Queue does not wait for the main thread.
    LWorker.join();
    EXPECT_TRUE(TMainThread::WaitFor([&] { return LOrder.size() == 200; }, 5000));
    std::vector<int> LExpected(200);
    for (int I = 0; I < 200; ++I)
        LExpected[I] = I;
    EXPECT_EQ(LOrder, LExpected);
    EXPECT_EQ(LCatcher.Messages(), QStringList{QStringLiteral("queued failure")});
}

TEST(MainThreadTest, TheEventLoopRunsQueuedHandOvers)
{
    std::atomic<bool> LRan{false};
    std::thread LWorker([&] { TMainThread::Queue([&] { LRan = true; }); });
    LWorker.join();
    QElapsedTimer LTimer;
    LTimer.start();
    // Turns the plain Qt event loop instead of calling WaitFor, to show that queued work runs
    // there too.
    while (!LRan && LTimer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(LRan);
}

TEST(MainThreadTest, ProcessQueuedDoesNothingOffTheMainThread)
{
    std::atomic<bool> LRan{false};
    TMainThread::Queue([&] { LRan = true; });
    // Starts as true, so only a false returned by the worker's call can pass the check.
    bool LProcessedOffMain = true;
    std::thread LWorker([&] { LProcessedOffMain = TMainThread::ProcessQueued(0); });
    LWorker.join();
    EXPECT_FALSE(LProcessedOffMain);
    EXPECT_FALSE(LRan);
    EXPECT_TRUE(TMainThread::ProcessQueued(0));
    EXPECT_TRUE(LRan);
}

TEST(MainThreadTest, AWaitWhoseConditionHoldsRunsNoHandOver)
{
    // A wait inside a destructor (unsubscribing) must not let a queued hand-over in.
    std::atomic<int> LRan{0};
    TMainThread::Queue([&] { ++LRan; });
    EXPECT_TRUE(TMainThread::WaitFor([] { return true; }, 1000));
    EXPECT_TRUE(TMainThread::WaitFor([] { return true; }));
    EXPECT_EQ(LRan.load(), 0);
    // A wait that has to wait runs the queue as before.
    int LChecks = 0;
    // The first check sees 1 and fails, so the queue runs; the second sees 2 and ends the wait.
    // The count of 1 afterwards shows that the waits above left the hand-over queued.
    EXPECT_TRUE(TMainThread::WaitFor([&] { return ++LChecks > 1; }, 1000));
    EXPECT_EQ(LRan.load(), 1);
}

TEST(MainThreadTest, EventWaitOnTheMainThreadKeepsRunningHandOvers)
{
    TEvent LEvent(false);
    std::thread LWorker([&] {
        bool LHandedOver = false;
        // The main thread is inside LEvent.WaitFor by now or soon will be. If that wait did not
        // run hand-overs, Sync would not return and the event would stay unset until the timeout.
        TMainThread::Sync([&] { LHandedOver = true; });
        if (LHandedOver)
            LEvent.SetEvent();
    });
    EXPECT_EQ(LEvent.WaitFor(5000), TWaitResult::wrSignaled);
    LWorker.join();
    // An automatic-reset event is taken by the wait.
    EXPECT_FALSE(LEvent.IsSet());
    EXPECT_EQ(LEvent.WaitFor(0), TWaitResult::wrTimeout);
}

} // namespace
