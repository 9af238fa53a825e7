/*
 * Reports program usage by two routes through one sender thread. A page view carries its values in
 * a /g/collect address with an empty body, while other events are gathered in a builder and become
 * the body of a request to the /mp/collect address. SessionStart makes that second address when
 * SendEvent gets StartApp or CloseApp, so StartApp belongs before other events. The public Send
 * methods pass CanSend before they build or queue anything. The tracker and its factory share one
 * lock, and the main window has its own.
 */
#include "Qel.FMX.Analytics.Google.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include "Qel.Analytics.Google4.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "Qel.SysUtils.h"

namespace {
const QString KDefaultHost = QStringLiteral("www.google-analytics.com");

QString SizeText(const QRect &ARect)
{
    return QStringLiteral("%1x%2").arg(ARect.width()).arg(ARect.height());
}

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Screens are read on the main thread only.
template <class F> auto OnMainThread(F AFunc) -> decltype(AFunc())
{
    // Without a GUI application there are no screens to read, so the function runs on the calling
    // thread and must cope with that case itself.
    if (TMainThread::IsMainThread() || !HasGuiApplication())
        return AFunc();
    decltype(AFunc()) LResult{};
    TMainThread::Sync([&] { LResult = AFunc(); });
    return LResult;
}

std::mutex GMainWindowLock;
// Becomes null by itself when the window is destroyed; later page views then leave out the screen
// size.
QPointer<QWindow> GMainWindow;

QString Encode(const QString &AText)
{
    // Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing. A value such
    // as "a&b" becomes "a%26b" and cannot split the query.
    return QString::fromLatin1(QUrl::toPercentEncoding(AText));
}

struct TTrackerHolder
{
    std::mutex Lock;
    TGoogleAnalyticTrackerFactory Factory;
    std::shared_ptr<TGoogleAnalyticTracker> Tracker;
};

TTrackerHolder &Holder()
{
    static TTrackerHolder LHolder;
    return LHolder;
}
} // namespace

TGoogleAnalyticTracker::TGoogleAnalyticTracker() = default;

TGoogleAnalyticTracker::~TGoogleAnalyticTracker()
{
    // The sender goes first, while the tracker's other members still exist.
    FSendThread.reset();
}

void TGoogleAnalyticTracker::Initialize()
{
    FApiSecret.clear();
    FMeasurementID.clear();
    FClientID.clear();
    FAppID.clear();
    FAppName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    FAppVersion = TVersion::OfApp().ToString();
    const QLocale LLocale = QLocale::system();
    // A system locale "en_US" becomes "en-us". The C locale gives an empty code, which makes
    // SendPageView leave out "ul".
    FLocaleCode = LLocale.language() == QLocale::C
                      ? QString()
                      : LLocale.name().replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
    FSendStatistic = true;
    FHost = qel::ProgramSettings::Text(QStringLiteral("Analytics/Host"), KDefaultHost).trimmed();
    // A setting of spaces only is empty after trimming and would give addresses without a host.
    if (FHost.isEmpty())
        FHost = KDefaultHost;
}

void TGoogleAnalyticTracker::Create()
{
    // A second call keeps the existing sender and its queue. RetryDelayMs is virtual, so this must
    // not move into the constructor, where a derived class's delay would not be used yet.
    if (!FSendThread)
        FSendThread = std::make_unique<TGA4_SendThread>(RetryDelayMs());
}

int TGoogleAnalyticTracker::RetryDelayMs() const
{
    return TGA4_SendThread::KRetryDelayMs;
}

// The missing measurement identifier blocks every action, "AppState" included. With an identifier
// set, "AppState" passes even when statistics are switched off, and any other action follows
// FSendStatistic.
bool TGoogleAnalyticTracker::CanSend(const QString &AAction) const
{
    if (FMeasurementID.isEmpty())
        return false;
    if (AAction == QLatin1String("AppState"))
        return true;
    return FSendStatistic;
}

void TGoogleAnalyticTracker::AddCommonParams(TGA4EventBuilder &ABuilder) const
{
    ABuilder.AddParam(QStringLiteral("source"), FAppID)
        .AddParam(QStringLiteral("app_name"), FAppName)
        .AddParam(QStringLiteral("version"), FAppVersion)
        .AddParam(QStringLiteral("platform"), QStringLiteral("windows"));
}

std::unique_ptr<TGA4EventBuilder> TGoogleAnalyticTracker::BuildEvent(const QString &AAction) const
{
    auto LBuilder = std::make_unique<TGA4EventBuilder>(FClientID);
    LBuilder->AddEvent(StrLowerUnderscore(AAction));
    AddCommonParams(*LBuilder);
    return LBuilder;
}

QString TGoogleAnalyticTracker::EventUrl() const
{
    // Returns a copy taken under the lock, because SessionStart may replace the address from
    // another thread.
    std::lock_guard LGuard(FEventUrlLock);
    return FEventUrl;
}

void TGoogleAnalyticTracker::SendBody(std::unique_ptr<TGA4EventBuilder> ABuilder)
{
    // The text is taken out before the builder is freed; only this string goes to the queue.
    const QString LText = QString::fromLatin1(ABuilder->Text());
    ABuilder.reset();
    // Before the first session start the address is empty and the sender drops the record.
    if (!LText.trimmed().isEmpty() && FSendThread)
        FSendThread->AddEvent(EventUrl(), LText);
}

void TGoogleAnalyticTracker::SessionStart()
{
    {
        // The address must be in place before SendBody below reads it through EventUrl. The lock
        // ends with this block, since EventUrl and SendPageView take the same non-recursive mutex.
        std::lock_guard LGuard(FEventUrlLock);
        FEventUrl = QStringLiteral("https://") + FHost + QStringLiteral("/mp/collect?api_secret=") +
                    Encode(FApiSecret) + QStringLiteral("&measurement_id=") +
                    Encode(FMeasurementID);
    }
    SendPageView(QStringLiteral("Main"));
    auto LBuilder = BuildEvent(QStringLiteral("app_info"));
    LBuilder->AddParam(QStringLiteral("app_id"), FAppID)
        .AddParam(QStringLiteral("app_name"), FAppName)
        .AddParam(QStringLiteral("version"), FAppVersion);
    SendBody(std::move(LBuilder));
}

void TGoogleAnalyticTracker::SendPageView(const QString &AScreenName)
{
    const QString LScreenSize = OnMainThread([]() -> QString {
        // Locked inside the function rather than around OnMainThread, so a worker does not hold
        // the lock while the main thread may want it in SetAnalyticsMainWindow.
        std::lock_guard LGuard(GMainWindowLock);
        if (!GMainWindow || !GMainWindow->screen())
            return QString();
        return SizeText(GMainWindow->screen()->geometry());
    });
    int LHitIdx = 0;
    {
        std::lock_guard LGuard(FEventUrlLock);
        // The number is kept in a local, so two threads sending at once get different hit numbers
        // and each uses its own below.
        LHitIdx = ++FSessionHitIdx;
    }
    QString LUrl = QStringLiteral("https://") + FHost + QStringLiteral("/g/collect?");
    const auto LAdd = [&LUrl](const char *AName, const QString &AValue) {
        // Only the first parameter follows the "?" directly, giving "?v=2&tid=...". Encoded values
        // cannot end in a bare "?", so the test stays right for later ones.
        if (!LUrl.endsWith(QLatin1Char('?')))
            LUrl += QLatin1Char('&');
        LUrl += QLatin1String(AName) + QLatin1Char('=') + Encode(AValue);
    };
    LAdd("v", QStringLiteral("2"));
    LAdd("tid", FMeasurementID);
    LAdd("cid", FClientID);
    LAdd("_s", QString::number(LHitIdx));
    LAdd("dt", AScreenName);
    LAdd("sid", FSessionId);
    LAdd("sct", QStringLiteral("1"));
    LAdd("seg", QStringLiteral("1"));
    LAdd("en", QStringLiteral("page_view"));
    if (!LScreenSize.isEmpty())
        LAdd("sr", LScreenSize);
    if (!FLocaleCode.isEmpty())
        LAdd("ul", FLocaleCode);
    // Only the tracker's first page view is marked this way. The counter is not reset by
    // SessionStart, so the page view of CloseApp carries a higher "_s" and no "_ss".
    if (LHitIdx == 1)
        LAdd("_ss", QStringLiteral("1"));
    if (FSendThread)
        FSendThread->AddEvent(LUrl, QString());
}

void TGoogleAnalyticTracker::SendEvent(const QString &AAction, const QString &AEventCategory,
                                       const QString &AEventLabel, qint64 AValue)
{
    if (!CanSend(AAction))
        return;
    auto LBuilder = BuildEvent(AAction);
    LBuilder->AddParam(QStringLiteral("category"), AEventCategory)
        .AddParam(QStringLiteral("label"), AEventLabel)
        .AddParam(QStringLiteral("value"), AValue);
    // The event itself is already built but is queued last, after SessionStart has set the address
    // and queued its page view and app_info.
    if (AAction == QLatin1String("StartApp")) {
        SessionStart();
        struct TScreens
        {
            QString Size;
            int Count = 0;
        };
        const TScreens LScreens = OnMainThread([]() -> TScreens {
            // A console program reports "0x0" and 0 displays; a GUI program without a primary
            // screen also reports "0x0", but with its real screen count.
            if (!HasGuiApplication())
                return {QStringLiteral("0x0"), 0};
            QScreen *LPrimary = QGuiApplication::primaryScreen();
            return {LPrimary ? SizeText(LPrimary->geometry()) : QStringLiteral("0x0"),
                    int(QGuiApplication::screens().size())};
        });
        // Added to the same builder, so the start event and the screen data leave in one request.
        LBuilder->AddEvent(QStringLiteral("screen_view"))
            .AddParam(QStringLiteral("screen_resolution"), LScreens.Size)
            .AddParam(QStringLiteral("Displays"), QString::number(LScreens.Count));
    } else if (AAction == QLatin1String("CloseApp"))
        SessionStart();
    SendBody(std::move(LBuilder));
}

void TGoogleAnalyticTracker::SendEvent(const QString &AAction, const QString &AEventCategory,
                                       const QString &AEventLabel)
{
    SendEvent(AAction, AEventCategory, AEventLabel, 1);
}

void TGoogleAnalyticTracker::SendEvent(const QString &AAction, const QString &AEventLabel)
{
    // The second argument of this overload is the label, not the category; the program name fills
    // the category.
    SendEvent(AAction, FAppName, AEventLabel, 1);
}

void TGoogleAnalyticTracker::SendClick(const QString &AFormName, const QString &AButtonName)
{
    if (AFormName.isEmpty() || AButtonName.isEmpty())
        return;
    SendEvent(QStringLiteral("Click"), AFormName, AButtonName);
}

void TGoogleAnalyticTracker::SendCountEvent(const QString &ACountName, qint64 AValue)
{
    // The count travels as label text and the numeric value stays 1: a count of 42 gives label
    // "42", value 1.
    SendEvent(QStringLiteral("Count"), ACountName, QString::number(AValue));
}

void TGoogleAnalyticTracker::SendCountRangeEvent(const QString &ACountName, qint64 AValue)
{
    SendEvent(QStringLiteral("Count"), ACountName, CountRangeLabel(AValue));
}

void TGoogleAnalyticTracker::SendAverageEvent(const QString &AValueName, qint64 AValue)
{
    // Unlike the count events, the number goes into the value parameter and the name into the
    // label.
    SendEvent(QStringLiteral("Average"), FAppName, AValueName, AValue);
}

void TGoogleAnalyticTracker::SendExecute(const QString &AEventName, const QString &AEventLabel)
{
    if (AEventName.isEmpty() || AEventLabel.isEmpty())
        return;
    SendEvent(QStringLiteral("Execute"), AEventName, AEventLabel);
}

void TGoogleAnalyticTracker::SendModuleInfo(const QString &AModuleName, const QString &AEventLabel)
{
    SendEvent(QStringLiteral("Module"), AModuleName, AEventLabel);
}

void TGoogleAnalyticTracker::SendCrash(const QString &AMessage)
{
    if (!CanSend(QStringLiteral("Exception")))
        return;
    // Built directly instead of through SendEvent, so it has no category, label or value.
    auto LBuilder = BuildEvent(QStringLiteral("exception"));
    LBuilder->AddParam(QStringLiteral("message"), AMessage)
        .AddParam(QStringLiteral("is_fatal"), QStringLiteral("true"));
    SendBody(std::move(LBuilder));
}

void TGoogleAnalyticTracker::SendException(const QString &AMessage)
{
    if (!CanSend(QStringLiteral("Exception")))
        return;
    auto LBuilder = BuildEvent(QStringLiteral("exception"));
    LBuilder->AddParam(QStringLiteral("message"), AMessage)
        .AddParam(QStringLiteral("is_fatal"), QStringLiteral("false"));
    SendBody(std::move(LBuilder));
}

void TGoogleAnalyticTracker::SendScreen(const QString &AScreenName)
{
    // "Open" only serves the CanSend test, so switching statistics off stops screens too; the name
    // is not sent.
    if (AScreenName.isEmpty() || !CanSend(QStringLiteral("Open")))
        return;
    SendPageView(AScreenName);
}

// Takes the first range whose upper bound lies above the value, so the table must stay in
// ascending order. Bounds are exclusive: 99 gives "0-100", 100 gives "100-500". Negative values
// fall into "0-100", and 100000 or more passes the whole table.
QString TGoogleAnalyticTracker::CountRangeLabel(qint64 AValue)
{
    struct TRange
    {
        qint64 Below;
        const char *Label;
    };
    static const TRange CRanges[] = {
        {100, "0-100"},         {500, "100-500"},       {1000, "500-1000"},
        {2000, "1000-2000"},    {5000, "2000-5000"},    {10000, "5000-10000"},
        {25000, "10000-25000"}, {50000, "25000-50000"}, {100000, "50000-100000"},
    };
    for (const TRange &LRange : CRanges)
        if (AValue < LRange.Below)
            return QString::fromLatin1(LRange.Label);
    return QStringLiteral("100000-And_More");
}

// --- the one tracker -------------------------------------------------------------------------

void SetAnalyticsTrackerClass(TGoogleAnalyticTrackerFactory AFactory)
{
    std::lock_guard LGuard(Holder().Lock);
    // Affects only a tracker made later; an existing one stays until FreeAnalyticsTracker.
    Holder().Factory = std::move(AFactory);
}

std::shared_ptr<TGoogleAnalyticTracker> AnalyticsTracker()
{
    TTrackerHolder &LHolder = Holder();
    // Held during the whole creation, so threads calling together get one tracker. The factory,
    // Initialize and Create must not call AnalyticsTracker themselves, as the mutex is not
    // recursive.
    std::lock_guard LGuard(LHolder.Lock);
    if (!LHolder.Tracker) {
        std::unique_ptr<TGoogleAnalyticTracker> LNew =
            LHolder.Factory ? LHolder.Factory() : std::make_unique<TGoogleAnalyticTracker>();
        LNew->Initialize();
        LNew->Create();
        // Stored only after both steps succeeded, so no caller sees a half-prepared tracker.
        LHolder.Tracker = std::move(LNew);
    }
    return LHolder.Tracker;
}

namespace qel {
void FreeAnalyticsTracker()
{
    // Declared outside the locked block so that the tracker's destructor runs after the lock is
    // released. A caller still holding a shared pointer keeps the old tracker alive until it lets
    // go.
    std::shared_ptr<TGoogleAnalyticTracker> LOld;
    {
        std::lock_guard LGuard(Holder().Lock);
        LOld.swap(Holder().Tracker);
    }
}

void SetAnalyticsMainWindow(QWindow *AWindow)
{
    std::lock_guard LGuard(GMainWindowLock);
    GMainWindow = AWindow;
}
} // namespace qel
