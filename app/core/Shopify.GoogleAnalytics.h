#pragma once

#include <QString>

#include "Qel.FMX.Analytics.Google.h"

// Tillora's tracker: the identifiers of the product environment and an anonymous client
// identifier that stays the same for every run and user on one machine.
class TShopifyGoogleAnalyticTracker : public TGoogleAnalyticTracker
{
public:
    void Initialize() override;

    // The client identifier for an enclosure serial number: the MD5 digest (32 lower-case hex
    // digits) of the serial followed by the digest of the product's fixed text. It never
    // reveals the serial.
    static QString ClientIDOf(const QString &ASerialNumber);
};

// The unit's initialisation: makes TShopifyGoogleAnalyticTracker the tracker class.
void RegisterShopifyGoogleAnalytics();
