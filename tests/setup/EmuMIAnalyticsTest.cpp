/*
 * Sends analytics events through the tracker to the store emulator and compares the hits recorded
 * there. The fixture points the Analytics/Host setting at the emulator before it registers the
 * environment and the tracker class, and a test then takes the shared tracker from
 * MIAnalyticsTracker(). Setting Analytics/TrackID is left to the test, since its absence is a case
 * of its own.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QThread>

#include "MI.Environment.h"
#include "MI.FMX.GoogleAnalytics.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "StoreEmulator.h"

namespace {
class EmuMIAnalytics : public qel::StoreEmulatorTest
{
protected:
    void SetUp() override
    {
        StoreEmulatorTest::SetUp();
        UseProgramSettings();
        qel::ProgramSettings::SetValue(QStringLiteral("Analytics/Host"),
                                       Emulator().AnalyticsHost());
        RegisterMIEnvironment();
        RegisterMIGoogleAnalytics();
    }
    void TearDown() override
    {
        // Undoes the registration from SetUp before the base class tears down, so no tracker is
        // carried into the next test.
        FreeMIAnalyticsTracker();
        SetMIAnalyticsTrackerClass(nullptr);
        StoreEmulatorTest::TearDown();
    }

    // Returns whatever the emulator holds once ACount hits are in or the 20000 limit has passed. A
    // timeout raises no error here, so the caller has to check the size before indexing.
    QJsonArray WaitForHits(int ACount)
    {
        TMainThread::WaitFor([&] { return Emulator().AnalyticsHits().size() >= ACount; }, 20000);
        return Emulator().AnalyticsHits();
    }
};

TEST_F(EmuMIAnalytics, EventsReachTheCollectorWithTheClientIdentifierThreeTimes)
{
    qel::ProgramSettings::SetValue(TMIEnvironment::KeyTrackID, QStringLiteral("UA-000000-1"));
    auto *tracker = dynamic_cast<TMIGoogleAnalyticTracker *>(MIAnalyticsTracker());
    ASSERT_NE(tracker, nullptr);
    tracker->SetClientID(QStringLiteral("machine-7"));
    tracker->SendEvent(QStringLiteral("Open"), QStringLiteral("Mini Installer"));
    // Passes -1 and an empty string on purpose: the second hit must then lack ev and el
    // altogether, not carry them blank.
    tracker->SendEvent(QStringLiteral("MiniInstaller"), QStringLiteral("Vantrel for Shopify"), -1,
                       QString());

    const QJsonArray hits = WaitForHits(2);
    ASSERT_EQ(hits.size(), 2);
    const QJsonObject open = hits.at(0).toObject().value(QStringLiteral("params")).toObject();
    EXPECT_EQ(hits.at(0).toObject().value(QStringLiteral("protocol")).toString(),
              QStringLiteral("ua"));
    EXPECT_EQ(open.value(QStringLiteral("v")).toString(), QStringLiteral("1"));
    EXPECT_EQ(open.value(QStringLiteral("tid")).toString(), QStringLiteral("UA-000000-1"));
    for (const char *key : {"cid", "uid", "ds"})
        EXPECT_EQ(open.value(QLatin1String(key)).toString(), QStringLiteral("machine-7")) << key;
    EXPECT_EQ(open.value(QStringLiteral("t")).toString(), QStringLiteral("event"));
    EXPECT_EQ(open.value(QStringLiteral("ea")).toString(), QStringLiteral("Open"));
    EXPECT_EQ(open.value(QStringLiteral("el")).toString(), QStringLiteral("Mini Installer"));
    // The first call gave neither a category nor a value, so the product title in ec and the 1 in
    // ev are defaults.
    EXPECT_EQ(open.value(QStringLiteral("ec")).toString(), QStringLiteral("Vantrel for Shopify"));
    EXPECT_EQ(open.value(QStringLiteral("aid")).toString(), QStringLiteral("kd_shopify"));
    EXPECT_EQ(open.value(QStringLiteral("ev")).toString(), QStringLiteral("1"));

    const QJsonObject second = hits.at(1).toObject().value(QStringLiteral("params")).toObject();
    EXPECT_FALSE(second.contains(QStringLiteral("el")));
    EXPECT_FALSE(second.contains(QStringLiteral("ev")));
}

TEST_F(EmuMIAnalytics, WithoutAPropertyIdentifierNothingIsSent)
{
    // The tracker must exist even though this test sets no track identifier; it is the sending
    // that has to stay silent.
    TMIAnalyticTrackerBase *tracker = MIAnalyticsTracker();
    ASSERT_NE(tracker, nullptr);
    tracker->SendEvent(QStringLiteral("Open"), QStringLiteral("Mini Installer"));
    tracker->SendCrash(QStringLiteral("EAccessViolation"));
    // A hit sent after these would arrive after them: none may be there.
    QThread::msleep(300);
    EXPECT_TRUE(Emulator().AnalyticsHits().isEmpty());
}
} // namespace
