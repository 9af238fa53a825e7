#pragma once

#include <exception>
#include <functional>

#include <QApplication>

namespace qel {
// The application-wide exception handler: an exception that leaves an event handler is handed
// to it with the receiving object as sender, and the message loop goes on.
using TAppExceptionHandler = std::function<void(QObject *ASender, const std::exception &E)>;
void SetAppExceptionHandler(TAppExceptionHandler AHandler);
// Hands an exception to the installed handler; true when one was installed.
bool HandleAppException(QObject *ASender, const std::exception &E);

// True while the application object handles a quit: Qt then closes every window, and drops
// the quit when one of them refuses.
bool IsApplicationQuitting();

// The program's application object: delivers events inside the exception handler.
class TApplication final : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *AReceiver, QEvent *AEvent) override;

private:
    // The event inside the exception handler.
    bool Deliver(QObject *AReceiver, QEvent *AEvent);
};
} // namespace qel
