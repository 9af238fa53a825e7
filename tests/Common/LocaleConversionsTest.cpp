#include <functional>

#include <gtest/gtest.h>

#include <QVariant>

#include "LocaleTest.h"
#include "Qel.Entity.h"
#include "Qel.JsonWriter.h"
#include "Qel.SysUtils.h"
#include "Qel.Variants.h"

// Texts of the store, the cache and files read and print the same under every user locale.
namespace {
struct TLocaleCase
{
    const char *Name;
    std::function<QString()> Actual;
    QString Expected;
};

void PrintTo(const TLocaleCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

QString Number(double AValue)
{
    return QString::number(AValue, 'g', 17);
}

QString EntityFloat(const QVariant &AValue)
{
    TEntityBase LEntity;
    LEntity.CreateField(QStringLiteral("price"))->SetValue(AValue);
    return Number(LEntity.GetValueAsFloat(QStringLiteral("price")));
}

QString BoolText(const QString &AText)
{
    bool LValue = false;
    if (!qel::TryStrToBool(AText, LValue))
        return QStringLiteral("fails");
    return LValue ? QStringLiteral("true") : QStringLiteral("false");
}

class LocaleConversions : public ::testing::TestWithParam<TLocaleCase>
{
protected:
    void SetUp() override { qeltest::AssertLocaleInEffect(); }
};

TEST_P(LocaleConversions, InvariantForm)
{
    EXPECT_EQ(GetParam().Actual(), GetParam().Expected);
}

const TLocaleCase KLocaleCases[] = {
    {"FloatTextWithPoint", [] { return Number(VarToFloatDef(QStringLiteral("19.99"), -1)); },
     QStringLiteral("19.989999999999998")},
    {"PointIsNoThousandSeparator",
     [] { return Number(VarToFloatDef(QStringLiteral("1.999"), -1)); },
     QStringLiteral("1.9990000000000001")},
    {"CommaIsNoDecimalPoint", [] { return Number(VarToFloatDef(QStringLiteral("1,5"), -1)); },
     QStringLiteral("-1")},
    {"GroupedTextIsNoNumber", [] { return Number(VarToFloatDef(QStringLiteral("1,999.5"), -1)); },
     QStringLiteral("-1")},
    {"BlanksAndExponent", [] { return Number(VarToFloatDef(QStringLiteral(" 2.5e3 "), -1)); },
     QStringLiteral("2500")},
    {"EntityFieldAsFloat", [] { return EntityFloat(QStringLiteral("0.75")); },
     QStringLiteral("0.75")},
    {"FloatToText", [] { return qel::VarToStr(QVariant(1999.5)); }, QStringLiteral("1999.5")},
    {"SingleToText", [] { return qel::VarToStr(QVariant(0.1f)); }, QStringLiteral("0.1")},
    {"EntityFieldAsString",
     [] {
         TEntityBase LEntity;
         LEntity.CreateField(QStringLiteral("weight"))->SetValue(12345.25);
         return LEntity.GetValueAsString(QStringLiteral("weight"));
     },
     QStringLiteral("12345.25")},
    {"TextAgainstNumberCompares",
     [] {
         return qel::VarSameValue(QStringLiteral("19.99"), QVariant(19.99))
                    ? QStringLiteral("same")
                    : QStringLiteral("differs");
     },
     QStringLiteral("same")},
    {"BooleanFromFraction", [] { return BoolText(QStringLiteral("0.5")); }, QStringLiteral("true")},
    {"BooleanFromCommaText", [] { return BoolText(QStringLiteral("0,0")); },
     QStringLiteral("fails")},
    {"EventNameLowerCase", [] { return StrLowerUnderscore(QStringLiteral("PRICE LIST Viewed")); },
     QStringLiteral("price_list_viewed")},
    {"ProtocolUpperCase", [] { return qel::AsciiUpper(QStringLiteral("archived")); },
     QStringLiteral("ARCHIVED")},
    {"ProtocolLowerCase", [] { return qel::AsciiLower(QStringLiteral("IMAGE/JPEG")); },
     QStringLiteral("image/jpeg")},
    {"OnlyAsciiLettersMapped", [] { return qel::AsciiUpper(QStringLiteral("\u0131i\u00e9")); },
     QStringLiteral("\u0131I\u00e9")},
    {"EntityKeyIgnoresCase",
     [] {
         TEntityList LList(QStringLiteral("configuration"), {QStringLiteral("name")});
         return LList.KeyOf(QStringList{QStringLiteral("VERSION")});
     },
     QStringLiteral("version")},
    {"JsonNumberWritten",
     [] { return QString::fromUtf8(qel::JsonToText(qel::TJson::parse("{\"price\":19.99}"))); },
     QStringLiteral("{\"price\":19.99}")},
};

INSTANTIATE_TEST_SUITE_P(Texts, LocaleConversions, ::testing::ValuesIn(KLocaleCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
