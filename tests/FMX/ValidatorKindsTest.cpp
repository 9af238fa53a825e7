/*
 * Runs the field validators against tables of values and compares both the verdict and the
 * message. Each TKindCase row carries a factory, so the parameterised test builds its own
 * validator, calls Validate and looks at the two results. E-mail addresses have a table of their
 * own, since there only the beginning of the message is fixed. Two further tests cover long inputs
 * to the e-mail pattern and the decimal separator of the current locale.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include "Qel.FMX.Validator.h"

namespace {
using TMake = std::function<std::shared_ptr<IValueValidate>()>;

// Stores copies of the arguments and builds the validator only when the factory is called. The
// table therefore holds no validator objects during static initialisation, and each call gives a
// new one.
template <class T, class... A> TMake Make(A... AArgs)
{
    return [=] { return std::make_shared<T>(AArgs...); };
}

// One value, the validator that judges it and the expected outcome. Name must be unique within the
// table and hold only letters and digits, because it becomes the test name.
struct TKindCase
{
    const char *Name;
    TMake Validator;
    QVariant Value;
    bool Valid;
    // Compared in full, also for valid values, which must therefore leave the message empty.
    const char *Message; // expected on failure ("" for none of its own)
};

// Without this GoogleTest would dump the bytes of the struct, which holds a std::function and a
// QVariant.
void PrintTo(const TKindCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// These constants must stay above the table: objects in one source file are initialised from top
// to bottom, and the rows copy them.
const QString K255 = QString(255, QLatin1Char('x'));
const QString K256 = QString(256, QLatin1Char('x'));
const char *KNumberMessage = "Please enter a valid number in this field.";

const TKindCase KKindCases[] = {
    {"EmptyTextTrimRejectsBlanks", Make<TEmptyTextValidator>(QStringLiteral("Title"), true),
     QStringLiteral("   "), false, "Title can't be empty"},
    {"EmptyTextNoTrimAcceptsBlanks", Make<TEmptyTextValidator>(QStringLiteral("Title"), false),
     QStringLiteral("   "), true, ""},
    {"EmptyTextNullIsEmpty", Make<TEmptyTextValidator>(), QVariant(), false,
     "The field can't be empty"},
    {"RequiredRejectsEmpty", Make<TRequiredValueValidator>(), QString(), false,
     "The field is required and cannot be empty"},
    {"MaxLength255Accepts255", Make<TMaxTextLengthValidator255>(), K255, true, ""},
    {"MaxLength255Rejects256", Make<TMaxTextLengthValidator255>(), K256, false,
     "The field length can't be more than 255 symbols"},
    {"MaxLengthNamed", Make<TMaxTextLengthValidator>(qint64(3), QStringLiteral("SKU")),
     QStringLiteral("ABCD"), false, "SKU length can't be more than 3 symbols"},
    {"DecimalAcceptsEmpty", Make<TDecimalNumberValidator>(), QString(), true, ""},
    {"DecimalRejectsLetters", Make<TDecimalNumberValidator>(), QStringLiteral("12a"), false,
     KNumberMessage},
    {"DecimalAcceptsFraction", Make<TDecimalNumberValidator>(), QStringLiteral("12.5"), true, ""},
    {"IntegerAccepts64Bit", Make<TIntegerNumberValidator>(), QStringLiteral("5000000000"), true,
     ""},
    {"IntegerRejectsFraction", Make<TIntegerNumberValidator>(), QStringLiteral("1.5"), false,
     KNumberMessage},
    {"NumberOnlyDropsSeparators", Make<TNumberOnlyValidator>(), QStringLiteral("555-12 34.5,6"),
     true, ""},
    {"NumberOnlyRejectsEmpty", Make<TNumberOnlyValidator>(), QString(), false, ""},
    {"NumberOnlyRejectsLetters", Make<TNumberOnlyValidator>(), QStringLiteral("12a"), false, ""},
    {"AlphaRejectsDigit", Make<TAlphaValidator>(), QStringLiteral("abc1"), false,
     "Please use letters only (a-z or A-Z) in this field."},
    {"AlphaRejectsTrailingLineBreak", Make<TAlphaValidator>(), QStringLiteral("abc\n"), false,
     "Please use letters only (a-z or A-Z) in this field."},
    {"AlphaNumRejectsSpace", Make<TAlphaNumValidator>(), QStringLiteral("ab 1"), false,
     "Please use only letters (a-z or A-Z), numbers (0-9) or spaces only in this field."},
    {"AlphaNumAccepts", Make<TAlphaNumValidator>(), QStringLiteral("Ab12"), true, ""},
    {"ZeroOrGreaterRejectsMinus", Make<T0orGreaterValidator>(), QStringLiteral(" -1"), false,
     "Please enter a number 0 or greater in this field."},
    {"ZeroOrGreaterAcceptsZero", Make<T0orGreaterValidator>(), 0, true, ""},
    {"ContainCharsAccepts", Make<TContainCharsValidator>(QStringLiteral("abc")),
     QStringLiteral("cab"), true, ""},
    {"ContainCharsRejects", Make<TContainCharsValidator>(QStringLiteral("abc")),
     QStringLiteral("cabd"), false, ""},
    {"ContainCharsAcceptsEmpty", Make<TContainCharsValidator>(QStringLiteral("abc")), QString(),
     true, ""},
    {"IdentifierEmpty", Make<TMyDBIdentifierValidator>(), QString(), false,
     "Database name can't be empty"},
    {"IdentifierTooLong", Make<TMyDBIdentifierValidator>(QStringLiteral("Table name")),
     QString(65, QLatin1Char('t')), false, "Table name cannot be longer than 64 characters"},
    {"IdentifierNul", Make<TMyDBIdentifierValidator>(), QString(QChar(0)), false,
     "Database name can contain ASCII NUL (0x00) or a byte with a value of 255"},
    {"IdentifierByte255", Make<TMyDBIdentifierValidator>(), QStringLiteral("db\u044F"), false,
     "Database name can contain ASCII NUL (0x00) or a byte with a value of 255"},
    {"IdentifierTrailingBlank", Make<TMyDBIdentifierValidator>(), QStringLiteral("shop "), false,
     "Databases, tables, and columns names can't contain trailing space characters"},
    {"IdentifierDot", Make<TMyDBIdentifierValidator>(), QStringLiteral("shop.db"), false,
     "Database name cannot contain \u201C/\u201D, \u201C\\\u201D, \u201C.\u201D, or characters "
     "that are not allowed in file names"},
    {"IdentifierAccepts", Make<TMyDBIdentifierValidator>(), QStringLiteral("shop_1"), true, ""},
    {"CheckBoxAcceptsUnchecked", Make<TCheckBoxMustBeCheckedValidator>(), false, true, ""},
    {"UrlAcceptsAnyText", Make<THTTPURLValidatorHttpsHttpFtp>(), QStringLiteral("no url"), true,
     ""},
};

class ValidatorKinds : public ::testing::TestWithParam<TKindCase>
{
};

TEST_P(ValidatorKinds, JudgeAndExplain)
{
    const TKindCase &c = GetParam();
    QString message;
    // The message starts empty, so whatever the comparison below finds was put there by this call.
    EXPECT_EQ(c.Validator()->Validate(c.Value, message), c.Valid);
    EXPECT_EQ(message, QString::fromUtf8(c.Message));
}

// The empty first argument leaves out the instantiation prefix, so a test is called
// ValidatorKinds.JudgeAndExplain/ followed by the row's name.
INSTANTIATE_TEST_SUITE_P(, ValidatorKinds, ::testing::ValuesIn(KKindCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// One address and its verdict; the message is not part of the row because it is the same kind for
// every failure.
struct TEmailCase
{
    const char *Name;
    const char *Text;
    bool Valid;
};

void PrintTo(const TEmailCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Empty text passes, so a required address needs another validator, yet a single blank fails. In
// the bracketed form 255 is the highest octet allowed and four octets are needed. Angle brackets
// count only as a pair. The row with the trailing line break guards the end of the pattern: in
// PCRE a plain "$" also matches just before a final line break.
const TEmailCase KEmailCases[] = {
    {"Empty", "", true},
    {"Plain", "jane@example.com", true},
    {"DottedLocalAndSubdomains", "jane.q.doe@mail.shop-one.co.uk", true},
    {"SpecialCharacters", "o'neil+orders@example.org", true},
    {"QuotedLocal", "\"jane doe\"@example.com", true},
    {"DisplayName", "Jane Doe <jane@example.com>", true},
    {"QuotedDisplayName", "\"Doe, Jane\" <jane@example.com>", true},
    {"IPv4Literal", "jane@[192.168.0.255]", true},
    {"TagLiteral", "jane@[IPv6:2001:db8::1]", true},
    {"NoAt", "jane.example.com", false},
    {"NoLocal", "@example.com", false},
    {"DoubleDot", "jane..doe@example.com", false},
    {"LeadingDot", ".jane@example.com", false},
    {"TrailingDot", "jane.@example.com", false},
    {"NoTopLevel", "jane@example", false},
    {"OneLetterTopLevel", "jane@example.c", false},
    {"DigitTopLevel", "jane@example.c0m", false},
    {"LabelStartsWithHyphen", "jane@-example.com", false},
    {"LabelEndsWithHyphen", "jane@example-.com", false},
    {"Underscore", "jane@exa_mple.com", false},
    {"OpenAngleOnly", "Jane <jane@example.com", false},
    {"CloseAngleOnly", "jane@example.com>", false},
    {"OctetAbove255", "jane@[256.1.1.1]", false},
    {"ThreeOctets", "jane@[1.1.1]", false},
    {"TrailingLineBreak", "jane@example.com\n", false},
    {"Blank", " ", false},
};

class EmailValidator : public ::testing::TestWithParam<TEmailCase>
{
};

TEST_P(EmailValidator, MatchesTheWholeText)
{
    const TEmailCase &c = GetParam();
    TEmailValidator validator;
    QString message;
    // The verdict covers the whole text; a valid address somewhere inside it is not enough, as the
    // row with the unclosed angle bracket shows.
    EXPECT_EQ(validator.Validate(QString::fromUtf8(c.Text), message), c.Valid);
    // Only the fixed beginning is compared, since an example address follows it.
    if (!c.Valid) {
        EXPECT_TRUE(message.startsWith(QStringLiteral("Please enter a valid email address (Ex: ")))
            << message.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(, EmailValidator, ::testing::ValuesIn(KEmailCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(EmailValidatorPattern, IsValidAndRefusesLongNearMisses)
{
    // An invalid QRegularExpression never matches, so every refusal below would pass for the wrong
    // reason without this check.
    ASSERT_TRUE(QRegularExpression(qel::EmailPattern()).isValid());
    // Atomic runs: a long near-miss fails without exponential backtracking.
    TEmailValidator validator;
    QString message;
    // The first text is a run of 5000 local characters with no domain; the second is a display
    // name of 2000 words whose angle bracket never closes. Each nearly matches, which is what
    // tempts a backtracking pattern into trying every split of the run.
    EXPECT_FALSE(validator.Validate(QString(QString(5000, QLatin1Char('a')) + QStringLiteral("@")),
                                    message));
    EXPECT_FALSE(validator.Validate(
        QString(QStringLiteral("a ").repeated(2000) + QStringLiteral("<x@")), message));
}

TEST(DecimalNumberValidator, ReadsTheUserLocale)
{
    // A default-constructed QLocale is a copy of the current default, kept here for the way back.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TDecimalNumberValidator validator;
    QString message;
    // German writes the decimal separator as a comma, so "12,5" is twelve and a half. The verdict
    // is stored and the old locale restored before it is checked, because the default locale is
    // shared by the whole process.
    const bool comma = validator.Validate(QStringLiteral("12,5"), message);
    QLocale::setDefault(saved);
    EXPECT_TRUE(comma);
}
} // namespace
