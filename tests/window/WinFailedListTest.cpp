/*
 * Makes the store fail a filtered read of the products list and checks what the grid, the detail
 * panes and the toasts show afterwards. The test opens the list and its detail tabs, arms a fault
 * for the page query, then sets the filter and broadcasts a refresh. A read that recovers must end
 * silently with the store's page; one that fails for good must show the rows the local cache
 * matches, and a toast with the cause. The panes load after the list, so they are polled until
 * they agree with the current row.
 */
#include <QTest>

#include "Child.Products.h"
#include "Frame.Inventory.Main.h"
#include "Frame.Inventory.Quantity.h"
#include "Frame.Product.Variants.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.Classes.h"
#include "Shopify.MerchantRead.h"
#include "Shopify.ViewModel.FilterCriteria.h"
#include "Shopify.ViewModel.InventoryLevels.h"
#include "Shopify.ViewModel.Products.h"
#include "Shopify.ViewModel.Variants.h"
#include "WinProductsList.h"

namespace {
// A filtered page read the store fails once or for good.
struct TFailedListCase
{
    const char *Name;
    const char *Fault;
    // How many requests in a row the fault hits.
    int Count;
    bool CachedMatch;  // the filter matches cached rows
    bool FromStore;    // the read is sent again and the store's page comes
    // Left empty where FromStore is true, since those cases expect no toast.
    const char *Named; // a part of the toast's text when it fails for good
};

// The first send plus each resend. With one fault fewer, the last resend would succeed and the
// case would no longer fail for good.
constexpr int KEveryTry = 1 + qel::KMerchantReadResends;

// A single drop, 502 or throttled reply is cured by sending again, but a single malformed one
// already ends the read. That is why its Count is 1 although FromStore is false.
const TFailedListCase cFailedListCases[] = {
    {"DroppedOnce", "drop", 1, true, true, ""},
    {"BadGatewayOnce", "502", 1, true, true, ""},
    {"ThrottledOnce", "throttled", 1, true, true, ""},
    {"MalformedShowsTheCachedMatches", "malformed", 1, true, false, "Response Error"},
    {"ThrottledEveryTryShowsTheCachedMatches", "throttled", KEveryTry, true, false, "Throttled"},
    {"ServerErrorWithNoCachedMatchEmptiesThePanes", "500", KEveryTry, false, false, "500"},
};

class WinFailedListTest : public qel::WinProductsListTest,
                          public ::testing::WithParamInterface<TFailedListCase>
{
protected:
    // The panes show the current product, or nothing when there is none.
    bool PanesFollowTheGrid(TFrameInventoryQuantity *AQuantity) const
    {
        TViewModelVariants *variants = Variants()->ViewModel();
        // While the variants load, their state may belong to the previous product, so this answers
        // false and lets WaitFor() ask again.
        if (TModelStateHelper::IsWorking(variants->State()))
            return false;
        const QString current = Products()->CurrentID();
        // With no current product, nothing of the last one may remain: no variant rows, no
        // inventory item, no location frames, and a disabled button.
        if (current.isEmpty())
            return variants->ProductIDs().isEmpty() &&
                   Variants()->DataG()->Model()->rowCount() == 0 &&
                   AQuantity->ViewModel()->InventoryID().isEmpty() &&
                   AQuantity->LocationFrames().empty() && !AQuantity->Button1()->isEnabled();
        return variants->ProductIDs() == QList<TShopifyID>{current} &&
               Variants()->DataG()->Model()->rowCount() > 0;
    }
    void Filter(const QString &ATerms)
    {
        // The cast is unchecked and relies on the products list holding a TFilterCriteriaProduct.
        // The terms are set first because the refresh message carries none.
        static_cast<TFilterCriteriaProduct &>(*Products()->FilterCriteria()).SetSearchTerms(ATerms);
        TMessageManager::DefaultManager().SendMessage(nullptr, new TMessageProductsRefresh());
    }
    bool WaitListed()
    {
        // No task also means none has started yet, so callers pump events between Filter() and
        // this wait.
        return WaitFor([this] { return !Products()->RefreshTask(); }, 30000);
    }
    int CachedMatches(const QString &ATerm) const
    {
        // The term "Wool" becomes "%Wool%" and is bound once for each of the four columns. The
        // count comes straight from the cache database, independent of the grid it is compared
        // with.
        const QString like = QLatin1Char('%') + ATerm + QLatin1Char('%');
        return CacheValue(Emulator().StoreName(),
                          QStringLiteral("SELECT count(*) FROM products WHERE title LIKE ? OR "
                                         "vendor LIKE ? OR productType LIKE ? OR tags LIKE ?"),
                          {like, like, like, like})
            .toInt();
    }
};

TEST_P(WinFailedListTest, ThePanesFollowTheGridAndTheCachedMatchesShow)
{
    const TFailedListCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenProducts(60));
    ASSERT_TRUE(FocusProduct(RowIDs().value(2)));
    // Every detail tab has its frame, so that each one is seen to follow the list.
    for (const char *tab : {"TFrameProductOptions", "TFrameProductCollections",
                            "TFrameProductMedia", "TFrameProductMeta", "TFrameProductDetails"})
        ASSERT_TRUE(ShowTab(QString::fromLatin1(tab))) << tab;
    TFrameInventoryQuantity *quantity = ShowQuantityTab();
    ASSERT_NE(quantity, nullptr);
    // The locations must be there first; otherwise an empty pane after the failed read would prove
    // nothing.
    ASSERT_TRUE(WaitFor([&] { return !quantity->LocationFrames().empty(); }, 20000));

    // A word of a cached title, or one no product holds.
    const QString term =
        c.CachedMatch
            ? CellText(RowIDs().value(5), 2).split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1)
            : QStringLiteral("Nosuchword");
    // The term is the second word of the title: "Wool" from "Red Wool Hat". A title of one word
    // gives an empty term, which would match every row.
    ASSERT_FALSE(term.isEmpty());
    // Armed after the list has loaded, and only for queries with "products(first", so neither the
    // opening nor the detail reads use up the fault.
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), c.Count, QStringLiteral("/admin/"),
                                 0, QStringLiteral("products(first")));
    // Drops toasts from the opening, so that value(0) below belongs to this read.
    FToasts.clear();
    Filter(term);
    Pump(200);
    ASSERT_TRUE(WaitListed());
    if (c.CachedMatch) {
        EXPECT_GT(Grid()->Model()->rowCount(), 0);
        // The title test binds only pages that came from the store. Cached rows may match by
        // vendor, type or tags instead, as CachedMatches() counts them.
        for (const QString &id : RowIDs())
            EXPECT_TRUE(CellText(id, 2).contains(term, Qt::CaseInsensitive) ||
                        !c.FromStore) // the store also searches other fields
                << CellText(id, 2).toStdString();
    }
    if (!c.FromStore) {
        // Gives 0 for "Nosuchword", so the grid must then be empty.
        EXPECT_EQ(Grid()->Model()->rowCount(), CachedMatches(term));
        ASSERT_TRUE(WaitFor([&] { return !FToasts.isEmpty(); }, 10000));
        EXPECT_TRUE(FToasts.value(0).contains(QLatin1String(c.Named)))
            << FToasts.value(0).toStdString();
    } else {
        // Time for a late toast to show up before its absence is checked.
        Pump(500);
        EXPECT_EQ(FToasts, QStringList());
    }
    EXPECT_TRUE(WaitFor([&] { return PanesFollowTheGrid(quantity); }, 20000))
        << "current " << Products()->CurrentID().toStdString() << ", variants of "
        << QStringList(Variants()->ViewModel()->ProductIDs()).join(u',').toStdString();
    // An empty list disables every detail tab; a list with a current row enables them.
    const bool current = !Products()->CurrentID().isEmpty();
    // Taken after the panes have settled, so each frame is compared with the final current row.
    for (const QString &name : List()->DetailsFrames()->Keys())
        EXPECT_EQ(List()->DetailsFrames()->Value(name)->isEnabled(), current) << name.toStdString();
    // Their controls must read as disabled.
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinFailedListTest.%1").arg(QLatin1String(c.Name))));
}

INSTANTIATE_TEST_SUITE_P(Faults, WinFailedListTest, ::testing::ValuesIn(cFailedListCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
