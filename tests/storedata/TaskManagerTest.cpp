/*
 * Drives the job manager and the job base with jobs whose timing the test controls. A gate job
 * blocks in its body until its event is set, so a test can keep all six running places taken,
 * queue more work and let jobs finish one at a time. Jobs report starts, running bodies and
 * destructions to counters that outlive them, so a test can see that a job was freed without
 * touching it. Waiting goes through TMainThread because job events are expected on the main
 * thread, which the test itself occupies.
 */
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include "Qel.MainThread.h"
#include "Qel.SyncObjs.h"
#include "Shopify.Tasks.h"

namespace {
// What the jobs of one test saw.
struct TProbe
{
    // Guards Started only; the counters are atomic and need no lock.
    std::mutex Lock;
    QStringList Started;
    std::atomic<int> Running{0};
    // Highest number of bodies inside DoExecute at once, counted by the jobs themselves.
    // MaxStarted below is the manager's own count as the bodies read it, so the two check the
    // limit independently.
    std::atomic<int> MaxRunning{0};
    std::atomic<int> MaxStarted{0};
    std::atomic<int> Destroyed{0};

    int StartedCount()
    {
        std::lock_guard LGuard(Lock);
        return int(Started.size());
    }
    // Returns a copy made under the lock, so the caller can read it while other jobs still append.
    QStringList StartedNames()
    {
        std::lock_guard LGuard(Lock);
        return Started;
    }
};

// A job that runs until its gate opens (or it is cancelled), then lingers a little, so a clear
// that does not wait for the body's end is caught.
class TGateTask final : public TTaskBase
{
public:
    // The probe is held by reference and must outlive the job. Without a manager, MaxStarted is
    // simply not updated.
    TGateTask(TProbe &AProbe, const QString &AName, const TTaskManager *AManager = nullptr)
        : FProbe(AProbe), FName(AName), FManager(AManager)
    {
    }
    ~TGateTask() override
    {
        // Has to run in this destructor and not in the base's: afterwards Gate and FName are gone,
        // and DoAbort would no longer reach this class. Destroyed is raised after it, so a counted
        // job has no body left running.
        StopBeforeDestroy();
        FProbe.Destroyed.fetch_add(1);
    }

    // Shared so that a test may still set the event after the manager has freed the job.
    std::shared_ptr<TEvent> Gate = std::make_shared<TEvent>();

protected:
    bool DoExecute() override
    {
        {
            std::lock_guard LGuard(FProbe.Lock);
            FProbe.Started.append(FName);
        }
        // fetch_add returns the value before the addition, so the sixth body gets 5 and records 6.
        const int LRunning = FProbe.Running.fetch_add(1) + 1;
        RaiseTo(FProbe.MaxRunning, LRunning);
        if (FManager)
            RaiseTo(FProbe.MaxStarted, FManager->ExecuteCount());
        Gate->WaitFor();
        if (Status() == TQelTaskStatus::Canceled)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Comes after the linger, so Running stays above zero until a cancelled body is really
        // about to end.
        FProbe.Running.fetch_sub(1);
        return true;
    }
    // Wakes a cancelled body. Without this it would wait at its gate, and whoever waits for the
    // body's end would wait with it.
    void DoAbort() override { Gate->SetEvent(); }

private:
    // Raises the maximum without a lock. A failed exchange reloads LOld: if 5 is to replace 3 but
    // another thread has just stored 6, LOld becomes 6, the loop ends and 6 stays.
    static void RaiseTo(std::atomic<int> &AMax, int AValue)
    {
        int LOld = AMax.load();
        while (LOld < AValue && !AMax.compare_exchange_weak(LOld, AValue)) {
        }
    }

    TProbe &FProbe;
    QString FName;
    const TTaskManager *FManager;
};

bool WaitUntil(const std::function<bool()> &ADone, int AMs = 10000)
{
    return TMainThread::WaitFor(ADone, AMs);
}

// Queues a gate job and hands back its gate.
std::shared_ptr<TEvent> Queue(TTaskManager &AManager, TProbe &AProbe, const QString &AName,
                              TTaskPriority APriority)
{
    auto LTask = std::make_unique<TGateTask>(AProbe, AName, &AManager);
    // Taken before the move, since LTask is empty once the manager owns the job.
    std::shared_ptr<TEvent> LGate = LTask->Gate;
    AManager.AddTask(std::move(LTask), APriority);
    return LGate;
}
} // namespace

TEST(TaskManager, ImmediateStartsNextAndNeverMoreThanSixRun)
{
    // Declared before the manager, so it is destroyed after it. The manager's destructor still
    // frees jobs that write to the probe; the other tests keep this order too.
    TProbe LProbe;
    TTaskManager LManager;
    std::vector<std::shared_ptr<TEvent>> LGates;
    for (int i = 0; i < 10; ++i)
        LGates.push_back(
            Queue(LManager, LProbe, QStringLiteral("Normal%1").arg(i), TTaskPriority::Normal));
    ASSERT_TRUE(WaitUntil([&] { return LProbe.StartedCount() == 6; }));
    TMainThread::Sleep(400); // several polls: the seventh must not start
    EXPECT_EQ(LProbe.StartedCount(), 6);
    EXPECT_EQ(LManager.ExecuteCount(), 6);
    EXPECT_EQ(LManager.QueuedCount(), 4);

    // Queued behind four waiting Normal jobs, so plain arrival order would start it last. Opening
    // one gate frees a single place, and the seventh start, index 6, must be this job.
    LGates.push_back(
        Queue(LManager, LProbe, QStringLiteral("Immediate"), TTaskPriority::Immediate));
    LGates[0]->SetEvent();
    ASSERT_TRUE(WaitUntil([&] { return LProbe.StartedCount() == 7; }));
    EXPECT_EQ(LProbe.StartedNames().at(6), QStringLiteral("Immediate"));

    for (const auto &LGate : LGates)
        LGate->SetEvent();
    // Ten Normal jobs and one Immediate make 11. Waiting for destruction rather than for the start
    // lets the final counts settle.
    ASSERT_TRUE(WaitUntil([&] { return LProbe.Destroyed.load() == 11; }));
    EXPECT_EQ(LProbe.StartedCount(), 11);
    EXPECT_EQ(LManager.ExecuteCount(), 0);
    // At most six, as each body checks only at its own start and the peak it sees may be lower.
    EXPECT_LE(LProbe.MaxRunning.load(), 6);
    EXPECT_LE(LProbe.MaxStarted.load(), 6);
}

struct OrderCase
{
    const char *Name;
    std::vector<TTaskPriority> Queued; // queued in this order while six jobs block
    QStringList Expected;              // start order, named by priority and queue position
};

class TaskManagerOrder : public ::testing::TestWithParam<OrderCase>
{
};

QString PriorityName(TTaskPriority APriority, int AIndex)
{
    // Indexed by the enum's numeric value, so the order here must match TTaskPriority, from Low as
    // 0 to Immediate as 3.
    static const char *CNames[] = {"Low", "Normal", "High", "Immediate"};
    return QString::fromLatin1(CNames[int(APriority)]) + QString::number(AIndex);
}

TEST_P(TaskManagerOrder, HigherPrioritiesStartFirst)
{
    const OrderCase &LCase = GetParam();
    TProbe LProbe;
    TTaskManager LManager;
    std::vector<std::shared_ptr<TEvent>> LBlockers;
    for (int i = 0; i < 6; ++i)
        LBlockers.push_back(
            Queue(LManager, LProbe, QStringLiteral("Blocker%1").arg(i), TTaskPriority::Normal));
    ASSERT_TRUE(WaitUntil([&] { return LProbe.StartedCount() == 6; }));

    // The gates of these jobs stay shut, so each one that starts keeps its place, and only the
    // next blocker's end makes room again.
    std::vector<std::shared_ptr<TEvent>> LQueued;
    for (size_t i = 0; i < LCase.Queued.size(); ++i)
        LQueued.push_back(
            Queue(LManager, LProbe, PriorityName(LCase.Queued[i], int(i)), LCase.Queued[i]));

    // Each finished blocker makes room for exactly one queued job.
    for (size_t i = 0; i < LCase.Queued.size(); ++i) {
        // Uses one blocker per queued job, so a row may queue six jobs at the most.
        LBlockers[i]->SetEvent();
        // Six blockers plus the jobs released so far: 7 starts after the first pass (i = 0), 12
        // after the sixth.
        ASSERT_TRUE(WaitUntil([&] { return LProbe.StartedCount() == 7 + int(i); }));
        EXPECT_EQ(LManager.QueuedCount(), int(LCase.Queued.size() - i - 1));
    }
    EXPECT_EQ(LProbe.StartedNames().mid(6), LCase.Expected);
    // The manager's destruction cancels the blocked jobs and frees them.
}

// The number in a name is its place in the queue list. The last row queues Low0, Normal1, High2,
// Immediate3, Normal4, High5; priority sorts them first, and within High and Normal the lower
// number leads.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskManagerOrder,
    ::testing::Values(
        OrderCase{"LowWaitsForNormal",
                  {TTaskPriority::Low, TTaskPriority::Normal},
                  {QStringLiteral("Normal1"), QStringLiteral("Low0")}},
        OrderCase{"LowWaitsForHigh",
                  {TTaskPriority::Low, TTaskPriority::High},
                  {QStringLiteral("High1"), QStringLiteral("Low0")}},
        OrderCase{"LowWaitsForImmediate",
                  {TTaskPriority::Low, TTaskPriority::Immediate},
                  {QStringLiteral("Immediate1"), QStringLiteral("Low0")}},
        OrderCase{"AllPrioritiesFirstInFirstOutWithin",
                  {TTaskPriority::Low, TTaskPriority::Normal, TTaskPriority::High,
                   TTaskPriority::Immediate, TTaskPriority::Normal, TTaskPriority::High},
                  {QStringLiteral("Immediate3"), QStringLiteral("High2"), QStringLiteral("High5"),
                   QStringLiteral("Normal1"), QStringLiteral("Normal4"), QStringLiteral("Low0")}}),
    [](const ::testing::TestParamInfo<OrderCase> &AInfo) { return AInfo.param.Name; });

// Six of the eight jobs run and two are still queued when the clear comes. The test opens no gate,
// so the running bodies can end only through cancellation.
TEST(TaskManager, ClearTasksWaitsForRunningBodiesAndFreesEveryJob)
{
    TProbe LProbe;
    TTaskManager LManager;
    std::atomic<int> LEvents{0};
    for (int i = 0; i < 8; ++i) {
        auto LTask = std::make_unique<TGateTask>(LProbe, QStringLiteral("Job%1").arg(i));
        LTask->SetOnComplete([&LEvents](TTaskBase *) { LEvents.fetch_add(1); });
        LTask->SetOnError([&LEvents](TTaskBase *) { LEvents.fetch_add(1); });
        LManager.AddTask(std::move(LTask));
    }
    ASSERT_TRUE(WaitUntil([&] { return LProbe.StartedCount() == 6; }));

    LManager.ClearTasks();
    EXPECT_EQ(LProbe.Running.load(), 0) << "a body still ran after ClearTasks returned";
    // Includes the two jobs that never started, which must be freed as well.
    EXPECT_EQ(LProbe.Destroyed.load(), 8);
    EXPECT_EQ(LManager.ExecuteCount(), 0);
    EXPECT_EQ(LManager.QueuedCount(), 0);
    // Gives an event already posted to the main thread the chance to run, so a late one would be
    // counted.
    TMainThread::Sleep(200);
    EXPECT_EQ(LEvents.load(), 0) << "a cleared job ran its events";
}

// Only a job can be handed over: any other object stays the caller's.
template <class T>
concept CAcceptedByTheManager = requires(TTaskManager &AManager, T AObject)
{
    // Satisfied only if this call compiles, which turns the ownership rule into a compile-time
    // check with no job created.
    AManager.AddTask(std::move(AObject));
};
static_assert(CAcceptedByTheManager<std::unique_ptr<TTaskBase>>);
static_assert(!CAcceptedByTheManager<std::unique_ptr<QObject>>);

TEST(TaskManager, EmptyJobIsIgnoredAndEveryQueueStillRunsItsJobs)
{
    TProbe LProbe;
    TTaskManager LManager;
    LManager.AddTask(nullptr);
    LManager.AddImmediateTask(nullptr);
    LManager.AddHighTask(nullptr);
    LManager.AddLowTask(nullptr);
    for (const TTaskPriority LPriority :
         {TTaskPriority::Immediate, TTaskPriority::High, TTaskPriority::Normal, TTaskPriority::Low})
        LManager.AddTask(nullptr, LPriority);
    EXPECT_EQ(LManager.QueuedCount(), 0);
    // A null left in a queue would block it (or crash the manager thread).
    for (int i = 0; i < 4; ++i)
        Queue(LManager, LProbe, PriorityName(TTaskPriority(i), i), TTaskPriority(i))->SetEvent();
    // The gates were opened right after queueing, possibly before the bodies began. A set event
    // stays set until someone waits on it, so a late body passes straight through.
    ASSERT_TRUE(WaitUntil([&] { return LProbe.Destroyed.load() == 4; }));
    EXPECT_EQ(LProbe.StartedCount(), 4);
    EXPECT_EQ(LManager.QueuedCount(), 0);
    EXPECT_EQ(LManager.ExecuteCount(), 0);
}

// With nothing queued the manager thread sleeps until a job is added: the job added then still
// starts, and so does one added while the first runs.
TEST(TaskManager, AJobAddedToAnIdleManagerStarts)
{
    TProbe LProbe;
    TTaskManager LManager;
    TMainThread::Sleep(300); // the manager has found its queues empty
    const std::shared_ptr<TEvent> LFirst =
        Queue(LManager, LProbe, QStringLiteral("First"), TTaskPriority::Low);
    ASSERT_TRUE(WaitUntil([&] { return LProbe.StartedCount() == 1; }));
    Queue(LManager, LProbe, QStringLiteral("Second"), TTaskPriority::Normal)->SetEvent();
    // The first job's gate is still shut, so the one destroyed job must be Second: it ran beside
    // First instead of waiting for it.
    ASSERT_TRUE(WaitUntil([&] { return LProbe.Destroyed.load() == 1; }));
    LFirst->SetEvent();
    ASSERT_TRUE(WaitUntil([&] { return LProbe.Destroyed.load() == 2; }));
    EXPECT_EQ(LProbe.StartedNames(),
              QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
}

// --- the job base ----------------------------------------------------------------------------

namespace {
enum class TOutcome
{
    Success,
    Failure,
    Raise
};

// Ends at once in a chosen way: returning true, returning false or throwing. It lives under the
// same destructor rule as the gate job.
class TOutcomeTask final : public TTaskBase
{
public:
    TOutcomeTask(TOutcome AOutcome, std::atomic<int> &ADestroyed)
        : FOutcome(AOutcome), FDestroyed(ADestroyed)
    {
    }
    ~TOutcomeTask() override
    {
        StopBeforeDestroy();
        FDestroyed.fetch_add(1);
    }

protected:
    bool DoExecute() override
    {
        if (FOutcome == TOutcome::Raise)
            throw std::runtime_error("job failed");
        return FOutcome == TOutcome::Success;
    }

private:
    TOutcome FOutcome;
    std::atomic<int> &FDestroyed;
};
} // namespace

struct OutcomeCase
{
    const char *Name;
    TOutcome Outcome;
    // False for both a false return and an exception, since either must end in the Error status
    // and the error event.
    bool ExpectComplete;
};

class TaskOutcome : public ::testing::TestWithParam<OutcomeCase>
{
};

TEST_P(TaskOutcome, EventRunsOnMainThreadThenJobIsFreed)
{
    const OutcomeCase &LCase = GetParam();
    // The counters come before the manager so that they outlive the jobs holding references to
    // them.
    std::atomic<int> LDestroyed{0};
    std::atomic<int> LCompleted{0};
    std::atomic<int> LFailed{0};
    std::atomic<bool> LOnMain{false};
    std::atomic<bool> LFreedBeforeEvent{false};
    TTaskManager LManager;
    auto LTask = std::make_unique<TOutcomeTask>(LCase.Outcome, LDestroyed);
    LTask->SetOnComplete([&](TTaskBase *ASender) {
        LOnMain = TMainThread::IsMainThread();
        // Records whether the job was already destroyed when its event ran; the handler still uses
        // ASender, so freeing must come later.
        LFreedBeforeEvent = LDestroyed.load() > 0;
        LCompleted.fetch_add(1);
        EXPECT_EQ(ASender->Status(), TQelTaskStatus::Complete);
    });
    LTask->SetOnError([&](TTaskBase *ASender) {
        LOnMain = TMainThread::IsMainThread();
        LFreedBeforeEvent = LDestroyed.load() > 0;
        LFailed.fetch_add(1);
        EXPECT_EQ(ASender->Status(), TQelTaskStatus::Error);
    });
    LManager.AddTask(std::move(LTask));
    // Waits for the destruction, the last step, so by then the event has run and exactly one of
    // the two counters should be 1.
    ASSERT_TRUE(WaitUntil([&] { return LDestroyed.load() == 1; }));
    EXPECT_EQ(LCompleted.load(), LCase.ExpectComplete ? 1 : 0);
    EXPECT_EQ(LFailed.load(), LCase.ExpectComplete ? 0 : 1);
    EXPECT_TRUE(LOnMain.load());
    EXPECT_FALSE(LFreedBeforeEvent.load());
    EXPECT_EQ(LManager.ExecuteCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TaskOutcome,
                         ::testing::Values(OutcomeCase{"Success", TOutcome::Success, true},
                                           OutcomeCase{"Failure", TOutcome::Failure, false},
                                           OutcomeCase{"Exception", TOutcome::Raise, false}),
                         [](const ::testing::TestParamInfo<OutcomeCase> &AInfo) {
                             return AInfo.param.Name;
                         });

TEST(TaskBase, FastBodyKeepsItsFinalStatusAndStartsOnce)
{
    std::atomic<int> LDestroyed{0};
    for (int i = 0; i < 20; ++i) {
        // Lives on the stack and is started directly, without a manager, so it is destroyed at the
        // end of each round.
        TOutcomeTask LTask(TOutcome::Success, LDestroyed);
        EXPECT_EQ(LTask.Status(), TQelTaskStatus::Wait);
        EXPECT_FALSE(LTask.Cancel()) << "a job never started cannot be cancelled";
        ASSERT_TRUE(LTask.Start());
        EXPECT_FALSE(LTask.Start());
        // A body this short may finish before Start returns. Once the underlying task is complete,
        // the job's status must still be Complete and not overwritten by an earlier state; twenty
        // rounds vary the timing.
        ASSERT_TRUE(WaitUntil([&] { return LTask.Task()->Status() == TTaskStatus::Completed; }));
        EXPECT_EQ(LTask.Status(), TQelTaskStatus::Complete);
    }
}

TEST(TaskBase, SetArgsTakesKnownKeysOnly)
{
    std::atomic<int> LDestroyed{0};
    TOutcomeTask LTask(TOutcome::Success, LDestroyed);
    int LCalls = 0;
    // Typed explicitly, because a bare lambda would be passed as its own closure type rather than
    // as a TTaskNotifyEvent.
    const TTaskNotifyEvent LEvent = [&LCalls](TTaskBase *) { ++LCalls; };
    LTask.SetArgs(QStringLiteral("retry_count"), 3)
        ->SetArgs(QStringLiteral("Retry_Count"), 9)
        ->SetArgs(QStringLiteral("on_complete"), LEvent)
        ->SetArgs(QStringLiteral("on_error"), LEvent)
        ->SetArgs(QStringLiteral("on_error"), 5)
        ->SetArgs(QStringLiteral("unknown"), 7);
    // The value 9 came under a key with different letter case and is ignored, so 3 stays. Likewise
    // the number passed for on_error must not replace the handler set just before.
    EXPECT_EQ(LTask.RetryCount(), 3);
    ASSERT_TRUE(LTask.OnComplete());
    ASSERT_TRUE(LTask.OnError());
    LTask.OnComplete()(&LTask);
    LTask.OnError()(&LTask);
    EXPECT_EQ(LCalls, 2);
}

TEST(TaskManager, ClearFromAJobsOwnEventWaitsForTheOtherBodiesAndFreesThatJobAfterwards)
{
    TProbe LProbe;
    TTaskManager LManager;
    for (int i = 0; i < 3; ++i)
        Queue(LManager, LProbe, QStringLiteral("Other%1").arg(i), TTaskPriority::Normal);
    ASSERT_TRUE(WaitUntil([&] { return LProbe.StartedCount() == 3; }));
    // Places are free, so this job may be running or still queued when the clear comes; both cases
    // have to end with it freed.
    Queue(LManager, LProbe, QStringLiteral("Later"), TTaskPriority::Low);

    std::atomic<int> LDestroyed{0};
    // A plain bool suffices, as the event and the test body run on the same main thread.
    bool LReturned = false;
    auto LTask = std::make_unique<TOutcomeTask>(TOutcome::Success, LDestroyed);
    LTask->SetOnComplete([&](TTaskBase *) {
        // As a store switch or a close started from a completion would.
        LManager.ClearTasks();
        LReturned = true;
        EXPECT_EQ(LProbe.Running.load(), 0) << "a body still ran after ClearTasks returned";
        // The three Other jobs plus Later; the job whose event is running is counted separately in
        // LDestroyed.
        EXPECT_EQ(LProbe.Destroyed.load(), 4);
        EXPECT_EQ(LDestroyed.load(), 0) << "freed while its own event ran";
    });
    LManager.AddImmediateTask(std::move(LTask));
    // The job that called the clear is freed only once its event has returned, so this is awaited
    // here and not checked inside the handler.
    ASSERT_TRUE(WaitUntil([&] { return LDestroyed.load() == 1; }));
    EXPECT_TRUE(LReturned);
    EXPECT_EQ(LManager.ExecuteCount(), 0);
    EXPECT_EQ(LManager.QueuedCount(), 0);
}

TEST(TaskManager, ClearRacingAJobsStartLeavesNoJobToStartAfterIt)
{
    TProbe LProbe;
    TTaskManager LManager;
    constexpr int CRounds = 40;
    for (int i = 0; i < CRounds; ++i) {
        Queue(LManager, LProbe, QStringLiteral("Job%1").arg(i), TTaskPriority::Normal);
        // Spread over the manager's pass, so some clears meet a job being moved.
        TMainThread::Sleep((i * 37) % (TTaskManager::KPollMs + 5));
        LManager.ClearTasks();
        // May be less than i + 1, because a clear can catch a job before it starts. What matters
        // is that the number does not grow afterwards.
        const int LStarted = LProbe.StartedCount();
        // Each round adds one job and clears it, so after round i exactly i + 1 jobs have been
        // destroyed, whether or not they ever ran.
        ASSERT_EQ(LProbe.Destroyed.load(), i + 1) << "a job outlived the clear";
        ASSERT_EQ(LManager.QueuedCount() + LManager.ExecuteCount(), 0);
        // Every fifth round waits longer than one poll, so a job left behind would have time to
        // start; the other rounds go on at once to keep the test short.
        TMainThread::Sleep(i % 5 == 0 ? TTaskManager::KPollMs + 20 : 0);
        ASSERT_EQ(LProbe.StartedCount(), LStarted) << "a job started after the clear";
    }
    EXPECT_EQ(LProbe.Running.load(), 0);
}
