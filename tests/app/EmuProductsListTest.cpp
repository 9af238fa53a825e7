/*
 * Shows the products list in a window over the emulated store and works it through its grid, boxes
 * and buttons. Each test starts with the first page loaded, acts, and waits until the view model
 * has no refresh task before it reads rows, labels or recorded calls. Two tests open a second list
 * over the same cache to see how it behaves before its page or its count is there. The last one
 * leaves the grid aside and checks how the vendor editor follows the shop's lists.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include "Child.Products.h"
#include "Frame.Filter.Products.h"
#include "Frame.Pagination.h"
#include "Lists.Classes.h"
#include "MutationTestFixture.h"
#include "Products.Classes.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.Registration.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.Edit.Properties.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.Grid.Thumbs.h"
#include "Shopify.Model.Product.Data.h"
#include "Shopify.ViewModel.FilterCriteria.h"
#include "Shopify.ViewModel.Products.h"

using namespace qel::test;

namespace {
// The products list over the emulator's store, shown in a window of its own; the dialog
// function answers every dialog and keeps its message.
class EmuProductsList : public EmuMutationTest
{
protected:
    void SetUp() override
    {
        EmuMutationTest::SetUp();
        // The initializer of a static local runs once, so the library classes are registered a
        // single time however many tests use the fixture.
        static const bool library = [] {
            qel::RegisterLibraryClasses();
            return true;
        }();
        Q_UNUSED(library)
        // Other suites of this program register stand-ins under the same names.
        RegisterListClasses();
        RegisterProductsClasses();
        ASSERT_TRUE(Emulator().Reset(1, 120));
        // Core and the platform service share one manager, and it has to be in place before the
        // view is created. TearDown takes it out of both.
        FThumbs = std::make_shared<TGridThumbsManager>();
        Core().FGridThumbsManager = FThumbs;
        PlatformServiceAdd<IGridThumbsManager>(FThumbs);
        // The lambda writes to this fixture, so TearDown has to put the previous function back
        // before the fixture is gone.
        FPreviousDialogs = qel::SetDialogFunction([this](const qel::TDialogRequest &ARequest) {
            FDialogs << ARequest.Message;
            return mrYes;
        });
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(1300, 800);
        FView = qobject_cast<TChildProducts *>(
            TFrameBase::GetFrameViewClass(QStringLiteral("TChildProducts")).Create(FWindow.get()));
        // Create returns a base frame; the cast gives null if the name is registered for a
        // different class.
        ASSERT_NE(FView, nullptr);
        FView->resize(FWindow->size());
        FWindow->show();
        FView->Show();
        WaitList();
    }
    void TearDown() override
    {
        // The window goes first, with the view in it, while the thumbnail manager and the dialog
        // function are still there. Calls already queued for the main thread then run before those
        // are taken away.
        FWindow.reset();
        TMainThread::ProcessQueued();
        qel::SetDialogFunction(FPreviousDialogs);
        PlatformServiceRemove(IGridThumbsManager::IID());
        Core().FGridThumbsManager.reset();
        EmuMutationTest::TearDown();
    }

    // A page is in when the view model holds no refresh task. The events handled afterwards let
    // the widgets catch up with the new data.
    void WaitList()
    {
        ASSERT_TRUE(TMainThread::WaitFor(
            [this] { return !FView->ProductsViewModel()->RefreshTask(); }, 30000));
        QCoreApplication::processEvents();
    }
    TQelGrid *Grid() { return FView->Grid(); }
    // The middle of the tick column's cell, in viewport coordinates, which is why Tick clicks the
    // viewport and not the grid. The row has to be scrolled into view.
    QPoint TickCell(int ARow)
    {
        return Grid()->visualRect(Grid()->Model()->index(ARow, 0)).center();
    }
    void Tick(int ARow, Qt::KeyboardModifiers AModifiers = {})
    {
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, AModifiers, TickCell(ARow));
    }
    QString Footer() { return FView->FooterLabel()->text(); }
    // A second list over the cache the first page left, in a window of its own, shown by the
    // caller.
    TChildProducts *OpenSecondList(QWidget &AWindow)
    {
        AWindow.resize(FWindow->size());
        auto *view = qobject_cast<TChildProducts *>(
            TFrameBase::GetFrameViewClass(QStringLiteral("TChildProducts")).Create(&AWindow));
        if (view)
            view->resize(AWindow.size());
        return view;
    }

    std::shared_ptr<TGridThumbsManager> FThumbs;
    qel::TDialogFunction FPreviousDialogs;
    QStringList FDialogs;
    std::unique_ptr<QWidget> FWindow;
    TChildProducts *FView = nullptr;
};

TEST_F(EmuProductsList, TicksARangeAllRowsAndSwitchesToMassEditAndBack)
{
    ASSERT_EQ(Grid()->Model()->rowCount(), 50);
    EXPECT_EQ(Grid()->objectName(), QStringLiteral("ProductG"));
    EXPECT_EQ(Grid()->Model()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("PRODUCT TITLE"));

    Tick(0);
    // Shift extends the ticks from row 0 to row 4, both included, which makes 5.
    Tick(4, Qt::ShiftModifier);
    EXPECT_EQ(Footer(), QStringLiteral("5 selected"));
    // IsEmpty stands for a partly ticked list: it is true with 5 of 50 rows ticked and false once
    // all 50 are.
    EXPECT_TRUE(FView->CheckBoxSel()->IsEmpty());
    EXPECT_FALSE(FView->ButtonMoreActions()->isHidden());
    // Mass-edit mode: the details edit one blank, unmodified record.
    ASSERT_NE(FView->MassViewModel(), nullptr);
    EXPECT_EQ(FView->BindSourceDBDetails()->DataSet(), FView->MassViewModel()->ViewData());
    EXPECT_EQ(FView->MassViewModel()->ViewData()->RecordCount(), 1);
    EXPECT_FALSE(FView->MassViewModel()->IsModified());
    EXPECT_EQ(FView->ActiveViewID(), QStringLiteral("mass_editor"));

    // From the partly ticked state a click ticks all rows of the page; the next click clears them.
    QTest::mouseClick(FView->CheckBoxSel(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(Footer(), QStringLiteral("50 selected"));
    EXPECT_TRUE(FView->CheckBoxSel()->IsChecked());
    EXPECT_FALSE(FView->CheckBoxSel()->IsEmpty());

    QTest::mouseClick(FView->CheckBoxSel(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(Footer(), QStringLiteral("0 selected"));
    // With nothing ticked the details leave the blank record and go back to the list's own data
    // and current product.
    EXPECT_EQ(FView->BindSourceDBDetails()->DataSet(), FView->ProductsViewModel()->ViewData());
    EXPECT_EQ(FView->ActiveViewID(), FView->ProductsViewModel()->CurrentID());
}

TEST_F(EmuProductsList, AFilteredSecondPageAsksAfterTheFirstPagesLastEdge)
{
    FView->ToggleFilter();
    TFrameFilterProducts *filter = FView->Filter();
    filter->CheckActive()->SetIsChecked(true);
    filter->CheckDraft()->SetIsChecked(true);
    filter->CheckArchived()->SetIsChecked(true);
    QTest::mouseClick(filter->ButtonApply(), Qt::LeftButton);
    WaitList();
    ASSERT_EQ(Grid()->Model()->rowCount(), 50);
    // Page 0's cursor is the one the request for page 1 has to continue from.
    const QString cursor = FView->ProductsViewModel()->Pagination()->GetPageCursor(0);
    ASSERT_FALSE(cursor.isEmpty());
    auto *pages = FView->findChild<QComboBox *>(QStringLiteral("cbPages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_GE(pages->count(), 2);
    // Leaves only the request for the second page to be counted.
    Emulator().ClearRequests();
    // The box shows page numbers from 1 while PageIndex counts from 0, so "2" is index 1.
    pages->setCurrentIndex(pages->findText(QStringLiteral("2")));
    WaitList();
    const auto calls = CallsOf(QStringLiteral("products"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].Query.contains(QStringLiteral("after: \"%1\"").arg(cursor)));
    EXPECT_EQ(FView->ProductsViewModel()->Pagination()->PageIndex(), 1);
}

TEST_F(EmuProductsList, RefreshEmptiesTheSelection)
{
    // Plain clicks add to the ticks instead of replacing them, so two clicks give 2.
    Tick(1);
    Tick(2);
    ASSERT_EQ(Footer(), QStringLiteral("2 selected"));
    FView->Action(QStringLiteral("ActionRefresh"))->trigger();
    WaitList();
    EXPECT_EQ(Footer(), QStringLiteral("0 selected"));
    EXPECT_EQ(FView->SelectColumn()->Selected().size(), 0);
}
TEST_F(EmuProductsList, ACachedListCountsItsProductsAfterItsFirstPageIsPainted)
{
    // The number is padded to three digits in both places: 7 gives the ID ending in 900007 and the
    // title "Cached 007".
    for (int i = 1; i <= 70; ++i)
        ASSERT_TRUE(Data().ExecSQL(QStringLiteral("INSERT INTO products (id, title, updatedAt) "
                                                  "VALUES ('gid://shopify/Product/900%1', "
                                                  "'Cached %1', '2024-01-01T00:00:00Z')")
                                       .arg(i, 3, 10, QLatin1Char('0'))));
    const int cached = Data().GetCountTableRows(QStringLiteral("products"));
    // More than 100 rows make at least three pages, so there is surely a next page to go to.
    ASSERT_GT(cached, 100);
    QWidget window;
    TChildProducts *view = OpenSecondList(window);
    ASSERT_NE(view, nullptr);
    view->Show();
    // The page comes from the cache at once; nothing painted yet, nothing counted.
    ASSERT_EQ(view->Grid()->Model()->rowCount(), 50);
    TPaginations *pagination = view->ProductsViewModel()->Pagination();
    EXPECT_EQ(pagination->ItemsCount(), 0);
    auto *pages = view->findChild<QComboBox *>(QStringLiteral("cbPages"));
    ASSERT_NE(pages, nullptr);
    // Asks whether the box would show if the view did, so the answer doesn't depend on the window
    // still being hidden.
    EXPECT_FALSE(pages->isVisibleTo(view));

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagination->ItemsCount() > 0; }, 10000));
    EXPECT_EQ(pagination->ItemsCount(), cached);
    // Division rounded up: 120 products give 169 / 50 = 3 pages, and 150 give 199 / 50, also 3.
    EXPECT_EQ(pages->count(), (cached + 49) / 50);
    EXPECT_TRUE(pages->isVisibleTo(view));
    EXPECT_EQ(pages->currentText(), QStringLiteral("1"));
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("btnPageNext"))->isEnabled());
    EXPECT_FALSE(view->findChild<QWidget *>(QStringLiteral("btnPagePrev"))->isEnabled());
    EXPECT_EQ(view->Grid()->Model()->rowCount(), 50);
}

TEST_F(EmuProductsList, TheSidesKeepTheirPlaceWhileTheFirstPageLoads)
{
    // With an empty cache the first page can only come from the store, where the stall set next
    // holds up the products query. That leaves time to measure the sides.
    ASSERT_TRUE(Data().ExecSQL(QStringLiteral("DELETE FROM products")));
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("stall"), 1, QStringLiteral("/admin/"), 3000,
                                 QStringLiteral("products(")));
    QWidget window;
    TChildProducts *view = OpenSecondList(window);
    ASSERT_NE(view, nullptr);
    window.show();
    view->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    auto *variants = view->findChild<QSplitter *>(QStringLiteral("splVariants"));
    auto *details = view->findChild<QSplitter *>(QStringLiteral("splProdDetails"));
    ASSERT_NE(variants, nullptr);
    ASSERT_NE(details, nullptr);
    ASSERT_NE(view->ProductsViewModel()->RefreshTask(), nullptr) << "the page is still on its way";
    // Index 1 is the pane beside the list. A missing pane would read as 0 and fail the check
    // rather than stop the program.
    EXPECT_EQ(variants->sizes().value(1), 350);
    EXPECT_EQ(details->sizes().value(1), 200);
    // A wider window while it loads widens the list only.
    window.resize(window.width() + 100, window.height() + 60);
    // The view is in no layout, so it has to be resized by hand to follow its window.
    view->resize(window.size());
    QCoreApplication::processEvents();
    EXPECT_EQ(variants->sizes().value(1), 350);
    EXPECT_EQ(details->sizes().value(1), 200);
    // Once the page is in, the details area stays where it was (this program registers no
    // variants frame: its side goes).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->ProductsViewModel()->RefreshTask(); }, 30000));
    // Lets late layout changes happen before the size is read, so a jump just after loading is
    // noticed.
    QTest::qWait(200);
    EXPECT_EQ(details->sizes().value(1), 200);
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("lRightSide"))->isHidden());
}

TEST_F(EmuProductsList, VendorRowRefillsWhenTheShopsListsReloadAndKeepsItsText)
{
    TModelProductData *lists = ModelFactory().ModelOf<TModelProductData>();
    // The lists load on their own, so the editor is set up only when there are vendors to fill it
    // with.
    ASSERT_TRUE(TMainThread::WaitFor([&] { return lists->State() == TModelState::Done; }, 30000));
    QWidget host;
    TShopifyProductVendorEditProperties vendor;
    auto *box = qobject_cast<QComboBox *>(vendor.CreateEditor(&host));
    ASSERT_NE(box, nullptr);
    vendor.SetEditor(box);
    vendor.InitEditor(box);
    ASSERT_FALSE(lists->Vendors().isEmpty());
    EXPECT_EQ(box->count(), lists->Vendors().size());

    // Emptied on purpose: the count can only match the vendors again if the reload fills the box.
    box->clear();
    vendor.SetValue(QStringLiteral("Typed vendor"));
    lists->Refresh();
    ASSERT_TRUE(
        TMainThread::WaitFor([&] { return box->count() == lists->Vendors().size(); }, 30000));
    EXPECT_EQ(box->itemText(0), lists->Vendors().first());
    // The typed vendor is set before the reload and must still be the editor's value after the
    // rows are replaced.
    EXPECT_EQ(vendor.Value().toString(), QStringLiteral("Typed vendor"));
}
} // namespace
