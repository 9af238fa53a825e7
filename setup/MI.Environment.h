#pragma once

#include "Qel.Environment.h"

// What every setup program adds to the environment: the product installer's AppId, the short
// brand of the window texts, the installer's address and the analytics property identifier.
class TMIEnvironmentBase : public TAppEnvironment
{
public:
    virtual QString InnoSetupAppID() const = 0;
    virtual QString ProductType() const = 0;
    virtual QString InstallerDownloadURL() const = 0;
    virtual QString GoogleAnalyticsTrackID() const = 0;
    // The setup program speaks only the older analytics protocol.
    QString GoogleAnalyticsApiSecret() const override { return QString(); }
    QString GoogleAnalyticsMeasurementID() const override { return QString(); }
};

// Who Tillorasetup is. The addresses and the property identifier are program settings
// ("Tillora.ini"), empty by default.
class TMIEnvironment final : public TMIEnvironmentBase
{
public:
    static inline const QString KeyProductUrl = QStringLiteral("Web/ProductUrl");
    static inline const QString KeyInstallerDownloadUrl =
        QStringLiteral("Web/InstallerDownloadUrl");
    static inline const QString KeyTrackID = QStringLiteral("Analytics/TrackID");

    // The same product name as the program it installs, so both share one data root and
    // "Tillora.ini".
    QString ProductName() const override { return QStringLiteral("Vantrel for Shopify"); }
    QString ProductUrl() const override;
    QString ProductCode() const override { return QStringLiteral("kd_shopify"); }
    int ProductID() const override { return 464; }
    QString CompanyName() const override { return QStringLiteral("Orbisk"); }
    QString MutexName() const override { return QString(); }
    QString InnoSetupAppID() const override
    {
        return QStringLiteral("{23682A8E-B673-4D26-A4D7-2238B6740F3B}");
    }
    QString ProductType() const override { return QStringLiteral("Vantrel"); }
    QString InstallerDownloadURL() const override;
    QString GoogleAnalyticsTrackID() const override;
};

// The setup program's environment when one is registered, else nullptr.
const TMIEnvironmentBase *MIEnvironment();
void RegisterMIEnvironment();
