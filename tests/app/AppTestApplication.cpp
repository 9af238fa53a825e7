#include "Qel.FMX.Platform.Application.h"
#include "TestApplication.h"

// The program's application class: an exception leaving an event handler reaches the core's
// handler through its notify.
std::unique_ptr<QApplication> qeltest::CreateTestApplication(int &argc, char **argv)
{
    return std::make_unique<qel::TApplication>(argc, argv);
}
