/*
 * Drives the products window on an emulated store of 3000 products, so that the checks run while
 * the local cache is still being filled in the background. The fixture resets the emulator, starts
 * the program and opens the list, in that order; its main wait compares the current product with
 * the variants and inventory levels on screen. The tests step through rows, have a variants read
 * throttled, and watch the page list grow. The fill's progress is read by counting rows in the
 * cache database, and throttling the user would notice is read from the toasts.
 */
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Child.Products.h"
#include "Frame.Inventory.Main.h"
#include "Frame.Inventory.Quantity.h"
#include "Frame.Pagination.h"
#include "Frame.Product.Variants.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Grid.h"
#include "Shopify.CacheManager.h"
#include "Shopify.ViewModel.InventoryLevels.h"
#include "Shopify.ViewModel.Products.h"
#include "Shopify.ViewModel.Variants.h"
#include "View.Main.h"
#include "WinProductsList.h"

namespace {
// A catalogue large enough that the background fill runs through the whole test, with the
// emulator's point bucket at its defaults.
constexpr int KLargeStore = 3000;

class WinLargeStoreTest : public qel::WinProductsListTest
{
protected:
    // An ASSERT returns from this function alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void StartOnLargeStore()
    {
        // The catalogue has to be in place before the program starts, or its first requests would
        // meet another store.
        ASSERT_TRUE(Emulator().Reset(1, KLargeStore));
        ASSERT_TRUE(StartProgram());
        ASSERT_NO_FATAL_FAILURE(ShowProductsList(50));
    }
    // On the large store, the first product with its variants and the Quantity tab shown.
    void ShowFirstProduct(TFrameInventoryQuantity *&AQuantity)
    {
        // The frame comes back through the reference because the ASSERT macros need a function
        // that returns void.
        ASSERT_NO_FATAL_FAILURE(StartOnLargeStore());
        ASSERT_TRUE(FocusProduct(RowIDs().value(0)));
        AQuantity = ShowQuantityTab();
        ASSERT_NE(AQuantity, nullptr);
        ASSERT_TRUE(WaitForCurrentProduct(AQuantity));
    }
    int CachedProducts() const
    {
        // Reads the database rather than the list, so the number grows with the fill and not with
        // the page shown.
        return CacheValue(Emulator().StoreName(), QStringLiteral("SELECT count(*) FROM products"))
            .toInt();
    }
    // The inventory items of the variants shown.
    QStringList ShownItems() const
    {
        QStringList items;
        TQelDataSet *view = Variants()->ViewModel()->ViewData();
        const int column = view->FieldByName(QStringLiteral("inventory_item_id"))->Index();
        for (int row = 0; row < view->RowCount(); ++row)
            items << view->RowValue(row, column).toString();
        return items;
    }
    // The variants of the current product and the levels of one of them are shown.
    bool WaitForCurrentProduct(TFrameInventoryQuantity *AQuantity, int ATimeoutMs = 20000)
    {
        return WaitFor(
            [&] {
                // The parts load one after another. After a move from product A to B, ProductIDs()
                // still holds A and the wait goes on; once it holds B, the read must also have
                // ended with rows in the grid.
                TViewModelVariants *variants = Variants()->ViewModel();
                const QString current = Products()->CurrentID();
                if (current.isEmpty() || variants->ProductIDs() != QList<TShopifyID>{current} ||
                    TModelStateHelper::IsWorking(variants->State()) ||
                    Variants()->DataG()->Model()->rowCount() == 0)
                    return false;
                TViewModelInventoryLevels *levels = AQuantity->ViewModel();
                // The levels may still belong to a variant of the product before, so their item
                // has to be among the variants shown now.
                return ShownItems().contains(levels->InventoryID()) &&
                       !TModelStateHelper::IsWorking(levels->State()) &&
                       !AQuantity->LocationFrames().empty();
            },
            ATimeoutMs);
    }
    QStringList ThrottleToasts() const
    {
        QStringList found;
        for (const QString &text : FToasts)
            if (text.contains(QLatin1String("throttle"), Qt::CaseInsensitive) ||
                text.contains(QLatin1String("Throttled")))
                found << text;
        return found;
    }
};

TEST_F(WinLargeStoreTest, RowChangesDuringTheFillShowEachProductsVariantsAndLevels)
{
    TFrameInventoryQuantity *quantity = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowFirstProduct(quantity));
    for (int press = 1; press <= 8; ++press) {
        Grid()->setFocus();
        QTest::keyClick(Grid(), Qt::Key_Down);
        EXPECT_TRUE(WaitForCurrentProduct(quantity)) << "press " << press;
        // The pause spreads the presses over the fill instead of sending them in one burst.
        Pump(1000);
    }
    SaveScreenshot(QStringLiteral("WinLargeStoreTest.RowChangesDuringTheFill"));
    // With all 3000 products cached, the later presses would have met no fill and shown nothing
    // about the two running together.
    EXPECT_LT(CachedProducts(), KLargeStore) << "the fill ended before the test did";
    EXPECT_EQ(ThrottleToasts(), QStringList());
}

TEST_F(WinLargeStoreTest, AThrottledVariantsReadIsSentAgain)
{
    TFrameInventoryQuantity *quantity = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowFirstProduct(quantity));
    // Armed after the first product is complete, so that its own variants read does not use up the
    // single fault.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("throttled"), 1, QStringLiteral("/admin/"), 0,
                                 QStringLiteral("GetVariants")));
    Emulator().ClearRequests();
    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_Down);
    EXPECT_TRUE(WaitForCurrentProduct(quantity));
    int variantReads = 0;
    for (const QJsonValue &request : Emulator().Requests(QStringLiteral("/admin/api/")))
        variantReads += QueryOf(request).contains(QLatin1String("GetVariants")) ? 1 : 0;
    // One read that is throttled and one that repeats it; a third would mean the row change asked
    // twice.
    EXPECT_EQ(variantReads, 2);
    EXPECT_EQ(ThrottleToasts(), QStringList());
}

TEST_F(WinLargeStoreTest, NextAndThePageListGrowWithTheCacheWhileTheFillRuns)
{
    ASSERT_NO_FATAL_FAILURE(StartOnLargeStore());
    auto *pager = FindWidget<TFramePagination>(QStringLiteral("FramePagination"));
    ASSERT_NE(pager, nullptr);
    // The fourth row, not the first: a list that jumped back to its top would then fail the
    // CurrentID check below.
    ASSERT_TRUE(FocusProduct(RowIDs().value(3)));
    const QString current = Products()->CurrentID();
    const int pagesAtFirst = pager->Pages()->count();
    // Several pages of the fill later, without a refresh.
    ASSERT_TRUE(WaitFor([&] { return CachedProducts() >= 500; }, 60000));
    // 500 cached products at 50 to a page make the ten pages waited for.
    ASSERT_TRUE(WaitFor([&] { return pager->Pages()->count() >= 10; }, 10000))
        << "pages: " << pager->Pages()->count();
    EXPECT_GT(pager->Pages()->count(), pagesAtFirst);
    EXPECT_TRUE(pager->PageNext()->isEnabled());
    EXPECT_EQ(pager->Pages()->currentIndex(), 0);
    EXPECT_EQ(Products()->CurrentID(), current);
    EXPECT_TRUE(pager->FillProgress()->isVisible());
    EXPECT_TRUE(pager->FillProgress()->text().contains(QLatin1String("products so far")))
        << pager->FillProgress()->text().toStdString();
    SaveScreenshot(QStringLiteral("WinLargeStoreTest.PagesGrowWithTheCache"));

    // The last page the cache holds is reached through the list.
    const int last = pager->Pages()->count() - 1;
    // The index was taken before the jump and stays the target, even if the fill adds pages behind
    // it meanwhile.
    pager->Pages()->setCurrentIndex(last);
    ASSERT_TRUE(WaitFor(
        [&] { return Products()->Pagination()->PageIndex() == last && !Products()->RefreshTask(); },
        20000));
    EXPECT_GT(Grid()->Model()->rowCount(), 0);
}
} // namespace
