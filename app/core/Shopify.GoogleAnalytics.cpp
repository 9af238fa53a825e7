#include "Shopify.GoogleAnalytics.h"

#include <memory>

#include "Qel.ClientID.h"
#include "Qel.Environment.h"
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
    // A serial that cannot be read is passed on: no tracker is kept and the next request tries
    // again. Every report of the screens catches it, so no screen stops for it.
    FClientID = ClientIDOf(LSystemInfo->DeviceSerialNumber());
}

void RegisterShopifyGoogleAnalytics()
{
    SetAnalyticsTrackerClass([] { return std::make_unique<TShopifyGoogleAnalyticTracker>(); });
}
