#include "Shopify.AppClasses.h"

#include "ProductDetails.Classes.h"
#include "View.Main.h"

void RegisterAppClasses()
{
    RegisterMainViewClass();
    RegisterProductDetailsClasses();
}
