#include <QApplication>
#include <gtest/gtest.h>

#include "TestApplication.h"

// The default; an executable's own definition replaces this weak one at link time.
__attribute__((weak)) std::unique_ptr<QApplication>
qeltest::CreateTestApplication(int &argc, char **argv)
{
    return std::make_unique<QApplication>(argc, argv);
}

// Every test executable runs with a QApplication on the offscreen platform; discovery runs the
// binary without CTest's environment, so the platform is set here.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    const std::unique_ptr<QApplication> app = qeltest::CreateTestApplication(argc, argv);
    return RUN_ALL_TESTS();
}
