/*
 * Checks the life of a pooled task: start, finish, failure, cancellation and waiting. The tests
 * steer the bodies with events and atomic flags, because a body runs on a pool thread while the
 * test watches from its own. Waiting is where results meet: it returns true on completion, returns
 * false on a timeout and throws for a failed or cancelled task. The last tests cover the live
 * count, the size of the pool and a task that waits for itself.
 */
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
    std::atomic<bool> onPool{false};
    ITask task = TTask::Run([&] { onPool = !TMainThread::IsMainThread(); });
    EXPECT_TRUE(task->Wait(5000));
    EXPECT_EQ(task->Status(), TTaskStatus::Completed);
    EXPECT_TRUE(onPool);
}

TEST(TaskTest, TheBodysExceptionReachesTheWaiter)
{
    ITask task = TTask::Run([] { throw EQelException(QStringLiteral("body failed")); });
    try {
        task->Wait(5000);
        // Reached only if Wait swallowed the failure. The body's exception must arrive wrapped, so
        // the test reads the inner one.
        FAIL() << "no exception";
    } catch (const EAggregateException &E) {
        ASSERT_EQ(E.Count(), 1);
        EXPECT_EQ(qel::ExceptionMessage(E.InnerException(0)), QStringLiteral("body failed"));
    }
    EXPECT_EQ(task->Status(), TTaskStatus::Exception);
}

TEST(TaskTest, WaitTimesOut)
{
    TEvent release;
    ITask task = TTask::Run([&] { release.WaitFor(5000); });
    // The body holds on for up to 5000 ms, so a 50 ms wait must time out. It returns false and
    // leaves the task running.
    EXPECT_FALSE(task->Wait(50));
    EXPECT_EQ(task->Status(), TTaskStatus::Running);
    release.SetEvent();
    EXPECT_TRUE(task->Wait(5000));
}

TEST(TaskTest, ACancelledTaskThatHasNotBegunNeverRuns)
{
    std::atomic<bool> ran{false};
    ITask task = TTask::Create([&] { ran = true; });
    EXPECT_EQ(task->Status(), TTaskStatus::Created);
    // Cancelled between Create and Start, so the later Start must neither run the body nor change
    // the status.
    task->Cancel();
    task->Start();
    EXPECT_EQ(task->Status(), TTaskStatus::Canceled);
    EXPECT_THROW(task->Wait(1000), EOperationCancelled);
    EXPECT_FALSE(ran);
}

TEST(TaskTest, CancelIsCooperative)
{
    std::atomic<bool> started{false};
    std::atomic<bool> left{false};
    ITask task = TTask::Run([&] {
        started = true;
        // The loop has no exit of its own, so the body ends when CheckCanceled throws. Unwinding
        // then destroys this guard, which records that the body has been left.
        struct TLeave
        {
            std::atomic<bool> &Left;
            ~TLeave() { Left = true; }
        } leave{left};
        for (;;) {
            TTask::CurrentTask()->CheckCanceled();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Without this wait the cancel could hit a task that has not begun, which is the case of the
    // test above.
    ASSERT_TRUE(TMainThread::WaitFor([&] { return started.load(); }, 5000));
    EXPECT_EQ(task->Status(), TTaskStatus::Running);
    task->Cancel();
    EXPECT_EQ(task->Status(), TTaskStatus::Canceled);
    EXPECT_THROW(task->Wait(5000), EOperationCancelled);
    // Wait returned only after the body had left.
    EXPECT_TRUE(left);
}

// However often a running task is cancelled, Wait returns only once its body has left.
TEST(TaskTest, ASecondCancelOfARunningTaskStillWaitsForTheBody)
{
    TEvent release(true, false);
    std::atomic<bool> started{false};
    std::atomic<bool> left{false};
    ITask task = TTask::Run([&] {
        started = true;
        // Ignores the cancel, as a body inside a request does until the request returns.
        release.WaitFor(10000);
        left = true;
    });
    ASSERT_TRUE(TMainThread::WaitFor([&] { return started.load(); }, 5000));
    task->Cancel();
    task->Cancel();
    task->Cancel();
    EXPECT_EQ(task->Status(), TTaskStatus::Canceled);
    // The status already reads Canceled, but the body is still blocked on the event, so Wait must
    // time out with false and not throw yet.
    EXPECT_FALSE(task->Wait(200));
    EXPECT_FALSE(left);
    release.SetEvent();
    EXPECT_THROW(task->Wait(5000), EOperationCancelled);
    EXPECT_TRUE(left);
}

TEST(TaskTest, CancelAfterTheEndChangesNothing)
{
    ITask task = TTask::Run([] {});
    ASSERT_TRUE(task->Wait(5000));
    task->Cancel();
    EXPECT_EQ(task->Status(), TTaskStatus::Completed);
    EXPECT_TRUE(task->Wait(0));
}

TEST(TaskTest, AMainThreadWaitLetsTheBodyHandOver)
{
    int value = 0;
    // Sync needs the main thread, which is itself inside Wait. Wait must therefore run handed-over
    // calls, or both sides would block until the timeout.
    ITask task = TTask::Run([&] { TMainThread::Sync([&] { value = 7; }); });
    EXPECT_TRUE(task->Wait(5000));
    EXPECT_EQ(value, 7);
}

// The count a shut-down waits on: every started task, cancelled or not, until its pool thread
// has let go of it.
TEST(TaskTest, LiveCountHoldsEveryStartedTaskUntilItsThreadReleasedIt)
{
    // The count is shared by the whole process, so tasks left from earlier tests must be gone
    // first.
    ASSERT_TRUE(TMainThread::WaitFor([] { return TTask::LiveCount() == 0; }, 10000));
    TEvent release;
    ITask running = TTask::Run([&] { release.WaitFor(10000); });
    ITask cancelled = TTask::Run([] {});
    cancelled->Cancel();
    // A weak pointer watches the task without keeping it alive. Once the test drops its own
    // references, what still holds the task is the running side.
    std::weak_ptr<TTask> watched = running;
    EXPECT_GE(TTask::LiveCount(), 1);
    running.reset();
    cancelled.reset();
    EXPECT_FALSE(watched.expired());
    release.SetEvent();
    ASSERT_TRUE(TMainThread::WaitFor([] { return TTask::LiveCount() == 0; }, 10000));
    EXPECT_TRUE(watched.expired());
}

TEST(TaskTest, ThePoolHasRoomForTasksThatWaitOnEachOther)
{
    EXPECT_GE(TTask::Pool().maxThreadCount(), 64);
    // Each task waits until all have started: a pool smaller than the batch would stall.
    constexpr int KTasks = 64;
    std::atomic<int> started{0};
    std::atomic<int> sawAll{0};
    std::vector<ITask> tasks;
    for (int I = 0; I < KTasks; ++I)
        tasks.push_back(TTask::Run([&] {
            ++started;
            // This limit of 10 s is shorter than the 20 s below, so a stalled batch shows up as a
            // low sawAll and not as a failed Wait.
            if (TMainThread::WaitFor([&] { return started.load() == KTasks; }, 10000))
                ++sawAll;
        }));
    for (auto &task : tasks)
        EXPECT_TRUE(task->Wait(20000));
    EXPECT_EQ(sawAll, KTasks);
}

TEST(TaskTest, ATaskCannotWaitForItself)
{
    ITask task;
    std::atomic<bool> refused{false};
    TEvent stored;
    task = TTask::Create([&] {
        stored.WaitFor(5000);
        try {
            // A plain timeout after 10 ms would leave refused unset, so the test passes only if
            // the self-wait throws. Catching it here lets the task complete normally.
            TTask::CurrentTask()->Wait(10);
        } catch (const EQelException &) {
            refused = true;
        }
    });
    task->Start();
    stored.SetEvent();
    EXPECT_TRUE(task->Wait(5000));
    EXPECT_TRUE(refused);
}

} // namespace
