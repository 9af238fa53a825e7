#include "Shopify.AppClasses.h"

#include "Lists.Classes.h"
#include "MassChanger.Classes.h"
#include "Variants.Classes.h"
#include "View.Main.h"

void RegisterAppClasses()
{
    RegisterMainViewClass();
    RegisterListClasses();
    RegisterVariantsClasses();
    RegisterMassChangerClasses();
}
