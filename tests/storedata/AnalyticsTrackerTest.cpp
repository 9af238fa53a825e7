/*
 * Drives the analytics tracker from its public calls down to the requests that leave the program.
 * The emulator tests register a tracker class, send events, wait until the emulator's collector
 * has the hits, and compare those in order, since each one has a fixed place. Two connections are
 * broken on purpose so that retries and their log lines are covered, and the secret must appear in
 * neither log nor traces. The remaining tests need no collector: they look at how many hits were
 * queued, or at the label of a count.
 */
#include <cstdio>
#include <memory>
#include <mutex>

#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWindow>

#include <gtest/gtest.h>

#include "Qel.Analytics.Google4.h"
#include "Qel.FMX.Analytics.Google.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Services.h"
#include "StoreEmulator.h"

namespace {
// An unusual text, so that finding it in a log can only mean that the secret leaked.
const QString CSecret = QStringLiteral("Xq7_secretValue_0123ab");
const QString CMeasurementID = QStringLiteral("G-TEST12345");

// The tracker as a program fills it in: identifiers from the settings, a short retry pause.
class TTestTracker final : public TGoogleAnalyticTracker
{
public:
    void Initialize() override
    {
        // The base runs first, so the values assigned below are the ones that remain. The settings
        // are read at this moment, which means a test must change them before it asks for the
        // tracker.
        TGoogleAnalyticTracker::Initialize();
        FMeasurementID = qel::ProgramSettings::Text(QStringLiteral("Analytics/MeasurementID"));
        FApiSecret = qel::ProgramSettings::Text(QStringLiteral("Analytics/ApiSecret"));
        FAppID = QStringLiteral("kd_shopify");
        FAppName = QStringLiteral("Vantrel for Shopify");
        FClientID = QStringLiteral("0123456789abcdef0123456789abcdef");
    }

protected:
    // A short pause keeps the retries after the two dropped connections well inside the 20 seconds
    // that WaitForHits allows.
    int RetryDelayMs() const override { return 100; }
};

// Every log entry of the test.
class TCaptureAnalyticsLog final : public ILoggingService
{
public:
    void Log(const QString &AMessage, TLogLevel) override
    {
        // Entries may come from the sending thread while the test reads them, so both sides take
        // the lock.
        std::lock_guard LGuard(FLock);
        FLines.append(AMessage);
    }
    QString Text() const
    {
        std::lock_guard LGuard(FLock);
        return FLines.join(QLatin1Char('\n'));
    }

private:
    // Mutable, because Text is const and still has to lock.
    mutable std::mutex FLock;
    QStringList FLines;
};

// Standard error (developer traces) copied into a file while it lives.
class TStderrCapture final
{
public:
    explicit TStderrCapture(const QString &AFile) : FFile(AFile)
    {
        // Text buffered so far belongs to the old target and must leave before the switch.
        std::fflush(stderr);
        FSaved = dup(STDERR_FILENO);
        std::FILE *LOut = std::fopen(AFile.toLocal8Bit().constData(), "w");
        // Standard error now has its own descriptor for the file, so closing LOut below doesn't
        // end the capture.
        dup2(fileno(LOut), STDERR_FILENO);
        std::fclose(LOut);
    }
    ~TStderrCapture() { Stop(); }
    // May be called more than once. The first call restores standard error and sets FSaved to -1;
    // later ones, including that of the destructor, only read the file again. The flush comes
    // before the restore so that the last traces still reach the file. A file that can't be opened
    // gives empty bytes.
    QByteArray Stop()
    {
        if (FSaved >= 0) {
            std::fflush(stderr);
            dup2(FSaved, STDERR_FILENO);
            close(FSaved);
            FSaved = -1;
        }
        QFile LFile(FFile);
        return LFile.open(QIODevice::ReadOnly) ? LFile.readAll() : QByteArray();
    }

private:
    QString FFile;
    int FSaved = -1;
};

// AIndex must lie within the events array, because Qt doesn't accept an index past its end.
// Callers therefore make sure first that the expected hits arrived.
QJsonObject EventOf(const QJsonObject &AHit, int AIndex = 0)
{
    return AHit[QStringLiteral("json")]
        .toObject()[QStringLiteral("events")]
        .toArray()[AIndex]
        .toObject();
}

// Turns numbers into text, so a value of 1 can be compared with "1" just like any other parameter.
// A number with a fraction would come out as "0", and a missing parameter as an empty string.
QString ParamOf(const QJsonObject &AEvent, const char *AName)
{
    const QJsonValue LValue = AEvent[QStringLiteral("params")].toObject()[QLatin1String(AName)];
    return LValue.isDouble() ? QString::number(LValue.toInteger()) : LValue.toString();
}

// A missing entry also gives an empty string, so a test for absence has to ask the query object
// itself.
QString QueryOf(const QJsonObject &AHit, const char *AName)
{
    return AHit[QStringLiteral("query")].toObject()[QLatin1String(AName)].toString();
}

class EmuAnalyticsTracker : public qel::StoreEmulatorTest
{
protected:
    void SetUp() override
    {
        // The base comes first, because the settings below need the address of the running
        // emulator.
        qel::StoreEmulatorTest::SetUp();
        UseProgramSettings();
        qel::ProgramSettings::SetValue(QStringLiteral("Analytics/Host"),
                                       Emulator().AnalyticsHost());
        qel::ProgramSettings::SetValue(QStringLiteral("Analytics/MeasurementID"), CMeasurementID);
        qel::ProgramSettings::SetValue(QStringLiteral("Analytics/ApiSecret"), CSecret);
        SetAnalyticsTrackerClass([] { return std::make_unique<TTestTracker>(); });
    }
    void TearDown() override
    {
        // The tracker goes first, while its window and the emulator still exist. The next test
        // then builds a new one from its own settings.
        qel::FreeAnalyticsTracker();
        SetAnalyticsTrackerClass(nullptr);
        qel::SetAnalyticsMainWindow(nullptr);
        qel::StoreEmulatorTest::TearDown();
    }

    QTemporaryDir FDir;

    // Waits up to 20 seconds for ACount hits, then a little longer to catch surplus ones. On a
    // timeout it returns what has arrived, so the caller has to check the size.
    QJsonArray WaitForHits(int ACount)
    {
        TMainThread::WaitFor([&] { return Emulator().AnalyticsHits().size() >= ACount; }, 20000);
        TMainThread::Sleep(300); // nothing more may follow
        return Emulator().AnalyticsHits();
    }
};
} // namespace

TEST_F(EmuAnalyticsTracker, SessionEventsAndPageViewsReachTheCollector)
{
    // Begins before the tracker is asked for, so that its first traces are captured as well.
    TStderrCapture LCapture(FDir.filePath(QStringLiteral("stderr.txt")));
    const auto LLogService = std::make_shared<TCaptureAnalyticsLog>();
    TQelServices::Add<ILoggingService>(LLogService);
    // Two broken connections first, so the sender writes its failure lines to the log.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("drop"), 2, QStringLiteral("/g/collect")));
    QWindow LMainWindow;
    qel::SetAnalyticsMainWindow(&LMainWindow);

    const auto LTracker = AnalyticsTracker();
    // Sent before StartApp, so it must leave no hit. StartApp then makes three, and the count, the
    // click and the screen one each, which gives the six awaited below.
    LTracker->SendEvent(QStringLiteral("Early"), QStringLiteral("dropped: no session yet"));
    LTracker->SendEvent(QStringLiteral("StartApp"), QStringLiteral("Main"));
    LTracker->SendCountRangeEvent(QStringLiteral("Products in shop"), 250);
    LTracker->SendClick(QStringLiteral("TFormMain"), QString::fromUtf8("Caf\xc3\xa9"));
    LTracker->SendScreen(QStringLiteral("Products"));
    const QJsonArray LHits = WaitForHits(6);
    // Traces and log are copied before the service is removed, and the checks at the end work on
    // these copies.
    const QString LTraces = QString::fromUtf8(LCapture.Stop());
    const QString LLog = LLogService->Text();
    TQelServices::Remove(ILoggingService::IID());
    Log::Finalize();
    // Stops here on a wrong count, because everything below picks hits by position.
    ASSERT_EQ(LHits.size(), 6) << QJsonDocument(LHits).toJson().toStdString();

    // Session start: the page view of "Main", then app_info, then the start body.
    const QJsonObject LMain = LHits[0].toObject();
    EXPECT_EQ(LMain[QStringLiteral("protocol")].toString(), QStringLiteral("ga4-hit"));
    EXPECT_EQ(QueryOf(LMain, "v"), QStringLiteral("2"));
    EXPECT_EQ(QueryOf(LMain, "tid"), CMeasurementID);
    EXPECT_EQ(QueryOf(LMain, "cid"), LTracker->ClientID());
    EXPECT_EQ(QueryOf(LMain, "_s"), QStringLiteral("1"));
    EXPECT_EQ(QueryOf(LMain, "dt"), QStringLiteral("Main"));
    EXPECT_EQ(QueryOf(LMain, "en"), QStringLiteral("page_view"));
    EXPECT_EQ(QueryOf(LMain, "_ss"), QStringLiteral("1"));
    // The page view reports the screen that holds the main window, while the start body further
    // down reports the primary screen. The two can differ on a machine with several displays.
    const QRect LScreen = LMainWindow.screen()->geometry();
    EXPECT_EQ(QueryOf(LMain, "sr"),
              QStringLiteral("%1x%2").arg(LScreen.width()).arg(LScreen.height()));

    const QJsonObject LInfo = LHits[1].toObject();
    // Secret and measurement id travel in the address of this request, so an error line quoting
    // the address would reveal them.
    EXPECT_EQ(QueryOf(LInfo, "api_secret"), CSecret);
    EXPECT_EQ(QueryOf(LInfo, "measurement_id"), CMeasurementID);
    EXPECT_EQ(LInfo[QStringLiteral("json")].toObject()[QStringLiteral("client_id")].toString(),
              LTracker->ClientID());
    const QJsonObject LInfoEvent = EventOf(LInfo);
    EXPECT_EQ(LInfoEvent[QStringLiteral("name")].toString(), QStringLiteral("app_info"));
    EXPECT_EQ(ParamOf(LInfoEvent, "source"), QStringLiteral("kd_shopify"));
    EXPECT_EQ(ParamOf(LInfoEvent, "app_id"), QStringLiteral("kd_shopify"));
    EXPECT_EQ(ParamOf(LInfoEvent, "app_name"), QStringLiteral("Vantrel for Shopify"));
    EXPECT_EQ(ParamOf(LInfoEvent, "platform"), QStringLiteral("windows"));
    EXPECT_FALSE(ParamOf(LInfoEvent, "version").isEmpty());

    const QJsonObject LStart = LHits[2].toObject();
    // The event name arrives in lower case, and both events of the start share one hit.
    EXPECT_EQ(EventOf(LStart, 0)[QStringLiteral("name")].toString(), QStringLiteral("startapp"));
    EXPECT_EQ(ParamOf(EventOf(LStart, 0), "label"), QStringLiteral("Main"));
    EXPECT_EQ(ParamOf(EventOf(LStart, 0), "category"), QStringLiteral("Vantrel for Shopify"));
    EXPECT_EQ(EventOf(LStart, 1)[QStringLiteral("name")].toString(), QStringLiteral("screen_view"));
    const QRect LPrimary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(ParamOf(EventOf(LStart, 1), "screen_resolution"),
              QStringLiteral("%1x%2").arg(LPrimary.width()).arg(LPrimary.height()));
    EXPECT_EQ(ParamOf(EventOf(LStart, 1), "Displays"),
              QString::number(QGuiApplication::screens().size()));

    const QJsonObject LCount = EventOf(LHits[3].toObject());
    EXPECT_EQ(LCount[QStringLiteral("name")].toString(), QStringLiteral("count"));
    EXPECT_EQ(ParamOf(LCount, "category"), QStringLiteral("Products in shop"));
    // A count of 250 is sent only as its range. The value is 1 for the one event, not the number
    // counted.
    EXPECT_EQ(ParamOf(LCount, "label"), QStringLiteral("100-500"));
    EXPECT_EQ(ParamOf(LCount, "value"), QStringLiteral("1"));

    const QJsonObject LClick = LHits[4].toObject();
    // The raw body carries the accented letter as an escape, and parsing must give back the same
    // letter.
    EXPECT_TRUE(LClick[QStringLiteral("body")].toString().contains(QStringLiteral("Caf\\u00e9")));
    EXPECT_EQ(ParamOf(EventOf(LClick), "label"), QString::fromUtf8("Caf\xc3\xa9"));

    const QJsonObject LPage = LHits[5].toObject();
    EXPECT_EQ(QueryOf(LPage, "dt"), QStringLiteral("Products"));
    // Four other hits lie between the two page views, yet the number only moves from 1 to 2, so it
    // counts page views alone.
    EXPECT_EQ(QueryOf(LPage, "_s"), QStringLiteral("2"));
    // The session start mark belongs to the first page view only.
    EXPECT_FALSE(LPage[QStringLiteral("query")].toObject().contains(QStringLiteral("_ss")));

    // Proves that the failures were logged at all. With an empty log the search for the secret
    // below would pass without showing anything.
    EXPECT_TRUE(LLog.contains(QStringLiteral("SendToGoogleAnalytic")))
        << "the failed attempts left no log line";
    for (const QString &LText : {LLog, LTraces}) {
        EXPECT_FALSE(LText.contains(CSecret)) << LText.toStdString();
        EXPECT_FALSE(LText.contains(CMeasurementID)) << LText.toStdString();
    }
}

TEST_F(EmuAnalyticsTracker, EmptyMeasurementIDSendsNothing)
{
    // Replaces the id from SetUp before the tracker is asked for, so the tracker starts with an
    // empty one.
    qel::ProgramSettings::SetValue(QStringLiteral("Analytics/MeasurementID"), QString());
    const auto LTracker = AnalyticsTracker();
    LTracker->SendEvent(QStringLiteral("StartApp"), QStringLiteral("Main"));
    LTracker->SendEvent(QStringLiteral("AppState"), QStringLiteral("Active"));
    LTracker->SendCountRangeEvent(QStringLiteral("Products in shop"), 250);
    LTracker->SendScreen(QStringLiteral("Products"));
    LTracker->SendException(QStringLiteral("boom"));
    // Nothing is expected, so there is no event to wait for; the pause gives a stray request time
    // to show up.
    TMainThread::Sleep(500);
    // The hits must not even be queued, which is stricter than finding none at the emulator.
    EXPECT_EQ(LTracker->SendThread()->PushedCount(), 0u);
    EXPECT_TRUE(Emulator().AnalyticsHits().isEmpty());
    EXPECT_TRUE(Emulator().Requests().isEmpty());
}

// --- without the collector -------------------------------------------------------------------

namespace {
class TQuietTracker final : public TGoogleAnalyticTracker
{
public:
    explicit TQuietTracker(bool AStatistics)
    {
        // Initialize comes before the assignments so that it can't overwrite them, and Create
        // comes last so that it runs with these values.
        Initialize();
        FMeasurementID = CMeasurementID;
        FSendStatistic = AStatistics;
        Create();
    }
};
} // namespace

// Five calls are made and one is queued: AppState passes even with statistics off, while StartApp
// and the crash report are held back.
TEST(AnalyticsTracker, WithoutStatisticsOnlyAppStateIsQueued)
{
    TQuietTracker LTracker(false);
    LTracker.SendEvent(QStringLiteral("StartApp"), QStringLiteral("Main"));
    LTracker.SendEvent(QStringLiteral("AppState"), QStringLiteral("Active"));
    LTracker.SendScreen(QStringLiteral("Products"));
    LTracker.SendCountEvent(QStringLiteral("Connections"), 2);
    LTracker.SendCrash(QStringLiteral("boom"));
    EXPECT_EQ(LTracker.SendThread()->PushedCount(), 1u);
}

// Statistics are on here, so they are not what stops these calls. For a click or an execute, one
// empty argument out of two is enough.
TEST(AnalyticsTracker, EmptyNamesSendNothing)
{
    TQuietTracker LTracker(true);
    LTracker.SendClick(QString(), QStringLiteral("Button"));
    LTracker.SendClick(QStringLiteral("Form"), QString());
    LTracker.SendExecute(QString(), QStringLiteral("x"));
    LTracker.SendExecute(QStringLiteral("x"), QString());
    LTracker.SendScreen(QString());
    EXPECT_EQ(LTracker.SendThread()->PushedCount(), 0u);
}

struct RangeCase
{
    qint64 Value;
    const char *Label;
};

class AnalyticsCountRange : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(AnalyticsCountRange, LabelOfTheRange)
{
    EXPECT_EQ(TGoogleAnalyticTracker::CountRangeLabel(GetParam().Value),
              QString::fromLatin1(GetParam().Label));
}

// Most cases sit on or just below a limit: 499 is still "100-500", while 500 is already
// "500-1000". From 100000 on there is no upper limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyticsCountRange,
    ::testing::Values(RangeCase{-5, "0-100"}, RangeCase{99, "0-100"}, RangeCase{100, "100-500"},
                      RangeCase{499, "100-500"}, RangeCase{500, "500-1000"},
                      RangeCase{1999, "1000-2000"}, RangeCase{4999, "2000-5000"},
                      RangeCase{5000, "5000-10000"}, RangeCase{24999, "10000-25000"},
                      RangeCase{49999, "25000-50000"}, RangeCase{99999, "50000-100000"},
                      RangeCase{100000, "100000-And_More"}),
    [](const ::testing::TestParamInfo<RangeCase> &AInfo) {
        // Test names may hold only letters, digits and underscores, so a minus sign becomes a
        // word: -5 gives "Negative5" and 99 gives "N99". The values must differ from each other,
        // since equal ones would give the same name twice.
        return std::string(AInfo.param.Value < 0 ? "Negative" : "N") +
               std::to_string(AInfo.param.Value < 0 ? -AInfo.param.Value : AInfo.param.Value);
    });
