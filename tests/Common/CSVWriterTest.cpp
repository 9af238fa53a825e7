/*
 * Checks the CSV writer by comparing the whole file it leaves on disk, byte for byte, with a
 * literal expectation. A table of cases drives one parameterized test: each case picks an encoding
 * and a quote, runs its own write steps on a fresh writer, and the file is read back after Close.
 * Separate tests cover output larger than the buffer, values written after Close, a path that
 * cannot be created and a full device. Rows end in CR LF, and a last row that got no NewRow ends
 * right after its last value.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "Qel.CSV.Writer.h"

namespace {
const QByteArray KBom("\xEF\xBB\xBF");

QByteArray ReadCsvFile(const QString &AFileName)
{
    // A failed open is recorded without leaving the function, which must return a value; the
    // caller then compares an empty array and fails as well.
    QFile file(AFileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AFileName.toStdString();
    return file.readAll();
}

struct TCSVCase
{
    const char *Name;
    QStringConverter::Encoding Encoding;
    // QChar(0) means that values go in raw, without enclosing quotes.
    QChar Quote;
    // The steps run between construction and Close, so a case that needs a guard quote or a change
    // of quote sets it here.
    std::function<void(TCSVWriter &)> Write;
    // The complete file, with the byte order mark where the encoding has one.
    QByteArray Bytes;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const TCSVCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

void ThreeValues(TCSVWriter &AWriter)
{
    // One plain value, one holding the separator and one holding a quote, so the same row shows
    // the effect of each quoting mode: with a double quote d"e becomes "d""e", without one it
    // stays d"e.
    AWriter.WriteValue(QStringLiteral("a"));
    AWriter.WriteValue(QStringLiteral("b;c"));
    AWriter.WriteValue(QStringLiteral("d\"e"));
    AWriter.NewRow();
}

const TCSVCase KCsvCases[] = {
    {"QuotedWithSemicolons", QStringConverter::Utf8, QLatin1Char('"'), ThreeValues,
     KBom + QByteArray("\"a\";\"b;c\";\"d\"\"e\"\r\n")},
    {"RawValuesSplitColumns", QStringConverter::Utf8, QChar(0), ThreeValues,
     KBom + QByteArray("a;b;c;d\"e\r\n")},
    {"GuardQuoteEnclosesOnlyValuesThatSplitTheRow", QStringConverter::Utf8, QChar(0),
     [](TCSVWriter &AWriter) {
         // The guard encloses a value only if it would break the row: b;c has the separator,
         // l1\nl2 a line break, and "x starts with a quote. In d"e and y" the quote comes later,
         // so both stay raw.
         AWriter.SetGuardQuoteChar(QLatin1Char('"'));
         ThreeValues(AWriter);
         AWriter.WriteValue(QStringLiteral("l1\nl2"));
         AWriter.WriteValue(QStringLiteral("\"x"));
         AWriter.WriteValue(QStringLiteral("y\""));
     },
     KBom + QByteArray("a;\"b;c\";d\"e\r\n\"l1\nl2\";\"\"\"x\";y\"")},
    {"Utf8ValuesGoInAsBytesWithTheSameQuoting", QStringConverter::Utf8, QChar(0x00BB),
     [](TCSVWriter &AWriter) {
         // The literal is split because a hex escape swallows every hex digit that follows, and b
         // is one. The quote is U+00BB, two bytes in UTF-8, so doubling it gives C2 BB C2 BB.
         AWriter.WriteUtf8Value("a\xC2\xBB"
                                "b");
         // A null leaves nothing between its separators, while the empty value after it is a pair
         // of quotes.
         AWriter.WriteValueNull();
         AWriter.WriteUtf8Value("");
         AWriter.NewRow();
         // From here on only the guard can enclose a value, so the second row of the same file
         // follows other rules than the first.
         AWriter.SetQuoteChar(QChar());
         AWriter.SetGuardQuoteChar(QLatin1Char('"'));
         AWriter.WriteUtf8Value("x;y");
         AWriter.WriteUtf8Value("\"z");
         AWriter.WriteUtf8Value("caf\xC3\xA9");
     },
     KBom + QByteArray("\xC2\xBB"
                       "a\xC2\xBB\xC2\xBB"
                       "b\xC2\xBB;;\xC2\xBB\xC2\xBB\r\n"
                       "\"x;y\";\"\"\"z\";caf\xC3\xA9")},
    {"Utf8ValuesAreConvertedForOtherEncodings", QStringConverter::Latin1, QLatin1Char('\''),
     [](TCSVWriter &AWriter) {
         // The two UTF-8 bytes C3 A9 must come out as the single Latin-1 byte E9, and the
         // apostrophe doubled because it is the quote.
         AWriter.WriteUtf8Value("it's \xC3\xA9");
         AWriter.NewRow();
     },
     QByteArray("'it''s \xE9'\r\n")},
    {"NullFirstThenValue", QStringConverter::Utf8, QLatin1Char('"'),
     [](TCSVWriter &AWriter) {
         // A leading null still counts as a column, so x gets a separator before it and the row
         // reads ;"x"; in the file.
         AWriter.WriteValueNull();
         AWriter.WriteValue(QStringLiteral("x"));
         AWriter.WriteValueNull();
     },
     KBom + QByteArray(";\"x\";")},
    {"EmptyValueIsTwoQuotes", QStringConverter::Utf8, QLatin1Char('"'),
     [](TCSVWriter &AWriter) {
         // A default QString counts as an empty value here, not as a null, and so gives two
         // quotes.
         AWriter.WriteValue(QString());
         AWriter.NewRow();
         AWriter.WriteValue(QStringLiteral("\u00e9\u20ac"));
     },
     KBom + QByteArray("\"\"\r\n\"\xC3\xA9\xE2\x82\xAC\"")},
    {"NothingWrittenStillHasTheMark", QStringConverter::Utf8, QLatin1Char('"'), [](TCSVWriter &) {},
     KBom},
    {"Latin1HasNoMark", QStringConverter::Latin1, QLatin1Char('\''),
     [](TCSVWriter &AWriter) {
         AWriter.WriteValue(QStringLiteral("it's \u00e9"));
         AWriter.NewRow();
     },
     QByteArray("'it''s \xE9'\r\n")},
    {"Utf16LittleEndianMark", QStringConverter::Utf16LE, QChar(0),
     [](TCSVWriter &AWriter) { AWriter.WriteValue(QStringLiteral("a")); },
     QByteArray("\xFF\xFE"
                "a\0",
                4)},
};

class CSVWriter : public ::testing::TestWithParam<TCSVCase>
{
protected:
    // GoogleTest builds a new fixture for each case, so the fixed name out.csv never meets the
    // file of another case.
    QTemporaryDir FDir;
};

TEST_P(CSVWriter, WritesTheExactBytes)
{
    const TCSVCase &c = GetParam();
    const QString name = FDir.filePath(QStringLiteral("out.csv"));
    {
        TCSVWriter writer(name, c.Encoding, QLatin1Char(';'), c.Quote);
        c.Write(writer);
        // Close is called by hand so that a write error shows up as a test failure; the writer is
        // then destroyed before the file is read.
        EXPECT_NO_THROW(writer.Close());
    }
    EXPECT_EQ(ReadCsvFile(name), c.Bytes);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Files, CSVWriter, ::testing::ValuesIn(KCsvCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace

TEST(CSVWriterFile, OverwritesAndKeepsEveryByteBeyondTheBuffer)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("big.csv"));
    {
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old content is longer than the new, which comes to 93893 bytes, so any z left at the
        // end would show that the file was not truncated.
        old.write(QByteArray(200000, 'z'));
    }
    QByteArray expected = KBom;
    {
        TCSVWriter writer(name, QStringConverter::Utf8, QLatin1Char(','), QLatin1Char('"'));
        EXPECT_EQ(writer.FileName(), name);
        for (int row = 0; row < 5000; ++row) {
            const QString value = QStringLiteral("row %1 \u00fc").arg(row);
            writer.WriteValue(value);
            writer.WriteValue(QStringLiteral("x"));
            writer.NewRow();
            expected += "\"" + value.toUtf8() + "\",\"x\"\r\n";
        }
        writer.Close();
        // Read while the writer still exists: Close alone must have brought everything to disk.
        // The second read, after the writer is gone, shows that its end adds nothing.
        EXPECT_EQ(ReadCsvFile(name), expected);
    }
    EXPECT_GT(expected.size(), 65536);
    EXPECT_EQ(ReadCsvFile(name), expected);
}

// A value whose quoted text is longer than the buffer still goes in whole, between the others.
TEST(CSVWriterFile, AValueLongerThanTheBufferGoesInWhole)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("long.csv"));
    std::string value;
    // 50000 pairs make a value of 100000 bytes; with each quote doubled and the two enclosing
    // quotes it takes 150002 bytes in the file.
    for (int i = 0; i < 50000; ++i)
        value += "a\"";
    std::string quoted = "\"";
    for (int i = 0; i < 50000; ++i)
        quoted += "a\"\"";
    quoted += "\"";
    TCSVWriter writer(name, QStringConverter::Utf8, QLatin1Char(','), QLatin1Char('"'));
    writer.WriteUtf8Value("x");
    writer.WriteUtf8Value(value);
    writer.WriteUtf8Value("y");
    writer.NewRow();
    writer.WriteUtf8Value(value);
    writer.Close();
    const QByteArray expected = KBom + QByteArray("\"x\",") + QByteArray::fromStdString(quoted) +
                                ",\"y\"\r\n" + QByteArray::fromStdString(quoted);
    // Comparing inside EXPECT_TRUE keeps a failure from printing hundreds of thousands of bytes.
    EXPECT_TRUE(ReadCsvFile(name) == expected);
}

// Values written after Close stay out of the closed file, however many there are.
TEST(CSVWriterFile, ValuesAfterCloseLeaveTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("closed.csv"));
    TCSVWriter writer(name, QStringConverter::Utf8, QLatin1Char(','), QLatin1Char('"'));
    writer.WriteUtf8Value("x");
    writer.Close();
    // The values alone come to 220000 characters, several times 64 KiB, so text that was merely
    // collected in the buffer would have to be written out at some point.
    for (int i = 0; i < 20000; ++i) {
        writer.WriteUtf8Value("after close");
        writer.WriteValueNull();
    }
    writer.Close();
    EXPECT_EQ(ReadCsvFile(name), KBom + QByteArray("\"x\""));
}

TEST(CSVWriterFile, UncreatableFileRaises)
{
    QTemporaryDir dir;
    // The parent folders do not exist, and the constructor itself must throw, so no half-made
    // writer ever reaches a caller.
    EXPECT_THROW(TCSVWriter(dir.filePath(QStringLiteral("missing/folder/out.csv")),
                            QStringConverter::Utf8, QLatin1Char(','), QLatin1Char('"')),
                 qel::ECSVWriterError);
}

// A full disk: every caller learns it from Close, however often it asks, and the writer's end
// does not hide it.
struct TFullDiskCase
{
    const char *Name;
    int Rows; // enough rows to fill the 64 KiB buffer make the failure come from a write
};

void PrintTo(const TFullDiskCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class CSVWriterFullDisk : public ::testing::TestWithParam<TFullDiskCase>
{
};

TEST_P(CSVWriterFullDisk, CloseReportsTheFailureEveryTime)
{
    // This Linux device opens normally but fails each write as if the disk were full; without it
    // the test stops here.
    ASSERT_TRUE(QFile::exists(QStringLiteral("/dev/full")));
    TCSVWriter writer(QStringLiteral("/dev/full"), QStringConverter::Utf8, QLatin1Char(','),
                      QLatin1Char('"'));
    bool failedWhileWriting = false;
    // Three rows stay in the buffer, so nothing fails before Close. 20000 rows take at least 13
    // bytes each, 260000 in all, so a write happens and throws inside the loop.
    try {
        for (int row = 0; row < GetParam().Rows; ++row) {
            writer.WriteValue(QStringLiteral("product %1").arg(row));
            writer.NewRow();
        }
    } catch (const qel::ECSVWriterError &) {
        failedWhileWriting = true;
    }
    // The limit of 10000 only tells the two cases apart.
    EXPECT_EQ(failedWhileWriting, GetParam().Rows > 10000);
    EXPECT_THROW(writer.Close(), qel::ECSVWriterError);
    EXPECT_THROW(writer.Close(), qel::ECSVWriterError);
    // One more short value would fit into a buffer, yet after the failure it must be refused too.
    EXPECT_THROW(writer.WriteValue(QStringLiteral("more")), qel::ECSVWriterError);
    EXPECT_TRUE(writer.Error().contains(QStringLiteral("/dev/full")));
}

INSTANTIATE_TEST_SUITE_P(Files, CSVWriterFullDisk,
                         ::testing::Values(TFullDiskCase{"FewRows", 3},
                                           TFullDiskCase{"BeyondTheBuffer", 20000}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
