/*
 * Starts the application object before InitializeApp, makes the optional timing calls, runs TCore,
 * then finalizes and ends with its exit code.
 */
#include "Qel.FMX.Platform.Application.h"
#include "Shopify.Core.h"
#include "Shopify.Startup.h"
#include "Shopify.Timings.h"

int main(int argc, char *argv[])
{
    qel::TApplication app(argc, argv);
    InitializeApp();
    qel::TimeProductsKeysWhenAsked();
    qel::TimeBrowsingWhenAsked();
    qel::TellFirstRowsWhenAsked();
    const int exitCode = TCore::Run();
    FinalizeApp();
    return EndProcess(exitCode);
}
