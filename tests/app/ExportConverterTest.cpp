/*
 * Runs ConvertJSONLToCSV on JSON-lines sources and checks the bytes of the CSV it writes. One
 * fixture writes the source into a temporary directory, converts it and hands back the target's
 * bytes. Three suites build on it: one compares with text spelled out in a table, one parses the
 * output again with a small reader, and one compares with files from the test data directory. The
 * table leaves out the byte-order mark, which its test prepends, while the reference files are
 * compared whole.
 */
#include <utility>

#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Export.Mutation.h"

namespace {

// The output is expected to begin with this mark whether or not the source has one, even when the
// source is empty.
const QByteArray KBom = QByteArrayLiteral("\xEF\xBB\xBF");

struct TConvertCase
{
    const char *Name;
    QByteArray Source;
    QChar Delimiter;
    // A null QChar() selects the mode without a quote character; values that must be quoted all
    // the same then get the double quote.
    QChar Quote;
    QByteArray Expected; // after the byte-order mark
};

// GoogleTest finds this overload through the argument's namespace and prints the name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const TConvertCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

const QChar KComma = QLatin1Char(',');
const QChar KDQuote = QLatin1Char('"');

// The first CR LF of an expected text ends the header, not a data row. A missing member, a null
// and an empty array leave nothing between the delimiters, while an empty string gives a pair of
// quotes if a quote character is set. In LinesOfOneKindInAnotherOrderKeepTheirColumns the header
// is a, b, c.b: the second line names b first and still gives "4","3"; the B of the third goes to
// column b; the fourth has no b, so its row is "7",,"8".
const TConvertCase KConvertCases[] = {
    {"NestedMembersArePathsWithADot",
     R"({"id":"1","seo":{"title":"T","description":"D"},"a":{"b":{"c":"x"}}})", KComma, KDQuote,
     "\"id\",\"seo.title\",\"seo.description\",\"a.b.c\"\r\n\"1\",\"T\",\"D\",\"x\"\r\n"},
    {"NullAndEmptyArrayAreEmptyUnquotedFields", R"({"a":null,"b":[],"c":"","d":"v"})", KComma,
     KDQuote, "\"a\",\"b\",\"c\",\"d\"\r\n,,\"\",\"v\"\r\n"},
    {"NonEmptyArraysAreTheirJsonText",
     R"({"tags":["a","b\"c"],"options":[{"name":"Size","values":["S","M"]},{"n":[1,2.50,null,true]}]})",
     KComma, KDQuote,
     "\"tags\",\"options\"\r\n"
     "\"[\"\"a\"\",\"\"b\\\"\"c\"\"]\","
     "\"[{\"\"name\"\":\"\"Size\"\",\"\"values\"\":[\"\"S\"\",\"\"M\"\"]},"
     "{\"\"n\"\":[1,2.50,null,true]}]\"\r\n"},
    {"NamesDifferingInCaseShareTheFirstSpelling",
     "{\"Title\":\"a\"}\n{\"title\":\"b\",\"TITLE2\":\"c\"}\n", KComma, KDQuote,
     "\"Title\",\"TITLE2\"\r\n\"a\",\r\n\"b\",\"c\"\r\n"},
    {"MemberFirstSeenLaterIsInTheHeader",
     "{\"id\":\"p1\",\"title\":\"T\"}\n{\"id\":\"v1\",\"__parentId\":\"p1\"}\n", KComma, KDQuote,
     "\"id\",\"title\",\"__parentId\"\r\n\"p1\",\"T\",\r\n\"v1\",,\"p1\"\r\n"},
    {"LinesOfOneKindInAnotherOrderKeepTheirColumns",
     "{\"a\":\"1\",\"b\":\"2\"}\n{\"b\":\"3\",\"a\":\"4\"}\n{\"a\":\"5\",\"B\":\"6\"}\n"
     "{\"a\":\"7\",\"c\":{\"b\":\"8\"}}\n{\"a\":\"9\",\"b\":\"10\"}\n",
     KComma, KDQuote,
     "\"a\",\"b\",\"c.b\"\r\n\"1\",\"2\",\r\n\"4\",\"3\",\r\n\"5\",\"6\",\r\n\"7\",,\"8\"\r\n"
     "\"9\",\"10\",\r\n"},
    {"TabDelimiter", R"({"a":"x","b":"y;z"})", QLatin1Char('\t'), KDQuote,
     "\"a\"\t\"b\"\r\n\"x\"\t\"y;z\"\r\n"},
    {"EmptyQuoteWritesRawValues", R"({"a":"say \"hi\"","b":"","c":null})", KComma, QChar(),
     "a,b,c\r\nsay \"hi\",,\r\n"},
    {"ScalarsKeepTheirJsonText", R"({"price":"19.90","weight":1.50,"n":-3,"big":1e2,"ok":false})",
     QLatin1Char(';'), KDQuote,
     "\"price\";\"weight\";\"n\";\"big\";\"ok\"\r\n\"19.90\";\"1.50\";\"-3\";\"1e2\";"
     "\"false\"\r\n"},
    {"Utf8TextStaysAsItIs", "{\"t\":\"\xC3\x9C\\u00e9\",\"l\":[\"\xC3\x9C\"]}", KComma, KDQuote,
     "\"t\",\"l\"\r\n\"\xC3\x9C\xC3\xA9\",\"[\"\"\xC3\x9C\"\"]\"\r\n"},
    // Still JSON: quotes, backslashes and control characters escaped, the rest as UTF-8.
    {"ArrayCellsWriteLettersBeyondAsciiAsUtf8",
     "{\"tags\":[\"Caf\\u00e9\",\"a\\\"b\\\\c\\nd\\/\",\"\\ud83d\\ude00\"],"
     "\"options\":[{\"n\\u00e4me\":\"Gr\xC3\xB6\xC3\x9F"
     "e\",\"values\":[\"\\u20ac\"]}]}",
     KComma, KDQuote,
     "\"tags\",\"options\"\r\n"
     "\"[\"\"Caf\xC3\xA9\"\",\"\"a\\\"\"b\\\\c\\u000ad/\"\",\"\"\xF0\x9F\x98\x80\"\"]\","
     "\"[{\"\"n\xC3\xA4me\"\":\"\"Gr\xC3\xB6\xC3\x9F"
     "e\"\",\"\"values\"\":[\"\"\xE2\x82\xAC\"\"]}]\"\r\n"},
    // Without a quote character only the values that would split their row are quoted.
    {"EmptyQuoteQuotesValuesHoldingTheDelimiter",
     R"({"title":"Shirt, blue","tags":["a","b"],"one":["a"],"h":"x"})", KComma, QChar(),
     "title,tags,one,h\r\n\"Shirt, blue\",\"[\"\"a\"\",\"\"b\"\"]\",[\"a\"],x\r\n"},
    {"EmptyQuoteQuotesValuesHoldingALineBreak",
     R"({"d":"line 1\nline 2","e":"a\rb","f":"\"hi\" there","g":"say \"hi\""})", KComma, QChar(),
     "d,e,f,g\r\n\"line 1\nline 2\",\"a\rb\",\"\"\"hi\"\" there\",say \"hi\"\r\n"},
    {"EmptyQuoteWithTabLeavesCommasRaw", R"({"a":"x,y","b":"p\tq"})", QLatin1Char('\t'), QChar(),
     "a\tb\r\nx,y\t\"p\tq\"\r\n"},
    {"ByteOrderMarkBlankLinesAndCrLfOfTheSource",
     "\xEF\xBB\xBF{\"a\":\"1\"}\r\n\r\n   \n{\"a\":\"2\"}", KComma, KDQuote,
     "\"a\"\r\n\"1\"\r\n\"2\"\r\n"},
    {"EmptySourceGivesAnEmptyHeader", "", KComma, KDQuote, "\r\n"},
};

// GoogleTest makes a new fixture object for each test, so tests don't share a directory. Several
// calls of Convert within one test do, and overwrite the same two files.
class ConverterFixture : public ::testing::Test
{
protected:
    // The quote comes before the delimiter here, the reverse of the fields in the case structs.
    // Both are QChar, so swapped arguments would still compile.
    QByteArray Convert(const QByteArray &ASource, QChar AQuote, QChar ADelimiter)
    {
        const QString source = FDir.filePath(QStringLiteral("source.jsonl"));
        const QString target = FDir.filePath(QStringLiteral("target.csv"));
        QFile file(source);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ASource);
        // Closing flushes the buffered bytes; the converter opens the file by its path and would
        // otherwise read a shorter source.
        file.close();
        // An exception leaves Convert here, so the tests that expect one never get to the reading
        // of the target.
        ConvertJSONLToCSV(source, target, AQuote, ADelimiter);
        QFile result(target);
        EXPECT_TRUE(result.open(QIODevice::ReadOnly));
        return result.readAll();
    }

    QTemporaryDir FDir;
};

// The TEST_F tests on this class run once and have no parameter, so they can't call GetParam().
class LocaleJsonLinesToCsv : public ConverterFixture,
                             public ::testing::WithParamInterface<TConvertCase>
{
};

TEST_P(LocaleJsonLinesToCsv, WritesOneRowPerLineUnderAHeaderOfMemberPaths)
{
    const TConvertCase &c = GetParam();
    EXPECT_EQ(Convert(c.Source, c.Quote, c.Delimiter), KBom + c.Expected);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LocaleJsonLinesToCsv, ::testing::ValuesIn(KConvertCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Each line must hold exactly one object. Two objects on one line are refused, and so is one
// object spread over two lines, even though both are readable JSON as a stream. Errors inside a
// value count too: a byte that isn't UTF-8, a lone surrogate escape, a number with a leading zero.
TEST_F(LocaleJsonLinesToCsv, ALineThatIsNoJsonObjectIsAnError)
{
    // Every element is written as QByteArray so that the braced list has one type to deduce; the
    // list lives as long as the loop.
    for (const QByteArray &bad :
         {QByteArray("{\"a\":1}\n[1,2]\n"), QByteArray("{\"a\":1}\n\"x\"\n"),
          QByteArray("{\"a\":1}\n{\"a\":\n"), QByteArray("{\"a\":1} x\n"),
          QByteArray("{\"a\":1}{\"b\":2}\n"), QByteArray("{\"a\":\n1}\n"),
          QByteArray("[123456789012345678901234567890]\n"), QByteArray("{\"a\":\"\xFF\"}\n"),
          QByteArray("{\"a\":\"\\ud800\"}\n"), QByteArray("{\"a\":01}\n")}) {
        EXPECT_THROW(Convert(bad, KDQuote, KComma), qel::EExportError) << bad.constData();
    }
}

// Beyond a few thousand kinds of line the columns are no longer found along the lines seen
// before, but looked up by name.
TEST_F(LocaleJsonLinesToCsv, ManyKindsOfLineStillFindTheirColumns)
{
    // No two kinds share a member other than id, so the header has 300 * 20 = 6000 columns after
    // it.
    constexpr int kinds = 300;
    constexpr int members = 20;
    // For kind 2 this gives {"id":"2","f2_0":"v0", and so on up to "f2_19":"v19"}.
    const auto line = [](int AKind) -> QByteArray {
        QByteArray text = "{\"id\":\"" + QByteArray::number(AKind) + '"';
        for (int m = 0; m < members; ++m)
            text += ",\"f" + QByteArray::number(AKind) + '_' + QByteArray::number(m) + "\":\"v" +
                    QByteArray::number(m) + '"';
        return text + "}\n";
    };
    // The row expected for line(AKind). Each comma stands before its field, so a row holds 6000 of
    // them whatever its kind: for kind 1 there are 20 for the columns of kind 0, 20 before v0 to
    // v19, and 298 * 20 = 5960 for the kinds after it.
    const auto row = [](int AKind) -> QByteArray {
        QByteArray text = QByteArray::number(AKind);
        text += QByteArray(AKind * members, ',');
        for (int m = 0; m < members; ++m)
            text += ",v" + QByteArray::number(m);
        return text + QByteArray((kinds - 1 - AKind) * members, ',') + "\r\n";
    };
    QByteArray source;
    QByteArray expected = "id";
    for (int kind = 0; kind < kinds; ++kind) {
        source += line(kind);
        for (int m = 0; m < members; ++m)
            expected += ",f" + QByteArray::number(kind) + '_' + QByteArray::number(m);
    }
    expected += "\r\n";
    for (int kind = 0; kind < kinds; ++kind)
        expected += row(kind);
    // Kinds already seen come again once all columns exist. They must land in their old columns; a
    // column added for them would change the header and the length of every row.
    for (const int kind : {0, 1, kinds - 1}) {
        source += line(kind);
        expected += row(kind);
    }
    // EXPECT_EQ would print both texts on a failure, and each has 303 rows of 6000 commas; this
    // reports only that they differ.
    EXPECT_TRUE(Convert(source, QChar(), KComma) == KBom + expected);
}

TEST_F(LocaleJsonLinesToCsv, ADelimiterThatIsAlsoTheQuoteStopsBeforeTheTargetIsWritten)
{
    // The null quote clashes with a double quote as delimiter because the double quote is what it
    // falls back on.
    for (const auto &[quote, delimiter] :
         {std::pair{KComma, KComma}, std::pair{QChar(), KDQuote}, std::pair{KDQuote, KDQuote}}) {
        EXPECT_THROW(Convert("{\"a\":\"x\"}\n", quote, delimiter), qel::EExportError);
        // The directory is the same for all three pairs, so a target written for one would also be
        // found in the passes after it.
        EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("target.csv"))));
    }
}

// A reader as spreadsheets read CSV: a field that begins with the quote runs to its closing
// quote (a doubled one inside is one quote), any other to the next delimiter or line end.
QList<QStringList> ReadCsv(const QString &AText, QChar ADelimiter, QChar AQuote)
{
    // A row is stored only at its CR LF; text after the last one, or a quoted field that is never
    // closed, does not reach the result.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    qsizetype i = 0;
    // True only before the first character of a field. It tells a quote that opens a field from
    // one within it, so say "hi" keeps its quotes.
    bool fieldStart = true;
    while (i < AText.size()) {
        const QChar c = AText.at(i);
        if (fieldStart && c == AQuote) {
            // With "a""b" the loop skips the opening quote, takes a, turns the doubled quote into
            // one, takes b and stops on the last quote, giving a"b.
            for (++i; i < AText.size(); ++i) {
                if (AText.at(i) != AQuote) {
                    field += AText.at(i);
                } else if (i + 1 < AText.size() && AText.at(i + 1) == AQuote) {
                    field += AQuote;
                    ++i;
                } else {
                    break;
                }
            }
            // Steps over the closing quote. If the text ended first, the index only moves further
            // past the end and the outer loop stops.
            ++i;
            // Needed for an empty quoted field too: the field is still empty, but its start has
            // passed.
            fieldStart = false;
        } else if (c == ADelimiter) {
            row << field;
            field.clear();
            fieldStart = true;
            ++i;
        } else if (c == QLatin1Char('\r') && AText.mid(i, 2) == QStringLiteral("\r\n")) {
            // Only the pair CR LF ends a row; a lone CR or LF outside quotes is kept as part of
            // the field.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            fieldStart = true;
            i += 2;
        } else {
            field += c;
            fieldStart = false;
            ++i;
        }
    }
    return rows;
}

struct TReadBackCase
{
    const char *Name;
    QChar Delimiter;
    QChar Quote;
};

void PrintTo(const TReadBackCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class LocaleCsvReadBack : public ConverterFixture,
                          public ::testing::WithParamInterface<TReadBackCase>
{
};

// The third line has no tags, yet its row must have four fields with the date of the others in
// place: a field left out would shift d into the column of tags.
TEST_P(LocaleCsvReadBack, EveryValueReadsBackInItsOwnColumn)
{
    const TReadBackCase &c = GetParam();
    // The doubled backslashes leave \t, \r and \n as JSON escapes, so each object stays on one
    // source line and the converter makes the real characters. Between them the values hold each
    // delimiter and each quote used in the settings.
    const QByteArray source =
        "{\"id\":\"1\",\"title\":\"Shirt, blue; large\\tfit\",\"tags\":[\"a\",\"b\"],"
        "\"d\":\"l1\\r\\nl2\"}\n"
        "{\"id\":\"2\",\"title\":\"\\\"quoted\\\" start\",\"tags\":[],\"d\":\"it's\"}\n"
        "{\"id\":\"3\",\"title\":\"'single' start\",\"d\":null}\n";
    const QByteArray bytes = Convert(source, c.Quote, c.Delimiter);
    // Fatal, because the next statement cuts off the mark's length without looking at the bytes.
    ASSERT_TRUE(bytes.startsWith(KBom));
    const QList<QStringList> rows = ReadCsv(QString::fromUtf8(bytes.mid(KBom.size())), c.Delimiter,
                                            c.Quote.isNull() ? KDQuote : c.Quote);
    // An empty array and a null read back as empty strings; QString() compares equal to any empty
    // string.
    const QList<QStringList> expected = {
        {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("tags"),
         QStringLiteral("d")},
        {QStringLiteral("1"), QStringLiteral("Shirt, blue; large\tfit"),
         QStringLiteral("[\"a\",\"b\"]"), QStringLiteral("l1\r\nl2")},
        {QStringLiteral("2"), QStringLiteral("\"quoted\" start"), QString(),
         QStringLiteral("it's")},
        {QStringLiteral("3"), QStringLiteral("'single' start"), QString(), QString()},
    };
    EXPECT_EQ(rows, expected) << bytes.constData();
}

// With the single quote the third title has to be written as '''single'' start', one quote opening
// the field and each inner one doubled.
INSTANTIATE_TEST_SUITE_P(
    Settings, LocaleCsvReadBack,
    ::testing::Values(TReadBackCase{"CommaUnquoted", KComma, QChar()},
                      TReadBackCase{"SemicolonUnquoted", QLatin1Char(';'), QChar()},
                      TReadBackCase{"TabUnquoted", QLatin1Char('\t'), QChar()},
                      TReadBackCase{"CommaDoubleQuote", KComma, KDQuote},
                      TReadBackCase{"SemicolonSingleQuote", QLatin1Char(';'), QLatin1Char('\'')}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// The converter's file on a store's bulk result (with a few lines of every kind added at its
// end), compared byte for byte with what the converter wrote when these files were made.
struct TReferenceCase
{
    const char *Name;
    QChar Delimiter;
    QChar Quote;
    // A file name inside the export directory of the test data.
    const char *Reference;
};

void PrintTo(const TReferenceCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// QEL_TEST_DATA_DIR has to expand to a string literal, since it is joined with the next one at
// compile time. A file that can't be opened fails the test and gives an empty array, but does not
// stop the caller.
QByteArray ExportData(const QString &AName)
{
    QFile file(QStringLiteral(QEL_TEST_DATA_DIR "/export/") + AName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

class LocaleExportReference : public ConverterFixture,
                              public ::testing::WithParamInterface<TReferenceCase>
{
};

TEST_P(LocaleExportReference, BulkResultConvertsToTheReferenceFile)
{
    const TReferenceCase &c = GetParam();
    const QByteArray written =
        Convert(ExportData(QStringLiteral("bulk_result.jsonl")), c.Quote, c.Delimiter);
    const QByteArray reference = ExportData(QLatin1String(c.Reference));
    // Stops when the reference could not be read, so that the failure isn't also reported as a
    // difference in content.
    ASSERT_FALSE(reference.isEmpty());
    EXPECT_TRUE(written == reference) << "differs from " << c.Reference;
}

// One changed byte in the output fails these cases until the three reference files are made anew.
INSTANTIATE_TEST_SUITE_P(
    Settings, LocaleExportReference,
    ::testing::Values(TReferenceCase{"CommaDoubleQuote", KComma, KDQuote,
                                     "bulk_result.comma_dquote.csv"},
                      TReferenceCase{"SemicolonUnquoted", QLatin1Char(';'), QChar(),
                                     "bulk_result.semicolon_unquoted.csv"},
                      TReferenceCase{"TabSingleQuote", QLatin1Char('\t'), QLatin1Char('\''),
                                     "bulk_result.tab_squote.csv"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

} // namespace
