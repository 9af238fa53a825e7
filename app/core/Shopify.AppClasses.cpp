#include "Shopify.AppClasses.h"

#include "Lists.Classes.h"
#include "Settings.Classes.h"
#include "View.Main.h"

void RegisterAppClasses()
{
    RegisterMainViewClass();
    RegisterListClasses();
    RegisterSettingsClasses();
}
