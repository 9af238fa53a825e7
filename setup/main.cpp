#include "MI.Main.h"
#include "Qel.FMX.Platform.Application.h"

int main(int argc, char *argv[])
{
    qel::TApplication app(argc, argv);
    InitializeSetupProgram();
    const int exitCode = RunSetupProgram(QApplication::arguments().mid(1));
    FinalizeSetupProgram();
    return exitCode;
}
