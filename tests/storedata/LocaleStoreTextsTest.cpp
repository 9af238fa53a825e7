/*
 * Runs a table of small conversions and compares each result with one fixed text. A row holds a
 * callable instead of a value, so the conversion runs in the test body, after SetUp has made its
 * locale check, and not while the table is being built at program start. The functions above the
 * table turn yes/no answers, entity rows and configuration names into something a row can return.
 */
#include <functional>

#include <gtest/gtest.h>

#include "LocaleTest.h"
#include "Qel.Entity.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.Settings.h"
#include "Shopify.Types.h"

// What the program exchanges with the store and writes to its files keeps one form under every
// user locale: status enums, weight units, money and numbers of cache rows, names in the
// settings file.
namespace {
struct TStoreTextCase
{
    const char *Name;
    std::function<QString()> Actual;
    QString Expected;
};

void PrintTo(const TStoreTextCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Makes a check fit a table of texts. Joined answers show which one went wrong: "yesyesno" means
// the third was false.
QString YesNo(bool AValue)
{
    return AValue ? QStringLiteral("yes") : QStringLiteral("no");
}

// A variant row as the cache gives it (numbers as the texts SQLite hands back), every field
// edited.
std::unique_ptr<TShopifyProductVariantInput>
VariantInputOf(const QVariant &APrice, const QVariant &AWeight, const QString &AUnit)
{
    TEntityBase LRow;
    LRow.CreateField(QStringLiteral("id"))
        ->SetValue(QStringLiteral("gid://shopify/ProductVariant/1"));
    LRow.CreateField(QStringLiteral("price"))->SetValue(APrice);
    LRow.CreateField(QStringLiteral("weight"))->SetValue(AWeight);
    LRow.CreateField(QStringLiteral("weightUnit"))->SetValue(AUnit);
    auto LInput = std::make_unique<TShopifyProductVariantInput>();
    LInput->LoadData(LRow);
    return LInput;
}

bool SameConfigName(const QString &AStored, const QString &AAsked)
{
    TConfigItem LItem;
    LItem.SetConfigName(AStored);
    return LItem.GetEqualName(AAsked);
}

class LocaleStoreTexts : public ::testing::TestWithParam<TStoreTextCase>
{
protected:
    void SetUp() override { qeltest::AssertLocaleInEffect(); }
};

TEST_P(LocaleStoreTexts, SameUnderEveryLocale)
{
    EXPECT_EQ(GetParam().Actual(), GetParam().Expected);
}

// Several inputs contain the letter i on purpose. Turkish casing maps "i" to a dotted capital and
// "I" to a dotless small letter, so with the user's rules "archived" would not become "ARCHIVED".
const TStoreTextCase KCases[] = {
    {"StatusFromText",
     [] { return TShopifyProductStatusHelper::FromText(QStringLiteral(" Archived ")); },
     QStringLiteral("ARCHIVED")},
    {"StatusTests",
     []() -> QString {
         // The last check is a near miss: "drafts" must not pass as a draft, hence the closing
         // "no".
         return YesNo(TShopifyProductStatusHelper::IsArchived(QStringLiteral("archived"))) +
                YesNo(TShopifyProductStatusHelper::IsActive(QStringLiteral("active"))) +
                YesNo(TShopifyProductStatusHelper::IsDraft(QStringLiteral("drafts")));
     },
     QStringLiteral("yesyesno")},
    {"StatusDisplayText",
     [] { return TShopifyProductStatusHelper::DisplayText(QStringLiteral("ARCHIVED")); },
     QStringLiteral("Archived")},
    {"WeightUnitFromText",
     [] { return TShopifyWeightUnitHelper::FromText(QStringLiteral("kilograms")); },
     QStringLiteral("KILOGRAMS")},
    {"MoneyRoundTrip",
     [] {
         // The text passes through a floating-point number and has to come back with a point, two
         // decimals and no grouping mark.
         return TShopifyMoneyHelper::FromFloat(
             TShopifyMoneyHelper::ToFloat(QStringLiteral("1999.99")));
     },
     QStringLiteral("1999.99")},
    {"CachedPriceTextSent",
     [] { return VariantInputOf(QStringLiteral("19.99"), 1.5, QStringLiteral("grams"))->Price(); },
     QStringLiteral("19.99")},
    {"CachedWeightTextSent",
     []() -> QString {
         // Here the weight is the text and the price the number, the reverse of the row before.
         // Read with a point as grouping mark, "1.250" would become 1250 instead of 1.25.
         const auto LInput =
             VariantInputOf(19.99, QStringLiteral("1.250"), QStringLiteral("pounds"));
         // QString::number ignores the user locale and drops trailing zeros, so it adds no locale
         // effect of its own.
         return QString::number(LInput->Weight().Value()) + QLatin1Char(' ') + LInput->WeightUnit();
     },
     QStringLiteral("1.25 POUNDS")},
    {"ConfigNameWithCapitalI",
     [] {
         return YesNo(SameConfigName(QStringLiteral("MAIN STORE ISTANBUL"),
                                     QStringLiteral("main store istanbul")));
     },
     QStringLiteral("yes")},
};

// Row names become part of the test names, so each has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Texts, LocaleStoreTexts, ::testing::ValuesIn(KCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
