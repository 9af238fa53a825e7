/*
 * Checks the TCountries lookup table in two ways. A parameterized test takes sample rows and looks
 * each one up by two-letter code, three-letter code, number and name, expecting one and the same
 * entry. Plain tests then walk the whole table for its size, order and unique codes, and probe
 * codes that must yield a null pointer.
 */
#include <set>

#include <gtest/gtest.h>

#include "Qel.Countries.h"

namespace {
struct TCountryCase
{
    const char *Alpha2;
    int Code;
    const char *Alpha3;
    const char *Name; // UTF-8
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const TCountryCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Alpha2;
}

// Names are UTF-8 bytes. The Curaçao literal is split because a hex escape takes every hex digit
// that follows, so an "a" directly after \xA7 would become part of the escape.
const TCountryCase KCountries[] = {
    {"AF", 4, "AFG", "Afghanistan"},
    {"ZW", 716, "ZWE", "Zimbabwe"},
    {"AN", 530, "ANT", "Netherlands Antilles"},
    {"AX", 248, "ALA", "\xC3\x85land Islands"},
    {"CW", 531, "CUW",
     "Cura\xC3\xA7"
     "ao"},
    {"BL", 652, "BLM", "Saint Barth\xC3\xA9lemy"},
    {"US", 840, "USA", "United States Of America"},
    {"GB", 826, "GBR", "United Kingdom"},
    {"DE", 276, "DEU", "Germany"},
    {"SZ", 748, "SWZ", "Swaziland"},
    {"CZ", 203, "CZE", "Czech Republic"},
    {"CV", 132, "CPV", "Cape Verde"},
    {"MK", 807, "MKD", "Macedonia, the former Yugoslav Republic of"},
    {"KR", 410, "KOR", "Korea, Republic of"},
    {"BO", 68, "BOL", "Bolivia"},
    {"BN", 96, "BRN", "Brunei"},
    {"CI", 384, "CIV", "Cote d'Ivoire"},
    {"RE", 638, "REU", "Reunion"},
    {"TW", 158, "TWN", "Taiwan"},
    {"VE", 862, "VEN", "Venezuela"},
    {"VN", 704, "VNM", "Vietnam"},
    {"SS", 728, "SSD", "South Sudan"},
    {"SX", 534, "SXM", "Sint Maarten (Dutch part)"},
    {"BQ", 535, "BES", "Bonaire, Sint Eustatius and Saba"},
};

class Country : public ::testing::TestWithParam<TCountryCase>
{
};

TEST_P(Country, FoundByEveryCode)
{
    const TCountryCase &c = GetParam();
    const TCountries::TCountryInfo *info = TCountries::FindByAlpha2(QString::fromLatin1(c.Alpha2));
    // Fatal on purpose: the checks below dereference the pointer.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Code, c.Code);
    EXPECT_EQ(info->Alpha3, QString::fromLatin1(c.Alpha3));
    EXPECT_EQ(info->Name, QString::fromUtf8(c.Name));
    // Comparing pointers, not contents, proves that the lookups lead to the same table entry.
    EXPECT_EQ(TCountries::FindByAlpha3(QString::fromLatin1(c.Alpha3)), info);
    EXPECT_EQ(TCountries::FindByCode(c.Code), info);
    EXPECT_EQ(TCountries::FindByName(QString::fromUtf8(c.Name)), info);
}

INSTANTIATE_TEST_SUITE_P(Table, Country, ::testing::ValuesIn(KCountries),
                         [](const auto &AInfo) { return std::string(AInfo.param.Alpha2); });
} // namespace

TEST(Countries, TableHasUniqueCodesInItsOrder)
{
    const auto &items = TCountries::Items();
    ASSERT_EQ(items.size(), 250u);
    EXPECT_EQ(items.front().Alpha2, QStringLiteral("AF"));
    EXPECT_EQ(items.back().Alpha2, QStringLiteral("ZW"));
    std::set<QString> alpha2;
    std::set<QString> alpha3;
    std::set<int> codes;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto &info = items[i];
        EXPECT_EQ(info.Alpha2.size(), 2) << info.Name.toStdString();
        EXPECT_EQ(info.Alpha3.size(), 3) << info.Name.toStdString();
        // insert().second is false when the value is already in the set, so a duplicate code is
        // reported at its second row.
        EXPECT_TRUE(alpha2.insert(info.Alpha2).second) << info.Alpha2.toStdString();
        EXPECT_TRUE(alpha3.insert(info.Alpha3).second) << info.Alpha3.toStdString();
        EXPECT_TRUE(codes.insert(info.Code).second) << info.Code;
        // "AN" follows "Netherlands" because rows are ordered by country name, not by code.
        if (info.Alpha2 == QStringLiteral("AN")) {
            EXPECT_EQ(items[i - 1].Name, QStringLiteral("Netherlands"));
            EXPECT_EQ(items[i + 1].Name, QStringLiteral("New Caledonia"));
        }
    }
}

TEST(Countries, UnassignedCodesAreNotFound)
{
    EXPECT_EQ(TCountries::FindByAlpha2(QStringLiteral("XK")), nullptr);
    EXPECT_EQ(TCountries::FindByAlpha3(QStringLiteral("XKX")), nullptr);
    EXPECT_EQ(TCountries::FindByCode(0), nullptr);
    // Lookup by code ignores case: "an" finds the "AN" row.
    EXPECT_NE(TCountries::FindByAlpha2(QStringLiteral("an")), nullptr);
}
