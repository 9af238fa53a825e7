#include "Shopify.GoogleAnalytics.h"

#include <memory>

#include <QCryptographicHash>

#include "Qel.Environment.h"
#include "Qel.Logs.h"
#include "Qel.Services.h"
#include "Qel.SystemInfo.h"
#include "Qel.Variants.h"

namespace {
// Mixed into every client identifier, the same in every copy of the program.
const QString CClientSalt = QStringLiteral("TilloraVantrel");

QString Md5Hex(const QString &AText)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(AText.toUtf8(), QCryptographicHash::Md5).toHex());
}
} // namespace

QString TShopifyGoogleAnalyticTracker::ClientIDOf(const QString &ASerialNumber)
{
    const QString LSalt = Md5Hex(qel::AsciiLower(CClientSalt.trimmed()));
    return Md5Hex(ASerialNumber + LSalt);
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
