#pragma once

#include <exception>
#include <functional>

// The application's exception handler, on its own so that the main-thread hand-over, which the
// thread helpers of Qel.Classes build on, can pass on what a queued call raised.

// The application's exception handler; the core installs it at start-up.
using TAppExceptionHandler = std::function<void(const std::exception &E)>;
void SetAppExceptionHandler(TAppExceptionHandler AHandler);
// Hands the exception to the application's handler; without one it goes to the log.
void ShowAppException(const std::exception &E);
void ShowAppException(const std::exception_ptr &AException);
