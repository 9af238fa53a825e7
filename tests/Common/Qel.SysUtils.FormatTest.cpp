/*
 * Runs Format over two tables: patterns with the exact text they must give, and patterns that must
 * raise EConvertError with an exact message. Each row becomes a test of its own, named by the
 * lambda at the end of its table. A last test covers SafeFormat, which reports the same kind of
 * mismatch by returning the pattern instead of throwing.
 */
#include <gtest/gtest.h>

#include "Qel.SysUtils.h"

namespace {
struct FormatCase
{
    // Becomes part of the test name, so it has to be unique within the table and may hold no
    // blanks or punctuation.
    const char *Name;
    QString Fmt;
    // The stored type matters as well as the value: the error table expects the integer 5 to be
    // refused for %s and for %f.
    QVariantList Args;
    QString Expected;
};

class FormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTest, FormatsLikeThePlatform)
{
    EXPECT_EQ(Format(GetParam().Fmt, GetParam().Args), GetParam().Expected);
}

// Some rows need working out. "%.5d" pads the digits of -42 to five and does not count the sign,
// giving -00042. "%1:s %0:s %s" gives "b a b", because a specifier without an index goes on after
// the last index used, here from 0 to 1. "%*d" takes its width 4 from the arguments before the
// value 7. "%.3e" counts all digits of the mantissa, not the decimals, so 1234.5 becomes
// 1.23E+003. "%f" without a precision rounds to two decimals, so 19.999 becomes 20.00.
INSTANTIATE_TEST_SUITE_P(
    Forms, FormatTest,
    ::testing::Values(
        FormatCase{"String",
                   QStringLiteral("User: %s."),
                   {QStringLiteral("ann")},
                   QStringLiteral("User: ann.")},
        FormatCase{"Integer", QStringLiteral("%d Mhz"), {2400}, QStringLiteral("2400 Mhz")},
        FormatCase{
            "Int64", QStringLiteral("%d"), {qint64(24103000000LL)}, QStringLiteral("24103000000")},
        FormatCase{"NegativePrecision", QStringLiteral("%.5d"), {-42}, QStringLiteral("-00042")},
        FormatCase{"HexUpper", QStringLiteral("%x"), {255}, QStringLiteral("FF")},
        FormatCase{"HexNegative32", QStringLiteral("%x"), {-1}, QStringLiteral("FFFFFFFF")},
        FormatCase{
            "HexWidthBlanks", QStringLiteral("[%8x)"), {0xABC}, QStringLiteral("[     ABC)")},
        FormatCase{"Indexed",
                   QStringLiteral("Class %0:s does not support interface %1:s"),
                   {QStringLiteral("TFoo"), QStringLiteral("{X}")},
                   QStringLiteral("Class TFoo does not support interface {X}")},
        FormatCase{"IndexRepeats",
                   QStringLiteral("%1:s %0:s %s"),
                   {QStringLiteral("a"), QStringLiteral("b")},
                   QStringLiteral("b a b")},
        FormatCase{"WidthRight",
                   QStringLiteral("[%5s]"),
                   {QStringLiteral("ab")},
                   QStringLiteral("[   ab]")},
        FormatCase{"WidthLeft",
                   QStringLiteral("[%-5s]"),
                   {QStringLiteral("ab")},
                   QStringLiteral("[ab   ]")},
        FormatCase{"PrecisionCuts",
                   QStringLiteral("%.2s"),
                   {QStringLiteral("abcdef")},
                   QStringLiteral("ab")},
        FormatCase{"StarWidth", QStringLiteral("[%*d]"), {4, 7}, QStringLiteral("[   7]")},
        FormatCase{"Percent", QStringLiteral("100%%"), {}, QStringLiteral("100%")},
        FormatCase{"Fixed", QStringLiteral("%.3f"), {2.5}, QStringLiteral("2.500")},
        FormatCase{"FixedDefault", QStringLiteral("%f"), {19.999}, QStringLiteral("20.00")},
        FormatCase{"Number", QStringLiteral("%n"), {1234567.891}, QStringLiteral("1,234,567.89")},
        FormatCase{"Exponent", QStringLiteral("%.3e"), {1234.5}, QStringLiteral("1.23E+003")},
        FormatCase{"General", QStringLiteral("%g"), {19.99}, QStringLiteral("19.99")},
        FormatCase{"ExtraArgsIgnored",
                   QStringLiteral("%s"),
                   {QStringLiteral("a"), 1},
                   QStringLiteral("a")}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct FormatErrorCase
{
    const char *Name;
    QString Fmt;
    QVariantList Args;
    // Compared as a whole; it quotes the complete pattern, not just the specifier that failed.
    QString Message;
};

class FormatErrorTest : public ::testing::TestWithParam<FormatErrorCase>
{
};

TEST_P(FormatErrorTest, RaisesTheFormatError)
{
    try {
        Format(GetParam().Fmt, GetParam().Args);
        // Makes a call that returns normally fail the test, since the check of the message sits
        // only in the catch block.
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), GetParam().Message);
    }
}

// Two messages are told apart. A wrong argument type, an unknown letter and a lone % at the end
// count as an invalid format. Running out of arguments has its own text: "%s and %s" with one
// value fails at the second specifier, and "%2:s" asks for the third value, as indexes start at 0.
INSTANTIATE_TEST_SUITE_P(
    Mismatches, FormatErrorTest,
    ::testing::Values(
        FormatErrorCase{"IntegerForString",
                        QStringLiteral("%s"),
                        {5},
                        QStringLiteral("Format '%s' invalid or incompatible with argument")},
        FormatErrorCase{"StringForInteger",
                        QStringLiteral("%d"),
                        {QStringLiteral("5")},
                        QStringLiteral("Format '%d' invalid or incompatible with argument")},
        FormatErrorCase{"IntegerForFloat",
                        QStringLiteral("%f"),
                        {5},
                        QStringLiteral("Format '%f' invalid or incompatible with argument")},
        FormatErrorCase{"UnknownType",
                        QStringLiteral("%y"),
                        {5},
                        QStringLiteral("Format '%y' invalid or incompatible with argument")},
        FormatErrorCase{"TrailingPercent",
                        QStringLiteral("100%"),
                        {},
                        QStringLiteral("Format '100%' invalid or incompatible with argument")},
        FormatErrorCase{"MissingArgument",
                        QStringLiteral("%s and %s"),
                        {QStringLiteral("a")},
                        QStringLiteral("No argument for format '%s and %s'")},
        FormatErrorCase{"IndexOutOfRange",
                        QStringLiteral("%2:s"),
                        {QStringLiteral("a")},
                        QStringLiteral("No argument for format '%2:s'")}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(SafeFormat, GivesThePatternBackOnError)
{
    // The text "x" does not fit %d, so the pattern comes back unfilled and no exception reaches
    // the caller.
    EXPECT_EQ(SafeFormat(QStringLiteral("%d items"), {QStringLiteral("x")}),
              QStringLiteral("%d items"));
    EXPECT_EQ(SafeFormat(QStringLiteral("%d items"), {3}), QStringLiteral("3 items"));
}
} // namespace
