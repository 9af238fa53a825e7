/*
 * Enters the variants frame and the two inventory frames in the frame registry under the strings
 * used to look them up.
 */
#include "Variants.Classes.h"

#include "Frame.Inventory.Main.h"
#include "Frame.Inventory.Quantity.h"
#include "Frame.Product.Variants.h"

void RegisterVariantsClasses()
{
    RegisterFrameClass<TFrameProductVariants>(QStringLiteral("TFrameProductVariants"));
    RegisterFrameClass<TFrameInventoryMain>(QStringLiteral("TFrameInventoryMain"));
    RegisterFrameClass<TFrameInventoryQuantity>(QStringLiteral("TFrameInventoryQuantity"));
}
