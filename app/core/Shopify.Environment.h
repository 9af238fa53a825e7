#pragma once

#include "Qel.Environment.h"

// Who Tillora is. The web address and the analytics identifiers are program settings
// ("Tillora.ini"), empty by default.
class TShopifyEnvironment final : public TAppEnvironment
{
public:
    static inline const QString KeyProductUrl = QStringLiteral("Web/ProductUrl");
    static inline const QString KeyMeasurementID = QStringLiteral("Analytics/MeasurementID");
    static inline const QString KeyApiSecret = QStringLiteral("Analytics/ApiSecret");

    QString ProductName() const override { return QStringLiteral("Vantrel for Shopify"); }
    QString ProductUrl() const override;
    QString ProductCode() const override { return QStringLiteral("kd_shopify"); }
    int ProductID() const override { return 464; }
    // A secret: never logged or shown.
    QString GoogleAnalyticsApiSecret() const override;
    QString GoogleAnalyticsMeasurementID() const override;
    QString MutexName() const override { return QStringLiteral("Tillora_Mutex"); }
};

// The unit's initialisation: registers TShopifyEnvironment as the environment class.
void RegisterShopifyEnvironment();
