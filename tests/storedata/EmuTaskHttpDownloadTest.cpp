/*
 * Runs TTaskHttpDownload in a task manager and checks which event each HTTP status raises, and
 * that a stalled transfer ends quickly and without an event when it is stopped. The tests use a
 * subclass that raises a counter in its destructor, which tells them that the manager has freed
 * the task. After that the task and its stream are gone, so the event handler copies what the
 * checks need.
 */
#include <atomic>
#include <memory>

#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.Tasks.Http.h"
#include "StoreEmulator.h"

namespace {
// A download that counts its destruction, so a test sees the manager free it.
class TCountedDownload final : public TTaskHttpDownload
{
public:
    explicit TCountedDownload(std::atomic<int> &ADestroyed) : FDestroyed(ADestroyed) {}
    ~TCountedDownload() override
    {
        // The thread has to be finished before the counter goes up, since a test takes the counter
        // as proof that nothing of the task is left.
        StopBeforeDestroy();
        FDestroyed.fetch_add(1);
    }

private:
    // Belongs to the test and must outlive the task. The tests therefore declare the counter
    // before the manager.
    std::atomic<int> &FDestroyed;
};

class EmuTaskHttpDownloadBase : public qel::StoreEmulatorTest
{
protected:
    void SetUp() override
    {
        qel::StoreEmulatorTest::SetUp();
        UseProgramSettings();
        // Far above the stall of the tests: only a cancel may end a stalled transfer.
        qel::ProgramSettings::SetValue(QStringLiteral("Http/StallSeconds"), 120);
    }
};

struct DownloadCase
{
    const char *Name;
    // Picks the address and the expected outcome: true stands for 200 and Complete, false for 404
    // and Error.
    bool Found;
};

class EmuTaskHttpDownload : public EmuTaskHttpDownloadBase,
                            public ::testing::WithParamInterface<DownloadCase>
{
};
} // namespace

TEST_P(EmuTaskHttpDownload, StatusDecidesTheEventAndTheStreamHoldsTheBody)
{
    const DownloadCase &LCase = GetParam();
    std::atomic<int> LDestroyed{0};
    TQelTaskStatus LStatus = TQelTaskStatus::Wait;
    QByteArray LBody;
    int LCode = 0;
    bool LOnMain = false;
    // Serves both events, so the recorded status, and not the handler that ran, tells the outcome.
    const TTaskNotifyEvent LRecord = [&](TTaskBase *ASender) {
        auto *LTask = static_cast<TTaskHttpDownload *>(ASender);
        LStatus = LTask->Status();
        LCode = LTask->StatusCode();
        // The cast relies on the stream the task has by default; a test that set another kind of
        // stream could not use this handler.
        LBody = static_cast<QBuffer *>(LTask->Stream())->data();
        LOnMain = TMainThread::IsMainThread();
    };

    // Declared after the variables that the handler captures, so it is destroyed before them.
    TTaskManager LManager;
    auto LTask = std::make_unique<TCountedDownload>(LDestroyed);
    LTask->SetUrl(LCase.Found
                      ? Emulator().InstallerUrl()
                      : Emulator().HttpBaseUrl() + QStringLiteral("/cdn/shop/files/media-1.png"));
    LTask->SetOnComplete(LRecord);
    LTask->SetOnError(LRecord);
    LManager.AddTask(std::move(LTask));
    // Waits for the destruction and not for the event, as the task is freed only after its handler
    // has run. The handler needs the main thread, so this wait also has to deliver queued calls.
    ASSERT_TRUE(TMainThread::WaitFor([&] { return LDestroyed.load() == 1; }, 20000));

    EXPECT_TRUE(LOnMain);
    // Holds for the 404 as well: the body of an error page goes into the stream too.
    EXPECT_FALSE(LBody.isEmpty());
    if (LCase.Found) {
        EXPECT_EQ(LStatus, TQelTaskStatus::Complete);
        EXPECT_EQ(LCode, 200);
    } else {
        EXPECT_EQ(LStatus, TQelTaskStatus::Error);
        EXPECT_EQ(LCode, 404);
    }
}

INSTANTIATE_TEST_SUITE_P(Emu, EmuTaskHttpDownload,
                         ::testing::Values(DownloadCase{"Found", true},
                                           DownloadCase{"NotFound", false}),
                         [](const ::testing::TestParamInfo<DownloadCase> &AInfo) {
                             return AInfo.param.Name;
                         });

namespace {
enum class TStopBy
{
    Cancel,
    ClearTasks,
    ManagerDestroyed
};

struct StopCase
{
    const char *Name;
    TStopBy StopBy;
};

class EmuTaskHttpDownloadStall : public EmuTaskHttpDownloadBase,
                                 public ::testing::WithParamInterface<StopCase>
{
};
} // namespace

TEST_P(EmuTaskHttpDownloadStall, StoppingAbortsTheStalledTransferAtOnce)
{
    // 60 seconds lie below the 120 of Http/StallSeconds and above the 30 allowed further down, so
    // neither a timeout nor the emulator can end the transfer in time to pass.
    const int CStallMs = 60000;
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("stall"), 1, QStringLiteral("/maker/"), CStallMs));
    std::atomic<int> LDestroyed{0};
    std::atomic<int> LEvents{0};
    auto LManager = std::make_unique<TTaskManager>();
    auto LOwned = std::make_unique<TCountedDownload>(LDestroyed);
    TCountedDownload *LTask = LOwned.get();
    LTask->SetUrl(Emulator().InstallerUrl());
    LTask->SetOnComplete([&](TTaskBase *) { LEvents.fetch_add(1); });
    LTask->SetOnError([&](TTaskBase *) { LEvents.fetch_add(1); });
    LManager->AddTask(std::move(LOwned));
    // The reply has begun and then went silent.
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] { return !Emulator().Requests(QStringLiteral("/maker/download")).isEmpty(); }, 10000));
    // The request is logged before the reply reaches the task, so a short pause lets the transfer
    // run into the stall.
    TMainThread::Sleep(300);
    ASSERT_EQ(LDestroyed.load(), 0);

    QElapsedTimer LTimer;
    LTimer.start();
    switch (GetParam().StopBy) {
    case TStopBy::Cancel:
        // Cancel only asks the task to stop, so the end has to be waited for. The two other ways
        // have destroyed the task by the time they return.
        ASSERT_TRUE(LTask->Cancel());
        ASSERT_TRUE(TMainThread::WaitFor([&] { return !LTask->Processing(); }, CStallMs / 2));
        EXPECT_EQ(LTask->Status(), TQelTaskStatus::Canceled);
        break;
    case TStopBy::ClearTasks:
        LManager->ClearTasks();
        EXPECT_EQ(LDestroyed.load(), 1);
        break;
    case TStopBy::ManagerDestroyed:
        LManager.reset();
        EXPECT_EQ(LDestroyed.load(), 1);
        break;
    }
    // Well below the stall: the stop, not the emulator closing the line, ended the transfer.
    EXPECT_LT(LTimer.elapsed(), CStallMs / 2);
    // Does nothing if the manager is already gone. In the other cases it shows that the task is
    // not freed a second time, as the counter stays at 1.
    LManager.reset();
    EXPECT_EQ(LDestroyed.load(), 1);
    // Stopping is neither a success nor an error, so no handler may have run.
    EXPECT_EQ(LEvents.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Emu, EmuTaskHttpDownloadStall,
                         ::testing::Values(StopCase{"Cancel", TStopBy::Cancel},
                                           StopCase{"ClearTasks", TStopBy::ClearTasks},
                                           StopCase{"ManagerDestroyed", TStopBy::ManagerDestroyed}),
                         [](const ::testing::TestParamInfo<StopCase> &AInfo) {
                             return AInfo.param.Name;
                         });
