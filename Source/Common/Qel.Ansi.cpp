#include "Qel.Ansi.h"

namespace {
// Characters of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t KHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char AnsiByte(char16_t ACh)
{
    if (ACh < 0x80 || (ACh >= 0xA0 && ACh <= 0xFF))
        return char(ACh);
    for (int i = 0; i < 32; ++i)
        if (KHigh[i] == ACh)
            return char(0x80 + i);
    return '?';
}
} // namespace

namespace qel {
QByteArray ToAnsi(const QString &AText)
{
    QByteArray bytes;
    bytes.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar ch = AText.at(i);
        // A character outside the BMP is one character, so one replacement byte.
        if (ch.isHighSurrogate() && i + 1 < AText.size() && AText.at(i + 1).isLowSurrogate()) {
            bytes.append('?');
            ++i;
            continue;
        }
        bytes.append(AnsiByte(ch.unicode()));
    }
    return bytes;
}

QString FromAnsi(const QByteArray &ABytes)
{
    QString text;
    text.reserve(ABytes.size());
    for (const char byte : ABytes) {
        const auto b = static_cast<unsigned char>(byte);
        text += (b >= 0x80 && b < 0xA0) ? QChar(KHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}
} // namespace qel
