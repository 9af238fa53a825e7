#include "Qel.FMX.Platform.Application.h"
#include "Qel.KeyRun.h"
#include "Shopify.Core.h"
#include "Shopify.Startup.h"

int main(int argc, char *argv[])
{
    qel::TApplication app(argc, argv);
    InitializeApp();
    qel::TimeProductsKeysWhenAsked();
    const int exitCode = TCore::Run();
    FinalizeApp();
    return exitCode;
}
