/*
 * Pins down the edge cases of the general helpers: version numbers, text and bit functions, the
 * nested update lock, paths and files, and the converters driven by TFormatSettings. Version texts
 * and damaged file names are table-driven, while the other tests list their inputs directly. File
 * tests work inside a QTemporaryDir, which deletes its content when it goes out of scope.
 * Environment variables and the data root override belong to the whole process, so tests that
 * touch them can affect later ones.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include "Qel.SysUtils.h"

namespace {
// --- TVersion
struct VersionParseCase
{
    const char *Name;
    QString Text;
    TVersion Expected;
    // Can differ from Text: trailing zero parts are left out, but major and minor are printed in
    // any case.
    QString Printed;
};

class VersionParseTest : public ::testing::TestWithParam<VersionParseCase>
{
};

TEST_P(VersionParseTest, ParsesAndPrints)
{
    const TVersion v = TVersion::Create(GetParam().Text);
    EXPECT_EQ(v, GetParam().Expected);
    // Major and Build are also compared directly, so a comparison operator that overlooked the
    // first or last part would not go unnoticed.
    EXPECT_EQ(v.Major, GetParam().Expected.Major);
    EXPECT_EQ(v.Build, GetParam().Expected.Build);
    EXPECT_EQ(v.ToString(), GetParam().Printed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VersionParseTest,
    ::testing::Values(
        VersionParseCase{"FourParts", QStringLiteral("2023.7.0.111"),
                         TVersion::Create(2023, 7, 0, 111), QStringLiteral("2023.7.0.111")},
        VersionParseCase{"CommaAndLetters", QStringLiteral("v1,2"), TVersion::Create(1, 2, 0, 0),
                         QStringLiteral("1.2")},
        VersionParseCase{"Colon", QStringLiteral("1:2:3"), TVersion::Create(1, 2, 3, 0),
                         QStringLiteral("1.2.3")},
        VersionParseCase{"FifthPartIgnored", QStringLiteral("1.2.3.4.5"),
                         TVersion::Create(1, 2, 3, 4), QStringLiteral("1.2.3.4")},
        VersionParseCase{"ZeroReleaseKeptBeforeBuild", QStringLiteral("1.2.0.5"),
                         TVersion::Create(1, 2, 0, 5), QStringLiteral("1.2.0.5")},
        VersionParseCase{"Unreadable", QStringLiteral("a.b"), TVersion::Create(0, 0, 0, 0),
                         QStringLiteral("0.0")},
        VersionParseCase{"Empty", QString(), TVersion::Empty(), QStringLiteral("0.0")}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(Version, EmptyFloatAndComparison)
{
    EXPECT_TRUE(TVersion::Create(QString()).IsEmpty());
    EXPECT_FALSE(TVersion::Create(0, 0, 0, 1).IsEmpty());
    // The whole part becomes the major number and the decimal digit the minor one.
    EXPECT_EQ(TVersion::CreateFromFloat(2.5), TVersion::Create(2, 5, 0, 0));

    const TVersion a = TVersion::Create(1, 2, 3, 4);
    EXPECT_EQ(TVersion::Compare(a, TVersion::Create(1, 2, 3, 4)), 0);
    EXPECT_EQ(TVersion::Compare(a, TVersion::Create(1, 10, 0, 0)), -1); // numeric, not text
    EXPECT_EQ(TVersion::Compare(a, TVersion::Create(1, 2, 3, 3)), 1);
    EXPECT_TRUE(a < TVersion::Create(2, 0, 0, 0));
    EXPECT_TRUE(a >= a);
    EXPECT_TRUE(a != TVersion::Empty());
}

TEST(Version, OfAppIsTheBuildVersion)
{
    // QEL_APP_VERSION has to expand to a string literal, because QStringLiteral accepts nothing
    // else.
    EXPECT_EQ(TVersion::OfApp(), TVersion::Create(QStringLiteral(QEL_APP_VERSION)));
    EXPECT_FALSE(TVersion::OfApp().IsEmpty());
    EXPECT_EQ(TVersion::OfFile(TQelPath::AppFileName()), TVersion::OfApp());
    // A missing file gives the empty version, not an exception.
    EXPECT_TRUE(TVersion::OfFile(QStringLiteral("/no/such/file")).IsEmpty());
}

// --- text helpers
TEST(TextHelpers, EdgeCases)
{
    EXPECT_EQ(StrTrim(QStringLiteral(" \t\r\n ")), QString());
    EXPECT_EQ(StrTrim(QStringLiteral("x")), QStringLiteral("x"));
    // An inner quote is doubled before the text is wrapped, so a"b becomes "a""b".
    EXPECT_EQ(QuoteWith(QStringLiteral("a\"b"), QLatin1Char('"')), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(QuoteWith(QString(), QLatin1Char('"')), QStringLiteral("\"\""));
    EXPECT_EQ(QuotedText(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    // The blank turns into an underscore, and another one goes in front because an identifier
    // cannot start with a digit.
    EXPECT_EQ(ToIdentifier(QStringLiteral("2nd value")), QStringLiteral("_2nd_value"));
    EXPECT_EQ(ToIdentifier(QString()), QStringLiteral("_"));
    // Each character of the second argument is a separator by itself, and the empty piece between
    // the two commas is kept.
    EXPECT_EQ(
        StrSplit(QStringLiteral("a,,b;c"), QStringLiteral(",;")),
        (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("c")}));
    // The separator is left out when one side is empty.
    EXPECT_EQ(StrJoinNonEmpty(QString(), QStringLiteral(", "), QStringLiteral("b")),
              QStringLiteral("b"));
    EXPECT_EQ(StrAddLine(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(StrRemoveBOM(QStringLiteral("\uFEFF\uFEFFx")), QStringLiteral("x"));
    // Text longer than the width is returned uncut.
    EXPECT_EQ(StrPadLeft(QStringLiteral("12345"), 3, QLatin1Char('0')), QStringLiteral("12345"));
    EXPECT_EQ(StrTrimChar(QStringLiteral("--a-b--"), QLatin1Char('-')), QStringLiteral("a-b"));
    EXPECT_EQ(StrLowerUnderscore(QStringLiteral("Open Settings")), QStringLiteral("open_settings"));
    EXPECT_TRUE(SamePath(QStringLiteral(" /Tmp/Logs "), QStringLiteral("/tmp/logs")));
    EXPECT_TRUE(StrEndsWith(QStringLiteral("FILE.LOG"), QStringLiteral(".log"), true));
    EXPECT_FALSE(StrEndsWith(QStringLiteral("FILE.LOG"), QStringLiteral(".log")));
    // Both flags are needed: without IgnoreCase the X would stay, and without ReplaceAll only the
    // first match would change.
    EXPECT_EQ(StrReplace(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"),
                         int(TReplaceFlag::ReplaceAll) | int(TReplaceFlag::IgnoreCase)),
              QStringLiteral("a-b-c"));
    EXPECT_EQ(RandomLetters(12).size(), 12);
    // The letters are random, so only the length and the alphabet can be checked.
    EXPECT_TRUE(RandomLetters(40).contains(QRegularExpression(QStringLiteral("^[A-Z]+$"))));
}

TEST(TextHelpers, ExpandEnvironmentTokens)
{
    qputenv("QEL_TEST_TOKEN", "value");
    // Makes sure the name is absent even when the environment that started the tests defines it.
    qunsetenv("QEL_TEST_UNSET");
    // The variable is set in upper case, so the first token is found only if the lookup ignores
    // case.
    EXPECT_EQ(ExpandEnvironmentTokens(QStringLiteral("%qel_test_token%/a/%QEL_TEST_TOKEN%")),
              QStringLiteral("value/a/value"));
    // Tokens that cannot be resolved stay as written, percent signs included, and so does an empty
    // pair.
    EXPECT_EQ(ExpandEnvironmentTokens(QStringLiteral("%QEL_TEST_UNSET%/%%")),
              QStringLiteral("%QEL_TEST_UNSET%/%%"));
}

TEST(TextHelpers, IsoTextToDateTime)
{
    const QDateTime utc = IsoTextToDateTime(QStringLiteral("2023-07-15T10:20:30Z"));
    EXPECT_EQ(utc, QDateTime(QDate(2023, 7, 15), QTime(10, 20, 30), QTimeZone::utc()));
    // 12:20:30 at two hours ahead of UTC is 10:20:30 UTC, the same instant as above.
    EXPECT_EQ(IsoTextToDateTime(QStringLiteral("2023-07-15T12:20:30+02:00")), utc);
    // Converting back to UTC keeps the check independent of the time zone of the machine.
    EXPECT_EQ(IsoTextToDateTime(QStringLiteral("2023-07-15T10:20:30Z"), false).toUTC(), utc);
    EXPECT_THROW(IsoTextToDateTime(QStringLiteral("yesterday")), EConvertError);
}

TEST(Bitwise, FlagsAndBits)
{
    EXPECT_EQ(TBitwise::UnSetFlag(7, 2), 5u);
    EXPECT_TRUE(TBitwise::IsFlagSet(7, 6));
    // A flag made of several bits counts as set only when all of them are: 5 is 101 in binary and
    // 6 is 110, so just one of the two bits is there.
    EXPECT_FALSE(TBitwise::IsFlagSet(5, 6));
    // Bits are numbered from 0, so 31 is the highest of 32 and the result must be unsigned.
    EXPECT_EQ(TBitwise::SetBit(0, 31), 0x80000000u);
    EXPECT_TRUE(TBitwise::IsBitSet(4, 2));
}

TEST(SkipChange, NeverBelowZero)
{
    TSkipChange skip = TSkipChange::Create();
    // An enable without a matching disable must leave the counter at 0. At -1, the next single
    // DisableUpdate would only bring it back to 0 and block nothing.
    skip.EnableUpdate();
    EXPECT_EQ(skip.FSkipChange, 0);
    skip.DisableUpdate();
    skip.DisableUpdate();
    EXPECT_FALSE(skip.CanUpdate());
    skip.EnableUpdate();
    skip.EnableUpdate();
    EXPECT_TRUE(skip.CanUpdate());
}

// --- paths
TEST(Paths, ExtendedLengthPrefixOnlyOnWindows)
{
    // "C:\" has 3 characters, so this path has 259 and the next one 260. That is the border:
    // Windows counts the closing null character in its classic limit of 260, so 259 still fits
    // without the prefix.
    const QString p259 = QStringLiteral("C:\\") + QString(256, QLatin1Char('a'));
    const QString p260 = p259 + QLatin1Char('b');
    EXPECT_EQ(qel::AddExtendedLengthPrefix(p259), p259);
    EXPECT_EQ(qel::AddExtendedLengthPrefix(p260), QStringLiteral("\\\\?\\") + p260);
    // A path that already has the prefix must not get a second one.
    EXPECT_EQ(qel::AddExtendedLengthPrefix(QStringLiteral("\\\\?\\") + p260),
              QStringLiteral("\\\\?\\") + p260);
#ifndef Q_OS_WIN
    // The function above adds the prefix on every platform, which makes the rule testable here;
    // this one leaves the path alone outside Windows.
    EXPECT_EQ(ExtendedLengthPath(p260), p260);
#endif
}

TEST(Paths, FileHelpers)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a/b/c.txt"));
    EXPECT_FALSE(FileFolderExists(file));
    // -1 tells a missing file from an empty one, whose size is 0.
    EXPECT_EQ(FileSizeOf(file), -1);
    // Creates the folders a/b but not the file. QFile does not create missing folders, so the open
    // below depends on this step.
    ASSERT_TRUE(ForceFileFolder(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12345");
    // Closing writes out the buffered bytes; the size check below reads the file from disk.
    f.close();
    EXPECT_TRUE(FileExistsLong(file));
    EXPECT_EQ(FileSizeOf(file), 5);
    EXPECT_TRUE(IsFileFresh(file, 1));
    // The last argument allows overwriting. The first copy works because the target is new, the
    // second must throw, and the third may replace it.
    CopyFileLong(file, dir.filePath(QStringLiteral("copy.txt")), false);
    EXPECT_THROW(CopyFileLong(file, dir.filePath(QStringLiteral("copy.txt")), false), EInOutError);
    EXPECT_NO_THROW(CopyFileLong(file, dir.filePath(QStringLiteral("copy.txt")), true));
    EXPECT_TRUE(DeleteFileLong(file));
    EXPECT_FALSE(FileExistsLong(file));

    EXPECT_EQ(PathJoin(QString(), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(PathJoin(QStringLiteral("/a"), QStringLiteral("x")), QStringLiteral("/a/x"));
    EXPECT_EQ(PathJoin(QStringLiteral("/a/"), QStringLiteral("x")), QStringLiteral("/a/x"));
    // Only the last extension is removed.
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral("/a/Tillora.tar.log")),
              QStringLiteral("Tillora.tar"));
    // Blanks are trimmed, letters lowered and the missing point put in front.
    EXPECT_EQ(NormalizeExtension(QStringLiteral(" CSV ")), QStringLiteral(".csv"));
    EXPECT_EQ(ExtensionMask(QStringLiteral(".log")), QStringLiteral("*.log"));
}

struct TDamagedNameCase
{
    const char *Name;
    QStringList Present; // beside "store.db"
    const char *Expected;
};

// GoogleTest finds this overload through the namespace of the type and prints the row by its name
// instead of dumping its bytes.
void PrintTo(const TDamagedNameCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class DamagedNameTest : public ::testing::TestWithParam<TDamagedNameCase>
{
};

// A name is free only when neither the copy nor any of its journal files exists.
TEST_P(DamagedNameTest, FirstNameWithNoneOfItsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString &name : GetParam().Present) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // This file is not created, so the result depends only on the names listed in Present.
    const QString file = dir.filePath(QStringLiteral("store.db"));
    EXPECT_EQ(FreeDamagedName(
                  file, 1000,
                  {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}),
              dir.filePath(QString::fromLatin1(GetParam().Expected)));
}

// In OnlyItsJournalLeft the copy store.db.bad exists, and store.db.1.bad is refused because its
// journal is still there, so number 2 is the first free name. A -wal file of store.db itself
// belongs to the original and blocks nothing.
INSTANTIATE_TEST_SUITE_P(
    Paths, DamagedNameTest,
    ::testing::Values(
        TDamagedNameCase{"NoneYet", {}, "store.db.bad"},
        TDamagedNameCase{"CopyTaken", {QStringLiteral("store.db.bad")}, "store.db.1.bad"},
        TDamagedNameCase{"OnlyItsWalLeft", {QStringLiteral("store.db.bad-wal")}, "store.db.1.bad"},
        TDamagedNameCase{"OnlyItsShmLeft", {QStringLiteral("store.db.bad-shm")}, "store.db.1.bad"},
        TDamagedNameCase{"OnlyItsJournalLeft",
                         {QStringLiteral("store.db.bad"), QStringLiteral("store.db.1.bad-journal")},
                         "store.db.2.bad"},
        TDamagedNameCase{"OtherFilesDoNotCount", {QStringLiteral("store.db-wal")}, "store.db.bad"}),
    [](const ::testing::TestParamInfo<TDamagedNameCase> &AInfo) { return AInfo.param.Name; });

TEST(Paths, DataRootPortableOrPerUser)
{
    QTemporaryDir app, user;
    const QString perUser = TQelPath::DataRootIn(app.path(), user.path(), QStringLiteral("Orbisk"),
                                                 QStringLiteral("Vantrel for Shopify"));
    EXPECT_EQ(perUser, user.path() + QStringLiteral("/Orbisk/Vantrel for Shopify/"));

    // An AppData folder beside the program switches to the portable root, where the two names are
    // no longer part of the path. The slash added to the program path below must not show up
    // twice.
    ASSERT_TRUE(QDir(app.path()).mkdir(QStringLiteral("AppData")));
    EXPECT_EQ(TQelPath::DataRootIn(app.path() + QLatin1Char('/'), user.path(),
                                   QStringLiteral("Orbisk"), QStringLiteral("Vantrel for Shopify")),
              app.path() + QStringLiteral("/AppData/"));

    QTemporaryDir root;
    // The folder does not exist yet: DataRoot has to create it, add the closing slash and ignore
    // the names it is given.
    TQelPath::SetDataRootOverride(root.filePath(QStringLiteral("made")));
    EXPECT_EQ(TQelPath::DataRoot(QStringLiteral("C"), QStringLiteral("P")),
              root.filePath(QStringLiteral("made/")));
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("made"))).isDir());
    // Clears the override, since its folder disappears with root and later tests would still be
    // sent there.
    TQelPath::SetDataRootOverride(QString());
}

// --- converters
TFormatSettings DmySettings(QChar ASeparator, const QString &AFormat)
{
    // Starting from the invariant settings keeps the tests independent of the system locale.
    TFormatSettings s = TFormatSettings::Invariant();
    s.DateSeparator = ASeparator;
    s.ShortDateFormat = AFormat;
    return s;
}

TEST(FormatConverter, DateFallbacks)
{
    const TFormatConverter blank(DmySettings(QLatin1Char(' '), QStringLiteral("dd mm yyyy")));
    EXPECT_EQ(blank.StrToDate(QStringLiteral("15 07 2023")), QDate(2023, 7, 15));

    const TFormatConverter months(DmySettings(QLatin1Char(' '), QStringLiteral("dd mmmm yyyy")));
    EXPECT_EQ(months.StrToDate(QStringLiteral("15 July 2023")), QDate(2023, 7, 15));
    // Month names match in any case, and a text without a time gives midnight.
    EXPECT_EQ(months.StrToDateTime(QStringLiteral("15 july 2023")),
              QDateTime(QDate(2023, 7, 15), QTime(0, 0)));

    const TFormatConverter shortMonths(
        DmySettings(QLatin1Char('-'), QStringLiteral("dd-mmm-yyyy")));
    EXPECT_EQ(shortMonths.StrToDate(QStringLiteral("15-Jul-2023")), QDate(2023, 7, 15));

    const TFormatConverter dots(DmySettings(QLatin1Char('.'), QStringLiteral("dd/mm/yyyy")));
    // The slash in the pattern stands for DateSeparator, so the date is printed with points.
    EXPECT_EQ(dots.DateToStr(QDate(2023, 7, 5)), QStringLiteral("05.07.2023"));
    QDate date;
    // The text has the right shape but names a day that does not exist; the Try form reports this
    // by its result, not by an exception.
    EXPECT_FALSE(dots.TryStrToDate(QStringLiteral("31.02.2023"), date));
    try {
        dots.StrToDate(QStringLiteral("nope"));
        FAIL();
    } catch (const EFormatConverter &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'nope' is not a valid date"));
    }
}

TEST(FormatConverter, InvariantNumbersAndTimes)
{
    const TInvariantConvertion &inv = TInvariantConvertion::Instance();
    EXPECT_EQ(inv.DateToStr(QDate(2023, 7, 15)), QStringLiteral("2023-07-15"));
    EXPECT_EQ(inv.TimeToStr(QTime(14, 5, 9)), QStringLiteral("14:05:09"));
    EXPECT_EQ(inv.StrToDateTime(QStringLiteral("2023-07-15 14:05:09")),
              QDateTime(QDate(2023, 7, 15), QTime(14, 5, 9)));
    EXPECT_EQ(inv.FloatToStr(19.99), QStringLiteral("19.99"));
    EXPECT_DOUBLE_EQ(inv.StrToFloat(QStringLiteral(" 2.5 ")), 2.5);
    // The comma is not the invariant decimal separator, so the text is refused and the default
    // returned.
    EXPECT_DOUBLE_EQ(inv.StrToFloatDef(QStringLiteral("2,5"), -1), -1);
    // One stray letter spoils the whole text; the leading 12 is not used.
    EXPECT_EQ(inv.StrToIntDef(QStringLiteral("12x"), 7), 7);
    // The dollar sign marks hexadecimal: 15 * 16 + 15 = 255.
    EXPECT_EQ(inv.StrToInt(QStringLiteral("$FF")), 255);
    EXPECT_EQ(inv.StrToInt64(QStringLiteral("-9000000000")), -9000000000LL);
    // Currency values are rounded to four decimals.
    EXPECT_DOUBLE_EQ(inv.StrToCurr(QStringLiteral("1.23456")), 1.2346);
    try {
        // Above 2147483647, the largest 32-bit integer, so it must raise an error and not wrap
        // around.
        inv.StrToInt(QStringLiteral("3000000000"));
        FAIL();
    } catch (const EFormatConverter &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'3000000000' is not a valid integer value"));
    }

    TFormatSettings german = TFormatSettings::Invariant();
    german.DecimalSeparator = QLatin1Char(',');
    german.ThousandSeparator = QLatin1Char('.');
    const TFormatConverter de(german);
    EXPECT_DOUBLE_EQ(de.StrToFloat(QStringLiteral("1.234,5")), 1234.5);
    // Thousand separators are accepted when reading but not written back.
    EXPECT_EQ(de.FloatToStr(1234.5), QStringLiteral("1234,5"));
    // Comma and point in the pattern are placeholders that come out as the separators of the
    // settings, here swapped. The quoted text is copied without its quotes.
    EXPECT_EQ(de.FormatCurr(QStringLiteral("#,##0.00 \"EUR\""), 1234.5),
              QStringLiteral("1.234,50 EUR"));
}
} // namespace
