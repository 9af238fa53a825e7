/*
 * Checks how variants are converted, compared and calculated with. Tables of values feed
 * parameterized tests for reading a value as integer or boolean, for equality across types and for
 * arithmetic, and single tests cover floats, type codes and error messages. Several tests switch
 * the default locale of the whole process, to show that stored texts keep a point as decimal
 * separator, and restore it afterwards.
 */
#include <limits>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "Qel.Variants.h"

namespace {
// Runs a test under a locale with "," as decimal separator and restores the default after.
class CommaDecimalLocale
{
public:
    // FSaved is initialized before this body runs, and a default-constructed QLocale copies the
    // current default, so it holds the old locale by the time the new one is set.
    CommaDecimalLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~CommaDecimalLocale() { QLocale::setDefault(FSaved); }

private:
    QLocale FSaved;
};

struct TVarCase
{
    const char *Name;
    QVariant Value;
    qint32 Int; // VarToIntDef with default -1
    bool Bool;  // VarToBoolDef with default false
    // Type code expected from VarType. A typed but null variant reports varNull and not the code
    // of its type.
    quint16 Type;
};

void PrintTo(const TVarCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// The boolean column does not simply follow the integer one. The text "1.5" is no integer and
// gives -1, yet reads as true, while the double 1.5 gives the default in both columns. Numbers
// beyond 32 signed bits, such as 5000000000, also give both defaults and are not cut off.
const TVarCase KVarCases[] = {
    {"Null", QVariant(), -1, false, qel::varNull},
    {"TypedNull", QVariant(QMetaType::fromType<QString>()), -1, false, qel::varNull},
    {"Text12", QStringLiteral("12"), 12, true, qel::varUString},
    {"TextWithBlanks", QStringLiteral(" 7 "), 7, true, qel::varUString},
    {"TextOnePointFive", QStringLiteral("1.5"), -1, true, qel::varUString},
    {"TextWord", QStringLiteral("abc"), -1, false, qel::varUString},
    {"Int256", QVariant::fromValue<qint32>(256), 256, true, qel::varInteger},
    {"IntZero", QVariant::fromValue<qint32>(0), 0, false, qel::varInteger},
    {"Short", QVariant::fromValue<qint16>(-5), -5, true, qel::varSmallint},
    {"Byte", QVariant::fromValue<quint8>(200), 200, true, qel::varByte},
    {"Int64InRange", QVariant::fromValue<qint64>(123), 123, true, qel::varInt64},
    {"Int64BeyondInt32", QVariant::fromValue<qint64>(5000000000LL), -1, false, qel::varInt64},
    {"UInt32BeyondInt32", QVariant::fromValue<quint32>(4000000000U), -1, false, qel::varLongWord},
    {"UInt64", QVariant::fromValue<quint64>(9), 9, true, qel::varUInt64},
    {"DoubleWhole", QVariant(2.0), 2, true, qel::varDouble},
    {"DoubleFraction", QVariant(1.5), -1, false, qel::varDouble},
    {"BooleanTrue", QVariant(true), -1, true, qel::varBoolean},
    {"DateTime", QVariant(QDateTime(QDate(2023, 7, 15), QTime(10, 0), Qt::UTC)), -1, false,
     qel::varDate},
};

class VariantConversion : public ::testing::TestWithParam<TVarCase>
{
protected:
    // Texts read as numbers by the user's locale; pin it so that "1.5" means one and a half.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(FSaved); }

private:
    // Filled when the fixture is constructed, which is before SetUp changes the default. TearDown
    // runs even after a failed check, so the locale comes back.
    QLocale FSaved;
};

TEST_P(VariantConversion, IntBoolAndType)
{
    const TVarCase &c = GetParam();
    EXPECT_EQ(VarToIntDef(c.Value, -1), c.Int);
    EXPECT_EQ(VarToBoolDef(c.Value, false), c.Bool);
    EXPECT_EQ(qel::VarType(c.Value), c.Type);
}

INSTANTIATE_TEST_SUITE_P(Values, VariantConversion, ::testing::ValuesIn(KVarCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct TBoolTextCase
{
    const char *Name;
    QString Text;
    bool Ok;
    // Counts only when Ok is true.
    bool Value;
};

void PrintTo(const TBoolTextCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Case and outer blanks do not matter, and a number other than 0 is true, so "-1" reads as true.
// Words other than true and false do not read at all.
const TBoolTextCase KBoolTexts[] = {
    {"LowerTrue", QStringLiteral("true"), true, true},
    {"MixedCaseWithBlanks", QStringLiteral(" True "), true, true},
    {"UpperFalse", QStringLiteral("FALSE"), true, false},
    {"One", QStringLiteral("1"), true, true},
    {"Zero", QStringLiteral("0"), true, false},
    {"MinusOne", QStringLiteral("-1"), true, true},
    {"Yes", QStringLiteral("yes"), false, false},
    {"Empty", QString(), false, false},
};

class TextToBoolean : public ::testing::TestWithParam<TBoolTextCase>
{
};

TEST_P(TextToBoolean, FollowsTheOneRule)
{
    const TBoolTextCase &c = GetParam();
    // Starts as the opposite of the expected value, so a call that reports success without writing
    // the result is noticed.
    bool value = !c.Value;
    EXPECT_EQ(qel::TryStrToBool(c.Text, value), c.Ok);
    if (c.Ok) {
        EXPECT_EQ(value, c.Value);
    }
    // A text that does not read gives the default, whichever it is.
    EXPECT_EQ(VarToBoolDef(c.Text, true), c.Ok ? c.Value : true);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextToBoolean, ::testing::ValuesIn(KBoolTexts),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct TSameCase
{
    const char *Name;
    QVariant A;
    QVariant B;
    bool Same;
};

void PrintTo(const TSameCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// A number and a text compare as numbers, so 1 equals "01", but two texts compare exactly, so "1"
// and "01" differ. 9007199254740993 is 2^53 + 1, which a double cannot hold, so comparing the two
// large values as doubles would wrongly make them equal. In the time zone case the offset is 7200
// s, so 12:00 there is 10:00 UTC.
const TSameCase KSameCases[] = {
    {"NullNull", QVariant(), QVariant(), true},
    {"NullEmptyText", QVariant(), QString(), false},
    {"IntInt", QVariant::fromValue<qint32>(1), QVariant::fromValue<qint32>(1), true},
    {"IntInt64", QVariant::fromValue<qint32>(1), QVariant::fromValue<qint64>(1), true},
    {"IntOther", QVariant::fromValue<qint32>(1), QVariant::fromValue<qint32>(2), false},
    {"BigInt64Apart", QVariant::fromValue<qint64>(9007199254740993LL),
     QVariant::fromValue<qint64>(9007199254740992LL), false},
    {"IntAndItsText", QVariant::fromValue<qint32>(1), QStringLiteral("1"), true},
    {"IntAndPaddedText", QVariant::fromValue<qint32>(1), QStringLiteral("01"), true},
    {"IntAndOtherText", QVariant::fromValue<qint32>(1), QStringLiteral("2"), false},
    {"IntAndWord", QVariant::fromValue<qint32>(1), QStringLiteral("one"), false},
    {"TwoTextsExact", QStringLiteral("1"), QStringLiteral("01"), false},
    {"TextsCaseSensitive", QStringLiteral("a"), QStringLiteral("A"), false},
    {"DoubleAndInvariantText", QVariant(2.5), QStringLiteral("2.5"), true},
    {"BooleanAndOne", QVariant(true), QVariant::fromValue<qint32>(1), true},
    {"BooleanAndZero", QVariant(true), QVariant::fromValue<qint32>(0), false},
    {"SameMomentOtherZone", QVariant(QDateTime(QDate(2023, 7, 15), QTime(10, 0), Qt::UTC)),
     QVariant(QDateTime(QDate(2023, 7, 15), QTime(12, 0), QTimeZone(7200))), true},
    {"DateTimeAndIsoText", QVariant(QDateTime(QDate(2023, 7, 15), QTime(10, 0), Qt::UTC)),
     QStringLiteral("2023-07-15T10:00:00Z"), true},
};

class SameValue : public ::testing::TestWithParam<TSameCase>
{
};

TEST_P(SameValue, ComparesBothWays)
{
    const TSameCase &c = GetParam();
    // Run in both orders, because the operands often differ in type and the answer must not depend
    // on which comes first.
    EXPECT_EQ(qel::VarSameValue(c.A, c.B), c.Same);
    EXPECT_EQ(qel::VarSameValue(c.B, c.A), c.Same);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SameValue, ::testing::ValuesIn(KSameCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace

// Texts of the store, the cache and files keep the invariant form under a comma locale.
TEST(VariantFloat, TextStaysInvariantUnderACommaLocale)
{
    CommaDecimalLocale locale;
    // Even under a comma locale the comma text does not read and gives the default, while the same
    // number with a point does.
    EXPECT_DOUBLE_EQ(VarToFloatDef(QStringLiteral("2,5"), -1), -1);
    EXPECT_DOUBLE_EQ(VarToFloatDef(QStringLiteral("2.5"), -1), 2.5);
    EXPECT_DOUBLE_EQ(VarToFloatDef(QStringLiteral("abc"), -1), -1);
    EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant::fromValue<qint64>(7), -1), 7);
    EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(), -1), -1);
    EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(true), -1), -1);
    EXPECT_EQ(qel::VarToStr(QVariant(2.5)), QStringLiteral("2.5"));
    // Written in full, without group separators or an exponent.
    EXPECT_EQ(qel::VarToStr(QVariant(1234567.5)), QStringLiteral("1234567.5"));
}

TEST(VariantTypes, IntegerAndFloatCodes)
{
    // The code is streamed into the message, as the loop would otherwise not show which one
    // failed.
    for (quint16 code : {2, 3, 16, 17, 18, 19, 20, 21})
        EXPECT_TRUE(VarTypeIsInteger(code)) << code;
    for (quint16 code : {0, 1, 4, 5, 6, 7, 11, 258})
        EXPECT_FALSE(VarTypeIsInteger(code)) << code;
    for (quint16 code : {4, 5, 6})
        EXPECT_TRUE(VarTypeIsFloat(code)) << code;
    // Code 7 is in neither group: it is refused here and in the integer loop above.
    for (quint16 code : {3, 7, 20})
        EXPECT_FALSE(VarTypeIsFloat(code)) << code;
}

namespace {
enum class TArith
{
    Add,
    Sub,
    Mul,
    Div
};

struct TArithCase
{
    const char *Name;
    TArith Op;
    QVariant A;
    QVariant B;
    QVariant Expected; // an invalid variant with Raises set: the call raises
    // Defaults to false, so only the rows that must raise need to state it.
    bool Raises = false;
};

void PrintTo(const TArithCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Division sits in the default branch, which gives every path a return value. A new operation
// needs its own case, or it would divide.
QVariant Apply(TArith AOp, const QVariant &A, const QVariant &B)
{
    switch (AOp) {
    case TArith::Add:
        return qel::VarAdd(A, B);
    case TArith::Sub:
        return qel::VarSub(A, B);
    case TArith::Mul:
        return qel::VarMul(A, B);
    default:
        return qel::VarDiv(A, B);
    }
}

// Integer results come back as 64-bit even from int operands, so 10 + 5 must match this type and
// not a plain int. It stands above the table because objects in one source file are initialized in
// order.
const QVariant KI64_15 = QVariant::fromValue<qint64>(15);

// Two texts are joined by Add but read as numbers by Sub and Mul, so "12" and "3" give "123" while
// "3" times "5" gives 15.0. A text beside a number makes the result a double. True counts as -1,
// hence true + 5 = 4. A sum past the 64-bit range becomes a double and does not wrap. Null with
// any tested operand gives null, even beside a text.
const TArithCase KArithCases[] = {
    {"TextsJoin", TArith::Add, QStringLiteral("12"), QStringLiteral("3"), QStringLiteral("123")},
    {"TextAndNumberAdd", TArith::Add, QStringLiteral("19.99"), 1, 20.99},
    {"NumberAndTextAdd", TArith::Add, 10, QStringLiteral(" 5 "), 15.0},
    {"IntegersStayIntegers", TArith::Add, 10, 5, KI64_15},
    {"IntegerOverflowBecomesFloat", TArith::Add, QVariant::fromValue<qint64>(INT64_MAX), 1,
     double(INT64_MAX) + 1},
    {"TextsSubtractAsNumbers", TArith::Sub, QStringLiteral("10"), QStringLiteral("2.5"), 7.5},
    {"TextsMultiplyAsNumbers", TArith::Mul, QStringLiteral("3"), QStringLiteral("5"), 15.0},
    {"FloatAndInteger", TArith::Mul, 1.5, 3, 4.5},
    {"BooleanIsMinusOne", TArith::Add, true, 5, QVariant::fromValue<qint64>(4)},
    {"DivisionIsReal", TArith::Div, 270, 100, 2.7},
    {"NullPropagates", TArith::Add, QVariant(), 5, QVariant()},
    {"NullTextPropagates", TArith::Add, QStringLiteral("a"), QVariant(), QVariant()},
    {"GroupedTextRaises", TArith::Add, QStringLiteral("1,5"), 1, QVariant(), true},
    {"WordRaises", TArith::Sub, QStringLiteral("abc"), 1, QVariant(), true},
    {"EmptyTextRaises", TArith::Add, QString(QLatin1String("")), 1, QVariant(), true},
    {"InfinityTextRaises", TArith::Mul, QStringLiteral("inf"), 2, QVariant(), true},
    {"DateTimeRaises", TArith::Add, QVariant(QDateTime(QDate(2023, 7, 15), QTime(10, 0), Qt::UTC)),
     1, QVariant(), true},
    {"BytesRaise", TArith::Add, QByteArray("12"), 1, QVariant(), true},
};

class VariantArithmetic : public ::testing::TestWithParam<TArithCase>
{
};

TEST_P(VariantArithmetic, PlatformRulesInTheInvariantForm)
{
    const TArithCase &c = GetParam();
    // The user's locale never changes how a value of the store reads.
    CommaDecimalLocale locale;
    // Such rows carry no usable Expected, so they end here before the result is compared.
    if (c.Raises) {
        EXPECT_THROW(Apply(c.Op, c.A, c.B), EVariantTypeCastError);
        return;
    }
    const QVariant result = Apply(c.Op, c.A, c.B);
    // The type is compared on its own, because QVariant equality converts between number types and
    // would accept 15.0 for the integer 15.
    EXPECT_EQ(result.metaType(), c.Expected.metaType()) << result.typeName();
    EXPECT_EQ(result, c.Expected) << qel::VarToStr(result).toStdString();
}

// With the empty prefix the suite keeps its plain name, without a prefix and slash before it.
INSTANTIATE_TEST_SUITE_P(, VariantArithmetic, ::testing::ValuesIn(KArithCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(VariantArithmeticErrors, DivisionByZeroAndTheMessage)
{
    // Division is real, yet a zero divisor raises and does not give infinity.
    EXPECT_THROW(qel::VarDiv(1, 0), EZeroDivide);
    try {
        qel::VarAdd(QStringLiteral("n/a"), 1);
        // Reached only if the addition did not throw.
        ADD_FAILURE();
    } catch (const EVariantError &e) {
        // The message names the source type and the target type but not the text that failed to
        // convert.
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Could not convert variant of type (UnicodeString) into type "
                                 "(Double)"));
    }
}
} // namespace
