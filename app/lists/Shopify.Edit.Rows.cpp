/*
 * Builds the parameters for rows that several record editors share, pairing an editor class with a
 * caption and, for some, a starting value.
 */
#include "Shopify.Edit.Rows.h"

#include "Shopify.Edit.Properties.h"
#include "Shopify.Settings.h"

bool ShowIDs()
{
    // The local pointer keeps the settings alive during the call; without settings the answer is
    // false.
    const std::shared_ptr<TAppSettings> settings = AppSettings();
    return settings && settings->ShowIDs();
}

TVerticalGridRowParams IDRowParams(const QString &ACaption)
{
    return TIDEditProperties::DefaultParams().SetCaption(ACaption);
}

TVerticalGridRowParams InventoryPolicyRowParams(const QString &ACaption, const QString &ADetails)
{
    // Starts with "DENY", the text an unticked box gives, so a new row and its editor agree.
    return TVerticalGridRowParams::Create(RowPropertiesClass<TInventoryPolicyEditProperties>())
        .SetCaption(ACaption)
        .SetDetails(ADetails)
        .SetValue(QStringLiteral("DENY"));
}

TVerticalGridRowParams PriceRowParams(const QString &ACaption)
{
    return TVerticalGridRowParams::Create(RowPropertiesClass<TShopifyPriceEditProperties>())
        .SetCaption(ACaption)
        .SetValue(0);
}

TVerticalGridRowParams WeightRowParams(const QString &ACaption)
{
    return TVerticalGridRowParams::Create(RowPropertiesClass<TShopifyWeightEditProperties>())
        .SetCaption(ACaption)
        .SetValue(0);
}

TVerticalGridRowParams CountryRowParams(const QString &ACaption)
{
    return TVerticalGridRowParams::Create(RowPropertiesClass<TShopifyCountryEditProperties>())
        .SetCaption(ACaption);
}
