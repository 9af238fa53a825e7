/*
 * Checks that a job object runs its work once, however often it is started.
 */
#include <atomic>

#include <gtest/gtest.h>

#include "Qel.Tasks.h"

namespace {

class TCountingJob final : public TQelTaskBase
{
public:
    // Waits for the pool thread, which may still be using the counter of this object.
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

} // namespace
