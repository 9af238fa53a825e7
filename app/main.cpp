#include "Qel.Environment.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Edit.Style.h"
#include "Qel.FMX.FormBorders.Win.h"
#include "Qel.FMX.Graphics.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.Platform.Application.h"
#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"
#include "Qel.Platform.Posix.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Services.h"
#include "Shopify.AppClasses.h"
#include "Shopify.Core.h"
#include "Shopify.Data.Styles.h"
#include "Shopify.Environment.h"
#include "Shopify.Mutations.h"
#include "Shopify.Services.h"

int main(int argc, char *argv[])
{
    qel::TApplication app(argc, argv);

    // Unit initialisations, in the start-up order.
    qel::InstallFontService();
    qel::InstallWindowBorderService();
    qel::RegisterLibraryClasses();
    RegisterShopifyEnvironment();
    qel::RegisterMutationPayloads();
    InitializeStyleDefaults();
    TCore::RegisterStyleModule([] { return std::make_shared<TdmStyles>(); });
    RegisterAppClasses();
    qel::InstallDesktopShellOpen();
    qel::QuitOnTerminationSignals();
    qel::ProgramSettings::SetFileName(qel::AppDataRoot() + QStringLiteral("Tillora.ini"));

    const int exitCode = TCore::Run();

    // Unit finalisations: the core (and its mutex) goes with the ICore reference; the file
    // logger with the reference that Log kept.
    ReleaseAppCore();
    FinalizeStyleDefaults();
    qel::UnregisterEditStyleClasses();
    qel::UninstallWindowBorderService();
    qel::UninstallFontService();
    Log::Finalize();
    TQelServices::Finalize();
    qel::FinalizeEnvironment();
    return exitCode;
}
