/*
 * Runs scripted probe tasks through TCacheManager against an emulated store and checks which task
 * runs when, how it ends and when it is freed. Probes write pages, completions and their own
 * destruction to a log shared with the fixture, and the tests compare its order. Pages run off the
 * main thread while completions wait for the main thread's queue, so tests wait through
 * TMainThread to let them happen. Events used as gates hold a page in progress, which makes the
 * order repeatable. The ID tests compare the batches requested with the IDs handed in.
 */
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include "CacheTaskTestSupport.h"
#include "Qel.MainThread.h"
#include "Shopify.CacheManager.h"
#include "Shopify.CacheTask.Images.h"
#include "Shopify.Classes.h"
#include "Shopify.Grid.Thumbs.Product.h"
#include "Shopify.Grid.Thumbs.Requests.h"
#include "Shopify.Grid.Thumbs.h"
#include "StoreCoreFixture.h"
#include "TestTexts.h"

namespace {
// What the probe tasks did, in order: "A page", "A complete", "A freed Error".
class TProbeLog final
{
public:
    void Add(const QString &AEntry)
    {
        std::lock_guard guard(FLock);
        FEntries.append(AEntry);
    }
    // Returns a copy made under the lock, so a test can search it while a task's thread goes on
    // appending.
    QStringList Entries() const
    {
        std::lock_guard guard(FLock);
        return FEntries;
    }
    bool Contains(const QString &AEntry) const { return Entries().contains(AEntry); }

private:
    mutable std::mutex FLock;
    QStringList FEntries;
};

// The tests fill this by position, as in {2, false, false, gate}, so reordering the fields changes
// what the scripts mean.
struct TProbeScript
{
    int Pages = 1;                 // pages until Complete
    bool EndWithoutResult = false; // the page writer returns false without completing
    bool CompleteOnStop = false;   // the page ends (Complete) only when a stop is asked for
    std::shared_ptr<TEvent> Gate;  // each page waits for it (or for a stop)
    std::function<void()> OnComplete = nullptr; // runs inside DoOnComplete
};

// A cache task that asks for the shop once per page and logs what it does.
class TProbeTask final : public TCacheTask
{
public:
    // ALabel marks the log entries and AName is what the manager looks up; two probes may share a
    // name and still be told apart in the log.
    TProbeTask(const QString &ALabel, const QString &AName, TCacheTaskGroup AGroup,
               std::shared_ptr<TProbeLog> ALog, TProbeScript AScript = {})
        : FLabel(ALabel), FName(AName), FGroup(AGroup), FLog(std::move(ALog)),
          FScript(std::move(AScript))
    {
    }
    ~TProbeTask() override
    {
        // Must come first: a running page still uses this class's overrides and fields, which are
        // gone once the destructor ends. It also settles the status logged next.
        StopBeforeDestroy();
        FLog->Add(FLabel + QStringLiteral(" freed ") + StatusName(Status()));
    }

    static QString StatusName(TQelTaskStatus AStatus)
    {
        switch (AStatus) {
        case TQelTaskStatus::Execute:
            return QStringLiteral("Execute");
        case TQelTaskStatus::Wait:
            return QStringLiteral("Wait");
        case TQelTaskStatus::Complete:
            return QStringLiteral("Complete");
        case TQelTaskStatus::Error:
            return QStringLiteral("Error");
        case TQelTaskStatus::Canceled:
            break;
        }
        return QStringLiteral("Canceled");
    }

protected:
    QString BuildQuery() override { return QStringLiteral("query { shop { name } }"); }
    // True asks for another page and false ends the run. Ending counts as success only if the
    // status was set to Complete first; a bare false leaves the task in Error.
    bool DoUpdateCacheData(const qel::TJson &AData) override
    {
        if (!AData.contains("shop"))
            return false;
        // Logged before any waiting, so a test that sees this entry knows the page is in progress
        // and, with an unset gate, held there.
        FLog->Add(FLabel + QStringLiteral(" page"));
        if (FScript.CompleteOnStop) {
            // The result is ignored: the page completes after a stop request, or after 20 seconds
            // without one.
            WaitEvent().WaitFor(20000);
            SetStatus(TQelTaskStatus::Complete);
            return false;
        }
        if (FScript.Gate) {
            // Waits in slices of 10 ms so that a stop request also ends the wait; otherwise
            // stopping a task whose gate is never set would hang.
            while (FScript.Gate->WaitFor(10) != TWaitResult::wrSignaled && !WaitEvent().IsSet()) {
            }
        }
        if (FScript.EndWithoutResult)
            return false;
        // With Pages = 2 the first page counts to 1 and returns true, the second counts to 2 and
        // completes. The count is a field, so it survives a stop and the task resumes where it
        // was.
        if (++FPages >= FScript.Pages) {
            SetStatus(TQelTaskStatus::Complete);
            return false;
        }
        return true;
    }
    void DoOnComplete() override
    {
        FLog->Add(FLabel + QStringLiteral(" complete"));
        if (FScript.OnComplete) {
            FScript.OnComplete();
            // Reads fields after the hook, so the task must outlive whatever the hook does, even
            // clearing the manager.
            FLog->Add(FLabel + QStringLiteral(" complete returned"));
        }
    }
    QString GetTaskName() const override { return FName; }
    TCacheTaskGroup GetGroup() const override { return FGroup; }

private:
    QString FLabel;
    QString FName;
    TCacheTaskGroup FGroup = 0;
    std::shared_ptr<TProbeLog> FLog;
    TProbeScript FScript;
    int FPages = 0;
};

class EmuCacheManager : public qel::test::EmuStoreCoreTest
{
protected:
    void TearDown() override
    {
        // Frees the manager and its tasks before the base class takes down the store environment
        // they work with.
        FManager.reset();
        qel::test::EmuStoreCoreTest::TearDown();
    }

    std::unique_ptr<TProbeTask> Probe(const QString &ALabel, TCacheTaskGroup AGroup,
                                      TProbeScript AScript = {})
    {
        return std::make_unique<TProbeTask>(ALabel, ALabel, AGroup, FLog, std::move(AScript));
    }
    bool WaitForLog(const QString &AEntry)
    {
        // A plain sleep would not do here: completions are delivered through the main thread's
        // queue, which has to run during the wait.
        return TMainThread::WaitFor([&] { return FLog->Contains(AEntry); }, 20000);
    }
    bool WaitUntilEmpty()
    {
        return TMainThread::WaitFor([&] { return FManager->Count() == 0; }, 20000);
    }
    QStringList Pages() const { return FLog->Entries().filter(QStringLiteral(" page")); }

    // Shared with the probes, so an entry written by a destructor still has a log to go to.
    std::shared_ptr<TProbeLog> FLog = std::make_shared<TProbeLog>();
    std::unique_ptr<TCacheManager> FManager = std::make_unique<TCacheManager>();
};
} // namespace

TEST_F(EmuCacheManager, TaskOfTheActiveGroupRunsNextEvenWhenAddedLater)
{
    const auto gate = std::make_shared<TEvent>();
    FManager->AddTask(Probe(QStringLiteral("A"), 1, {1, false, false, gate}), true);
    ASSERT_TRUE(WaitForLog(QStringLiteral("A page")));
    FManager->AddTask(Probe(QStringLiteral("C"), 1), false);
    FManager->AddTask(Probe(QStringLiteral("B"), 2), false);
    // A is held by its gate, so the switch happens while it runs: A stays active, and B then
    // overtakes C, which was queued earlier but is in group 1.
    FManager->SetActiveGroup(2);
    EXPECT_EQ(FManager->ActiveTask()->TaskName(), QStringLiteral("A"));

    gate->SetEvent();
    ASSERT_TRUE(WaitUntilEmpty());
    EXPECT_EQ(Pages(), qel::Texts({"A page", "B page", "C page"}));
    for (const char *label : {"A", "B", "C"}) {
        EXPECT_TRUE(FLog->Contains(QLatin1String(label) + QStringLiteral(" complete")));
        EXPECT_TRUE(FLog->Contains(QLatin1String(label) + QStringLiteral(" freed Complete")));
    }
}

TEST_F(EmuCacheManager, StartingTheActiveNameDoesNothingEvenWhenStoppedAndItResumesLater)
{
    const auto gate = std::make_shared<TEvent>();
    FManager->AddTask(Probe(QStringLiteral("A"), 1, {2, false, false, gate}), true);
    ASSERT_TRUE(WaitForLog(QStringLiteral("A page")));
    TCacheTask *taskA = FManager->FindTask(QStringLiteral("A"));
    ASSERT_NE(taskA, nullptr);

    // The gate is still unset, so the page ends because of the stop. It counts as page 1 of 2,
    // which leaves the task in Wait and not Complete.
    taskA->Stop();
    EXPECT_EQ(taskA->Status(), TQelTaskStatus::Wait);
    FManager->StartTask(QStringLiteral("A"));
    EXPECT_EQ(taskA->Status(), TQelTaskStatus::Wait);
    EXPECT_FALSE(taskA->IsRunning());

    // Opened before B is added, so A's second page is not held when A resumes after B.
    gate->SetEvent();
    FManager->AddTask(Probe(QStringLiteral("B"), 1), true);
    ASSERT_TRUE(WaitUntilEmpty());
    // A's second page comes after B: the stopped task continued where it was.
    EXPECT_EQ(Pages(), qel::Texts({"A page", "B page", "A page"}));
    EXPECT_TRUE(FLog->Contains(QStringLiteral("A freed Complete")));
}

TEST_F(EmuCacheManager, TaskThatEndsWhileBeingStoppedKeepsItsFinalStatus)
{
    FManager->AddTask(Probe(QStringLiteral("A"), 1, {1, false, true, nullptr}), true);
    ASSERT_TRUE(WaitForLog(QStringLiteral("A page")));
    // The manager may free the task while Stop waits for its end: it is not touched after.
    FManager->ActiveTask()->Stop();
    // Checked straight after Stop, without a further wait: the completion has to have run by the
    // time Stop returns.
    EXPECT_TRUE(FLog->Contains(QStringLiteral("A complete")));
    ASSERT_TRUE(WaitUntilEmpty());
    EXPECT_EQ(FLog->Entries(), qel::Texts({"A page", "A complete", "A freed Complete"}));
}

TEST_F(EmuCacheManager, FinishedTaskIsSkippedSoANewTaskOfTheSameNameRuns)
{
    // Both probes are named "media"; the labels A1 and A2 keep their entries apart.
    FManager->AddTask(
        std::make_unique<TProbeTask>(QStringLiteral("A1"), QStringLiteral("media"), 1, FLog), true);
    TCacheTask *first = FManager->FindTask(QStringLiteral("media"));
    ASSERT_NE(first, nullptr);
    // Without running the main thread's queue: the first task has completed, its completion
    // and terminate calls wait for the main thread.
    for (int i = 0; i < 2000 && first->Status() != TQelTaskStatus::Complete; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop gives up after 2000 waits of 10 ms, about 20 seconds, and then fails here. Reading
    // the first task is still valid because it is freed only once the main thread's queue runs.
    ASSERT_EQ(first->Status(), TQelTaskStatus::Complete);
    EXPECT_EQ(FManager->FindTask(QStringLiteral("media")), nullptr);

    FManager->AddTask(
        std::make_unique<TProbeTask>(QStringLiteral("A2"), QStringLiteral("media"), 1, FLog), true);
    ASSERT_TRUE(WaitUntilEmpty());
    EXPECT_EQ(FLog->Entries(), qel::Texts({"A1 page", "A1 complete", "A1 freed Complete", "A2 page",
                                           "A2 complete", "A2 freed Complete"}));
}

TEST_F(EmuCacheManager, BodyEndingWithoutResultFailsAndTheNextTaskRuns)
{
    // The page returns false before it is counted, so Complete is never set although the script
    // has just one page.
    FManager->AddTask(Probe(QStringLiteral("A"), 1, {1, true, false, nullptr}), true);
    FManager->AddTask(Probe(QStringLiteral("B"), 1), false);
    ASSERT_TRUE(WaitUntilEmpty());
    EXPECT_TRUE(FLog->Contains(QStringLiteral("A freed Error")));
    EXPECT_FALSE(FLog->Contains(QStringLiteral("A complete")));
    EXPECT_TRUE(FLog->Contains(QStringLiteral("B freed Complete")));
}

TEST_F(EmuCacheManager, ClearStopsTheRunningTaskAndFreesEveryTask)
{
    const auto gate = std::make_shared<TEvent>();
    // Two pages are needed: with one, the page cut short by Clear would count as the last and the
    // task would be freed as Complete, not Wait. The gate is never set, so only the stop can end
    // the page.
    FManager->AddTask(Probe(QStringLiteral("A"), 1, {2, false, false, gate}), true);
    FManager->AddTask(Probe(QStringLiteral("B"), 1), false);
    ASSERT_TRUE(WaitForLog(QStringLiteral("A page")));
    FManager->Clear();
    EXPECT_EQ(FManager->Count(), 0);
    EXPECT_EQ(FManager->ActiveTask(), nullptr);
    TMainThread::Sleep(200); // a late terminate call must start nothing
    EXPECT_EQ(FLog->Entries(), qel::Texts({"A page", "A freed Wait", "B freed Wait"}));
}

TEST_F(EmuCacheManager, ClearFromATasksOwnCompletionReturnsAndFreesItAfterwards)
{
    const auto gate = std::make_shared<TEvent>();
    bool cleared = false;
    TProbeScript script;
    // Captures locals by reference, which holds because the hook runs on the main thread inside
    // the WaitForLog below, while they are still in scope.
    script.OnComplete = [&] {
        // As a store switch or a close started from a completion would.
        FManager->Clear();
        cleared = true;
        EXPECT_EQ(FManager->Count(), 0);
        EXPECT_FALSE(FLog->Contains(QStringLiteral("A freed Complete")))
            << "freed while its own completion ran";
    };
    FManager->AddTask(Probe(QStringLiteral("A"), 1, script), true);
    FManager->AddTask(Probe(QStringLiteral("B"), 1, {2, false, false, gate}), false);
    // Waits for the freed entry and not for an empty manager, since the count is already 0 inside
    // the hook, before A is freed.
    ASSERT_TRUE(WaitForLog(QStringLiteral("A freed Complete")));
    EXPECT_TRUE(cleared);
    // B is freed within Clear, but A only after its hook has returned.
    EXPECT_EQ(FLog->Entries(), qel::Texts({"A page", "A complete", "B freed Wait",
                                           "A complete returned", "A freed Complete"}));
    TMainThread::Sleep(200); // a late terminate call must start nothing
    EXPECT_EQ(FManager->ActiveTask(), nullptr);
    EXPECT_FALSE(FLog->Contains(QStringLiteral("B page")));
}

TEST_F(EmuCacheManager, TaskWithoutTheStoreServicesFails)
{
    PlatformServiceRemove(IShopifyConnection::IID());
    FManager->AddTask(Probe(QStringLiteral("A"), 1), true);
    ASSERT_TRUE(WaitUntilEmpty());
    // No page entry: the task fails before any reply reaches the probe.
    EXPECT_EQ(FLog->Entries(), qel::Texts({"A freed Error"}));
}

// --- tasks for lists of IDs -----------------------------------------------------------------

namespace {
// Asks for the nodes of each batch and logs how many came back.
class TProbeIDTask final : public TShopifyIDCacheTask
{
public:
    explicit TProbeIDTask(std::shared_ptr<TProbeLog> ALog) : FLog(std::move(ALog)) {}
    ~TProbeIDTask() override { StopBeforeDestroy(); }

protected:
    QString BuildQuery() override
    {
        // Moves the next waiting IDs into the current batch, so it must run once for each query
        // built.
        TakeBatch();
        return QStringLiteral("query ($ids: [ID!]!) { nodes(ids: $ids) { id } }");
    }
    bool DoUpdateCacheData(const qel::TJson &AData) override
    {
        if (!AData.contains("nodes"))
            return false;
        // Counts the nodes in the reply, not the IDs sent; the tests check the sent IDs
        // separately.
        FLog->Add(QString::number(AData["nodes"].size()));
        return FinishBatchAndNotify(new TMessageProductCacheTaskChange());
    }
    QString GetTaskName() const override { return QStringLiteral("probe_ids"); }

private:
    std::shared_ptr<TProbeLog> FLog;
};

// Reads the IDs in one request without paging, in the order the store returns them. A store with
// fewer products gives a shorter list, so callers check the size where it matters.
QStringList ProductIDs(qel::StoreEmulator &AEmulator, int ACount)
{
    QStringList ids;
    for (const QJsonValue &node : qel::test::ConnectionNodes(
             AEmulator.GraphQL(
                 QStringLiteral("query { products(first: %1) { edges { node { id } } } }")
                     .arg(ACount)),
             "products"))
        ids.append(node[QStringLiteral("id")].toString());
    return ids;
}
} // namespace

TEST_F(EmuCacheManager, WaitingIDsAreFetchedInBatchesOfAHundredEachOnce)
{
    ASSERT_TRUE(Emulator().Reset(1, 250));
    const QStringList ids = ProductIDs(Emulator(), 250);
    ASSERT_EQ(ids.size(), 250);
    auto task = std::make_unique<TProbeIDTask>(FLog);
    task->AppendCacheIDs(ids);
    task->AppendCacheIDs(ids.mid(10, 5)); // waiting already
    EXPECT_EQ(task->CacheIDsCount(), 250);
    // Forgets the requests made while preparing, so that only the task's own batches are counted
    // below.
    ASSERT_TRUE(Emulator().ClearRequests());

    FManager->AddTask(std::move(task), true);
    ASSERT_TRUE(WaitUntilEmpty());
    // 250 waiting IDs make batches of 100, 100 and 50; the five repeated ones add nothing.
    EXPECT_EQ(FLog->Entries(), qel::Texts({"100", "100", "50"}));
    const QList<QStringList> batches = qel::test::RequestedIDs(Emulator());
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0], ids.mid(0, 100));
    EXPECT_EQ(batches[1], ids.mid(100, 100));
    EXPECT_EQ(batches[2], ids.mid(200, 50));
}

TEST_F(EmuCacheManager, IDTaskWithNothingWaitingCompletesWithoutARequest)
{
    ASSERT_TRUE(Emulator().ClearRequests());
    FManager->AddTask(std::make_unique<TProbeIDTask>(FLog), true);
    ASSERT_TRUE(WaitUntilEmpty());
    EXPECT_TRUE(FLog->Entries().isEmpty());
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/api/")).isEmpty());
}

// Needs no store, as the task is never started. Appending 2, 1, 2 keeps 2, 1, and then 1, 3 adds
// only the 3: an ID keeps its first place.
TEST(CacheTaskIDs, AppendingKeepsTheOrderAndDropsWaitingIDs)
{
    TProbeIDTask task(std::make_shared<TProbeLog>());
    task.AppendCacheIDs({QStringLiteral("gid://shopify/Product/2"),
                         QStringLiteral("gid://shopify/Product/1"),
                         QStringLiteral("gid://shopify/Product/2")});
    task.AppendCacheIDs(
        {QStringLiteral("gid://shopify/Product/1"), QStringLiteral("gid://shopify/Product/3")});
    EXPECT_EQ(task.CacheIDs(), qel::Texts({"gid://shopify/Product/2", "gid://shopify/Product/1",
                                           "gid://shopify/Product/3"}));
}

TEST_F(EmuCacheManager, IDTaskThatHasCompletedRefusesNewIDsSoNoneIsLost)
{
    ASSERT_TRUE(Emulator().Reset(1, 10));
    const QStringList ids = ProductIDs(Emulator(), 10);
    TProbeIDTask task(FLog);
    ASSERT_TRUE(task.AppendCacheIDs(ids.mid(0, 3)));
    ASSERT_TRUE(task.Start());
    ASSERT_TRUE(TMainThread::WaitFor([&] { return !task.IsRunning(); }, 20000));
    ASSERT_EQ(task.Status(), TQelTaskStatus::Complete);
    // The refusal tells the caller to hand the ID to a new task; accepted here, it would wait in a
    // task that has already ended.
    EXPECT_FALSE(task.AppendCacheIDs(ids.mid(3, 1)));
    EXPECT_TRUE(task.CacheIDs().isEmpty());
}

// The grid asks for pictures while the media task ends: every ID asked for is fetched, by the
// running task or by a new one.
TEST_F(EmuCacheManager, IDsAskedForWhileTheIDTaskEndsAreAllFetched)
{
    ASSERT_TRUE(Emulator().Reset(1, 250));
    const QStringList ids = ProductIDs(Emulator(), 250);
    ASSERT_EQ(ids.size(), 250);
    // The request hook takes a shared manager, so the fixture's one is moved out and replaced by a
    // fresh one.
    std::shared_ptr<ICacheManager> manager(std::move(FManager));
    FManager = std::make_unique<TCacheManager>();
    qel::InstallThumbsCacheRequests(manager);
    ASSERT_TRUE(Emulator().ClearRequests());
    const qel::TThumbsRequestMissing request = qel::ThumbsRequestMissing();
    ASSERT_TRUE(bool(request));
    // Each batch ends with a reply; the next ID comes at a spread of moments around it.
    for (int i = 0; i < ids.size(); ++i) {
        request(TProductGridThumbs::KTaskName, {ids[i]});
        // Pauses cycle through 0 to 6 ms, so IDs arrive before, during and after the end of a
        // batch.
        TMainThread::Sleep(i % 7);
    }
    // FindTask skips completed tasks, so null means no unfinished media task is left, not that the
    // last one has been freed.
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] { return manager->FindTask(TProductGridThumbs::KTaskName) == nullptr; }, 60000));
    QStringList fetched;
    for (const QStringList &batch : qel::test::RequestedIDs(Emulator()))
        fetched.append(batch);
    // Checks only that an ID was requested at least once; repeats across tasks are not counted as
    // failures.
    for (const QString &id : ids)
        EXPECT_TRUE(fetched.contains(id)) << id.toStdString() << " was never fetched";
    // TearDown resets only FManager, so this manager is cleared here, while the store is still up,
    // and the installed hook is then dropped.
    manager->Clear();
    qel::InstallThumbsCacheRequests(nullptr);
}
