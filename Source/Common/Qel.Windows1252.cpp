/*
 * Converts between Windows-1252 bytes and UTF-16 text. Both directions share one 32-entry table
 * for 0x80..0x9F, which decoding reads by index and encoding searches; the other values the code
 * page holds are copied as they are.
 */
#include "Qel.Windows1252.h"

namespace qel {
namespace {
// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t KHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QString Windows1252ToString(QByteArrayView ABytes)
{
    QString text(ABytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : ABytes) {
        // A plain char may be signed, and 0x80 would then compare as negative and miss the table.
        // Unsigned, it gives KHigh[0], U+20AC.
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(KHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

QByteArray StringToWindows1252(const QString &AText)
{
    QByteArray bytes;
    bytes.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t u = AText.at(i).unicode();
        char b = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            b = static_cast<char>(u);
        else {
            for (int k = 0; k < 32; ++k)
                if (KHigh[k] == u) {
                    // The table position is the offset from 0x80: U+2122 stands at index 25 and
                    // becomes 0x99.
                    b = static_cast<char>(0x80 + k);
                    break;
                }
        }
        // A surrogate pair is one character, so it becomes one '?'.
        if (QChar::isHighSurrogate(u) && i + 1 < AText.size() &&
            QChar::isLowSurrogate(AText.at(i + 1).unicode()))
            ++i;
        bytes.append(b);
    }
    return bytes;
}
} // namespace qel
