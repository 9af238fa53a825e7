#pragma once

#include <QByteArray>
#include <QString>

#include "Qel.Windows1252.h"

namespace qel {
// The Windows "ANSI code page" where bytes matter is Windows-1252.
inline QByteArray ToAnsi(const QString &AText)
{
    return StringToWindows1252(AText);
}
inline QString FromAnsi(const QByteArray &ABytes)
{
    return Windows1252ToString(ABytes);
}
} // namespace qel
