/*
 * Reads the program's product address and analytics values from the program settings, trimmed at
 * each call.
 */
#include "Shopify.Environment.h"

#include "Qel.ProgramSettings.h"
#include "Qel.SysUtils.h"

QString TShopifyEnvironment::ProductUrl() const
{
    // With scheme and without a trailing slash.
    QString url = StrTrim(qel::ProgramSettings::Text(KeyProductUrl));
    // A loop, because more than one slash may end the text: "shop//" becomes "shop", and slashes
    // alone leave it empty.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString TShopifyEnvironment::GoogleAnalyticsApiSecret() const
{
    return StrTrim(qel::ProgramSettings::Text(KeyApiSecret));
}

QString TShopifyEnvironment::GoogleAnalyticsMeasurementID() const
{
    return StrTrim(qel::ProgramSettings::Text(KeyMeasurementID));
}

void RegisterShopifyEnvironment()
{
    TAppEnvironment::RegisterEnvironmentClass<TShopifyEnvironment>();
}
