/*
 * Names the local socket by user id and process id, and sends the close message to it.
 */
#include "Qel.CloseRequest.h"

#include <QLocalSocket>

#include <unistd.h>

namespace qel {
QString CloseRequestServerName(qint64 AProcessId)
{
    // The user id keeps another user's program out of reach.
    return QStringLiteral("Tillora-%1-%2").arg(getuid()).arg(AProcessId);
}

bool SendCloseRequest(qint64 AProcessId, int ATimeoutMs)
{
    if (AProcessId <= 0)
        return false;
    QLocalSocket socket;
    socket.connectToServer(CloseRequestServerName(AProcessId));
    if (!socket.waitForConnected(ATimeoutMs))
        return false;
    socket.write(KCloseRequestMessage);
    // True means the bytes were written, not that the program has closed. Connecting and writing
    // each have their own ATimeoutMs, so the call can take twice that.
    const bool sent = socket.waitForBytesWritten(ATimeoutMs);
    socket.disconnectFromServer();
    return sent;
}
} // namespace qel
