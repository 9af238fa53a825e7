#pragma once

#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include "Qel.FMX.Analytics.Google.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "StoreEmulator.h"

// Helpers of the cache task tests.
namespace qel::test {

// The program's tracker as the tests fill it in: identifiers from the settings.
class TCacheTestTracker final : public TGoogleAnalyticTracker
{
public:
    void Initialize() override
    {
        TGoogleAnalyticTracker::Initialize();
        FMeasurementID = ProgramSettings::Text(QStringLiteral("Analytics/MeasurementID"));
        FApiSecret = ProgramSettings::Text(QStringLiteral("Analytics/ApiSecret"));
        FAppID = QStringLiteral("kd_shopify");
        FAppName = QStringLiteral("Vantrel for Shopify");
        FClientID = QStringLiteral("0123456789abcdef0123456789abcdef");
    }

protected:
    int RetryDelayMs() const override { return 100; }
};

// Makes the tracker report to the emulator's collector and starts its session (events before
// the session start are dropped). Undo with UnuseCacheTracker.
inline void UseCacheTracker(StoreEmulator &AEmulator)
{
    ProgramSettings::SetValue(QStringLiteral("Analytics/Host"), AEmulator.AnalyticsHost());
    ProgramSettings::SetValue(QStringLiteral("Analytics/MeasurementID"),
                              QStringLiteral("G-TEST12345"));
    ProgramSettings::SetValue(QStringLiteral("Analytics/ApiSecret"),
                              QStringLiteral("Xq7_secretValue_0123ab"));
    SetAnalyticsTrackerClass([] { return std::make_unique<TCacheTestTracker>(); });
    AnalyticsTracker()->SendEvent(QStringLiteral("StartApp"), QStringLiteral("Main"));
}

inline void UnuseCacheTracker()
{
    FreeAnalyticsTracker();
    SetAnalyticsTrackerClass(nullptr);
}

// The parameters of every "count" event the collector received, read once a marker event sent
// now has arrived (the sender keeps the order). Empty when the marker never came.
inline QList<QJsonObject> CountEvents(StoreEmulator &AEmulator)
{
    AnalyticsTracker()->SendEvent(QStringLiteral("Marker"), QStringLiteral("end"));
    QList<QJsonObject> LCounts;
    const bool LArrived = TMainThread::WaitFor(
        [&] {
            LCounts.clear();
            bool LMarker = false;
            for (const QJsonValue &LHit : AEmulator.AnalyticsHits())
                for (const QJsonValue &LEvent :
                     LHit[QStringLiteral("json")][QStringLiteral("events")].toArray()) {
                    const QString LName = LEvent[QStringLiteral("name")].toString();
                    LMarker = LMarker || LName == QLatin1String("marker");
                    if (LName == QLatin1String("count"))
                        LCounts.append(LEvent[QStringLiteral("params")].toObject());
                }
            return LMarker;
        },
        20000);
    return LArrived ? LCounts : QList<QJsonObject>();
}

// The bodies of the GraphQL requests the emulator recorded, in order.
inline QList<QJsonObject> RequestBodies(StoreEmulator &AEmulator)
{
    QList<QJsonObject> LBodies;
    for (const QJsonValue &LRequest : AEmulator.Requests(QStringLiteral("/admin/api/")))
        LBodies.append(
            QJsonDocument::fromJson(LRequest[QStringLiteral("body")].toString().toUtf8()).object());
    return LBodies;
}

// The "ids" variable of every recorded GraphQL request.
inline QList<QStringList> RequestedIDs(StoreEmulator &AEmulator)
{
    QList<QStringList> LBatches;
    for (const QJsonObject &LBody : RequestBodies(AEmulator)) {
        QStringList LIds;
        for (const QJsonValue &LId :
             LBody[QStringLiteral("variables")][QStringLiteral("ids")].toArray())
            LIds.append(LId.toString());
        LBatches.append(LIds);
    }
    return LBatches;
}

// The nodes of a connection in a reply's data ("data" → ARoot → "edges" → "node").
inline QJsonArray ConnectionNodes(const QJsonObject &AReply, const char *ARoot)
{
    QJsonArray LNodes;
    for (const QJsonValue &LEdge :
         AReply[QStringLiteral("data")][QLatin1String(ARoot)][QStringLiteral("edges")].toArray())
        LNodes.append(LEdge[QStringLiteral("node")]);
    return LNodes;
}
} // namespace qel::test
