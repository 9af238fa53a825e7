#include "Shopify.GoogleAnalytics.h"

#include <memory>

#include "Qel.ClientID.h"
#include "Qel.Environment.h"
#include "Qel.Logs.h"
#include "Qel.Services.h"
#include "Qel.SystemInfo.h"

QString TShopifyGoogleAnalyticTracker::ClientIDOf(const QString &ASerialNumber)
{
    return qel::ClientIDOf(ASerialNumber);
}

void TShopifyGoogleAnalyticTracker::Initialize()
{
    TGoogleAnalyticTracker::Initialize();
    const TAppEnvironment &LEnvironment = AppEnvironment();
    FMeasurementID = LEnvironment.GoogleAnalyticsMeasurementID();
    FApiSecret = LEnvironment.GoogleAnalyticsApiSecret();
    FAppID = LEnvironment.ProductCode();
    FAppName = LEnvironment.ProductName();

    std::shared_ptr<IQelSystemInfo> LSystemInfo;
    if (!TQelServices::Supports(LSystemInfo))
        return;
    // A serial that cannot be read counts as none: the program keeps its tracker.
    QString LSerial;
    try {
        LSerial = LSystemInfo->DeviceSerialNumber();
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TShopifyGoogleAnalyticTracker.Initialize"));
    } catch (...) {
    }
    FClientID = ClientIDOf(LSerial);
}

void RegisterShopifyGoogleAnalytics()
{
    SetAnalyticsTrackerClass([] { return std::make_unique<TShopifyGoogleAnalyticTracker>(); });
}
