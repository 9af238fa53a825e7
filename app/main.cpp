#include "Qel.Environment.h"
#include "Qel.FMX.Platform.Application.h"
#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"
#include "Qel.Platform.Posix.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Services.h"
#include "Shopify.Core.h"
#include "Shopify.Environment.h"
#include "Shopify.Mutations.h"
#include "Shopify.Services.h"
#include "View.Main.h"

int main(int argc, char *argv[])
{
    qel::TApplication app(argc, argv);

    // Unit initialisations, in the start-up order.
    RegisterShopifyEnvironment();
    qel::RegisterMutationPayloads();
    RegisterMainViewClass();
    qel::InstallDesktopShellOpen();
    qel::QuitOnTerminationSignals();
    qel::ProgramSettings::SetFileName(qel::AppDataRoot() + QStringLiteral("Tillora.ini"));

    const int exitCode = TCore::Run();

    // Unit finalisations: the core (and its mutex) goes with the ICore reference; the file
    // logger with the reference that Log kept.
    ReleaseAppCore();
    Log::Finalize();
    TQelServices::Finalize();
    qel::FinalizeEnvironment();
    return exitCode;
}
