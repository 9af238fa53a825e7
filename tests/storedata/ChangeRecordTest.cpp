/*
 * Checks three pure rules of sending changes: how a list of product titles is shortened, how long
 * a throttled change waits, and which mutations may be repeated without first looking at the
 * store. The functions under test are called statically with plain values, so no store, network or
 * fixture state is involved. The first two rules run from case tables, the last from two lists of
 * mutation names.
 */
#include <gtest/gtest.h>

#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.MutationController.h"

namespace {
// The titles a start's warning names: the first few, then how many more.
struct TListCase
{
    const char *Name;
    QStringList Titles;
    // Read as UTF-8 when compared.
    const char *Shown;
};

class ChangeRecordProductList : public ::testing::TestWithParam<TListCase>
{
};

// Three titles are the limit at which nothing is cut and no count follows. With five, three are
// named and the remaining 5 - 3 appear as "and 2 more".
TEST_P(ChangeRecordProductList, NamesTheFirstThreeThenHowManyMore)
{
    EXPECT_EQ(qel::TChangeRecord::ProductList(GetParam().Titles),
              QString::fromUtf8(GetParam().Shown));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeRecordProductList,
                         ::testing::Values(TListCase{"One", {QStringLiteral("Tote")}, "Tote"},
                                           TListCase{"Three",
                                                     {QStringLiteral("Tote"), QStringLiteral("Mug"),
                                                      QStringLiteral("Cap")},
                                                     "Tote, Mug, Cap"},
                                           TListCase{"Five",
                                                     {QStringLiteral("Tote"), QStringLiteral("Mug"),
                                                      QStringLiteral("Cap"), QStringLiteral("Lamp"),
                                                      QStringLiteral("Scarf")},
                                                     "Tote, Mug, Cap and 2 more"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// How long a throttled change waits: until the points it asked for are back, at the reply's
// restore rate, and no longer.
struct TWaitCase
{
    const char *Name;
    int Requested;
    int Available;
    // Points given back per second; 0 stands for a reply that named no rate.
    int RestoreRate;
    int WaitMs;
};

class MutationThrottledWait : public ::testing::TestWithParam<TWaitCase>
{
};

TEST_P(MutationThrottledWait, IsTheTimeTheMissingPointsTakeToComeBack)
{
    const TWaitCase &c = GetParam();
    EXPECT_EQ(TMutationItem::ThrottledWaitMs(c.Requested, c.Available, c.RestoreRate), c.WaitMs);
}

// The expected value is the missing points divided by the rate, in milliseconds, plus a fixed 50.
// For 70 asked and 66 left, 4 points at 50 a second take 80 ms. With rate 0 the 50 missing points
// take 1000 ms, so 50 a second is assumed. When nothing is missing the 50 ms remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, MutationThrottledWait,
    ::testing::Values(TWaitCase{"SeventyAskedSixtySixLeft", 70, 66, 50, 80 + 50},
                      TWaitCase{"OnePointShort", 1001, 1000, 50, 20 + 50},
                      TWaitCase{"APlusStoreRestoresFaster", 300, 100, 100, 2000 + 50},
                      TWaitCase{"NoRateInTheReplyTakesTheStandardOne", 60, 10, 0, 1000 + 50},
                      TWaitCase{"EnoughPointsAlready", 10, 500, 50, 50}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(MutationSetsValues, OnlyChangesThatSetValuesAreSentAgainBlindly)
{
    for (const char *name : {"productUpdate", "productVariantUpdate", "inventoryItemUpdate",
                             "inventoryActivate", "stagedUploadsCreate"})
        EXPECT_TRUE(TMutationItem::SetsValues(QString::fromLatin1(name))) << name;
    // Repeating one of these after a lost reply could do harm or fail: an adjustment is a
    // difference and would count twice, and a create would make a second object.
    for (const char *name :
         {"productCreate", "productDelete", "inventoryAdjustQuantity", "inventoryDeactivate",
          "productCreateMedia", "productDeleteMedia", "bulkOperationRunMutation"})
        EXPECT_FALSE(TMutationItem::SetsValues(QString::fromLatin1(name))) << name;
}
} // namespace
