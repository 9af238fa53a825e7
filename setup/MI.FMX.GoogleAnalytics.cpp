/*
 * Turns usage events into measurement protocol hits and queues them on a background sender. Each
 * public Send method passes the CanSend gate, directly or through the full SendEvent, then
 * StartHit adds the common pairs and Post hands the text to the sender. One tracker serves the
 * process: it is made from the registered factory on first request and kept in a slot guarded by a
 * mutex. Initialize must run before Create, because the sender gets its address when it is
 * constructed.
 */
#include "MI.FMX.GoogleAnalytics.h"

#include <mutex>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include "MI.Environment.h"
#include "Qel.ProgramSettings.h"
#include "Qel.SysUtils.h"

namespace {
const QString KDefaultHost = QStringLiteral("www.google-analytics.com");

// Lock guards both other fields; the functions below hold it whenever they touch them.
struct TTrackerSlot
{
    std::mutex Lock;
    TMIAnalyticTrackerFactory Factory;
    std::unique_ptr<TMIAnalyticTrackerBase> Tracker;
};

// A local static is built on the first call, so registration does not depend on the order of
// static initialisation.
TTrackerSlot &Slot()
{
    static TTrackerSlot slot;
    return slot;
}

QString SizeText(const QSize &ASize)
{
    return QStringLiteral("%1x%2").arg(ASize.width()).arg(ASize.height());
}
} // namespace

TMIAnalyticTrackerBase::TMIAnalyticTrackerBase() = default;

TMIAnalyticTrackerBase::~TMIAnalyticTrackerBase()
{
    FSendThread.reset();
}

// Leaves the identifiers empty for a derived class to fill in; while FTrackID is empty, CanSend
// refuses every hit.
void TMIAnalyticTrackerBase::Initialize()
{
    FTrackID.clear();
    FClientID.clear();
    FAppID.clear();
    FAppName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    FAppVersion = TVersion::OfApp().ToString();
    const QLocale locale = QLocale::system();
    // The plain C locale names no user language and gives an empty code; otherwise a name such as
    // "en_US" becomes "en_us".
    FLocaleCode = locale.language() == QLocale::C ? QString() : locale.name().toLower();
    FSendStatistic = true;
    FHost = qel::ProgramSettings::Text(QStringLiteral("Analytics/Host"), KDefaultHost).trimmed();
    if (FHost.isEmpty())
        FHost = KDefaultHost;
}

// A second call keeps the existing sender. RetryDelayMs() is virtual, so calling it here rather
// than in the constructor lets an override take effect.
void TMIAnalyticTrackerBase::Create()
{
    if (!FSendThread)
        FSendThread = std::make_unique<TMIAnalyticsSender>(CollectUrl(), RetryDelayMs());
}

QString TMIAnalyticTrackerBase::CollectUrl() const
{
    return QStringLiteral("https://") + FHost + QStringLiteral("/collect");
}

// "AppState" goes out even with statistics switched off, but nothing does without a property
// identifier.
bool TMIAnalyticTrackerBase::CanSend(const QString &AAction) const
{
    if (FTrackID.isEmpty())
        return false;
    return AAction == QLatin1String("AppState") || FSendStatistic;
}

// The client identifier goes out under three keys, so it has to be set before the first hit is
// built.
TMIHitBuilder TMIAnalyticTrackerBase::StartHit(const QString &AHitType) const
{
    TMIHitBuilder hit;
    hit.Add(QStringLiteral("tid"), FTrackID)
        .Add(QStringLiteral("cid"), FClientID)
        .Add(QStringLiteral("uid"), FClientID)
        .Add(QStringLiteral("ds"), FClientID)
        .Add(QStringLiteral("ul"), FLocaleCode)
        .Add(QStringLiteral("t"), AHitType)
        .Add(QStringLiteral("aid"), FAppID)
        .Add(QStringLiteral("an"), FAppName)
        .Add(QStringLiteral("av"), FAppVersion);
    return hit;
}

// Each pair is left out when its source is missing: no application or primary screen for "sr", no
// size function for "vp".
void TMIAnalyticTrackerBase::AddDisplaySize(TMIHitBuilder &AHit) const
{
    if (QGuiApplication::instance())
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            AHit.Add(QStringLiteral("sr"), SizeText(screen->size()));
    if (FMainWindowSize)
        AHit.Add(QStringLiteral("vp"), SizeText(FMainWindowSize()));
}

// Hits posted before Create() are dropped.
void TMIAnalyticTrackerBase::Post(const TMIHitBuilder &AHit)
{
    if (FSendThread)
        FSendThread->AddData(AHit.Text());
}

void TMIAnalyticTrackerBase::SendEvent(const QString &AAction, const QString &AEventCategory,
                                       int AValue, const QString &AEventLabel)
{
    if (!CanSend(AAction))
        return;
    TMIHitBuilder hit = StartHit(QStringLiteral("event"));
    hit.Add(QStringLiteral("ec"), AEventCategory)
        .Add(QStringLiteral("ea"), AAction)
        .Add(QStringLiteral("el"), AEventLabel);
    // Zero is a real value and is sent; a negative one means the hit carries no value.
    if (AValue >= 0)
        hit.Add(QStringLiteral("ev"), QString::number(AValue));
    // StartApp opens the analytics session and CloseApp ends it, so these action names must match
    // the callers' spelling exactly.
    if (AAction == QLatin1String("StartApp")) {
        hit.Add(QStringLiteral("sc"), QStringLiteral("start"));
        AddDisplaySize(hit);
    } else if (AAction == QLatin1String("CloseApp"))
        hit.Add(QStringLiteral("sc"), QStringLiteral("end"));
    else if (AAction == QLatin1String("DeviceInfo"))
        AddDisplaySize(hit);
    Post(hit);
}

void TMIAnalyticTrackerBase::SendEvent(const QString &AAction, const QString &AEventCategory,
                                       const QString &AEventLabel)
{
    SendEvent(AAction, AEventCategory, 1, AEventLabel);
}

// The second argument is the label here, but the category in the three-string overload; the
// category becomes the application name.
void TMIAnalyticTrackerBase::SendEvent(const QString &AAction, const QString &AEventLabel)
{
    SendEvent(AAction, FAppName, 1, AEventLabel);
}

void TMIAnalyticTrackerBase::SendAverageEvent(const QString &AValueName, int AValue)
{
    SendEvent(QStringLiteral("Average"), FAppName, AValue, AValueName);
}

void TMIAnalyticTrackerBase::SendClick(const QString &AFormName, const QString &AButtonName)
{
    if (!AFormName.isEmpty() && !AButtonName.isEmpty())
        SendEvent(QStringLiteral("Click"), AFormName, 1, AButtonName);
}

// The count travels as the label text and the event value stays 1: "Files" with 37 gives category
// "Files", label "37", value 1.
void TMIAnalyticTrackerBase::SendCountEvent(const QString &ACountName, int AValue)
{
    SendEvent(QStringLiteral("Count"), ACountName, 1, QString::number(AValue));
}

QString TMIAnalyticTrackerBase::CountRange(int AValue)
{
    // Ordered from the highest bound down, since the first bound reached wins: 2500 misses 5000
    // and meets 2000, giving "2000-5000", and exactly 500 gives "500-1000". Anything under 100,
    // negatives included, falls through to "0-100".
    static const struct
    {
        int From;
        const char *Text;
    } ranges[] = {{100000, "100000-And_More"}, {50000, "50000-100000"}, {25000, "25000-50000"},
                  {10000, "10000-25000"},      {5000, "5000-10000"},    {2000, "2000-5000"},
                  {1000, "1000-2000"},         {500, "500-1000"},       {100, "100-500"}};
    for (const auto &range : ranges)
        if (AValue >= range.From)
            return QString::fromLatin1(range.Text);
    return QStringLiteral("0-100");
}

void TMIAnalyticTrackerBase::SendCountRangeEvent(const QString &ACountName, int AValue)
{
    SendEvent(QStringLiteral("Count"), ACountName, 1, CountRange(AValue));
}

void TMIAnalyticTrackerBase::SendExecute(const QString &AEventName, const QString &AEventLabel)
{
    if (!AEventName.isEmpty() && !AEventLabel.isEmpty())
        SendEvent(QStringLiteral("Execute"), AEventName, 1, AEventLabel);
}

void TMIAnalyticTrackerBase::SendModuleInfo(const QString &AModuleName, const QString &AEventLabel)
{
    SendEvent(QStringLiteral("Module"), AModuleName, 1, AEventLabel);
}

// Differs from SendException only in "exf", which marks the exception as fatal.
void TMIAnalyticTrackerBase::SendCrash(const QString &AMessage)
{
    if (!CanSend(QStringLiteral("Exception")))
        return;
    TMIHitBuilder hit = StartHit(QStringLiteral("exception"));
    hit.Add(QStringLiteral("exd"), AMessage).Add(QStringLiteral("exf"), QStringLiteral("1"));
    Post(hit);
}

void TMIAnalyticTrackerBase::SendException(const QString &AMessage)
{
    if (!CanSend(QStringLiteral("Exception")))
        return;
    TMIHitBuilder hit = StartHit(QStringLiteral("exception"));
    hit.Add(QStringLiteral("exd"), AMessage).Add(QStringLiteral("exf"), QStringLiteral("0"));
    Post(hit);
}

void TMIAnalyticTrackerBase::SendScreen(const QString &AScreenName)
{
    // "Open" only serves the gate and is not part of the hit.
    if (AScreenName.isEmpty() || !CanSend(QStringLiteral("Open")))
        return;
    TMIHitBuilder hit = StartHit(QStringLiteral("screenview"));
    hit.Add(QStringLiteral("cd"), AScreenName);
    Post(hit);
}

// Sends three hits: a screen view with the sizes, then two DeviceInfo events, to which SendEvent
// adds the sizes again. Without an application object the resolution is empty and the display
// count 0.
void TMIAnalyticTrackerBase::SendScreenInfo()
{
    if (!CanSend(QStringLiteral("DeviceInfo")))
        return;
    TMIHitBuilder hit = StartHit(QStringLiteral("screenview"));
    AddDisplaySize(hit);
    Post(hit);
    QString resolution;
    int displays = 0;
    if (QGuiApplication::instance()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            resolution = SizeText(screen->size());
        displays = int(QGuiApplication::screens().size());
    }
    SendEvent(QStringLiteral("DeviceInfo"), QStringLiteral("Screen Resolution"), 1, resolution);
    SendEvent(QStringLiteral("DeviceInfo"), QStringLiteral("Displays"), 1,
              QString::number(displays));
}

// The base runs first because it clears and defaults the fields set here. With no environment the
// property identifier stays empty and nothing is sent. A client identifier set earlier is lost, so
// SetClientID belongs after this call.
void TMIGoogleAnalyticTracker::Initialize()
{
    TMIAnalyticTrackerBase::Initialize();
    if (const TMIEnvironmentBase *environment = MIEnvironment()) {
        FTrackID = environment->GoogleAnalyticsTrackID();
        FAppID = environment->ProductCode();
        FAppName = environment->ProductName();
    }
    FClientID.clear();
}

// A tracker that already exists stays in use; the new factory counts only once that one has been
// freed.
void SetMIAnalyticsTrackerClass(TMIAnalyticTrackerFactory AFactory)
{
    std::lock_guard guard(Slot().Lock);
    Slot().Factory = std::move(AFactory);
}

// The factory, Initialize and Create run under the lock, which is not recursive, so none of them
// may call back into the slot's functions. The slot keeps ownership, and the returned pointer
// dangles after FreeMIAnalyticsTracker.
TMIAnalyticTrackerBase *MIAnalyticsTracker()
{
    std::lock_guard guard(Slot().Lock);
    if (!Slot().Tracker && Slot().Factory) {
        Slot().Tracker = Slot().Factory();
        Slot().Tracker->Initialize();
        Slot().Tracker->Create();
    }
    return Slot().Tracker.get();
}

void FreeMIAnalyticsTracker()
{
    // Declared outside the locked block so that the tracker and its sender are destroyed after the
    // lock is released. The factory stays, so a later MIAnalyticsTracker() call makes a new
    // tracker.
    std::unique_ptr<TMIAnalyticTrackerBase> tracker;
    {
        std::lock_guard guard(Slot().Lock);
        tracker = std::move(Slot().Tracker);
    }
}

void RegisterMIGoogleAnalytics()
{
    SetMIAnalyticsTrackerClass([] { return std::make_unique<TMIGoogleAnalyticTracker>(); });
}
