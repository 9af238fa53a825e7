#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QThreadPool>
#include <gtest/gtest.h>

#include "Qel.SyncObjs.h"
#include "Qel.Task.h"

namespace {

TEST(TaskTest, RunCompletesAndWaitReturns)
{
    std::atomic<bool> LOnPool{false};
    ITask LTask = TTask::Run([&] { LOnPool = !TMainThread::IsMainThread(); });
    EXPECT_TRUE(LTask->Wait(5000));
    EXPECT_EQ(LTask->Status(), TTaskStatus::Completed);
    EXPECT_TRUE(LOnPool);
}

TEST(TaskTest, TheBodysExceptionReachesTheWaiter)
{
    ITask LTask = TTask::Run([] { throw EQelException(QStringLiteral("body failed")); });
    try {
        LTask->Wait(5000);
        FAIL() << "no exception";
    } catch (const EAggregateException &E) {
        ASSERT_EQ(E.Count(), 1);
        EXPECT_EQ(qel::ExceptionMessage(E.InnerException(0)), QStringLiteral("body failed"));
    }
    EXPECT_EQ(LTask->Status(), TTaskStatus::Exception);
}

TEST(TaskTest, WaitTimesOut)
{
    TEvent LRelease;
    ITask LTask = TTask::Run([&] { LRelease.WaitFor(5000); });
    EXPECT_FALSE(LTask->Wait(50));
    EXPECT_EQ(LTask->Status(), TTaskStatus::Running);
    LRelease.SetEvent();
    EXPECT_TRUE(LTask->Wait(5000));
}

TEST(TaskTest, ACancelledTaskThatHasNotBegunNeverRuns)
{
    std::atomic<bool> LRan{false};
    ITask LTask = TTask::Create([&] { LRan = true; });
    EXPECT_EQ(LTask->Status(), TTaskStatus::Created);
    LTask->Cancel();
    LTask->Start();
    EXPECT_EQ(LTask->Status(), TTaskStatus::Canceled);
    EXPECT_THROW(LTask->Wait(1000), EOperationCancelled);
    EXPECT_FALSE(LRan);
}

TEST(TaskTest, CancelIsCooperative)
{
    std::atomic<bool> LStarted{false};
    std::atomic<bool> LLeft{false};
    ITask LTask = TTask::Run([&] {
        LStarted = true;
        struct TLeave
        {
            std::atomic<bool> &Left;
            ~TLeave() { Left = true; }
        } LLeave{LLeft};
        for (;;) {
            TTask::CurrentTask()->CheckCanceled();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(TMainThread::WaitFor([&] { return LStarted.load(); }, 5000));
    EXPECT_EQ(LTask->Status(), TTaskStatus::Running);
    LTask->Cancel();
    EXPECT_EQ(LTask->Status(), TTaskStatus::Canceled);
    EXPECT_THROW(LTask->Wait(5000), EOperationCancelled);
    // Wait returned only after the body had left.
    EXPECT_TRUE(LLeft);
}

// However often a running task is cancelled, Wait returns only once its body has left.
TEST(TaskTest, ASecondCancelOfARunningTaskStillWaitsForTheBody)
{
    TEvent LRelease(true, false);
    std::atomic<bool> LStarted{false};
    std::atomic<bool> LLeft{false};
    ITask LTask = TTask::Run([&] {
        LStarted = true;
        // Ignores the cancel, as a body inside a request does until the request returns.
        LRelease.WaitFor(10000);
        LLeft = true;
    });
    ASSERT_TRUE(TMainThread::WaitFor([&] { return LStarted.load(); }, 5000));
    LTask->Cancel();
    LTask->Cancel();
    LTask->Cancel();
    EXPECT_EQ(LTask->Status(), TTaskStatus::Canceled);
    EXPECT_FALSE(LTask->Wait(200));
    EXPECT_FALSE(LLeft);
    LRelease.SetEvent();
    EXPECT_THROW(LTask->Wait(5000), EOperationCancelled);
    EXPECT_TRUE(LLeft);
}

TEST(TaskTest, CancelAfterTheEndChangesNothing)
{
    ITask LTask = TTask::Run([] {});
    ASSERT_TRUE(LTask->Wait(5000));
    LTask->Cancel();
    EXPECT_EQ(LTask->Status(), TTaskStatus::Completed);
    EXPECT_TRUE(LTask->Wait(0));
}

TEST(TaskTest, AMainThreadWaitLetsTheBodyHandOver)
{
    int LValue = 0;
    ITask LTask = TTask::Run([&] { TMainThread::Sync([&] { LValue = 7; }); });
    EXPECT_TRUE(LTask->Wait(5000));
    EXPECT_EQ(LValue, 7);
}

// The count a shut-down waits on: every started task, cancelled or not, until its pool thread
// has let go of it.
TEST(TaskTest, LiveCountHoldsEveryStartedTaskUntilItsThreadReleasedIt)
{
    ASSERT_TRUE(TMainThread::WaitFor([] { return TTask::LiveCount() == 0; }, 10000));
    TEvent LRelease;
    ITask LRunning = TTask::Run([&] { LRelease.WaitFor(10000); });
    ITask LCancelled = TTask::Run([] {});
    LCancelled->Cancel();
    std::weak_ptr<TTask> LWatched = LRunning;
    EXPECT_GE(TTask::LiveCount(), 1);
    LRunning.reset();
    LCancelled.reset();
    EXPECT_FALSE(LWatched.expired());
    LRelease.SetEvent();
    ASSERT_TRUE(TMainThread::WaitFor([] { return TTask::LiveCount() == 0; }, 10000));
    EXPECT_TRUE(LWatched.expired());
}

TEST(TaskTest, ThePoolHasRoomForTasksThatWaitOnEachOther)
{
    EXPECT_GE(TTask::Pool().maxThreadCount(), 64);
    // Each task waits until all have started: a pool smaller than the batch would stall.
    constexpr int KTasks = 64;
    std::atomic<int> LStarted{0};
    std::atomic<int> LSawAll{0};
    std::vector<ITask> LTasks;
    for (int I = 0; I < KTasks; ++I)
        LTasks.push_back(TTask::Run([&] {
            ++LStarted;
            if (TMainThread::WaitFor([&] { return LStarted.load() == KTasks; }, 10000))
                ++LSawAll;
        }));
    for (auto &LTask : LTasks)
        EXPECT_TRUE(LTask->Wait(20000));
    EXPECT_EQ(LSawAll, KTasks);
}

TEST(TaskTest, ATaskCannotWaitForItself)
{
    ITask LTask;
    std::atomic<bool> LRefused{false};
    TEvent LStored;
    LTask = TTask::Create([&] {
        LStored.WaitFor(5000);
        try {
            TTask::CurrentTask()->Wait(10);
        } catch (const EQelException &) {
            LRefused = true;
        }
    });
    LTask->Start();
    LStored.SetEvent();
    EXPECT_TRUE(LTask->Wait(5000));
    EXPECT_TRUE(LRefused);
}

} // namespace
