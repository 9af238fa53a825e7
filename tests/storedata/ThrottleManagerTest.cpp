/*
 * Tests the points budget of TThrottleManager: a reply message sets the points, and a refill then
 * raises them by 50 a step up to 1000, with the values broadcast as it goes. The fixture replies
 * through the default message manager and records the broadcasts, so a typical test sends a reply,
 * waits for the manager to go idle and compares the recorded sequence. Replies come from several
 * threads, so the record is shared under a lock. Other tests cover the reserve for interactive
 * reads, waits for points and a receiver that blocks on the main thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "Qel.MainThread.h"
#include "Qel.Task.h"
#include "Shopify.Classes.h"
#include "Shopify.ThrottleManager.h"

namespace {
constexpr int KStepMs = 5;

// Records every broadcast value of the manager.
class ThrottleManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FChanged = qel::TMessageSubscription::Make<TMessageThrottleChanged>(
            [this](const void *, const TMessageThrottleChanged &AMessage) {
                std::lock_guard lock(FLock);
                FValues.push_back(AMessage.Value());
            });
    }
    void TearDown() override
    {
        // The manager goes first, while the subscription, lock and vector still exist. FManager is
        // declared before them, so implicit member destruction would take it last, after the lock
        // and vector that its broadcasts write to.
        FManager.reset();
        FChanged.Reset();
    }
    // Static, so the worker lambdas can call it without capturing the fixture; the manager is
    // reached only through the message.
    static void Reply(int APoints)
    {
        TMessageManager::DefaultManager().SendMessage(nullptr,
                                                      new TMessageThrottleSetNewValue(APoints));
    }
    bool WaitIdle()
    {
        return TMainThread::WaitFor([this] { return !FManager->IsRestoring(); }, 20000);
    }
    std::vector<int> Values()
    {
        std::lock_guard lock(FLock);
        return FValues;
    }

    std::unique_ptr<TThrottleManager> FManager = std::make_unique<TThrottleManager>(KStepMs);
    qel::TMessageSubscription FChanged;
    std::mutex FLock;
    std::vector<int> FValues;
};

TEST_F(ThrottleManager, StartsFullAndIdle)
{
    EXPECT_EQ(FManager->AvailPoints(), 1000);
    EXPECT_TRUE(FManager->CanExecute());
    EXPECT_FALSE(FManager->IsRestoring());
}

TEST_F(ThrottleManager, NoRefillBeforeTheFirstReply)
{
    FManager->SetAvailPoints(500);
    // Twenty steps would be enough to fill the bucket from 500, so an unchanged value shows that
    // no refill was running.
    TMainThread::Sleep(20 * KStepMs);
    EXPECT_EQ(FManager->AvailPoints(), 500);
    EXPECT_FALSE(FManager->IsRestoring());
}

struct TBudgetCase
{
    const char *Name;
    int Points;
    bool CanExecute;
};

class ThrottleBudget : public ThrottleManager, public ::testing::WithParamInterface<TBudgetCase>
{
};

TEST_P(ThrottleBudget, CanExecuteFromAQuarter)
{
    FManager = std::make_unique<TThrottleManager>(60000); // no refill step within the test
    Reply(GetParam().Points);
    EXPECT_EQ(FManager->AvailPoints(), GetParam().Points);
    EXPECT_EQ(FManager->CanExecute(), GetParam().CanExecute);
}

// The limit is inclusive: 250 of 1000 points is a quarter and allows execution, 249 does not.
INSTANTIATE_TEST_SUITE_P(Replies, ThrottleBudget,
                         ::testing::Values(TBudgetCase{"Below", 249, false},
                                           TBudgetCase{"Quarter", 250, true},
                                           TBudgetCase{"Empty", 0, false}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct TRefillCase
{
    const char *Name;
    int Points;
    std::vector<int> Broadcasts;
};

class ThrottleRefill : public ThrottleManager, public ::testing::WithParamInterface<TRefillCase>
{
};

TEST_P(ThrottleRefill, RisesFiftyAStepToTheMaximum)
{
    Reply(GetParam().Points);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FManager->AvailPoints(), 1000);
    EXPECT_EQ(Values(), GetParam().Broadcasts);
}

std::vector<int> FromTo(int AFirst, int ALast)
{
    std::vector<int> values;
    // The end is included only when it lies on a step of 50 from AFirst: FromTo(120, 970) holds 18
    // values, while FromTo(120, 1000) would also stop at 970. The shorter last step to 1000 is
    // therefore added with Then.
    for (int value = AFirst; value <= ALast; value += 50)
        values.push_back(value);
    return values;
}

std::vector<int> Then(std::vector<int> AValues, int ALast)
{
    AValues.push_back(ALast);
    return AValues;
}

INSTANTIATE_TEST_SUITE_P(Replies, ThrottleRefill,
                         ::testing::Values(TRefillCase{"From120", 120,
                                                       Then(FromTo(120, 970), 1000)},
                                           TRefillCase{"From980", 980, {980, 1000}},
                                           TRefillCase{"From1000", 1000, {1000}},
                                           TRefillCase{"FromZero", 0, FromTo(0, 1000)}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ThrottleManager, ManyRepliesAtOnceLeaveOneRefillThread)
{
    // With a second refill thread alive the points would rise more than 50 a step.
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < 25; ++i)
                Reply(100);
        });
    for (std::thread &worker : workers)
        worker.join();
    // Sent after all workers have joined, so no reply of 100 can follow it and the last refill
    // starts at a known 0.
    Reply(0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FManager->MaxConcurrentRestores(), 1);
    const std::vector<int> values = Values();
    // base() of a reverse iterator points one past the element found, so the step back lands on
    // the last 0 itself. The tail from there must be 0, 50 and so on to 1000, 21 values without a
    // gap or repeat.
    const auto lastReply = std::find(values.rbegin(), values.rend(), 0).base() - 1;
    EXPECT_EQ(std::vector<int>(lastReply, values.end()), FromTo(0, 1000));
}

// Ends the process with a message when the test body is still running after ASeconds: a
// deadlock would otherwise hold the whole test run.
class TDeadlockWatch final
{
public:
    explicit TDeadlockWatch(int ASeconds)
        : FThread([this, ASeconds] {
              std::unique_lock lock(FLock);
              // The predicate covers spurious wakeups and a test that ends before the wait begins;
              // false means the time ran out with FOver still unset.
              if (!FDone.wait_for(lock, std::chrono::seconds(ASeconds), [this] { return FOver; })) {
                  std::fprintf(stderr, "deadlock: the test did not finish in %d s\n", ASeconds);
                  // _Exit runs no destructors or exit handlers, which could block on the same
                  // deadlock.
                  std::_Exit(3);
              }
          })
    {
    }
    ~TDeadlockWatch()
    {
        {
            std::lock_guard lock(FLock);
            FOver = true;
        }
        FDone.notify_all();
        FThread.join();
    }

private:
    std::mutex FLock;
    std::condition_variable FDone;
    bool FOver = false;
    // Declared last so that the lock, condition and flag are constructed before the thread that
    // uses them starts.
    std::thread FThread;
};

TEST_F(ThrottleManager, AReceiverThatWaitsForTheMainThreadDeadlocksNothing)
{
    FManager = std::make_unique<TThrottleManager>(1);
    // The main window's receiver shows the points on the main thread and waits for it.
    const qel::TMessageSubscription show = qel::TMessageSubscription::Make<TMessageThrottleChanged>(
        [](const void *, const TMessageThrottleChanged &) {
            // A broadcast from another thread waits here for the main thread. If the manager
            // broadcast while holding a lock that Reply or AvailPoints needs, the main thread
            // would wait for that lock and neither could go on.
            if (!TMainThread::IsMainThread())
                TMainThread::Sync([] {});
        });
    TDeadlockWatch watch(60);
    // Replies parsed on pool threads and on the main thread at the same time.
    ITask poolReplies = TTask::Run([] {
        for (int i = 0; i < 200; ++i) {
            Reply(100 + i);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 200; ++i) {
        Reply(300 + i);
        EXPECT_GE(FManager->AvailPoints(), 0);
        TMainThread::ProcessQueued(1);
    }
    EXPECT_TRUE(poolReplies->Wait(30000));
    Reply(990);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FManager->AvailPoints(), 1000);
    EXPECT_EQ(FManager->MaxConcurrentRestores(), 1);
}
} // namespace

// The fill's reserve: the largest requested cost of the interactive reads, never more than a
// fill page leaves of the maximum.
struct TReserveCase
{
    const char *Name;
    std::vector<std::pair<const char *, int>> Costs; // kind, last requested cost
    int FillCost;
    int Reserve;
};

class ThrottleReserve : public ThrottleManager, public ::testing::WithParamInterface<TReserveCase>
{
};

TEST_P(ThrottleReserve, IsTheLargestInteractiveCostBesideAFillPage)
{
    for (const auto &[kind, cost] : GetParam().Costs)
        FManager->SetInteractiveCost(QString::fromLatin1(kind), cost);
    EXPECT_EQ(FManager->Reserve(GetParam().FillCost), GetParam().Reserve);
}

// Each result is the smaller of the largest known cost and 1000 minus the page cost: 404 against
// 698 gives 404, 1000 against 698 gives 698, and a page cost of 0 leaves the full 1000.
INSTANTIATE_TEST_SUITE_P(
    Costs, ThrottleReserve,
    ::testing::Values(
        TReserveCase{"NoneKnown", {}, 302, 0},
        TReserveCase{"Largest", {{"variants", 404}, {"levels", 52}}, 302, 404},
        TReserveCase{"LastCostOfAKindCounts", {{"variants", 404}, {"variants", 112}}, 302, 112},
        TReserveCase{"AtMostWhatAPageLeaves", {{"console", 1000}}, 302, 698},
        TReserveCase{"UnknownPage", {{"console", 1000}}, 0, 1000}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ThrottleManager, InteractiveReadsAreCounted)
{
    FManager->BeginInteractive();
    FManager->BeginInteractive();
    EXPECT_EQ(FManager->InteractiveCount(), 2);
    FManager->EndInteractive();
    FManager->EndInteractive();
    EXPECT_EQ(FManager->InteractiveCount(), 0);
}

TEST_F(ThrottleManager, AWaitForPointsEndsWhenTheRefillBringsThem)
{
    Reply(100);
    EXPECT_TRUE(FManager->WaitForPoints(400, {}));
    EXPECT_GE(FManager->AvailPoints(), 400);
    // More than the bucket holds waits for a full bucket only.
    EXPECT_TRUE(FManager->WaitForPoints(5000, {}));
    EXPECT_EQ(FManager->AvailPoints(), 1000);
}

TEST_F(ThrottleManager, AWaitForPointsEndsAtItsStop)
{
    FManager = std::make_unique<TThrottleManager>(60000); // no refill step within the test
    Reply(100);
    // The stop condition is true from the start and no refill can help, so the wait reports false
    // and leaves the points alone.
    EXPECT_FALSE(FManager->WaitForPoints(400, [] { return true; }));
    EXPECT_EQ(FManager->AvailPoints(), 100);
}
