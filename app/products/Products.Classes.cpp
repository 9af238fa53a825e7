/*
 * Registers the products list and its filter frame under their class names, for creation by
 * string.
 */
#include "Products.Classes.h"

#include "Child.Products.h"
#include "Frame.Filter.Products.h"

void RegisterProductsClasses()
{
    RegisterFrameClass<TChildProducts>(QStringLiteral("TChildProducts"));
    RegisterFrameClass<TFrameFilterProducts>(QStringLiteral("TFrameFilterProducts"));
}
