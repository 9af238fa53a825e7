#include "Shopify.AppClasses.h"

#include "Variants.Classes.h"
#include "View.Main.h"

void RegisterAppClasses()
{
    RegisterMainViewClass();
    RegisterVariantsClasses();
}
