#include "Shopify.AppClasses.h"

#include "Lists.Classes.h"
#include "Products.Classes.h"
#include "View.Main.h"

void RegisterAppClasses()
{
    RegisterMainViewClass();
    RegisterListClasses();
    RegisterProductsClasses();
}
