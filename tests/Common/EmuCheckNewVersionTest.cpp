/*
 * Runs the new-version check against the emulator's update service and watches whether it
 * broadcasts. The fixture points the program settings at that service, subscribes to the version
 * message and counts its arrivals, while the emulator's request log shows whether the service was
 * asked. One parameterised test lets the check run to its end, and the others stop or restart it
 * during the wait that comes before its request.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Qel.CheckNewVersion.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Redirector.h"
#include "Qel.Threading.h"
#include "StoreEmulator.h"

namespace {
struct TVersionCase
{
    const char *Name;
    QString LatestVersion; // offered by the maker
    QString ServicePath;   // empty: the update service itself
    int Status;
    int Messages;
};

// GoogleTest finds this overload by argument type, so a failing case is reported by its name
// instead of a byte dump.
void PrintTo(const TVersionCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuCheckNewVersion : public qel::StoreEmulatorTest
{
protected:
    void SetUp() override
    {
        qel::StoreEmulatorTest::SetUp();
        UseProgramSettings();
        SetServicePath(QString());
        qel::SetURLProductSource([] {
            return qel::TURLProduct{QStringLiteral("kd_shopify"), QString()};
        });
        FSubscription = qel::TMessageSubscription::Make<TMessageIsNewVersion>(
            [this](const void *ASender, const TMessageIsNewVersion &) {
                EXPECT_TRUE(TMainThread::IsMainThread());
                EXPECT_EQ(ASender, static_cast<const void *>(&FCheck));
                ++FMessages;
            });
    }
    // The task is stopped first, because its message handler uses this fixture; only then are the
    // subscription and the emulator behind them taken down.
    void TearDown() override
    {
        FCheck.StopTask();
        FSubscription.Reset();
        qel::SetURLProductSource(nullptr);
        qel::StoreEmulatorTest::TearDown();
    }
    void SetServicePath(const QString &APath)
    {
        const QString LUrl =
            APath.isEmpty() ? Emulator().UpdateServiceUrl() : Emulator().HttpsBaseUrl() + APath;
        qel::ProgramSettings::SetValue(QStringLiteral("Web/UpdateServiceUrl"), LUrl);
    }
    int MakerRequests() { return int(Emulator().Requests(QStringLiteral("/maker")).size()); }

    TCheckNewVersion FCheck;
    qel::TMessageSubscription FSubscription;
    int FMessages = 0;
};

class EmuCheckNewVersionReply : public EmuCheckNewVersion,
                                public ::testing::WithParamInterface<TVersionCase>
{
};

TEST_P(EmuCheckNewVersionReply, BroadcastsOnlyForANewerVersion)
{
    ASSERT_TRUE(Emulator().SetMaker(
        QJsonObject{{QStringLiteral("latestVersion"), GetParam().LatestVersion}}));
    SetServicePath(GetParam().ServicePath);
    // Shortens the wait before the request; the stop tests leave the step alone so that their stop
    // arrives while the check is still waiting.
    FCheck.SetWaitStepMs(1);
    FCheck.Run();
    const ITask LTask = FCheck.Task();
    ASSERT_TRUE(LTask);
    ASSERT_TRUE(LTask->Wait(30000));
    // Work queued for the main thread has to run before the messages are counted.
    TMainThread::ProcessQueued(10);
    // A 404 reply also ends as Completed; it shows only in the missing broadcast.
    EXPECT_EQ(LTask->Status(), TTaskStatus::Completed);
    const QJsonArray LRequests = Emulator().Requests(QStringLiteral("/maker"));
    ASSERT_EQ(LRequests.size(), 1);
    EXPECT_EQ(LRequests.at(0).toObject().value(QStringLiteral("status")).toInt(),
              GetParam().Status);
    EXPECT_EQ(FMessages, GetParam().Messages);
    if (GetParam().Messages > 0) {
        EXPECT_TRUE(FCheck.Request().Response().IsNewVersion);
        EXPECT_EQ(FCheck.Request().Response().NewVersion, GetParam().LatestVersion);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Emu, EmuCheckNewVersionReply,
    ::testing::Values(TVersionCase{"Newer", QStringLiteral("99.0.0.0"), QString(), 200, 1},
                      TVersionCase{"NotNewer", QStringLiteral("0.0.1"), QString(), 200, 0},
                      TVersionCase{"NotFound", QStringLiteral("99.0.0.0"),
                                   QStringLiteral("/maker/no-such-service.php"), 404, 0}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuCheckNewVersion, StopDuringTheWaitSendsNoRequest)
{
    FCheck.Run();
    const ITask LTask = FCheck.Task();
    FCheck.StopTask();
    // Checked without a Wait, so StopTask itself must not return before the task has finished.
    EXPECT_TRUE(IsTaskFinished(LTask->Status()));
    EXPECT_EQ(MakerRequests(), 0);
    EXPECT_EQ(FMessages, 0);
}

// The shut-down asks first and waits later: the task ends on its own, long before its wait.
TEST_F(EmuCheckNewVersion, RequestStopDuringTheWaitEndsTheTaskWithoutARequest)
{
    FCheck.Run();
    const ITask LTask = FCheck.Task();
    FCheck.RequestStop();
    ASSERT_TRUE(LTask->Wait(2000));
    EXPECT_EQ(LTask->Status(), TTaskStatus::Completed);
    EXPECT_EQ(MakerRequests(), 0);
    EXPECT_EQ(FMessages, 0);
}

TEST_F(EmuCheckNewVersion, SecondRunDuringTheWaitStartsNoSecondCheck)
{
    FCheck.Run();
    const ITask LFirst = FCheck.Task();
    FCheck.Run();
    EXPECT_EQ(FCheck.Task(), LFirst);
    FCheck.StopTask();
    // A finished check may be started again.
    FCheck.SetWaitStepMs(1);
    // This last run is left to TearDown, which stops it.
    FCheck.Run();
    EXPECT_NE(FCheck.Task(), LFirst);
}
} // namespace
