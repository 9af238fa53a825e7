#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "Qel.Generics.h"

namespace {

QString AssertionText(const std::function<void()> &AProc)
{
    try {
        AProc();
    } catch (const EAssertionFailed &E) {
        return E.Message();
    }
    return QStringLiteral("<none>");
}

TEST(GenericsTest, PopFromAnEmptyQueueFailsAfterThePopTimeout)
{
    TQelThreadedQueue<int> LQueue(5, 100, 150);
    int LItem = 7;
    QElapsedTimer LTimer;
    LTimer.start();
    EXPECT_FALSE(LQueue.HPopItem(LItem));
    EXPECT_GE(LTimer.elapsed(), 140);
    EXPECT_LE(LTimer.elapsed(), 2000);
    EXPECT_EQ(LItem, 7);
}

TEST(GenericsTest, PushIntoAFullQueueFailsAfterThePushTimeout)
{
    TQelThreadedQueue<int> LQueue(2, 100, 100);
    LQueue.HPushItem(1);
    LQueue.HPushItem(2);
    QElapsedTimer LTimer;
    LTimer.start();
    EXPECT_EQ(AssertionText([&] { LQueue.HPushItem(3); }), QStringLiteral("Assertion failure"));
    EXPECT_GE(LTimer.elapsed(), 90);
    EXPECT_EQ(LQueue.QueueSize(), 2);
    int LItem = 0;
    ASSERT_TRUE(LQueue.HPopItem(LItem));
    EXPECT_EQ(LItem, 1);
}

TEST(GenericsTest, PushWaitsForRoom)
{
    TQelThreadedQueue<int> LQueue(1, qel::Infinite, 1000);
    LQueue.HPushItem(1);
    std::thread LConsumer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int LItem = 0;
        LQueue.HPopItem(LItem);
    });
    LQueue.HPushItem(2);
    LConsumer.join();
    int LItem = 0;
    ASSERT_TRUE(LQueue.HPopItem(LItem));
    EXPECT_EQ(LItem, 2);
}

TEST(GenericsTest, AShutDownQueueRefusesPushAndPop)
{
    TQelThreadedQueue<std::unique_ptr<int>> LQueue(5, 100, 100);
    LQueue.HPushItem(std::make_unique<int>(1));
    LQueue.HPushItem(std::make_unique<int>(2));
    LQueue.DoShutDown();
    EXPECT_TRUE(LQueue.ShutDown());
    std::unique_ptr<int> LItem;
    EXPECT_EQ(AssertionText([&] { LQueue.HPopItem(LItem); }),
              QStringLiteral("PopItem = TWaitResult.wrAbandoned"));
    EXPECT_EQ(AssertionText([&] { LQueue.HPushItem(std::make_unique<int>(3)); }),
              QStringLiteral("Assertion failure"));
    EXPECT_EQ(LQueue.PopItem(LItem), TWaitResult::wrAbandoned);
    // What was still queued stays with the owner.
    auto LLeft = LQueue.ExtractAll();
    ASSERT_EQ(LLeft.size(), 2u);
    EXPECT_EQ(*LLeft[0], 1);
    EXPECT_EQ(*LLeft[1], 2);
}

TEST(GenericsTest, ShutDownWakesAWaitingConsumer)
{
    TQelThreadedQueue<int> LQueue(5, qel::Infinite, qel::Infinite);
    std::atomic<bool> LAbandoned{false};
    std::thread LConsumer([&] {
        int LItem = 0;
        LAbandoned = LQueue.PopItem(LItem) == TWaitResult::wrAbandoned;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    LQueue.DoShutDown();
    LConsumer.join();
    EXPECT_TRUE(LAbandoned);
}

TEST(GenericsTest, ItemsOfEveryProducerArriveOnceAndInTheirOrder)
{
    constexpr int KProducers = 4;
    constexpr int KItems = 2000;
    TQelThreadedQueue<std::pair<int, int>> LQueue(10, qel::Infinite, 2000);
    std::vector<std::thread> LProducers;
    for (int P = 0; P < KProducers; ++P)
        LProducers.emplace_back([&LQueue, P] {
            for (int I = 0; I < KItems; ++I)
                LQueue.HPushItem({P, I});
        });
    std::vector<int> LNext(KProducers, 0);
    bool LInOrder = true;
    for (int N = 0; N < KProducers * KItems; ++N) {
        std::pair<int, int> LItem;
        ASSERT_TRUE(LQueue.HPopItem(LItem));
        LInOrder = LInOrder && LItem.second == LNext[LItem.first];
        ++LNext[LItem.first];
    }
    for (auto &LProducer : LProducers)
        LProducer.join();
    EXPECT_TRUE(LInOrder);
    EXPECT_EQ(LNext, std::vector<int>(KProducers, KItems));
    EXPECT_EQ(LQueue.TotalItemsPopped(), quint64(KProducers * KItems));
}

TEST(GenericsTest, AMainThreadPopKeepsRunningHandOvers)
{
    TQelThreadedQueue<int> LQueue(5, 1000, 5000);
    std::thread LProducer([&] {
        int LValue = 0;
        TMainThread::Sync([&] { LValue = 42; });
        LQueue.HPushItem(LValue);
    });
    int LItem = 0;
    EXPECT_TRUE(LQueue.HPopItem(LItem));
    LProducer.join();
    EXPECT_EQ(LItem, 42);
}

// Pushes on the main thread compete with other producers for the one free slot; a slot taken
// between the main thread's wait and its re-lock must not end that push before its time-out.
TEST(GenericsTest, AMainThreadPushWaitsItsWholeTimeoutAgainstCompetingProducers)
{
    constexpr int KProducers = 4;
    constexpr int KItems = 300;
    constexpr int KMainItems = 300;
    TQelThreadedQueue<int> LQueue(1, 20000, 20000);
    std::vector<std::thread> LProducers;
    for (int P = 0; P < KProducers; ++P)
        LProducers.emplace_back([&LQueue] {
            for (int I = 0; I < KItems; ++I)
                LQueue.PushItem(1);
        });
    std::thread LConsumer([&] {
        int LItem = 0;
        for (int N = 0; N < KProducers * KItems + KMainItems; ++N)
            if (LQueue.PopItem(LItem) == TWaitResult::wrAbandoned)
                break;
    });
    int LFailed = 0;
    QElapsedTimer LTimer;
    LTimer.start();
    for (int I = 0; I < KMainItems; ++I)
        if (LQueue.PushItem(2) != TWaitResult::wrSignaled)
            ++LFailed;
    const qint64 LElapsed = LTimer.elapsed();
    for (auto &LProducer : LProducers)
        LProducer.join();
    if (LFailed > 0) // the consumer waits for items that never came
        LQueue.DoShutDown();
    LConsumer.join();
    EXPECT_EQ(LFailed, 0) << "after " << LElapsed << " ms";
}

} // namespace
