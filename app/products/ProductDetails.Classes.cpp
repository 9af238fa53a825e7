#include "ProductDetails.Classes.h"

#include "Frame.Base.h"
#include "Frame.Product.Collections.h"
#include "Frame.Product.Media.h"
#include "Frame.Product.Options.h"

void RegisterProductDetailsClasses()
{
    RegisterFrameClass<TFrameProductOptions>(QStringLiteral("TFrameProductOptions"));
    RegisterFrameClass<TFrameProductCollections>(QStringLiteral("TFrameProductCollections"));
    RegisterFrameClass<TFrameProductMedia>(QStringLiteral("TFrameProductMedia"));
}
