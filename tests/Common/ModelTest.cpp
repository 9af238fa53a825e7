/*
 * Checks how typed values are looked up in a list of name/value arguments and how a model's
 * refresh hands such a list on. One parameterised body runs over a table of cases and picks the
 * overload to call from the kind stored in each case. Output variables start with a marker value,
 * so a lookup that finds nothing must also leave them alone. Text lists and the refresh call have
 * tests of their own, the latter through a model that records what it receives.
 */
#include <gtest/gtest.h>

#include "Qel.Model.h"
#include "TestTexts.h"

using qel::Texts;

namespace {
struct TArgsCase
{
    // Becomes part of the test's name through the lambda that closes the table, so it must be
    // unique there and hold only letters, digits and underscores.
    const char *Name;
    TModelArgs Args;
    QString Key;
    QVariant Expected; // Bool, Int or QString: the requested kind; invalid = no pair fits
    QMetaType::Type Kind;
};

class ModelParams : public ::testing::TestWithParam<TArgsCase>
{
};

TEST_P(ModelParams, ParseArgsValue)
{
    const TArgsCase &c = GetParam();
    const bool found = c.Expected.isValid();
    // The kind is stored apart from Expected because a case that expects no match holds an invalid
    // QVariant, which carries no type to choose an overload by.
    switch (c.Kind) {
    case QMetaType::Bool: {
        bool v = true; // untouched when nothing fits
        EXPECT_EQ(TModelParams::ParseArgsValue(c.Args, c.Key, v), found);
        EXPECT_EQ(v, found ? c.Expected.toBool() : true);
        break;
    }
    case QMetaType::Int: {
        // No case in the table expects -7, so a stray write shows up.
        int v = -7;
        EXPECT_EQ(TModelParams::ParseArgsValue(c.Args, c.Key, v), found);
        EXPECT_EQ(v, found ? c.Expected.toInt() : -7);
        break;
    }
    default: {
        QString v = QStringLiteral("untouched");
        EXPECT_EQ(TModelParams::ParseArgsValue(c.Args, c.Key, v), found);
        EXPECT_EQ(v, found ? c.Expected.toString() : QStringLiteral("untouched"));
        // This overload has no success flag; a miss can be seen only as an empty string.
        EXPECT_EQ(TModelParams::ParseArgsValue(c.Args, c.Key),
                  found ? c.Expected.toString() : QString());
        break;
    }
    }
}

const QString page = QStringLiteral("page");

// In the first case the pair with text matches by name but not by type, so the search goes on and
// finds 3. The value 1 << 40 is 1099511627776, above the int limit of 2147483647; it has to be
// refused, not cut down to its low 32 bits, which would give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelParams,
    ::testing::Values(
        TArgsCase{"InconvertibleSkipped",
                  {{page, QStringLiteral("x")}, {page, 3}},
                  page,
                  3,
                  QMetaType::Int},
        TArgsCase{"NamesAreCaseSensitive", {{QStringLiteral("Page"), 3}}, page, {}, QMetaType::Int},
        TArgsCase{"FirstFittingPairWins", {{page, 1}, {page, 2}}, page, 1, QMetaType::Int},
        TArgsCase{"TextIsNoNumber", {{page, QStringLiteral("3")}}, page, {}, QMetaType::Int},
        TArgsCase{"Int64BeyondRangeSkipped", {{page, qint64(1) << 40}}, page, {}, QMetaType::Int},
        TArgsCase{"BooleanRead",
                  {{QStringLiteral("ReloadData"), true}},
                  QStringLiteral("ReloadData"),
                  true,
                  QMetaType::Bool},
        TArgsCase{"NumberIsNoBoolean",
                  {{QStringLiteral("ReloadData"), 1}},
                  QStringLiteral("ReloadData"),
                  {},
                  QMetaType::Bool},
        TArgsCase{"TextRead",
                  {{QStringLiteral("ProductID"), QStringLiteral("gid://p/1")}},
                  QStringLiteral("ProductID"),
                  QStringLiteral("gid://p/1"),
                  QMetaType::QString},
        TArgsCase{"NumberIsNoText",
                  {{QStringLiteral("ID"), 5}},
                  QStringLiteral("ID"),
                  {},
                  QMetaType::QString},
        TArgsCase{"EmptyArguments", {}, QStringLiteral("ID"), {}, QMetaType::QString}),
    [](const ::testing::TestParamInfo<TArgsCase> &AInfo) { return AInfo.param.Name; });

TEST(ModelParamsList, TextListsFromStringListOrListOfTexts)
{
    QStringList ids;
    EXPECT_TRUE(TModelParams::ParseArgsValue(
        {{QStringLiteral("ProductIDs"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}}},
        QStringLiteral("ProductIDs"), ids));
    EXPECT_EQ(ids, Texts({"a", "b"}));
    // A single element that is not text, here the number 2, makes the whole list fail.
    EXPECT_FALSE(TModelParams::ParseArgsValue(
        {{QStringLiteral("ProductIDs"), QVariantList{QStringLiteral("a"), 2}}},
        QStringLiteral("ProductIDs"), ids));
}

class TCountingModel final : public TModelAbstract
{
public:
    int Calls = 0;
    // Starts non-empty so that the empty list seen after the first refresh proves it was
    // overwritten.
    TModelArgs Last{{QStringLiteral("stale"), 1}};

protected:
    void DoRefresh(const TModelArgs &Args) override
    {
        ++Calls;
        Last = Args;
    }
};

TEST(ModelAbstract, RefreshPassesItsArgumentsOrAnEmptyList)
{
    TCountingModel model;
    model.Refresh();
    EXPECT_EQ(model.Calls, 1);
    EXPECT_TRUE(model.Last.empty());
    model.Refresh({{QStringLiteral("PageIndex"), 2}});
    // Must stop the test on failure, since the next line reads element 0.
    ASSERT_EQ(model.Last.size(), 1u);
    EXPECT_EQ(model.Last[0].first, QStringLiteral("PageIndex"));
}
} // namespace
