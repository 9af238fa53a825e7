#include "Shopify.AppClasses.h"

#include "Collections.Classes.h"
#include "Lists.Classes.h"
#include "Locations.Classes.h"
#include "View.Main.h"

void RegisterAppClasses()
{
    RegisterMainViewClass();
    RegisterListClasses();
    RegisterCollectionsClasses();
    RegisterLocationsClasses();
}
