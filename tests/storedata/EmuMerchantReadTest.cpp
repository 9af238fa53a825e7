/*
 * Reads the shop's name from the store emulator the way a merchant's own read does, and checks how
 * often it is sent, what it costs and how it holds back the background fill of the product cache.
 * The fixture registers one throttle manager as the platform service and keeps a pointer to it, so
 * a test can set points and read costs on that same object. Request counts come from the
 * emulator's log, which is cleared just before the part that is counted. The fill runs as a task,
 * so its tests start it and then wait for it to stop running.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.CacheTask.Products.h"
#include "Shopify.MerchantRead.h"
#include "Shopify.ThrottleManager.h"
#include "StoreCoreFixture.h"

namespace {
// A target object that shows whether anything was loaded into it.
class TShopStub : public TApiObject
{
public:
    // Stays empty until a reply is loaded, which lets the fault test tell a failed read from a
    // successful one.
    QString FName;
    QEL_JSON_FIELDS(TShopStub, TApiObject, QEL_FIELD(FName))
};

const QString KShopQuery = QStringLiteral("{ shop { name } }");

class EmuMerchantRead : public qel::test::EmuStoreCoreTest
{
protected:
    void SetUp() override
    {
        qel::test::EmuStoreCoreTest::SetUp();
        // The base fixture is up before the service is registered; TearDown undoes the two in the
        // opposite order.
        PlatformServiceAdd<IThrottleManager>(FThrottle);
        qel::ProgramSettings::SetValue(QStringLiteral("Http/StallSeconds"), 120);
    }
    void TearDown() override
    {
        PlatformServiceRemove(IThrottleManager::IID());
        qel::test::EmuStoreCoreTest::TearDown();
    }

    // The shop's name, read as the merchant's read of kind "shop"; false with AError.
    bool ReadShop(QString &AError, TShopStub &AShop)
    {
        // The kind "shop" is also the key under which the throttle manager is later asked for the
        // read's cost. The callback does the sending and loads the reply into AShop.
        return qel::ReadForMerchant(
            QStringLiteral("shop"),
            [&](QString &AText, qel::TStoreOutcome &AOutcome) {
                return Connection().GraphQL(KShopQuery, QStringLiteral("shop"), &AShop, QString(),
                                            &AText, AOutcome);
            },
            AError);
    }
    int ApiRequests() { return int(Emulator().Requests(QStringLiteral("/admin/api/")).size()); }

    std::shared_ptr<TThrottleManager> FThrottle = std::make_shared<TThrottleManager>(50);
};

// One fault of a kind on the merchant's read: a passing one is sent again.
struct TReadFaultCase
{
    const char *Name;
    const char *Fault;
    bool Read;    // the read succeeds in the end
    int Requests; // sent to the store
};

class EmuMerchantReadFault : public EmuMerchantRead,
                             public ::testing::WithParamInterface<TReadFaultCase>
{
};

// The fault is armed for one request, so a second attempt would get through. A count of 1 with a
// failed read therefore proves that the failure was taken as final, while 2 means one refusal and
// one good answer.
TEST_P(EmuMerchantReadFault, IsSentAgainOnlyAfterAPassingFailure)
{
    const TReadFaultCase &c = GetParam();
    ASSERT_TRUE(Emulator().ClearRequests());
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), 1, QStringLiteral("/admin/")));
    QString error;
    TShopStub shop;
    EXPECT_EQ(ReadShop(error, shop), c.Read) << error.toStdString();
    EXPECT_EQ(shop.FName.isEmpty(), !c.Read);
    EXPECT_EQ(error.isEmpty(), c.Read);
    EXPECT_EQ(ApiRequests(), c.Requests);
    // The read must sign off after a failure too; a count left above zero would keep the fill from
    // sending.
    EXPECT_EQ(FThrottle->InteractiveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Emu, EmuMerchantReadFault,
                         ::testing::Values(TReadFaultCase{"ServerError", "500", true, 2},
                                           TReadFaultCase{"BadGateway", "502", true, 2},
                                           TReadFaultCase{"Dropped", "drop", true, 2},
                                           TReadFaultCase{"Throttled", "throttled", true, 2},
                                           TReadFaultCase{"Forbidden", "403", false, 1},
                                           TReadFaultCase{"Malformed", "malformed", false, 1}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuMerchantRead, AThrottledReadWaitsForItsPointsAndRemembersItsCost)
{
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("throttled"), 1, QStringLiteral("/admin/")));
    QString error;
    TShopStub shop;
    ASSERT_TRUE(ReadShop(error, shop)) << error.toStdString();
    const int cost = FThrottle->InteractiveCost(QStringLiteral("shop"));
    EXPECT_GT(cost, 0);
    // Next time it is not sent before the points are there.
    FThrottle->SetAvailPoints(0);
    // Clearing the log leaves out the two sendings of the first read. With its cost known and no
    // points left, the second read has to get through on its first sending.
    ASSERT_TRUE(Emulator().ClearRequests());
    ASSERT_TRUE(ReadShop(error, shop)) << error.toStdString();
    EXPECT_EQ(ApiRequests(), 1);
}

TEST_F(EmuMerchantRead, TheFillSendsNothingWhileAReadWaitsOrRuns)
{
    ASSERT_TRUE(Emulator().Reset(1, 150));
    ASSERT_TRUE(Emulator().ClearRequests());
    // Stands for a read that has begun and not ended. It needs the matching EndInteractive below,
    // or the fill would not get on.
    FThrottle->BeginInteractive();
    TProductCacheTask task;
    ASSERT_TRUE(task.Start());
    TMainThread::Sleep(2500);
    EXPECT_EQ(ApiRequests(), 0);
    FThrottle->EndInteractive();
    ASSERT_TRUE(TMainThread::WaitFor([&] { return !task.IsRunning(); }, 60000));
    EXPECT_EQ(task.Status(), TQelTaskStatus::Complete);
    EXPECT_EQ(ApiRequests(), 2);
}

// The fill leaves the points of the largest interactive read: with a read that asks for the
// whole bucket, every page after the first waits until the bucket is full again.
struct TFillReserveCase
{
    const char *Name;
    int InteractiveCost;
    bool Waits;
};

class EmuMerchantReadReserve : public EmuMerchantRead,
                               public ::testing::WithParamInterface<TFillReserveCase>
{
};

TEST_P(EmuMerchantReadReserve, TheFillLeavesThePointsOfTheLargestRead)
{
    ASSERT_TRUE(Emulator().Reset(1, 150));
    // A cost of 0 records no interactive read, so the fill has nothing to leave over and must
    // finish without a throttle wait. With 1000 recorded, some wait must show up in its times.
    if (GetParam().InteractiveCost > 0)
        FThrottle->SetInteractiveCost(QStringLiteral("console"), GetParam().InteractiveCost);
    TProductCacheTask task;
    ASSERT_TRUE(task.Start());
    ASSERT_TRUE(TMainThread::WaitFor([&] { return !task.IsRunning(); }, 60000));
    EXPECT_EQ(task.Status(), TQelTaskStatus::Complete);
    EXPECT_EQ(task.Times().ThrottleWaitMs > 0, GetParam().Waits);
}

INSTANTIATE_TEST_SUITE_P(Emu, EmuMerchantReadReserve,
                         ::testing::Values(TFillReserveCase{"NoReserve", 0, false},
                                           TFillReserveCase{"WholeBucket", 1000, true}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
