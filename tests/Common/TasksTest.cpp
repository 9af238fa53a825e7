#include <atomic>

#include <gtest/gtest.h>

#include "Qel.SyncObjs.h"
#include "Qel.Tasks.h"

namespace
{

class TCountingJob final : public TQelTaskBase
{
public:
    ~TCountingJob() override
    {
        if (FTask)
            FTask->Wait();
    }
    std::atomic<int> Runs{0};

protected:
    void Execute() override { ++Runs; }
};

TEST(TasksTest, StartTwiceRunsTheJobOnce)
{
    TCountingJob LJob;
    EXPECT_EQ(LJob.Task(), nullptr);
    EXPECT_TRUE(LJob.Start());
    EXPECT_FALSE(LJob.Start());
    ASSERT_TRUE(LJob.Task()->Wait(5000));
    EXPECT_FALSE(LJob.Start());
    EXPECT_EQ(LJob.Runs, 1);
}

class TBlockingJob final : public TQelTaskBase
{
public:
    TEvent Release;
    std::atomic<bool> Left{false};

protected:
    void Execute() override
    {
        Release.WaitFor(5000);
        Left = true;
    }
};

TEST(TasksTest, FreeingAStartedJobWaitsForItsBody)
{
    auto *LJob = new TBlockingJob;
    LJob->Start();
    ITask LTask = LJob->Task();
    std::thread LReleaser([LJob] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        LJob->Release.SetEvent();
    });
    delete LJob; // must not return while the body still uses the job
    LReleaser.join();
    EXPECT_EQ(LTask->Status(), TTaskStatus::Completed);
}

} // namespace
