#include "Shopify.AppClasses.h"

#include "Console.Classes.h"
#include "Export.Classes.h"
#include "Lists.Classes.h"
#include "Products.Classes.h"
#include "ProductDetails.Classes.h"
#include "Settings.Classes.h"
#include "View.Main.h"

void RegisterAppClasses()
{
    RegisterMainViewClass();
    RegisterListClasses();
    RegisterProductsClasses();
    RegisterExportClasses();
    RegisterConsoleClasses();
    RegisterProductDetailsClasses();
    RegisterSettingsClasses();
}
