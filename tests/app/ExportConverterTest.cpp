#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Export.Mutation.h"

namespace {

const QByteArray cBom = QByteArrayLiteral("\xEF\xBB\xBF");

struct TConvertCase
{
    const char *Name;
    QByteArray Source;
    QChar Delimiter;
    QChar Quote;
    QByteArray Expected; // after the byte-order mark
};

void PrintTo(const TConvertCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

const QChar cComma = QLatin1Char(',');
const QChar cDQuote = QLatin1Char('"');

const TConvertCase cConvertCases[] = {
    {"NestedMembersArePathsWithADot",
     R"({"id":"1","seo":{"title":"T","description":"D"},"a":{"b":{"c":"x"}}})", cComma, cDQuote,
     "\"id\",\"seo.title\",\"seo.description\",\"a.b.c\"\r\n\"1\",\"T\",\"D\",\"x\"\r\n"},
    {"NullAndEmptyArrayAreEmptyUnquotedFields", R"({"a":null,"b":[],"c":"","d":"v"})", cComma,
     cDQuote, "\"a\",\"b\",\"c\",\"d\"\r\n,,\"\",\"v\"\r\n"},
    {"NonEmptyArraysAreTheirJsonText",
     R"({"tags":["a","b\"c"],"options":[{"name":"Size","values":["S","M"]},{"n":[1,2.50,null,true]}]})",
     cComma, cDQuote,
     "\"tags\",\"options\"\r\n"
     "\"[\"\"a\"\",\"\"b\\\"\"c\"\"]\","
     "\"[{\"\"name\"\":\"\"Size\"\",\"\"values\"\":[\"\"S\"\",\"\"M\"\"]},"
     "{\"\"n\"\":[1,2.50,null,true]}]\"\r\n"},
    {"NamesDifferingInCaseShareTheFirstSpelling",
     "{\"Title\":\"a\"}\n{\"title\":\"b\",\"TITLE2\":\"c\"}\n", cComma, cDQuote,
     "\"Title\",\"TITLE2\"\r\n\"a\",\r\n\"b\",\"c\"\r\n"},
    {"MemberFirstSeenLaterIsInTheHeader",
     "{\"id\":\"p1\",\"title\":\"T\"}\n{\"id\":\"v1\",\"__parentId\":\"p1\"}\n", cComma, cDQuote,
     "\"id\",\"title\",\"__parentId\"\r\n\"p1\",\"T\",\r\n\"v1\",,\"p1\"\r\n"},
    {"TabDelimiter", R"({"a":"x","b":"y;z"})", QLatin1Char('\t'), cDQuote,
     "\"a\"\t\"b\"\r\n\"x\"\t\"y;z\"\r\n"},
    {"EmptyQuoteWritesRawValues", R"({"a":"say \"hi\"","b":"","c":null})", cComma, QChar(),
     "a,b,c\r\nsay \"hi\",,\r\n"},
    {"ScalarsKeepTheirJsonText", R"({"price":"19.90","weight":1.50,"n":-3,"big":1e2,"ok":false})",
     QLatin1Char(';'), cDQuote,
     "\"price\";\"weight\";\"n\";\"big\";\"ok\"\r\n\"19.90\";\"1.50\";\"-3\";\"1e2\";"
     "\"false\"\r\n"},
    {"Utf8TextStaysAsItIs", "{\"t\":\"\xC3\x9C\\u00e9\",\"l\":[\"\xC3\x9C\"]}", cComma, cDQuote,
     "\"t\",\"l\"\r\n\"\xC3\x9C\xC3\xA9\",\"[\"\"\xC3\x9C\"\"]\"\r\n"},
    // Still JSON: quotes, backslashes and control characters escaped, the rest as UTF-8.
    {"ArrayCellsWriteLettersBeyondAsciiAsUtf8",
     "{\"tags\":[\"Caf\\u00e9\",\"a\\\"b\\\\c\\nd\\/\",\"\\ud83d\\ude00\"],"
     "\"options\":[{\"n\\u00e4me\":\"Gr\xC3\xB6\xC3\x9F"
     "e\",\"values\":[\"\\u20ac\"]}]}",
     cComma, cDQuote,
     "\"tags\",\"options\"\r\n"
     "\"[\"\"Caf\xC3\xA9\"\",\"\"a\\\"\"b\\\\c\\u000ad/\"\",\"\"\xF0\x9F\x98\x80\"\"]\","
     "\"[{\"\"n\xC3\xA4me\"\":\"\"Gr\xC3\xB6\xC3\x9F"
     "e\"\",\"\"values\"\":[\"\"\xE2\x82\xAC\"\"]}]\"\r\n"},
    {"ByteOrderMarkBlankLinesAndCrLfOfTheSource",
     "\xEF\xBB\xBF{\"a\":\"1\"}\r\n\r\n   \n{\"a\":\"2\"}", cComma, cDQuote,
     "\"a\"\r\n\"1\"\r\n\"2\"\r\n"},
    {"EmptySourceGivesAnEmptyHeader", "", cComma, cDQuote, "\r\n"},
};

class ConverterFixture : public ::testing::Test
{
protected:
    QByteArray Convert(const QByteArray &ASource, QChar AQuote, QChar ADelimiter)
    {
        const QString source = FDir.filePath(QStringLiteral("source.jsonl"));
        const QString target = FDir.filePath(QStringLiteral("target.csv"));
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ASource);
        file.close();
        ConvertJSONLToCSV(source, target, AQuote, ADelimiter);
        QFile result(target);
        EXPECT_TRUE(result.open(QIODevice::ReadOnly));
        return result.readAll();
    }

    QTemporaryDir FDir;
};

class LocaleJsonLinesToCsv : public ConverterFixture,
                             public ::testing::WithParamInterface<TConvertCase>
{
};

TEST_P(LocaleJsonLinesToCsv, WritesOneRowPerLineUnderAHeaderOfMemberPaths)
{
    const TConvertCase &c = GetParam();
    EXPECT_EQ(Convert(c.Source, c.Quote, c.Delimiter), cBom + c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocaleJsonLinesToCsv, ::testing::ValuesIn(cConvertCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(LocaleJsonLinesToCsv, ALineThatIsNoJsonObjectIsAnError)
{
    for (const QByteArray &bad :
         {QByteArray("{\"a\":1}\n[1,2]\n"), QByteArray("{\"a\":1}\n\"x\"\n"),
          QByteArray("{\"a\":1}\n{\"a\":\n")}) {
        EXPECT_THROW(Convert(bad, cDQuote, cComma), qel::EExportError) << bad.constData();
    }
}

} // namespace
