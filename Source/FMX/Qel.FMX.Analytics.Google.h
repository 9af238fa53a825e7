#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include <QString>

class QWindow;
class TGA4EventBuilder;
class TGA4_SendThread;

// The program's usage reports to Google Analytics 4. Every operation returns at once: it builds
// the request and queues it for the sender thread. An empty measurement identifier disables the
// tracker (nothing is built or queued). The API secret only ever travels in the event address,
// which is never logged.
class TGoogleAnalyticTracker
{
public:
    TGoogleAnalyticTracker();
    virtual ~TGoogleAnalyticTracker();
    TGoogleAnalyticTracker(const TGoogleAnalyticTracker &) = delete;
    TGoogleAnalyticTracker &operator=(const TGoogleAnalyticTracker &) = delete;

    // Sets the identifiers; the program's tracker fills in its own after the inherited call.
    virtual void Initialize();
    // Starts the sender thread; AnalyticsTracker calls it after Initialize.
    virtual void Create();

    void SendEvent(const QString &AAction, const QString &AEventCategory,
                   const QString &AEventLabel, qint64 AValue);
    void SendEvent(const QString &AAction, const QString &AEventCategory,
                   const QString &AEventLabel);
    void SendEvent(const QString &AAction, const QString &AEventLabel);
    void SendClick(const QString &AFormName, const QString &AButtonName);
    void SendCountEvent(const QString &ACountName, qint64 AValue);
    void SendCountRangeEvent(const QString &ACountName, qint64 AValue);
    void SendAverageEvent(const QString &AValueName, qint64 AValue);
    void SendExecute(const QString &AEventName, const QString &AEventLabel);
    void SendModuleInfo(const QString &AModuleName, const QString &AEventLabel);
    void SendCrash(const QString &AMessage);
    void SendException(const QString &AMessage);
    void SendScreen(const QString &AScreenName);

    // The label of SendCountRangeEvent ("0-100", "100-500", ... "100000-And_More").
    static QString CountRangeLabel(qint64 AValue);

    QString ClientID() const { return FClientID; }
    QString MeasurementID() const { return FMeasurementID; }
    QString AppID() const { return FAppID; }
    QString AppName() const { return FAppName; }
    QString AppVersion() const { return FAppVersion; }
    QString LocaleCode() const { return FLocaleCode; }
    bool SendStatistic() const { return FSendStatistic; }
    void SetSendStatistic(bool AValue) { FSendStatistic = AValue; }
    TGA4_SendThread *SendThread() const { return FSendThread.get(); }

protected:
    // Pause after a failed attempt of the sender thread.
    virtual int RetryDelayMs() const;

    bool CanSend(const QString &AAction) const;
    // A builder with the event for AAction and the common parameters.
    std::unique_ptr<TGA4EventBuilder> BuildEvent(const QString &AAction) const;
    void SendBody(std::unique_ptr<TGA4EventBuilder> ABuilder);
    void SessionStart();
    void SendPageView(const QString &AScreenName);
    void AddCommonParams(TGA4EventBuilder &ABuilder) const;
    QString EventUrl() const;

    QString FApiSecret;
    QString FMeasurementID;
    QString FClientID;
    QString FAppID;
    QString FAppName;
    QString FAppVersion;
    QString FLocaleCode;
    QString FHost; // the collection host ("Analytics/Host")
    bool FSendStatistic = true;
    std::unique_ptr<TGA4_SendThread> FSendThread;
    QString FSessionId;
    int FSessionHitIdx = 0;

private:
    mutable std::mutex FEventUrlLock; // events come from pool threads too
    QString FEventUrl;
};

using TGoogleAnalyticTrackerFactory = std::function<std::unique_ptr<TGoogleAnalyticTracker>()>;

// The program's tracker class; AnalyticsTracker makes the one tracker from it on first use.
void SetAnalyticsTrackerClass(TGoogleAnalyticTrackerFactory AFactory);
// The one tracker (made by the registered factory, then Initialize and Create; the plain
// tracker when none is registered). When making it raises, nothing is kept, the exception
// reaches the caller and the next call tries again. Any thread.
std::shared_ptr<TGoogleAnalyticTracker> AnalyticsTracker();

namespace qel {
// Frees the tracker (its sender stops, queued records are dropped); the core calls it at
// shut-down. A later AnalyticsTracker makes a new one.
void FreeAnalyticsTracker();
// The window whose screen the page-view hits report ("sr"); none, no size is sent.
void SetAnalyticsMainWindow(QWindow *AWindow);
} // namespace qel
