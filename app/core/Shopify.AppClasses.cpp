/*
 * Fills the class registry with each screen area's classes and hands the core its main-window
 * factory, which has to happen before the core creates its forms.
 */
#include "Shopify.AppClasses.h"

#include "Collections.Classes.h"
#include "Console.Classes.h"
#include "Export.Classes.h"
#include "Lists.Classes.h"
#include "Locations.Classes.h"
#include "MassChanger.Classes.h"
#include "ProductDetails.Classes.h"
#include "Products.Classes.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Settings.Classes.h"
#include "Shopify.Core.h"
#include "Variants.Classes.h"
#include "View.Main.h"

void RegisterMainViewClass()
{
    qel::TClassRegistry::Instance().Register<TMainView>(QStringLiteral("TMainView"));
    // Only stored here: TCore::CreateForms calls it once the message loop runs, and without a
    // factory it skips the window and reports no error.
    TCore::RegisterMainView([] { return new TMainView(); });
}

void RegisterAppClasses()
{
    RegisterMainViewClass();
    RegisterListClasses();
    RegisterProductsClasses();
    RegisterExportClasses();
    RegisterConsoleClasses();
    RegisterProductDetailsClasses();
    RegisterSettingsClasses();
    RegisterCollectionsClasses();
    RegisterLocationsClasses();
    RegisterVariantsClasses();
    RegisterMassChangerClasses();
}
