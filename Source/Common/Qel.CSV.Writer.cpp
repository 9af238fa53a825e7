/*
 * Writes values as rows of a CSV file through a memory buffer. QString values are encoded first,
 * while UTF-8 values for a UTF-8 file are copied as bytes, by a faster route when the delimiter
 * and quotes are single bytes. FIsBeginOfRow decides whether a value needs a delimiter before it,
 * and NewRow sets it again. The first write failure closes the file and is raised again by later
 * writes and by Close. Callers need Close to learn of a late failure, since the destructor only
 * logs it.
 */
#include "Qel.CSV.Writer.h"

#include <algorithm>
#include <cstring>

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

// A null character means the mark is not in use and becomes an empty string, which the byte routes
// test for.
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
    FCapacity = KBufferSize;
    FBuffer = std::make_unique_for_overwrite<char[]>(FCapacity);
    UpdateByteMarks();
    // The mark is written at once, so that a file without values still carries it.
    if (HasByteOrderMark(AEncoding))
        Write(QString(QChar(QChar::ByteOrderMark)));
}

TCSVWriter::~TCSVWriter()
{
    // A kept failure was raised to the caller already.
    if (!FError.isEmpty())
        return;
    // An exception must not leave a destructor, so a failure of this last flush only reaches the
    // log.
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
    std::copy(ABytes.begin(), ABytes.end(), Room(ABytes.size()));
    FSize += ABytes.size();
}

// Returns the place for the next ASize bytes but does not advance FSize; the caller does that
// after writing. The pointer holds only until the next call, which may flush or replace the
// buffer. With 65000 bytes held, a request for 1000 passes 65536, so the buffer is flushed and
// writing restarts at its beginning.
inline char *TCSVWriter::Room(size_t ASize)
{
    if (FSize + ASize > FCapacity)
        MakeRoom(ASize);
    return FBuffer.get() + FSize;
}

void TCSVWriter::MakeRoom(size_t ASize)
{
    Flush();
    // Still too small, for a value longer than the buffer or once the file is closed: the buffer
    // grows, keeping its bytes, and stays so for the rest of the file.
    if (FSize + ASize > FCapacity) {
        // At least doubling keeps repeated growth rare. From 65536 bytes and an empty buffer, a
        // need of 70000 gives 131072, and a need of 200000 gives exactly that.
        FCapacity = std::max(FSize + ASize, 2 * FCapacity);
        auto bigger = std::make_unique_for_overwrite<char[]>(FCapacity);
        std::copy_n(FBuffer.get(), FSize, bigger.get());
        FBuffer = std::move(bigger);
    }
}

void TCSVWriter::Flush()
{
    if (FSize == 0 || !FFile.isOpen())
        return;
    const auto size = qint64(FSize);
    const bool written = FFile.write(FBuffer.get(), size) == size;
    // Emptied before the result is looked at, so a failed block is not written a second time.
    FSize = 0;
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
    // A set quote character goes around each value. Without one, only a value that would break the
    // row is quoted, with the guard character, and the rest go out as they are.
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
    // Checked here because AppendWithByteMarks writes through Room and so misses the check in
    // Append.
    if (!FError.isEmpty())
        throw qel::ECSVWriterError(FError);
    if (FHasByteMarks) {
        AppendWithByteMarks(AValue);
    } else {
        if (!FIsBeginOfRow)
            Append(FDelimUtf8);
        if (!FQuoteChar.isNull())
            AppendQuoted(AValue, FQuoteUtf8);
        else if (SplitsRow(AValue))
            AppendQuoted(AValue, FGuardQuoteUtf8);
        else
            Append(AValue);
    }
    FIsBeginOfRow = false;
}

// Copies up to and including each quote, then adds the quote once more: a"b becomes "a""b". AQuote
// must not be empty, or the search would match at 0 forever; the callers pass it only when the
// mark is set.
void TCSVWriter::AppendQuoted(std::string_view AValue, const std::string &AQuote)
{
    Append(AQuote);
    for (size_t at = AValue.find(AQuote); at != std::string_view::npos; at = AValue.find(AQuote)) {
        const size_t end = at + AQuote.size();
        Append(AValue.substr(0, end));
        Append(AQuote);
        AValue.remove_prefix(end);
    }
    Append(AValue);
    Append(AQuote);
}

// The delimiter and the value with its quotes, when every mark is one byte: room is made once,
// for the longest the value can become, and the value is scanned once for its quotes.
void TCSVWriter::AppendWithByteMarks(std::string_view AValue)
{
    // The 3 covers the delimiter and the outer quotes, the doubling a value made of nothing but
    // quotes. Two quote characters after a delimiter take 1 + 1 + 4 + 1 = 7 bytes, which is 2 * 2
    // + 3.
    char *out = Room(2 * AValue.size() + 3);
    if (!FIsBeginOfRow)
        *out++ = FDelimUtf8.front();
    // Zero stands for no quoting.
    char quote = FQuoteUtf8.empty() ? 0 : FQuoteUtf8.front();
    if (quote == 0 && SplitsRow(AValue))
        quote = FGuardQuoteUtf8.front();
    if (quote != 0) {
        *out++ = quote;
        while (const auto *at =
                   static_cast<const char *>(std::memchr(AValue.data(), quote, AValue.size()))) {
            const size_t end = size_t(at - AValue.data()) + 1;
            out = std::copy_n(AValue.data(), end, out);
            *out++ = quote;
            AValue.remove_prefix(end);
        }
    }
    out = std::copy(AValue.begin(), AValue.end(), out);
    if (quote != 0)
        *out++ = quote;
    // FSize changes only here, so nothing in between may call Room, which would place its bytes by
    // the old size.
    FSize = size_t(out - FBuffer.get());
}

// Tells whether an unquoted value would be misread. A quote matters only at the start: with ; and
// " as marks, "a and a;b are guarded but a"b is not. Without a guard character nothing is.
bool TCSVWriter::SplitsRow(std::string_view AValue) const
{
    if (FGuardQuoteUtf8.empty())
        return false;
    if (AValue.substr(0, FGuardQuoteUtf8.size()) == FGuardQuoteUtf8)
        return true;
    if (FDelimUtf8.size() == 1) {
        // One pass over the value, for the delimiter and both line breaks.
        const char delimiter = FDelimUtf8.front();
        return std::any_of(AValue.begin(), AValue.end(), [delimiter](char c) {
            return c == delimiter || c == '\n' || c == '\r';
        });
    }
    return (!FDelimUtf8.empty() && AValue.find(FDelimUtf8) != std::string_view::npos) ||
           AValue.find_first_of("\r\n") != std::string_view::npos;
}

// The same tests on UTF-16 text, for files in other encodings. A change to one overload belongs in
// the other too, or the same value would be quoted differently depending on the encoding.
bool TCSVWriter::SplitsRow(const QString &AValue) const
{
    return !FGuardQuoteChar.isNull() &&
           (AValue.contains(FDelimChar) || AValue.contains(QLatin1Char('\n')) ||
            AValue.contains(QLatin1Char('\r')) || AValue.startsWith(FGuardQuoteChar));
}

// A null leaves the field bare even when a quote character is set, which keeps it apart from an
// empty text: "a";;"b" against "a";"";"b".
void TCSVWriter::WriteValueNull()
{
    if (!FIsBeginOfRow) {
        // After a failure this branch is skipped, and the Append below raises the kept error.
        if (FHasByteMarks && FError.isEmpty()) {
            *Room(1) = FDelimUtf8.front();
            ++FSize;
        } else if (FIsUtf8) {
            Append(FDelimUtf8);
        } else {
            Write(QString(FDelimChar));
        }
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
    // The UTF-8 copy and the flag have to follow the character, since the byte routes read only
    // those. Values already written keep the old delimiter.
    FDelimChar = AValue;
    FDelimUtf8 = Utf8Of(AValue);
    UpdateByteMarks();
}

void TCSVWriter::SetQuoteChar(QChar AValue)
{
    FQuoteChar = AValue;
    FQuoteUtf8 = Utf8Of(AValue);
    UpdateByteMarks();
}

void TCSVWriter::SetGuardQuoteChar(QChar AValue)
{
    FGuardQuoteChar = AValue;
    FGuardQuoteUtf8 = Utf8Of(AValue);
    UpdateByteMarks();
}

// The quotes may be missing, but the delimiter must be exactly one byte because its front is read
// unchecked. A semicolon qualifies; § takes two bytes in UTF-8 and sends values through Append and
// AppendQuoted.
void TCSVWriter::UpdateByteMarks()
{
    FHasByteMarks =
        FIsUtf8 && FDelimUtf8.size() == 1 && FQuoteUtf8.size() <= 1 && FGuardQuoteUtf8.size() <= 1;
}

void TCSVWriter::Close()
{
    if (!FError.isEmpty())
        throw qel::ECSVWriterError(FError);
    // Closing again after a success does nothing.
    if (!FFile.isOpen())
        return;
    Flush();
    // QFile has a buffer of its own, so an error such as a full disk may surface only in this
    // flush or in the close; both are checked.
    if (!FFile.flush())
        Fail(FFile.errorString());
    FFile.close();
    if (FFile.error() != QFileDevice::NoError)
        Fail(FFile.errorString());
}
