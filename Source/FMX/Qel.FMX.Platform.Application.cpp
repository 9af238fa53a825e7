#include "Qel.FMX.Platform.Application.h"

#include <QMutex>
#include <QMutexLocker>
#include <QScopedValueRollback>

#include "Qel.Exceptions.h"

namespace {
QMutex GHandlerLock;
qel::TAppExceptionHandler GHandler;
// Main thread only: the application object lives there.
bool GQuitting = false;

class EUnknownException : public std::exception
{
public:
    const char *what() const noexcept override { return "Unknown exception"; }
};
} // namespace

namespace qel {
void SetAppExceptionHandler(TAppExceptionHandler AHandler)
{
    QMutexLocker lock(&GHandlerLock);
    GHandler = std::move(AHandler);
}

bool HandleAppException(QObject *ASender, const std::exception &E)
{
    TAppExceptionHandler handler;
    {
        QMutexLocker lock(&GHandlerLock);
        handler = GHandler;
    }
    if (!handler)
        return false;
    try {
        handler(ASender, E);
    } catch (...) {
        // The handler itself must not end the loop.
    }
    return true;
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool IsApplicationQuitting()
{
    return GQuitting;
}

bool TApplication::notify(QObject *AReceiver, QEvent *AEvent)
{
    // Only the application's own quit, delivered on the main thread where it lives, touches the
    // flag. Events of other threads come here on their threads too: putting back the value
    // found on entry would end a quit the main thread began meanwhile, and a toast would then
    // refuse to close and keep the program running.
    if (AReceiver != this || AEvent->type() != QEvent::Quit)
        return Deliver(AReceiver, AEvent);
    const QScopedValueRollback<bool> quitting(GQuitting, true);
    return Deliver(AReceiver, AEvent);
}

bool TApplication::Deliver(QObject *AReceiver, QEvent *AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (const std::exception &e) {
        if (!HandleAppException(AReceiver, e))
            throw;
    } catch (...) {
        if (!HandleAppException(AReceiver, EUnknownException()))
            throw;
    }
    return false;
}
} // namespace qel
