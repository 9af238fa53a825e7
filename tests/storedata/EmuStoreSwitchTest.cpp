/*
 * Checks that TStoreSwitcher finishes the old store's work before it runs the callback that
 * changes the image folder and the credentials. The fixture places its own task manager in the
 * core and its own cache manager among the platform services, where the switcher can find them.
 * One test leaves a background task running, one queues product updates, and one stalls an update
 * so that the switch is given up and the callback never runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <QTemporaryDir>

#include "MutationTestFixture.h"
#include "Qel.MainThread.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Model.API.Product.h"
#include "Shopify.Model.Entity.h"
#include "Shopify.StoreSwitch.h"
#include "Shopify.Tasks.h"

using namespace qel::test;

namespace {

// A download stand-in: runs until it is stopped and notes the image folder it would write to.
class TLingeringTask final : public TTaskBase
{
public:
    explicit TLingeringTask(std::shared_ptr<std::atomic<bool>> AEnded) : FEnded(std::move(AEnded))
    {
    }
    // Stops the thread while FEnded and the rest of this class still exist. Left to the base
    // destructor, DoExecute could touch members that are already gone.
    ~TLingeringTask() override { StopBeforeDestroy(); }

    std::atomic<bool> FStarted{false};

protected:
    bool DoExecute() override
    {
        FStarted = true;
        // Any result but wrSignaled keeps the loop going, so the task never ends by itself, only
        // when it is told to stop.
        while (WaitEvent().WaitFor(10) != TWaitResult::wrSignaled) {
        }
        *FEnded = true;
        return true;
    }

private:
    // Shared with the test, which reads the flag after the task has been destroyed.
    std::shared_ptr<std::atomic<bool>> FEnded;
};

class EmuStoreSwitch : public EmuMutationTest
{
protected:
    void SetUp() override
    {
        EmuMutationTest::SetUp();
        FTasks = std::make_shared<TTaskManager>();
        Core().FTaskManager = FTasks;
        FCache = std::make_shared<TCacheManager>();
        PlatformServiceAdd<ICacheManager>(FCache);
        ASSERT_TRUE(FOldDir.isValid());
        ASSERT_TRUE(FNewDir.isValid());
        ImageCache().SetCacheDir(FOldDir.path());
    }
    void TearDown() override
    {
        // Tasks end first, while the cache manager and the image folder they may use are still in
        // place.
        FTasks->ClearTasks();
        PlatformServiceRemove(ICacheManager::IID());
        FCache.reset();
        Core().FTaskManager.reset();
        FTasks.reset();
        ImageCache().SetCacheDir(QString());
        EmuMutationTest::TearDown();
    }

    // The new store's side of a switch: its image folder and credentials that the old store's
    // emulator refuses.
    void ActivateOtherStore()
    {
        ImageCache().SetCacheDir(FNewDir.path());
        Connection().SetCredentials(TShopifyCredentials::Create(QStringLiteral("other-store"),
                                                                QStringLiteral("other-key"),
                                                                QStringLiteral("shpat_other")));
    }

    QTemporaryDir FOldDir;
    QTemporaryDir FNewDir;
    std::shared_ptr<TTaskManager> FTasks;
    std::shared_ptr<TCacheManager> FCache;
};

} // namespace

TEST_F(EmuStoreSwitch, BackgroundTasksEndBeforeTheImageFolderChanges)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto task = std::make_unique<TLingeringTask>(ended);
    // Kept for polling only. The manager owns the task from here on, so the pointer must not be
    // used once the switch has ended the tasks.
    TLingeringTask *running = task.get();
    FTasks->AddTask(std::move(task));
    ASSERT_TRUE(TMainThread::WaitFor([running] { return running->FStarted.load(); }, 10000));

    bool endedFirst = false;
    QString folderSeen;
    ASSERT_TRUE(TStoreSwitcher::FromCore().Switch([&] {
        // Both values are read inside the callback and before ActivateOtherStore(), the one moment
        // when the order of the steps can be seen.
        endedFirst = ended->load();
        folderSeen = ImageCache().CacheDir();
        ActivateOtherStore();
    }));
    EXPECT_TRUE(endedFirst);
    EXPECT_EQ(folderSeen, FOldDir.path());
    EXPECT_EQ(FCache->Count(), 0);
}

TEST_F(EmuStoreSwitch, QueuedMutationsReachTheStoreUnderTheOldCredentials)
{
    const auto products = StoreProducts(3);
    ASSERT_EQ(products.size(), 3);
    // Drops the requests made so far, so the log holds only what the queued updates send.
    Emulator().ClearRequests();
    TModelProductApiData model;
    for (const auto &product : products) {
        TEntityProduct entity(QStringLiteral("products"));
        entity.CreateField(QStringLiteral("id"))->SetFieldValue(product.ID);
        entity.CreateField(QStringLiteral("title"))->SetValue(QStringLiteral("Before the switch"));
        ASSERT_TRUE(model.Update(&entity));
    }
    ASSERT_TRUE(TStoreSwitcher::FromCore().Switch([this] { ActivateOtherStore(); }));
    EXPECT_FALSE(FController->IsWorking());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
    const auto updates = CallsOf(QStringLiteral("productUpdate"));
    ASSERT_EQ(updates.size(), 3);
    // The emulator refuses the other store's token, so a status of 200 shows that the update still
    // went out under the old credentials.
    for (const TRecordedCall &call : updates)
        EXPECT_EQ(call.Status, 200);
}

TEST_F(EmuStoreSwitch, GivenUpWaitChangesNothing)
{
    const auto products = StoreProducts(1);
    // The update hangs for 3000 ms, so it is still pending when the switch is tried.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("stall"), 1, QStringLiteral("/admin/"), 3000));
    TModelProductApiData model;
    TEntityProduct entity(QStringLiteral("products"));
    entity.CreateField(QStringLiteral("id"))->SetFieldValue(products.value(0).ID);
    entity.CreateField(QStringLiteral("title"))->SetValue(QStringLiteral("Stalled"));
    ASSERT_TRUE(model.Update(&entity));
    ASSERT_TRUE(TStoreSwitcher::FromCore().HasPendingMutations());

    bool activated = false;
    // The second callback says whether to go on waiting; its false makes Switch return false
    // without activating anything.
    EXPECT_FALSE(
        TStoreSwitcher::FromCore().Switch([&] { activated = true; }, [] { return false; }, 10));
    EXPECT_FALSE(activated);
    EXPECT_EQ(ImageCache().CacheDir(), FOldDir.path());
    // Lets the stalled update finish before TearDown removes the managers.
    ASSERT_TRUE(WaitIdle());
}
