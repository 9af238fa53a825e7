/*
 * Builds the address of an update check and reads the service's reply into a response record. The
 * base class rejects blank replies and supplies the version, and the derived request does the
 * parsing. A reply passes from ParseResult to DoParseResult, through SplitLooseDelimited, and its
 * note field on to DecodeTextBase64.
 */
#include "Qel.UpdateService.h"

#include <QByteArray>
#include <QStringDecoder>

#include "Qel.Redirector.h"
#include "Qel.Windows1252.h"

namespace {
// Unlike QString::trimmed, this treats a no-break space (U+00A0) as text.
bool IsBlank(QChar AChar)
{
    return AChar.unicode() <= 0x20;
}

// Trims blanks and control characters only, as the reply's own splitting sees them.
QString TrimBlanks(const QString &AText)
{
    qsizetype start = 0;
    qsizetype end = AText.size();
    while (start < end && IsBlank(AText.at(start)))
        ++start;
    while (end > start && IsBlank(AText.at(end - 1)))
        --end;
    return AText.mid(start, end - start);
}

// The program's own version in its short printed form (no zero build, then no zero release).
QString AppVersionText()
{
    QStringList parts = QStringLiteral(QEL_APP_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    parts = parts.mid(0, 4);
    // Going through int drops leading zeros and turns a part that is no number into 0.
    for (QString &part : parts)
        part = QString::number(part.toInt());
    if (parts.at(3) == QLatin1String("0")) {
        parts.removeLast();
        if (parts.at(2) == QLatin1String("0"))
            parts.removeLast();
    }
    return parts.join(QLatin1Char('.'));
}
} // namespace

QString DecodeTextBase64(const QString &ABase64)
{
    const QByteArray bytes = QByteArray::fromBase64(ABase64.toLatin1());
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Storing into a QString runs the decoder now; hasError below is meaningful only after that.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return qel::Windows1252ToString(bytes);
}

bool TUpdateServiceRequest::ParseResult(const QString &AText)
{
    if (TrimBlanks(AText).isEmpty())
        return false;
    return DoParseResult(AText);
}

QString TUpdateServiceRequest::ProductVersion()
{
    // The program's version is stored in the field, so later calls return it until another is set.
    if (TrimBlanks(FProductVersion).isEmpty())
        FProductVersion = AppVersionText();
    return FProductVersion;
}

QString TUpdateCheckRequest::RequestURL()
{
    return TURLManager::CheckNewVersion(ProductVersion());
}

bool TUpdateCheckRequest::DoParseResult(const QString &AText)
{
    FResponse.Clear();
    const QStringList fields = qel::SplitLooseDelimited(AText, QLatin1Char('|'));
    if (fields.isEmpty())
        return false;
    // The flag must read as exactly 1; other text means no new version, yet the reply still counts
    // as parsed. "1|a|b|2.5|h" gives version "2.5" and hash "h", and the note stays empty.
    bool ok = false;
    const int flag = fields.at(0).toInt(&ok);
    FResponse.IsNewVersion = ok && flag == 1;
    if (fields.size() >= 4)
        FResponse.NewVersion = fields.at(3);
    if (fields.size() >= 5)
        FResponse.Hash = fields.at(4);
    if (fields.size() >= 6)
        FResponse.ReleaseNote = DecodeTextBase64(fields.at(5));
    return true;
}

namespace qel {
QStringList SplitLooseDelimited(const QString &AText, QChar ADelimiter)
{
    const QChar quote = QLatin1Char('"');
    QStringList raw;
    const qsizetype zero = AText.indexOf(QChar(0));
    const qsizetype n = zero < 0 ? AText.size() : zero;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && IsBlank(AText.at(i)))
            ++i;
    };
    skipBlanks();
    // Each pass starts on a non-blank character and consumes at least one, either in the field or
    // as the delimiter below, so the loop ends. In "a||c" the second pass adds an empty field.
    while (i < n) {
        QString field;
        if (AText.at(i) == quote) {
            // Up to the closing quote, or to the end when there is none.
            ++i;
            while (i < n) {
                if (AText.at(i) == quote) {
                    // A doubled quote adds one quote and the field goes on; a single one closes
                    // it.
                    if (i + 1 < n && AText.at(i + 1) == quote) {
                        field += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += AText.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && !IsBlank(AText.at(i)) && AText.at(i) != ADelimiter)
                ++i;
            field = AText.mid(start, i - start);
        }
        raw.append(field);
        skipBlanks();
        if (i < n && AText.at(i) == ADelimiter) {
            ++i;
            skipBlanks();
        }
    }
    QStringList fields;
    // Unquoted fields hold no blanks, so this trimming matters for quoted ones: " x " in quotes
    // becomes "x".
    for (const QString &field : std::as_const(raw)) {
        const QString trimmed = TrimBlanks(field);
        if (!trimmed.isEmpty())
            fields.append(trimmed);
    }
    return fields;
}
} // namespace qel
