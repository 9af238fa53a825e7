#pragma once

#include <memory>

#include <QApplication>

namespace qeltest {
// The application object of a test executable: a plain QApplication unless the executable
// defines this function itself (the program's tests use the program's own application class,
// so events pass through its notify as they do in the running program).
std::unique_ptr<QApplication> CreateTestApplication(int &argc, char **argv);
} // namespace qeltest
