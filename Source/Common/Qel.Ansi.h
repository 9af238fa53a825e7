#pragma once

#include <QByteArray>
#include <QString>

namespace qel {
// The Windows "ANSI code page" (Windows-1252) where bytes matter: one byte per character, a
// character outside the code page becomes "?". The five bytes the code page leaves unassigned
// map to the control characters of the same number, both ways, as Windows does.
QByteArray ToAnsi(const QString &AText);
QString FromAnsi(const QByteArray &ABytes);
} // namespace qel
