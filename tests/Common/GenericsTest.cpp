/*
 * Exercises a bounded queue shared between threads: time-outs, shutting down, order of items and
 * waiting on the main thread. The constructor takes the depth, then the push time-out, then the
 * pop time-out in milliseconds. PushItem and PopItem report a TWaitResult, while HPushItem and
 * HPopItem raise an assertion on a failed push or an abandoned pop.
 */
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

// The two time-outs differ, 100 for push and 150 for pop, so a wait of at least 140 ms shows that
// the pop one was used. The upper bound is wide because a busy machine may wake the thread late.
TEST(GenericsTest, PopFromAnEmptyQueueFailsAfterThePopTimeout)
{
    TQelThreadedQueue<int> queue(5, 100, 150);
    int item = 7;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(queue.HPopItem(item));
    EXPECT_GE(timer.elapsed(), 140);
    EXPECT_LE(timer.elapsed(), 2000);
    // A pop that times out must leave the caller's variable alone.
    EXPECT_EQ(item, 7);
}

// The refused 3 must not get into the queue: two items remain and 1 is still the first out.
TEST(GenericsTest, PushIntoAFullQueueFailsAfterThePushTimeout)
{
    TQelThreadedQueue<int> queue(2, 100, 100);
    queue.HPushItem(1);
    queue.HPushItem(2);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(AssertionText([&] { queue.HPushItem(3); }), QStringLiteral("Assertion failure"));
    EXPECT_GE(timer.elapsed(), 90);
    EXPECT_EQ(queue.QueueSize(), 2);
    int item = 0;
    ASSERT_TRUE(queue.HPopItem(item));
    EXPECT_EQ(item, 1);
}

// The only slot is taken, so the push of 2 has to wait until the consumer removes 1 after about 50
// ms.
TEST(GenericsTest, PushWaitsForRoom)
{
    TQelThreadedQueue<int> queue(1, qel::Infinite, 1000);
    queue.HPushItem(1);
    std::thread consumer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int item = 0;
        queue.HPopItem(item);
    });
    queue.HPushItem(2);
    consumer.join();
    int item = 0;
    ASSERT_TRUE(queue.HPopItem(item));
    EXPECT_EQ(item, 2);
}

// Shutting down refuses a pop even while items are queued, so they can be fetched only through
// ExtractAll. The items are move-only, which shows that ownership goes with them.
TEST(GenericsTest, AShutDownQueueRefusesPushAndPop)
{
    TQelThreadedQueue<std::unique_ptr<int>> queue(5, 100, 100);
    queue.HPushItem(std::make_unique<int>(1));
    queue.HPushItem(std::make_unique<int>(2));
    queue.DoShutDown();
    EXPECT_TRUE(queue.ShutDown());
    std::unique_ptr<int> item;
    EXPECT_EQ(AssertionText([&] { queue.HPopItem(item); }),
              QStringLiteral("PopItem = TWaitResult.wrAbandoned"));
    EXPECT_EQ(AssertionText([&] { queue.HPushItem(std::make_unique<int>(3)); }),
              QStringLiteral("Assertion failure"));
    EXPECT_EQ(queue.PopItem(item), TWaitResult::wrAbandoned);
    // What was still queued stays with the owner.
    auto left = queue.ExtractAll();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(*left[0], 1);
    EXPECT_EQ(*left[1], 2);
}

// Both time-outs are infinite, so nothing but the shut-down can end the pop; if it did not, join
// would hang. The sleep gives the consumer time to start waiting.
TEST(GenericsTest, ShutDownWakesAWaitingConsumer)
{
    TQelThreadedQueue<int> queue(5, qel::Infinite, qel::Infinite);
    std::atomic<bool> abandoned{false};
    std::thread consumer([&] {
        int item = 0;
        abandoned = queue.PopItem(item) == TWaitResult::wrAbandoned;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    queue.DoShutDown();
    consumer.join();
    EXPECT_TRUE(abandoned);
}

// Producers may interleave freely, but the numbers of each one must arrive as 0, 1, 2 and so on.
// next holds the number due from each producer, so a lost or repeated item breaks the check too.
TEST(GenericsTest, ItemsOfEveryProducerArriveOnceAndInTheirOrder)
{
    constexpr int KProducers = 4;
    constexpr int KItems = 2000;
    TQelThreadedQueue<std::pair<int, int>> queue(10, qel::Infinite, 2000);
    std::vector<std::thread> producers;
    for (int P = 0; P < KProducers; ++P)
        producers.emplace_back([&queue, P] {
            for (int I = 0; I < KItems; ++I)
                queue.HPushItem({P, I});
        });
    std::vector<int> next(KProducers, 0);
    bool inOrder = true;
    for (int N = 0; N < KProducers * KItems; ++N) {
        std::pair<int, int> item;
        ASSERT_TRUE(queue.HPopItem(item));
        inOrder = inOrder && item.second == next[item.first];
        ++next[item.first];
    }
    for (auto &producer : producers)
        producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(next, std::vector<int>(KProducers, KItems));
    EXPECT_EQ(queue.TotalItemsPopped(), quint64(KProducers * KItems));
}

// Sync needs the main thread to run its lambda while that thread is waiting in HPopItem. If the
// pop did not serve such calls, the producer would never reach its push and the pop would time
// out.
TEST(GenericsTest, AMainThreadPopKeepsRunningHandOvers)
{
    TQelThreadedQueue<int> queue(5, 1000, 5000);
    std::thread producer([&] {
        int value = 0;
        TMainThread::Sync([&] { value = 42; });
        queue.HPushItem(value);
    });
    int item = 0;
    EXPECT_TRUE(queue.HPopItem(item));
    producer.join();
    EXPECT_EQ(item, 42);
}

// Pushes on the main thread compete with other producers for the one free slot; a slot taken
// between the main thread's wait and its re-lock must not end that push before its time-out.
TEST(GenericsTest, AMainThreadPushWaitsItsWholeTimeoutAgainstCompetingProducers)
{
    constexpr int KProducers = 4;
    constexpr int KItems = 300;
    constexpr int KMainItems = 300;
    TQelThreadedQueue<int> queue(1, 20000, 20000);
    std::vector<std::thread> producers;
    for (int P = 0; P < KProducers; ++P)
        producers.emplace_back([&queue] {
            for (int I = 0; I < KItems; ++I)
                queue.PushItem(1);
        });
    // Pops one item for each push, 4 * 300 + 300 = 1500 in all, unless a shut-down ends it early.
    std::thread consumer([&] {
        int item = 0;
        for (int N = 0; N < KProducers * KItems + KMainItems; ++N)
            if (queue.PopItem(item) == TWaitResult::wrAbandoned)
                break;
    });
    int failed = 0;
    QElapsedTimer timer;
    timer.start();
    for (int I = 0; I < KMainItems; ++I)
        if (queue.PushItem(2) != TWaitResult::wrSignaled)
            ++failed;
    const qint64 elapsed = timer.elapsed();
    for (auto &producer : producers)
        producer.join();
    if (failed > 0) // the consumer waits for items that never came
        queue.DoShutDown();
    consumer.join();
    EXPECT_EQ(failed, 0) << "after " << elapsed << " ms";
}

} // namespace
