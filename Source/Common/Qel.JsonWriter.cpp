/*
 * Turns a nlohmann JSON tree into compact ASCII text by walking it recursively and appending to
 * one byte buffer. The JsonToText overloads create the buffer and AppendValue writes the
 * punctuation, passing strings and floating-point values to the public append functions. Strings
 * are decoded from UTF-8 one code point at a time and escaped as UTF-16 units, so malformed bytes
 * become U+FFFD and do not stop the writing.
 */
#include "Qel.JsonWriter.h"

#include <charconv>
#include <cmath>

namespace qel {
namespace {
// Writes a single UTF-16 unit, so ACode must not exceed 0xFFFF: higher bits would be lost
// silently. 0xE9 gives the digits 0, 0, e, 9.
void AppendEscape(QByteArray &AOut, char32_t ACode)
{
    static const char digits[] = "0123456789abcdef";
    char text[6] = {'\\',
                    'u',
                    digits[(ACode >> 12) & 0xF],
                    digits[(ACode >> 8) & 0xF],
                    digits[(ACode >> 4) & 0xF],
                    digits[ACode & 0xF]};
    AOut.append(text, 6);
}

// Decodes one UTF-8 sequence at APos; an invalid sequence yields U+FFFD for its first byte.
char32_t NextCodePoint(std::string_view AText, size_t &APos)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(AText[i]); };
    const unsigned char lead = byte(APos);
    int count = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++APos;
        return lead;
    }
    // The lead byte gives the number of continuation bytes, the top bits of the code and the
    // smallest code that needs this length. C3 A9 gives count 1 and code 3, then (3 << 6) | 0x29 =
    // 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        count = 1;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 2;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 3;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++APos;
        return 0xFFFD;
    }
    // The last byte needed sits at APos + count, so this check keeps the loop below inside the
    // text.
    if (APos + count >= AText.size()) {
        ++APos;
        return 0xFFFD;
    }
    for (int i = 1; i <= count; ++i) {
        const unsigned char next = byte(APos + i);
        if ((next & 0xC0) != 0x80) {
            ++APos;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, codes past the Unicode range and surrogate halves. C0 80 decodes to
    // 0, below the minimum 0x80, so it yields U+FFFD, and the 80 left over yields another.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++APos;
        return 0xFFFD;
    }
    APos += count + 1;
    return code;
}

template <class TJson> void AppendValue(QByteArray &AOut, const TJson &AValue)
{
    using nlohmann::detail::value_t;
    switch (AValue.type()) {
    case value_t::null:
    case value_t::discarded:
        AOut.append("null");
        break;
    case value_t::boolean:
        AOut.append(AValue.template get<bool>() ? "true" : "false");
        break;
    case value_t::number_integer:
        AOut.append(QByteArray::number(
            static_cast<qlonglong>(AValue.template get<typename TJson::number_integer_t>())));
        break;
    // Kept apart from the signed case so that values above 9223372036854775807 do not turn
    // negative.
    case value_t::number_unsigned:
        AOut.append(QByteArray::number(
            static_cast<qulonglong>(AValue.template get<typename TJson::number_unsigned_t>())));
        break;
    case value_t::number_float:
        AppendJsonNumber(AOut, AValue.template get<double>());
        break;
    case value_t::string:
        AppendJsonString(AOut, AValue.template get_ref<const typename TJson::string_t &>());
        break;
    case value_t::array: {
        AOut.append('[');
        bool first = true;
        for (const auto &item : AValue) {
            if (!first)
                AOut.append(',');
            first = false;
            AppendValue(AOut, item);
        }
        AOut.append(']');
        break;
    }
    case value_t::object: {
        AOut.append('{');
        bool first = true;
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            if (!first)
                AOut.append(',');
            first = false;
            AppendJsonString(AOut, it.key());
            AOut.append(':');
            AppendValue(AOut, it.value());
        }
        AOut.append('}');
        break;
    }
    case value_t::binary: {
        // Not produced by the program; written as an array of byte values.
        AOut.append('[');
        bool first = true;
        for (auto b : AValue.get_binary()) {
            if (!first)
                AOut.append(',');
            first = false;
            AOut.append(QByteArray::number(static_cast<int>(b)));
        }
        AOut.append(']');
        break;
    }
    }
}
} // namespace

void AppendJsonString(QByteArray &AOut, std::string_view AUtf8)
{
    AOut.append('"');
    size_t pos = 0;
    while (pos < AUtf8.size()) {
        const char32_t code = NextCodePoint(AUtf8, pos);
        if (code == U'"')
            AOut.append("\\\"");
        else if (code == U'\\')
            AOut.append("\\\\");
        else if (code < 0x20)
            AppendEscape(AOut, code);
        else if (code < 0x80)
            AOut.append(static_cast<char>(code));
        else if (code < 0x10000)
            AppendEscape(AOut, code);
        else {
            // A code above 0xFFFF needs a surrogate pair. U+1F600 leaves 0xF600: its top ten bits,
            // 0x3D, give D83D and its low ten bits, 0x200, give DE00.
            const char32_t rest = code - 0x10000;
            AppendEscape(AOut, 0xD800 + (rest >> 10));
            AppendEscape(AOut, 0xDC00 + (rest & 0x3FF));
        }
    }
    AOut.append('"');
}

void AppendJsonNumber(QByteArray &AOut, double AValue)
{
    if (!std::isfinite(AValue)) {
        AOut.append("null");
        return;
    }
    char text[64];
    // Without a precision argument to_chars picks the shortest round-trip form, which fits easily
    // in 64 characters, and it ignores the locale. 2.0 comes out as 2.
    const auto result = std::to_chars(text, text + sizeof(text), AValue);
    AOut.append(text, static_cast<qsizetype>(result.ptr - text));
}

QByteArray JsonToText(const nlohmann::ordered_json &AValue)
{
    QByteArray out;
    AppendValue(out, AValue);
    return out;
}

// Members come out sorted by key here, because nlohmann::json stores them that way; ordered_json
// keeps insertion order.
QByteArray JsonToText(const nlohmann::json &AValue)
{
    QByteArray out;
    AppendValue(out, AValue);
    return out;
}

QString JsonToString(const nlohmann::ordered_json &AValue)
{
    return QString::fromLatin1(JsonToText(AValue));
}
} // namespace qel
