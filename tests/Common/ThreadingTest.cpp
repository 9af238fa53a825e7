/*
 * Checks the small predicates that classify task and job states, and the text made from an
 * exception that may hold others. The pool states go through a table with the expected answer of
 * each predicate, while the job states are compared with one another in a loop.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "Qel.Threading.h"

namespace {

struct TStatusCase
{
    const char *Name;
    TTaskStatus Status;
    bool Finished;
    bool Running;
    bool Canceled;
};

class ThreadingStatusTest : public ::testing::TestWithParam<TStatusCase>
{
};

TEST_P(ThreadingStatusTest, Tests)
{
    const TStatusCase &C = GetParam();
    EXPECT_EQ(IsTaskFinished(C.Status), C.Finished);
    EXPECT_EQ(IsTaskRunning(C.Status), C.Running);
    EXPECT_EQ(IsTaskCanceled(C.Status), C.Canceled);
}

// Canceled and Exception count as finished, not just Completed. WaitingToRun and
// WaitingForChildren count as running, and Created is neither.
INSTANTIATE_TEST_SUITE_P(
    States, ThreadingStatusTest,
    ::testing::Values(TStatusCase{"Created", TTaskStatus::Created, false, false, false},
                      TStatusCase{"WaitingToRun", TTaskStatus::WaitingToRun, false, true, false},
                      TStatusCase{"Running", TTaskStatus::Running, false, true, false},
                      TStatusCase{"Completed", TTaskStatus::Completed, true, false, false},
                      TStatusCase{"WaitingForChildren", TTaskStatus::WaitingForChildren, false,
                                  true, false},
                      TStatusCase{"Canceled", TTaskStatus::Canceled, true, false, true},
                      TStatusCase{"Exception", TTaskStatus::Exception, true, false, false}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(ThreadingTest, JobStatusTests)
{
    const TQelTaskStatus LAll[] = {TQelTaskStatus::Execute, TQelTaskStatus::Wait,
                                   TQelTaskStatus::Complete, TQelTaskStatus::Error,
                                   TQelTaskStatus::Canceled};
    // Each predicate must be true for its own state and false for the other four, so Wait matches
    // none of them.
    for (TQelTaskStatus S : LAll) {
        EXPECT_EQ(IsStatusExecute(S), S == TQelTaskStatus::Execute);
        EXPECT_EQ(IsStatusComplete(S), S == TQelTaskStatus::Complete);
        EXPECT_EQ(IsStatusError(S), S == TQelTaskStatus::Error);
        EXPECT_EQ(IsStatusCanceled(S), S == TQelTaskStatus::Canceled);
    }
}

TEST(ThreadingTest, AggregateExceptionText)
{
    // The inner exceptions are of unrelated types on purpose, as a body may throw either kind.
    // Each message gets a line feed before it, hence the leading one.
    const EAggregateException LTwo({std::make_exception_ptr(EQelException(QStringLiteral("A"))),
                                    std::make_exception_ptr(std::runtime_error("B"))});
    EXPECT_EQ(AggregateExceptionText(LTwo), QStringLiteral("\nA\nB"));
    // With no inner exceptions the text falls back to the aggregate's own message.
    const EAggregateException LNone({}, QStringLiteral("nothing inside"));
    EXPECT_EQ(AggregateExceptionText(LNone), QStringLiteral("nothing inside"));
    EXPECT_EQ(AggregateExceptionText(EQelException(QStringLiteral("plain"))),
              QStringLiteral("plain"));
}

} // namespace
