#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringConverter>

#include "Qel.Exceptions.h"

namespace qel {
// A CSV file that cannot be created or written.
QEL_DECLARE_EXCEPTION(ECSVWriterError, EQelException);
} // namespace qel

// Writes a delimited text file value by value and row by row. Values are buffered and written
// in blocks of 64 KiB; rows end with CR LF only when the caller calls NewRow.
class TCSVWriter final
{
public:
    // Creates the file anew; a Unicode encoding writes its byte-order mark first. QuoteChar 0
    // writes values raw. Raises qel::ECSVWriterError when the file cannot be created.
    TCSVWriter(const QString &AFileName, QStringConverter::Encoding AEncoding, QChar ADelimChar,
               QChar AQuoteChar);
    // Flushes; an error there is only logged, since a destructor cannot raise: every caller
    // that writes a file the merchant will open calls Close and reports what it raises.
    ~TCSVWriter();
    Q_DISABLE_COPY_MOVE(TCSVWriter)

    void WriteValue(const QString &AValue);
    // The same for a value given as UTF-8, written without a conversion when the file is UTF-8.
    void WriteUtf8Value(std::string_view AValue);
    // An empty field without quotes.
    void WriteValueNull();
    void NewRow();
    // Flushes and closes the file; raises qel::ECSVWriterError when any write failed, now or
    // earlier (a failure is kept: every later Close and write raises it again).
    void Close();
    // The kept failure; empty while every write succeeded.
    const QString &Error() const { return FError; }

    const QString &FileName() const { return FFileName; }
    QChar DelimChar() const { return FDelimChar; }
    void SetDelimChar(QChar AValue);
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar AValue);
    // Without a quote character, a value that would split its row (one holding the delimiter
    // or a line break, or beginning with this character) is still enclosed in this one, its
    // own occurrences doubled. 0, the default, writes every value raw.
    QChar GuardQuoteChar() const { return FGuardQuoteChar; }
    void SetGuardQuoteChar(QChar AValue);

private:
    void Write(const QString &AText);
    // Appends bytes of the file's encoding.
    void Append(std::string_view ABytes);
    // Room for ASize more bytes at the buffer's end; MakeRoom flushes the buffer for them.
    char *Room(size_t ASize);
    void MakeRoom(size_t ASize);
    bool SplitsRow(const QString &AValue) const;
    bool SplitsRow(std::string_view AValue) const;
    void AppendQuoted(std::string_view AValue, const std::string &AQuote);
    void AppendWithByteMarks(std::string_view AValue);
    void UpdateByteMarks();
    void Flush();
    [[noreturn]] void Fail(const QString &AReason);

    QString FFileName;
    QFile FFile;
    QStringEncoder FEncoder;
    std::unique_ptr<char[]> FBuffer; // bytes of the file's encoding
    size_t FSize = 0;
    size_t FCapacity = 0;
    QString FError;
    bool FIsBeginOfRow = true;
    QChar FDelimChar = QLatin1Char(',');
    QChar FQuoteChar = QLatin1Char('"');
    QChar FGuardQuoteChar;
    // The three characters in UTF-8, for the values written without a conversion.
    bool FIsUtf8 = false;
    std::string FDelimUtf8;
    std::string FQuoteUtf8;
    std::string FGuardQuoteUtf8;
    // Whether the file is UTF-8, its delimiter one byte and each quote one byte or none.
    bool FHasByteMarks = false;
};
