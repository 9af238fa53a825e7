#include "Shopify.AppClasses.h"

#include "Collections.Classes.h"
#include "Locations.Classes.h"
#include "View.Main.h"

void RegisterAppClasses()
{
    RegisterMainViewClass();
    RegisterCollectionsClasses();
    RegisterLocationsClasses();
}
