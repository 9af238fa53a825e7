#include "Shopify.AppClasses.h"

#include "Settings.Classes.h"
#include "View.Main.h"

void RegisterAppClasses()
{
    RegisterMainViewClass();
    RegisterSettingsClasses();
}
