#include "Shopify.AppClasses.h"

#include "Lists.Classes.h"
#include "ProductDetails.Classes.h"
#include "View.Main.h"

void RegisterAppClasses()
{
    RegisterMainViewClass();
    RegisterListClasses();
    RegisterProductDetailsClasses();
}
