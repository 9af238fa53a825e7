/*
 * Hands a target to a replaceable opener, or to xdg-open when none is set.
 */
#include "Qel.Shell.h"

#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

namespace {
QMutex GHandlerLock;
qel::TShellOpenHandler GHandler;

bool XdgOpen(const QString &ATarget)
{
    // Program and argument apart: the target never reaches a shell.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {ATarget});
}
} // namespace

void qel::SetShellOpenHandler(TShellOpenHandler AHandler)
{
    QMutexLocker lock(&GHandlerLock);
    GHandler = std::move(AHandler);
}

bool ShellOpen(const QString &ATarget)
{
    if (ATarget.isEmpty())
        return false;
    qel::TShellOpenHandler handler;
    {
        QMutexLocker lock(&GHandlerLock);
        // The handler is copied and then called without the lock, so it may itself call
        // SetShellOpenHandler without blocking.
        handler = GHandler;
    }
    return handler ? handler(ATarget) : XdgOpen(ATarget);
}

bool OpenURL(const QString &AUrl)
{
    return ShellOpen(AUrl);
}
