/*
 * Checks the GA4 event builder by the exact text it produces, and the sending thread by what the
 * store emulator records of its requests. The sender tests queue records with AddEvent, wait on
 * the main thread until the emulator has seen enough, and only then compare. Two emulator lists
 * matter: Requests holds every attempt on a path, failed ones included, while AnalyticsHits holds
 * only what was accepted. Faults are set up before a sender exists, so its first attempt already
 * meets them.
 */
#include <functional>

#include <memory>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Qel.Analytics.Google4.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "StoreEmulator.h"

struct BuilderCase
{
    const char *Name;
    std::function<void(TGA4EventBuilder &)> Build;
    // The whole body, compared character by character, so key order and the absence of spaces
    // count too.
    const char *Expected;
};

class GA4EventBuilder : public ::testing::TestWithParam<BuilderCase>
{
};

TEST_P(GA4EventBuilder, BuildsTheBody)
{
    TGA4EventBuilder LBuilder(QStringLiteral("cid-1"));
    GetParam().Build(LBuilder);
    EXPECT_EQ(LBuilder.Text().toStdString(), std::string(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GA4EventBuilder,
    ::testing::Values(
        BuilderCase{"NoEvents", [](TGA4EventBuilder &) {}, R"({"client_id":"cid-1","events":[]})"},
        BuilderCase{"EventWithoutParams",
                    [](TGA4EventBuilder &B) { B.AddEvent(QStringLiteral("startapp")); },
                    R"({"client_id":"cid-1","events":[{"name":"startapp"}]})"},
        BuilderCase{"ParamsOfEveryKind",
                    [](TGA4EventBuilder &B) {
                        // 5000000000 does not fit into 32 bits, so a value narrowed on its way
                        // would show here; 19.99 must keep its short decimal form.
                        B.AddEvent(QStringLiteral("count"))
                            .AddParam(QStringLiteral("label"), QStringLiteral("100-500"))
                            .AddParam(QStringLiteral("value"), 1)
                            .AddParam(QStringLiteral("big"), qint64(5000000000))
                            .AddParam(QStringLiteral("avg"), 19.99);
                    },
                    R"({"client_id":"cid-1","events":[{"name":"count","params":)"
                    R"({"label":"100-500","value":1,"big":5000000000,"avg":19.99}}]})"},
        BuilderCase{"ParamsGoToTheCurrentEvent",
                    [](TGA4EventBuilder &B) {
                        // A parameter added before the first event is ignored, yet the chain goes
                        // on. Afterwards each one belongs to the latest event: p to a, q to b.
                        B.AddParam(QStringLiteral("lost"), QStringLiteral("before any event"))
                            .AddEvent(QStringLiteral("a"))
                            .AddParam(QStringLiteral("p"), QStringLiteral("1"))
                            .AddEvent(QStringLiteral("b"))
                            .AddParam(QStringLiteral("q"), QStringLiteral("2"));
                    },
                    R"({"client_id":"cid-1","events":[{"name":"a","params":{"p":"1"}},)"
                    R"({"name":"b","params":{"q":"2"}}]})"},
        BuilderCase{"NonAsciiAndControlCharactersEscaped",
                    [](TGA4EventBuilder &B) {
                        B.AddEvent(QStringLiteral("click"))
                            .AddParam(QStringLiteral("label"), QString::fromUtf8("Caf\xc3\xa9\n"));
                    },
                    R"({"client_id":"cid-1","events":[{"name":"click","params":)"
                    R"({"label":"Caf\u00e9\u000a"}}]})"}),
    [](const ::testing::TestParamInfo<BuilderCase> &AInfo) { return AInfo.param.Name; });

// --- the sender against the emulator's collector ---------------------------------------------

namespace {
class EmuGA4SendThreadBase : public qel::StoreEmulatorTest
{
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so the emulator fixture's own has to be
        // run from here.
        qel::StoreEmulatorTest::SetUp();
        UseProgramSettings();
    }

    // APath carries the query string as well and must start with a slash, since nothing is
    // inserted after the host.
    QString CollectUrl(const char *APath) const
    {
        return QStringLiteral("https://") + Emulator().AnalyticsHost() + QString::fromLatin1(APath);
    }
};

// Plain TEST_F tests need a fixture without a parameter, so they get their own class beside the
// parameterised one.
class EmuGA4SendThread : public EmuGA4SendThreadBase
{
};
} // namespace

TEST_F(EmuGA4SendThread, PostsBodiesAndHitsAndDropsRecordsWithoutAddress)
{
    TGA4_SendThread LSender(100);
    const QString LBody = QStringLiteral(R"({"client_id":"c","events":[{"name":"x"}]})");
    // True only says that the record was taken, not that it will be delivered: this one never
    // shows up among the hits.
    ASSERT_TRUE(LSender.AddEvent(QString(), LBody)); // no address yet: dropped
    ASSERT_TRUE(LSender.AddEvent(CollectUrl("/mp/collect?api_secret=s&measurement_id=G-1"), LBody));
    ASSERT_TRUE(LSender.AddEvent(CollectUrl("/g/collect?v=2&dt=Main"), QString()));
    ASSERT_TRUE(
        TMainThread::WaitFor([&] { return Emulator().AnalyticsHits().size() >= 2; }, 10000));
    // The wait above ends at the second hit. The extra pause gives a surplus one, such as the
    // record without an address, time to arrive and break the exact count.
    TMainThread::Sleep(200);
    const QJsonArray LHits = Emulator().AnalyticsHits();
    ASSERT_EQ(LHits.size(), 2);
    const QJsonObject LEvent = LHits[0].toObject();
    EXPECT_EQ(LEvent[QStringLiteral("protocol")].toString(), QStringLiteral("ga4"));
    EXPECT_EQ(LEvent[QStringLiteral("method")].toString(), QStringLiteral("POST"));
    EXPECT_EQ(LEvent[QStringLiteral("body")].toString(), LBody);
    const QJsonObject LHit = LHits[1].toObject();
    EXPECT_EQ(LHit[QStringLiteral("protocol")].toString(), QStringLiteral("ga4-hit"));
    EXPECT_EQ(LHit[QStringLiteral("method")].toString(), QStringLiteral("POST"));
    // A record with an empty body is still sent as a POST; its data is all in the URL.
    EXPECT_TRUE(LHit[QStringLiteral("body")].toString().isEmpty());

    const QJsonArray LRequests = Emulator().Requests(QStringLiteral("/mp/collect"));
    ASSERT_EQ(LRequests.size(), 1);
    const QJsonObject LHeaders = LRequests[0].toObject()[QStringLiteral("headers")].toObject();
    EXPECT_EQ(LHeaders[QStringLiteral("content-type")].toString(),
              QStringLiteral("application/json"));
    EXPECT_FALSE(LHeaders[QStringLiteral("user-agent")].toString().isEmpty());
}

struct RetryCase
{
    const char *Name;
    const char *Fault;
    // How many requests in a row the emulator fails before it answers normally again.
    int Failures;
    // Counts the first record only; the test adds one for the second record, which gets through in
    // every case.
    int ExpectedHits;
    int ExpectedDropped;
};

class EmuGA4SendRetries : public EmuGA4SendThreadBase,
                          public ::testing::WithParamInterface<RetryCase>
{
};

TEST_P(EmuGA4SendRetries, FailedAttemptsAreRetriedFiveTimesThenDropped)
{
    const RetryCase &LCase = GetParam();
    // The failures are used up by the first record. With 4 of them its fifth attempt succeeds;
    // with 5 it is given up, and the second record finds the path working again.
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(LCase.Fault), LCase.Failures,
                                 QStringLiteral("/mp/collect")));
    TGA4_SendThread LSender(100);
    const QString LUrl = CollectUrl("/mp/collect?api_secret=s&measurement_id=G-1");
    ASSERT_TRUE(LSender.AddEvent(LUrl, QStringLiteral(R"({"n":1})")));
    // A later record still goes out: the sender survived the failures.
    ASSERT_TRUE(LSender.AddEvent(LUrl, QStringLiteral(R"({"n":2})")));
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] { return Emulator().AnalyticsHits().size() == LCase.ExpectedHits + 1; }, 20000));
    TMainThread::Sleep(200);

    const QJsonArray LHits = Emulator().AnalyticsHits();
    ASSERT_EQ(LHits.size(), LCase.ExpectedHits + 1);
    // The second record must be the last hit whether or not the first one arrived, so retries do
    // not let it overtake.
    EXPECT_EQ(LHits.last().toObject()[QStringLiteral("body")].toString(),
              QStringLiteral(R"({"n":2})"));
    // Every failure was an attempt; at most five attempts per record.
    EXPECT_EQ(Emulator().Requests(QStringLiteral("/mp/collect")).size(),
              LCase.Failures + LCase.ExpectedHits + 1);
    EXPECT_EQ(LSender.DroppedCount(), LCase.ExpectedDropped);
}

// The cases sit on both sides of the limit. Requests add up to 4 + 1 + 1 = 6 in the first and 5 +
// 0 + 1 = 6 in the others; a dropped connection counts as an attempt just like a 500 answer.
INSTANTIATE_TEST_SUITE_P(
    Emu, EmuGA4SendRetries,
    ::testing::Values(RetryCase{"FourServerErrorsThenSuccess", "500", 4, 1, 0},
                      RetryCase{"FiveServerErrorsDropTheRecord", "500", 5, 0, 1},
                      RetryCase{"FiveDroppedConnectionsDropTheRecord", "drop", 5, 0, 1}),
    [](const ::testing::TestParamInfo<RetryCase> &AInfo) { return AInfo.param.Name; });

TEST_F(EmuGA4SendThread, DestroyingStopsAStalledPostAtOnce)
{
    // This setting and the stall below both outlast the 30 seconds allowed at the end, so a
    // destructor that sat either of them out would fail the test.
    qel::ProgramSettings::SetValue(QStringLiteral("Http/StallSeconds"), 120);
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("stall"), 1, QStringLiteral("/mp/collect"), 60000));
    auto LSender = std::make_unique<TGA4_SendThread>(100);
    ASSERT_TRUE(
        LSender->AddEvent(CollectUrl("/mp/collect?measurement_id=G-1"), QStringLiteral("{}")));
    // The sender may be destroyed only once the emulator has the request; otherwise the test could
    // pass without a post in progress.
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] { return !Emulator().Requests(QStringLiteral("/mp/collect")).isEmpty(); }, 10000));
    QElapsedTimer LTimer;
    LTimer.start();
    // Runs the destructor at a chosen moment, so that the timer measures nothing else.
    LSender.reset();
    EXPECT_LT(LTimer.elapsed(), 30000);
}
