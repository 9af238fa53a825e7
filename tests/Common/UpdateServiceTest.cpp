/*
 * Checks how an update reply is taken apart and how the request address is put together. A
 * forgiving splitter cuts the reply at bars, blanks and control characters, and the request object
 * then reads the pieces by position into its response. Because the splitter drops empty pieces, a
 * gap moves the later ones forward, and the reply cases fix that effect too. The release note
 * travels as Base64, and its decoding has a test of its own. The address test changes process-wide
 * settings and puts them back at its end.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Qel.ProgramSettings.h"
#include "Qel.Redirector.h"
#include "Qel.UpdateService.h"

namespace {
// Base64 output is pure ASCII, so reading it as Latin-1 loses nothing.
QString B64(const QByteArray &ABytes)
{
    return QString::fromLatin1(ABytes.toBase64());
}
} // namespace

struct SplitCase
{
    const char *Name;
    // Where a hex escape is followed by a letter such as a or c, the literal is split in two,
    // because the compiler would otherwise read that letter as a further hex digit.
    QString Text;
    QStringList Fields;
};

class LooseSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(LooseSplit, Fields)
{
    // The bar is only the extra separator: blanks and control characters split as well unless they
    // stand inside quotes.
    EXPECT_EQ(qel::SplitLooseDelimited(GetParam().Text, QLatin1Char('|')), GetParam().Fields);
}

// A quote groups text only at the start of a field, so a"b stays as it is while "ab"cd gives two
// fields. Inside quotes a doubled quote stands for one, and outer blanks are trimmed. The case
// with the zero character passes the length 6, since fromUtf16 would otherwise stop at the zero
// and the splitter would not see what follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LooseSplit,
    ::testing::Values(SplitCase{"Plain",
                                QStringLiteral("1|a|b"),
                                {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b")}},
                      SplitCase{"BlankFieldsDropped",
                                QStringLiteral("1| | |2.0|h"),
                                {QStringLiteral("1"), QStringLiteral("2.0"), QStringLiteral("h")}},
                      SplitCase{"EmptyFieldsDropped",
                                QStringLiteral("||1||x|"),
                                {QStringLiteral("1"), QStringLiteral("x")}},
                      SplitCase{"BlanksSeparate",
                                QStringLiteral("1 a\tb"),
                                {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b")}},
                      SplitCase{"ControlCharactersSeparate",
                                QStringLiteral("1\x01"
                                               "a\r\nb\x1f"
                                               "c"),
                                {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"),
                                 QStringLiteral("c")}},
                      SplitCase{"QuotesGroup",
                                QStringLiteral("\"a b\"|\" c \"|d"),
                                {QStringLiteral("a b"), QStringLiteral("c"), QStringLiteral("d")}},
                      SplitCase{"DoubledQuoteInsideQuotes",
                                QStringLiteral("\"say \"\"hi\"\"\"|x"),
                                {QStringLiteral("say \"hi\""), QStringLiteral("x")}},
                      SplitCase{"TextAfterClosingQuoteIsNextField",
                                QStringLiteral("\"ab\"cd|e"),
                                {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("e")}},
                      SplitCase{"UnclosedQuoteRunsToEnd",
                                QStringLiteral("1|\"a|b"),
                                {QStringLiteral("1"), QStringLiteral("a|b")}},
                      SplitCase{"QuoteInsideFieldIsText",
                                QStringLiteral("a\"b|c"),
                                {QStringLiteral("a\"b"), QStringLiteral("c")}},
                      SplitCase{"ZeroCharacterEndsText",
                                QString::fromUtf16(u"1|a\0|b", 6),
                                {QStringLiteral("1"), QStringLiteral("a")}},
                      SplitCase{"NonAsciiKept",
                                QStringLiteral("caf\u00e9|\u20ac"),
                                {QStringLiteral("caf\u00e9"), QStringLiteral("\u20ac")}},
                      SplitCase{"OnlyBlanks", QStringLiteral(" \t|\r\n| "), {}}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct ReplyCase
{
    const char *Name;
    QString Reply;
    // Result of ParseResult itself. The members below it are compared only when this is true.
    bool Parsed;
    bool IsNew;
    QString Version;
    QString Hash;
    QString Note;
};

class UpdateReply : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(UpdateReply, Parse)
{
    const ReplyCase &c = GetParam();
    // One request parses two replies in a row. The first fills version, hash and note, so a reply
    // that lacks them must clear them to pass.
    TUpdateCheckRequest request;
    // A previous result never leaks into the next one.
    ASSERT_TRUE(request.ParseResult(QStringLiteral("1|x|y|9.9|old|") + B64("old note")));
    EXPECT_EQ(request.ParseResult(c.Reply), c.Parsed);
    if (!c.Parsed)
        return;
    EXPECT_EQ(request.Response().IsNewVersion, c.IsNew);
    EXPECT_EQ(request.Response().NewVersion, c.Version);
    EXPECT_EQ(request.Response().Hash, c.Hash);
    EXPECT_EQ(request.Response().ReleaseNote, c.Note);
}

// Counted from 0, piece 0 is the flag, 3 the version, 4 the hash and 5 the note. "1| | |2.0|hash"
// shrinks to three pieces, so 2.0 lands at index 1 and version and hash stay empty. Only the flag
// 1 means a new version: "2" and "yes" still parse and fill the version but leave IsNewVersion
// false. A reply without a single piece is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateReply,
    ::testing::Values(
        ReplyCase{"NewVersionWithEverything",
                  QStringLiteral("1|a|b|2.1.0.7|abc123|") + B64("<p>Caf\xc3\xa9</p>"), true, true,
                  QStringLiteral("2.1.0.7"), QStringLiteral("abc123"),
                  QStringLiteral("<p>Caf\u00e9</p>")},
        ReplyCase{"BlankSecondAndThirdFieldsShiftTheRest", QStringLiteral("1| | |2.0|hash"), true,
                  true, QString(), QString(), QString()},
        ReplyCase{"Zero", QStringLiteral("0"), true, false, QString(), QString(), QString()},
        ReplyCase{"NotANumber", QStringLiteral("yes|a|b|2.0"), true, false, QStringLiteral("2.0"),
                  QString(), QString()},
        ReplyCase{"TwoIsNotNew", QStringLiteral("2|a|b|2.0"), true, false, QStringLiteral("2.0"),
                  QString(), QString()},
        ReplyCase{"QuotedFlag", QStringLiteral("\"1\"|a|b"), true, true, QString(), QString(),
                  QString()},
        ReplyCase{"TrailingLineBreak", QStringLiteral("1|a|b|3.0|h\r\n"), true, true,
                  QStringLiteral("3.0"), QStringLiteral("h"), QString()},
        ReplyCase{"Empty", QString(), false, false, QString(), QString(), QString()},
        ReplyCase{"OnlyBlanks", QStringLiteral(" \r\n\t "), false, false, QString(), QString(),
                  QString()},
        ReplyCase{"OnlyBars", QStringLiteral("| |"), false, false, QString(), QString(),
                  QString()}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(UpdateReply, ReleaseNoteDecoding)
{
    // Valid UTF-8 is read as such. In the second text the bytes FC, DF and 80 do not form UTF-8,
    // so decoding must fall back and still give the same characters.
    EXPECT_EQ(DecodeTextBase64(B64("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac")),
              QStringLiteral("Gr\u00fc\u00df \u20ac"));
    // Bytes of the ANSI code page that are not UTF-8 are still readable.
    EXPECT_EQ(DecodeTextBase64(B64("Gr\xfc\xdf \x80")), QStringLiteral("Gr\u00fc\u00df \u20ac"));
    EXPECT_EQ(DecodeTextBase64(QString()), QString());
}

TEST(UpdateReply, RequestAddressAndDefaultVersion)
{
    QTemporaryDir dir;
    // The file name comes before the first SetValue, so the setting lands in the temporary folder
    // and not in the user's own file.
    qel::ProgramSettings::SetFileName(dir.filePath(QStringLiteral("Tillora.ini")));
    qel::ProgramSettings::SetValue(QStringLiteral("Web/UpdateServiceUrl"),
                                   QStringLiteral("https://update.example/s"));
    qel::SetURLProductSource([] {
        return qel::TURLProduct{QStringLiteral("kd_shopify"), QString()};
    });

    TUpdateCheckRequest request;
    // With no version set, the request supplies a default, which must not be empty or end in two
    // zero parts.
    const QString own = request.ProductVersion();
    EXPECT_FALSE(own.isEmpty());
    EXPECT_FALSE(own.endsWith(QStringLiteral(".0.0")));
    // A version of blanks counts as not set and brings the default back.
    request.SetProductVersion(QStringLiteral("  "));
    EXPECT_EQ(request.ProductVersion(), own);
    request.SetProductVersion(QStringLiteral("3.4.5"));
    // The query order is part of the comparison: product code, action, then version. The empty
    // second member of the product leaves no trace in the address.
    EXPECT_EQ(request.RequestURL(),
              QStringLiteral("https://update.example/s?product_code=kd_shopify"
                             "&action=check_new_version&version=3.4.5"));

    // Both settings outlive this test, so they are reset for the tests that follow, and before the
    // temporary folder is removed.
    qel::SetURLProductSource(nullptr);
    qel::ProgramSettings::SetFileName(QString());
}
