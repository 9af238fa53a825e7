#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "Qel.MainThread.h"
#include "Qel.Task.h"
#include "TestApplication.h"

// The default; an executable's own definition replaces this weak one at link time.
__attribute__((weak)) std::unique_ptr<QApplication> qeltest::CreateTestApplication(int &argc,
                                                                                   char **argv)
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
    const int result = RUN_ALL_TESTS();
    // A test may leave a request running on the pool; it must end before the services it
    // logs through are destroyed at exit. Hand-overs to the main thread keep being served.
    QThreadPool &pool = TTask::Pool();
    TMainThread::WaitFor([&pool] { return pool.waitForDone(0); }, 30000);
    return result;
}
