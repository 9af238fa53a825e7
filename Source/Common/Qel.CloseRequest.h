#pragma once

#include <QString>

namespace qel {
// The close-for-update request between the setup program and a running Tillora: Tillora
// listens on a per-user local socket named after its process id, the setup program connects
// and sends "1221" (the window message number the request stands for).
QString CloseRequestServerName(qint64 AProcessId);
inline constexpr char KCloseRequestMessage[] = "1221";
// Sends the request; false when no program of that process id listens or the send failed.
bool SendCloseRequest(qint64 AProcessId, int ATimeoutMs = 2000);
} // namespace qel
