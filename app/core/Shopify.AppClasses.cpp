#include "Shopify.AppClasses.h"

#include "View.Main.h"

void RegisterAppClasses()
{
    RegisterMainViewClass();
}
