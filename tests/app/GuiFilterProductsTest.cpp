/*
 * Checks the product filter frame in both directions: WriteControlsToCriteria carries the controls
 * into the criteria, and ReadCriteriaToControls brings them back. The fixture ties one frame to
 * one criteria object, and its helpers SetControls and ExpectControls apply and compare a
 * FilterCase, so one table row serves as input and as expected state. Further tests reach the same
 * paths through mouse clicks and keys and count the product refresh messages. The last one places
 * the frame inside a TQelMultiView and checks that opening it loads the criteria and that Apply
 * closes it.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Frame.Filter.Products.h"
#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.Classes.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.ViewModel.FilterCriteria.h"

namespace {
// What the merchant set in the drawer and what the criteria hold for it.
struct FilterCase
{
    const char *Name;
    const char *Search;
    bool Active;
    bool Draft;
    bool Archived;
    const char *Vendor; // empty: none chosen
    const char *Tag;
    const char *Type;
    // Expected criteria text rather than a control, so SetControls and ExpectControls ignore it.
    // It is the names of the ticked boxes joined by commas in the order Active, Draft, Archived,
    // and empty when no box is ticked.
    const char *Status;
};

void PrintTo(const FilterCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Serves the TEST_P mapping and the TEST_F tests alike. A TEST_F test has no parameter, so SetUp
// and the helpers must not call GetParam; the helpers take the case as an argument instead.
class GuiFilterProducts : public ::testing::TestWithParam<FilterCase>
{
protected:
    void SetUp() override
    {
        FFrame.SetFilterCriteria(&FCriteria);
        // The choice lists as a loaded product data model leaves them.
        FFrame.Vendors()->addItems({QString(), QStringLiteral("Acme"), QStringLiteral("Globex")});
        // The list has no "winter", and the product types get no items at all. The cases with
        // "winter" and "Shirts" therefore show that these two controls accept text outside their
        // lists, while the vendor has to be one of the loaded items.
        FFrame.ProductTags()->addItems({QString(), QStringLiteral("summer")});
    }
    void SetControls(const FilterCase &c)
    {
        FFrame.EditFilter()->setText(QString::fromUtf8(c.Search));
        FFrame.CheckActive()->SetIsChecked(c.Active);
        FFrame.CheckDraft()->SetIsChecked(c.Draft);
        FFrame.CheckArchived()->SetIsChecked(c.Archived);
        // An empty name means no choice, index -1, and is not looked up, since the list also holds
        // a blank item that a search could find.
        FFrame.Vendors()->setCurrentIndex(
            *c.Vendor ? FFrame.Vendors()->findText(QString::fromUtf8(c.Vendor)) : -1);
        FFrame.ProductTags()->SetData(QString::fromUtf8(c.Tag));
        FFrame.ProductTypes()->SetData(QString::fromUtf8(c.Type));
    }
    void ExpectControls(const FilterCase &c)
    {
        EXPECT_EQ(FFrame.EditFilter()->text(), QString::fromUtf8(c.Search));
        EXPECT_EQ(FFrame.CheckActive()->IsChecked(), c.Active);
        EXPECT_EQ(FFrame.CheckDraft()->IsChecked(), c.Draft);
        EXPECT_EQ(FFrame.CheckArchived()->IsChecked(), c.Archived);
        // No choice has the index -1 and counts as an empty string here, so it matches a case with
        // an empty vendor.
        EXPECT_EQ(FFrame.Vendors()->currentIndex() < 0 ? QString()
                                                       : FFrame.Vendors()->currentText(),
                  QString::fromUtf8(c.Vendor));
        EXPECT_EQ(FFrame.ProductTags()->currentText(), QString::fromUtf8(c.Tag));
        EXPECT_EQ(FFrame.ProductTypes()->currentText(), QString::fromUtf8(c.Type));
    }

    // Declared before the frame: members are destroyed in reverse order, so the criteria outlive
    // the frame that holds their address.
    TFilterCriteriaProduct FCriteria;
    TFrameFilterProducts FFrame;
};

TEST_P(GuiFilterProducts, ControlsMapToTheCriteriaAndBack)
{
    const FilterCase &c = GetParam();
    SetControls(c);
    FFrame.WriteControlsToCriteria();
    EXPECT_EQ(FCriteria.SearchTerms(), QString::fromUtf8(c.Search));
    EXPECT_EQ(FCriteria.Status(), QString::fromUtf8(c.Status));
    EXPECT_EQ(FCriteria.Vendor(), QString::fromUtf8(c.Vendor));
    EXPECT_EQ(FCriteria.ProductTag(), QString::fromUtf8(c.Tag));
    EXPECT_EQ(FCriteria.ProductType(), QString::fromUtf8(c.Type));

    // Blanks the controls after the write, so the second comparison with c proves that the values
    // came back from the criteria and were not simply left over from SetControls. It also means
    // that EmptyControls must not touch the criteria.
    FFrame.EmptyControls();
    ExpectControls(FilterCase{"", "", false, false, false, "", "", "", ""});
    FFrame.ReadCriteriaToControls();
    ExpectControls(c);
}

INSTANTIATE_TEST_SUITE_P(
    Mapping, GuiFilterProducts,
    ::testing::Values(
        FilterCase{"Nothing", "", false, false, false, "", "", "", ""},
        FilterCase{"DraftAndArchived", "", false, true, true, "", "", "", "Draft,Archived"},
        FilterCase{"EveryStatus", "", true, true, true, "", "", "", "Active,Draft,Archived"},
        FilterCase{"EveryField", "red shirt", true, false, false, "Globex", "summer", "Shirts",
                   "Active"},
        FilterCase{"TypedTagNotInList", "", false, false, true, "Acme", "winter", "", "Archived"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(GuiFilterProducts, ReadBackIgnoresCaseAndUnknownParts)
{
    // The parts are matched without regard to case or order: "draft" and "active" tick their
    // boxes, and "bogus" ticks none.
    FCriteria.SetStatus(QStringLiteral("draft,active,bogus"));
    FCriteria.SetVendor(QStringLiteral("Nobody"));
    // Index 1 is Acme. With a choice already made, the -1 below shows that an unmatched vendor
    // takes it away.
    FFrame.Vendors()->setCurrentIndex(1);
    FFrame.ReadCriteriaToControls();
    EXPECT_TRUE(FFrame.CheckActive()->IsChecked());
    EXPECT_TRUE(FFrame.CheckDraft()->IsChecked());
    EXPECT_FALSE(FFrame.CheckArchived()->IsChecked());
    // A vendor that is not among the loaded ones leaves the list without a choice.
    EXPECT_EQ(FFrame.Vendors()->currentIndex(), -1);
}

TEST_F(GuiFilterProducts, ClearEmptiesEveryControlAndReloadsUnfiltered)
{
    SetControls(FilterCase{"", "shirt", true, true, false, "Acme", "summer", "Shirts", ""});
    FFrame.WriteControlsToCriteria();
    int refreshes = 0;
    // Held in a local declared after refreshes, so it is destroyed before the counter that its
    // handler captures by reference.
    auto subscription = qel::TMessageSubscription::Make<TMessageProductsRefresh>(
        [&](const void *ASender, const TMessageProductsRefresh &) {
            // The frame has to name itself as the sender; the comparison is by address.
            EXPECT_EQ(ASender, &FFrame);
            ++refreshes;
        });
    QTest::mouseClick(FFrame.ButtonClear(), Qt::LeftButton);
    EXPECT_EQ(refreshes, 1);
    ExpectControls(FilterCase{"", "", false, false, false, "", "", "", ""});
    // A field filter stands in a Shopify search query as name:value, so a query without a colon
    // carries none.
    EXPECT_FALSE(FCriteria.GetSearchQuery().contains(QLatin1Char(':')));
    EXPECT_TRUE(FCriteria.SearchTerms().isEmpty() && FCriteria.Status().isEmpty() &&
                FCriteria.Vendor().isEmpty() && FCriteria.ProductTag().isEmpty() &&
                FCriteria.ProductType().isEmpty());
    // With all the fields empty again, the criteria have to allow the cache.
    EXPECT_TRUE(FCriteria.CanUseCache());
}

// Enter in the search edit is Apply, as in a dialog.
TEST_F(GuiFilterProducts, EnterInTheSearchAppliesIt)
{
    int refreshes = 0;
    auto subscription = qel::TMessageSubscription::Make<TMessageProductsRefresh>(
        [&](const void *, const TMessageProductsRefresh &) { ++refreshes; });
    FFrame.show();
    QTest::keyClicks(FFrame.EditFilter(), QStringLiteral("lamp"));
    // Four characters have been typed by now. A final count of one shows that typing alone
    // broadcasts nothing and that Return applies once.
    QTest::keyClick(FFrame.EditFilter(), Qt::Key_Return);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(FCriteria.SearchTerms(), QStringLiteral("lamp"));
}

// Enter on a focused status box is Apply too; Space ticks the box and applies nothing.
TEST_F(GuiFilterProducts, EnterOnAStatusBoxAppliesAndSpaceTicksIt)
{
    int refreshes = 0;
    auto subscription = qel::TMessageSubscription::Make<TMessageProductsRefresh>(
        [&](const void *, const TMessageProductsRefresh &) { ++refreshes; });
    FFrame.show();
    // Keyboard focus needs a window that is really on screen, so the test stops here if it does
    // not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFrame));
    TQelCheckBox *active = FFrame.CheckActive();
    active->setFocus();
    QTest::keyClick(active, Qt::Key_Space);
    EXPECT_TRUE(active->IsChecked());
    // The tick is in the box but has not been applied; the count moves from 0 to 1 with Return,
    // which also writes the status.
    EXPECT_EQ(refreshes, 0);
    QTest::keyClick(active, Qt::Key_Return);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(FCriteria.Status(), QStringLiteral("Active"));
}

TEST(GuiFilterProductsDrawer, LivesInItsDrawerAndHidesItOnApply)
{
    TQelMultiView drawer;
    drawer.SetMasterWidth(350);
    drawer.resize(350, 600);
    // The drawer is passed as the owner, yet the frame has to end up below the drawer's master
    // panel, as the ancestor check shows.
    auto *frame = new TFrameFilterProducts(&drawer);
    TFilterCriteriaProduct criteria;
    criteria.SetStatus(QStringLiteral("Draft"));
    frame->SetFilterCriteria(&criteria);
    EXPECT_EQ(frame->MultiView(), &drawer);
    EXPECT_TRUE(drawer.MasterPanel()->isAncestorOf(frame));
    drawer.show();
    // The test makes no ReadCriteriaToControls call of its own, so the Draft tick has to come from
    // the frame noticing that its drawer opened.
    drawer.ShowMaster();
    // Showing the drawer shows the criteria.
    EXPECT_TRUE(frame->CheckDraft()->IsChecked());
    frame->CheckArchived()->SetIsChecked(true);
    int refreshes = 0;
    auto subscription = qel::TMessageSubscription::Make<TMessageProductsRefresh>(
        [&](const void *, const TMessageProductsRefresh &) { ++refreshes; });
    QTest::mouseClick(frame->ButtonApply(), Qt::LeftButton);
    // Draft was read from the criteria and Archived was ticked by the test. Apply writes the state
    // of the boxes, so both appear, in the fixed order.
    EXPECT_EQ(criteria.Status(), QStringLiteral("Draft,Archived"));
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(drawer.IsShowed());
    // Criteria of another kind are not the frame's.
    TFilterCriteriaCollections other;
    frame->SetFilterCriteria(&other);
    frame->WriteControlsToCriteria();
    EXPECT_TRUE(other.SearchTerms().isEmpty());
}
} // namespace
