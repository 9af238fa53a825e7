#include "Qel.Shell.h"

#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

namespace
{
QMutex GLock;
qel::TShellOpenHandler GHandler;

bool XdgOpen(const QString &ATarget)
{
    // Program and argument apart: the target never reaches a shell.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {ATarget});
}
} // namespace

void qel::SetShellOpenHandler(TShellOpenHandler AHandler)
{
    QMutexLocker lock(&GLock);
    GHandler = std::move(AHandler);
}

bool ShellOpen(const QString &ATarget)
{
    if (ATarget.isEmpty())
        return false;
    qel::TShellOpenHandler handler;
    {
        QMutexLocker lock(&GLock);
        handler = GHandler;
    }
    return handler ? handler(ATarget) : XdgOpen(ATarget);
}

bool OpenURL(const QString &AUrl) { return ShellOpen(AUrl); }
