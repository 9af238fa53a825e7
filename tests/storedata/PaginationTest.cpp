/*
 * Pins down how TPaginations combines a page index, an item count and page records with cursors.
 * SetItemsCount and SetPageCount create records from a number, while AddNextPage stores what a
 * reply said about the current page. The parameterised cases cover the counting; the other tests
 * cover moves, cursors, the next and previous flags and the two resets.
 */
#include <gtest/gtest.h>

#include "Shopify.ViewModel.Child.h"

namespace {

struct TItemsCase
{
    const char *Name;
    std::vector<int> Counts; // set in order
    int Items;
    int Pages;
};

// The page count is the item count divided by fifty and rounded up: 120 gives 3, while 100 gives
// exactly 2.
class PaginationsItemsCount : public ::testing::TestWithParam<TItemsCase>
{
};

TEST_P(PaginationsItemsCount, GivesOnePageRecordPerFiftyItems)
{
    TPaginations pages;
    // All counts go into the same object, so a later count meets the records an earlier one left.
    for (int count : GetParam().Counts)
        pages.SetItemsCount(count);
    EXPECT_EQ(pages.ItemsCount(), GetParam().Items);
    EXPECT_EQ(pages.PageCount(), GetParam().Pages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaginationsItemsCount,
    ::testing::Values(TItemsCase{"OneHundredTwenty", {120}, 120, 3},
                      TItemsCase{"OneHundred", {100}, 100, 2}, TItemsCase{"Fifty", {50}, 50, 1},
                      TItemsCase{"One", {1}, 1, 1}, TItemsCase{"ZeroIsIgnored", {120, 0}, 120, 3},
                      TItemsCase{"NegativeIsIgnored", {-5}, 0, 0},
                      // Page records are only ever added.
                      TItemsCase{"FewerItemsKeepTheRecords", {120, 40}, 40, 3}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(Paginations, PageIndexChangesFireOnceAndNeverGoBelowZero)
{
    TPaginations pages;
    int fired = 0;
    pages.SetOnChangePage([&](TPaginations *ASender) {
        EXPECT_EQ(ASender, &pages);
        ++fired;
    });
    pages.SetPageIndex(-3);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(pages.PageIndex(), 0);
    pages.NextPage();
    // NextPage has already reached page 1, so this sets the same index again and must not fire.
    pages.SetPageIndex(1);
    EXPECT_EQ(fired, 1);
    pages.PrevPage();
    // The second step back starts on page 0 and is ignored, which leaves two events: one forward,
    // one back.
    pages.PrevPage();
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(pages.PageIndex(), 0);
}

TEST(Paginations, TheAfterCursorIsThePreviousPagesLastCursor)
{
    TPaginations pages;
    EXPECT_EQ(pages.PageAfterCursor(), QString());
    pages.AddNextPage(TPaginationPage::Create(true, false, QStringLiteral("c0")));
    EXPECT_EQ(pages.PageCount(), 1);
    // Page 0 has no page before it, so its after cursor stays empty even when its own cursor is
    // known.
    EXPECT_EQ(pages.PageAfterCursor(), QString());
    pages.NextPage();
    EXPECT_EQ(pages.PageAfterCursor(), QStringLiteral("c0"));
    pages.AddNextPage(TPaginationPage::Create(false, true, QStringLiteral("c1")));
    EXPECT_EQ(pages.GetPageCursor(1), QStringLiteral("c1"));
    EXPECT_EQ(pages.GetPageCursor(7), QString());
    // Replacing keeps one record per page.
    pages.AddNextPage(TPaginationPage::Create(false, true, QStringLiteral("c1b")));
    EXPECT_EQ(pages.PageCount(), 2);
    EXPECT_EQ(pages.GetPageCursor(1), QStringLiteral("c1b"));
}

TEST(Paginations, NextAndPreviousFlagsFollowCountAndRecords)
{
    TPaginations pages;
    EXPECT_FALSE(pages.HasNextPage());
    EXPECT_FALSE(pages.HasPreviousPage());
    EXPECT_FALSE(pages.HasPagination());

    // One store page that says more follow.
    pages.AddNextPage(TPaginationPage::Create(true, false, QStringLiteral("c0")));
    EXPECT_TRUE(pages.HasNextPage());
    EXPECT_TRUE(pages.HasPagination());
    // HasNextLastPage follows the flag of the newest record: true here, false after the second
    // record, and false for pages that were only counted.
    EXPECT_TRUE(pages.HasNextLastPage());
    EXPECT_FALSE(pages.HasPreviousPage());

    pages.NextPage();
    EXPECT_TRUE(pages.HasPreviousPage());
    EXPECT_FALSE(pages.HasNextPage()); // no record for page 1 yet
    pages.AddNextPage(TPaginationPage::Create(false, true, QString()));
    EXPECT_FALSE(pages.HasNextLastPage());

    // Counted pages give next pages without records saying so.
    TPaginations counted;
    counted.SetItemsCount(120);
    EXPECT_TRUE(counted.HasNextPage());
    EXPECT_TRUE(counted.HasPagination());
    EXPECT_FALSE(counted.HasNextLastPage());
    // 120 items make pages 0 to 2, so index 2 is the last.
    counted.SetPageIndex(2);
    EXPECT_FALSE(counted.HasNextPage());
}

TEST(Paginations, ResetAndResetPages)
{
    TPaginations pages;
    int fired = 0;
    pages.SetOnChangePage([&](TPaginations *) { ++fired; });
    pages.SetItemsCount(120);
    pages.SetPageIndex(2);
    pages.AddNextPage(TPaginationPage::Create(true, true, QStringLiteral("c2")));
    pages.ResetPages(); // not on page 0: nothing happens
    EXPECT_EQ(pages.GetPageCursor(2), QStringLiteral("c2"));

    // The single event came from SetPageIndex(2); Reset returns to page 0 without firing.
    pages.Reset();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(pages.PageIndex(), 0);
    EXPECT_EQ(pages.PageCount(), 0);

    pages.AddNextPage(TPaginationPage::Create(true, false, QStringLiteral("c0")));
    // On page 0 the records are rebuilt from the item count, which survived Reset: 120 items give
    // 3 records again, and the cursor c0 is gone.
    pages.ResetPages();
    EXPECT_EQ(pages.PageCount(), 3);
    EXPECT_EQ(pages.GetPageCursor(0), QString());
}

TEST(Paginations, PageCountOnlyAddsRecords)
{
    TPaginations pages;
    pages.SetPageIndex(4);
    pages.AddNextPage(TPaginationPage::Create(true, true, QStringLiteral("c4")));
    // One record exists, for page 4. Asking for three pages brings the total to 4, so PageCount
    // counts records and not the highest index.
    pages.SetPageCount(3);
    EXPECT_EQ(pages.PageCount(), 4);
    EXPECT_EQ(pages.GetPageCursor(4), QStringLiteral("c4"));
    pages.SetPageCount(2);
    pages.SetPageCount(0);
    EXPECT_EQ(pages.PageCount(), 4);
}

} // namespace
