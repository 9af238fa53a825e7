#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qel {
// The Windows ANSI code page 1252, which Qt's converters lack. Bytes 0x81, 0x8D, 0x8F, 0x90 and
// 0x9D, undefined in the code page, map to the control characters of the same value, as
// Windows maps them, so every byte sequence decodes and encodes back unchanged.
QString Windows1252ToString(QByteArrayView ABytes);
// Characters the code page cannot hold become '?'.
QByteArray StringToWindows1252(const QString &AText);
} // namespace qel
