#include "Qel.CSV.Writer.h"

#include "Qel.Logs.h"
#include "Qel.SQL.h"

namespace {
constexpr size_t KBufferSize = 65536;

bool HasByteOrderMark(QStringConverter::Encoding AEncoding)
{
    switch (AEncoding) {
    case QStringConverter::Utf8:
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        return true;
    default:
        return false;
    }
}

std::string Utf8Of(QChar AChar)
{
    return AChar.isNull() ? std::string() : QString(AChar).toStdString();
}
} // namespace

TCSVWriter::TCSVWriter(const QString &AFileName, QStringConverter::Encoding AEncoding,
                       QChar ADelimChar, QChar AQuoteChar)
    : FFileName(AFileName), FFile(AFileName), FEncoder(AEncoding), FDelimChar(ADelimChar),
      FQuoteChar(AQuoteChar), FIsUtf8(AEncoding == QStringConverter::Utf8),
      FDelimUtf8(Utf8Of(ADelimChar)), FQuoteUtf8(Utf8Of(AQuoteChar))
{
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw qel::ECSVWriterError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, FFile.errorString()));
    FBuffer.reserve(KBufferSize);
    // The mark is written at once, so that a file without values still carries it.
    if (HasByteOrderMark(AEncoding))
        Write(QString(QChar(QChar::ByteOrderMark)));
}

TCSVWriter::~TCSVWriter()
{
    // A kept failure was raised to the caller already.
    if (!FError.isEmpty())
        return;
    try {
        Close();
    } catch (const std::exception &e) {
        Log::Exception(e, QStringLiteral("TCSVWriter.Destroy"));
    }
}

void TCSVWriter::Write(const QString &AText)
{
    const QByteArray bytes = FEncoder.encode(AText);
    Append(std::string_view(bytes.constData(), size_t(bytes.size())));
}

void TCSVWriter::Append(std::string_view ABytes)
{
    if (!FError.isEmpty())
        throw qel::ECSVWriterError(FError);
    FBuffer.append(ABytes);
    if (FBuffer.size() >= KBufferSize)
        Flush();
}

void TCSVWriter::Flush()
{
    if (FBuffer.empty() || !FFile.isOpen())
        return;
    const auto size = qint64(FBuffer.size());
    const bool written = FFile.write(FBuffer.data(), size) == size;
    // Emptied, not freed: a buffer given back and taken again at every flush costs more than
    // the bytes it holds.
    FBuffer.clear();
    if (!written)
        Fail(FFile.errorString());
}

void TCSVWriter::Fail(const QString &AReason)
{
    // Kept: a later Close raises it again, so no caller can take the file for complete.
    if (FError.isEmpty())
        FError = QStringLiteral("Cannot write file \"%1\". %2").arg(FFileName, AReason);
    if (FFile.isOpen())
        FFile.close();
    throw qel::ECSVWriterError(FError);
}

void TCSVWriter::WriteValue(const QString &AValue)
{
    QString text;
    if (!FIsBeginOfRow)
        text += FDelimChar;
    FIsBeginOfRow = false;
    if (!FQuoteChar.isNull())
        text += qel::QuotedWith(AValue, FQuoteChar);
    else if (SplitsRow(AValue))
        text += qel::QuotedWith(AValue, FGuardQuoteChar);
    else
        text += AValue;
    Write(text);
}

void TCSVWriter::WriteUtf8Value(std::string_view AValue)
{
    if (!FIsUtf8) {
        WriteValue(QString::fromUtf8(AValue.data(), qsizetype(AValue.size())));
        return;
    }
    if (!FError.isEmpty())
        throw qel::ECSVWriterError(FError);
    if (!FIsBeginOfRow)
        FBuffer += FDelimUtf8;
    FIsBeginOfRow = false;
    if (!FQuoteChar.isNull())
        AppendQuoted(AValue, FQuoteUtf8);
    else if (SplitsRow(AValue))
        AppendQuoted(AValue, FGuardQuoteUtf8);
    else
        FBuffer.append(AValue);
    if (FBuffer.size() >= KBufferSize)
        Flush();
}

void TCSVWriter::AppendQuoted(std::string_view AValue, const std::string &AQuote)
{
    FBuffer += AQuote;
    for (size_t at = AValue.find(AQuote); at != std::string_view::npos; at = AValue.find(AQuote)) {
        const size_t end = at + AQuote.size();
        FBuffer.append(AValue.substr(0, end));
        FBuffer += AQuote;
        AValue.remove_prefix(end);
    }
    FBuffer.append(AValue);
    FBuffer += AQuote;
}

bool TCSVWriter::SplitsRow(std::string_view AValue) const
{
    return !FGuardQuoteUtf8.empty() &&
           ((!FDelimUtf8.empty() && AValue.find(FDelimUtf8) != std::string_view::npos) ||
            AValue.find_first_of("\r\n") != std::string_view::npos ||
            AValue.substr(0, FGuardQuoteUtf8.size()) == FGuardQuoteUtf8);
}

bool TCSVWriter::SplitsRow(const QString &AValue) const
{
    return !FGuardQuoteChar.isNull() &&
           (AValue.contains(FDelimChar) || AValue.contains(QLatin1Char('\n')) ||
            AValue.contains(QLatin1Char('\r')) || AValue.startsWith(FGuardQuoteChar));
}

void TCSVWriter::WriteValueNull()
{
    if (!FIsBeginOfRow) {
        if (FIsUtf8)
            Append(FDelimUtf8);
        else
            Write(QString(FDelimChar));
    }
    FIsBeginOfRow = false;
}

void TCSVWriter::NewRow()
{
    if (FIsUtf8)
        Append("\r\n");
    else
        Write(QStringLiteral("\r\n"));
    FIsBeginOfRow = true;
}

void TCSVWriter::SetDelimChar(QChar AValue)
{
    FDelimChar = AValue;
    FDelimUtf8 = Utf8Of(AValue);
}

void TCSVWriter::SetQuoteChar(QChar AValue)
{
    FQuoteChar = AValue;
    FQuoteUtf8 = Utf8Of(AValue);
}

void TCSVWriter::SetGuardQuoteChar(QChar AValue)
{
    FGuardQuoteChar = AValue;
    FGuardQuoteUtf8 = Utf8Of(AValue);
}

void TCSVWriter::Close()
{
    if (!FError.isEmpty())
        throw qel::ECSVWriterError(FError);
    if (!FFile.isOpen())
        return;
    Flush();
    if (!FFile.flush())
        Fail(FFile.errorString());
    FFile.close();
    if (FFile.error() != QFileDevice::NoError)
        Fail(FFile.errorString());
}
