#include "Qel.CSV.Writer.h"

#include "Qel.Logs.h"
#include "Qel.SQL.h"

namespace {
constexpr qsizetype KBufferSize = 65536;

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
} // namespace

TCSVWriter::TCSVWriter(const QString &AFileName, QStringConverter::Encoding AEncoding,
                       QChar ADelimChar, QChar AQuoteChar)
    : FFileName(AFileName), FFile(AFileName), FEncoder(AEncoding), FDelimChar(ADelimChar),
      FQuoteChar(AQuoteChar)
{
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw qel::ECSVWriterError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, FFile.errorString()));
    FBuffer.reserve(KBufferSize);
    // The mark is written at once, so that a file without values still carries it.
    if (HasByteOrderMark(AEncoding))
        FBuffer += FEncoder.encode(QString(QChar(QChar::ByteOrderMark)));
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
    if (!FError.isEmpty())
        throw qel::ECSVWriterError(FError);
    FBuffer += FEncoder.encode(AText);
    if (FBuffer.size() >= KBufferSize)
        Flush();
}

void TCSVWriter::Flush()
{
    if (FBuffer.isEmpty() || !FFile.isOpen())
        return;
    const QByteArray bytes = FBuffer;
    FBuffer.clear();
    if (FFile.write(bytes) != bytes.size())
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

bool TCSVWriter::SplitsRow(const QString &AValue) const
{
    return !FGuardQuoteChar.isNull() &&
           (AValue.contains(FDelimChar) || AValue.contains(QLatin1Char('\n')) ||
            AValue.contains(QLatin1Char('\r')) || AValue.startsWith(FGuardQuoteChar));
}

void TCSVWriter::WriteValueNull()
{
    if (!FIsBeginOfRow)
        Write(QString(FDelimChar));
    FIsBeginOfRow = false;
}

void TCSVWriter::NewRow()
{
    Write(QStringLiteral("\r\n"));
    FIsBeginOfRow = true;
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
