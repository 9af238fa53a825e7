#pragma once

#include <functional>
#include <memory>

#include <QSize>
#include <QString>

#include "MI.Analytics.Google.h"

// The setup program's usage analytics over the older measurement protocol: one process-wide
// tracker made from the class registered at start-up, sending hits through its own sender.
class TMIAnalyticTrackerBase
{
public:
    TMIAnalyticTrackerBase();
    virtual ~TMIAnalyticTrackerBase();
    TMIAnalyticTrackerBase(const TMIAnalyticTrackerBase &) = delete;
    TMIAnalyticTrackerBase &operator=(const TMIAnalyticTrackerBase &) = delete;

    virtual void Initialize();
    // Creates and starts the sender.
    virtual void Create();

    void SendEvent(const QString &AAction, const QString &AEventCategory, int AValue,
                   const QString &AEventLabel);
    void SendEvent(const QString &AAction, const QString &AEventCategory,
                   const QString &AEventLabel);
    void SendEvent(const QString &AAction, const QString &AEventLabel);
    void SendAverageEvent(const QString &AValueName, int AValue);
    void SendClick(const QString &AFormName, const QString &AButtonName);
    void SendCountEvent(const QString &ACountName, int AValue);
    void SendCountRangeEvent(const QString &ACountName, int AValue);
    void SendExecute(const QString &AEventName, const QString &AEventLabel);
    void SendModuleInfo(const QString &AModuleName, const QString &AEventLabel);
    void SendCrash(const QString &AMessage);
    void SendException(const QString &AMessage);
    void SendScreen(const QString &AScreenName);
    void SendScreenInfo();

    // "0-100", "100-500", ... "100000-And_More".
    static QString CountRange(int AValue);

    QString TrackID() const { return FTrackID; }
    QString ClientID() const { return FClientID; }
    // The collection address: "https://" + the "Analytics/Host" setting + "/collect".
    QString CollectUrl() const;
    // The main window's size for the viewport pair; none by default.
    void SetMainWindowSize(std::function<QSize()> ASize) { FMainWindowSize = std::move(ASize); }

protected:
    // How long the sender pauses after a failed attempt (tests shorten it).
    virtual int RetryDelayMs() const { return TMIAnalyticsSender::KRetryDelayMs; }

    QString FTrackID;
    QString FClientID;
    QString FAppID;
    QString FAppName;
    QString FAppVersion;
    QString FLocaleCode;
    bool FSendStatistic = false;

private:
    bool CanSend(const QString &AAction) const;
    TMIHitBuilder StartHit(const QString &AHitType) const;
    void AddDisplaySize(TMIHitBuilder &AHit) const;
    void Post(const TMIHitBuilder &AHit);

    QString FHost;
    std::function<QSize()> FMainWindowSize;
    std::unique_ptr<TMIAnalyticsSender> FSendThread;
};

// The setup program's tracker: the environment's property identifier, product code and name;
// the window sets the client identifier before its first event.
class TMIGoogleAnalyticTracker : public TMIAnalyticTrackerBase
{
public:
    void Initialize() override;
    void SetClientID(const QString &AClientID) { FClientID = AClientID; }
};

using TMIAnalyticTrackerFactory = std::function<std::unique_ptr<TMIAnalyticTrackerBase>()>;
void SetMIAnalyticsTrackerClass(TMIAnalyticTrackerFactory AFactory);
// The process-wide tracker, made on first use (Initialize, then Create); none without a class.
TMIAnalyticTrackerBase *MIAnalyticsTracker();
void FreeMIAnalyticsTracker();
void RegisterMIGoogleAnalytics();
