#include "Variants.Classes.h"

#include "Frame.Inventory.Main.h"
#include "Frame.Inventory.Quantity.h"
#include "Frame.Product.Variants.h"
#include "Shopify.Settings.h"

void RegisterVariantsClasses()
{
    RegisterFrameClass<TFrameProductVariants>(QStringLiteral("TFrameProductVariants"));
    RegisterFrameClass<TFrameInventoryMain>(QStringLiteral("TFrameInventoryMain"));
    RegisterFrameClass<TFrameInventoryQuantity>(QStringLiteral("TFrameInventoryQuantity"));
}

bool ShowIDs()
{
    const std::shared_ptr<TAppSettings> settings = AppSettings();
    return settings && settings->ShowIDs();
}

TVerticalGridRowParams IDRowParams(const QString &ACaption)
{
    return TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowEditProperties>())
        .SetCaption(ACaption)
        .SetReadOnly();
}

TVerticalGridRowParams InventoryPolicyRowParams(const QString &ACaption, const QString &ADetails)
{
    return TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowCheckBoxProperties>())
        .SetCaption(ACaption)
        .SetDetails(ADetails)
        .SetValue(QStringLiteral("DENY"));
}

bool CanLinkRow(const QString &AFieldName)
{
    // The policy is a text; a plain check box would write a Boolean into it.
    return AFieldName != QLatin1String("inventoryPolicy");
}

TVerticalGridRowParams PriceRowParams(const QString &ACaption)
{
    return TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowFloatEditProperties>())
        .SetCaption(ACaption)
        .SetValue(0);
}

TVerticalGridRowParams WeightRowParams(const QString &ACaption)
{
    return PriceRowParams(ACaption);
}

TVerticalGridRowParams CountryRowParams(const QString &ACaption)
{
    return TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowEditProperties>())
        .SetCaption(ACaption);
}
