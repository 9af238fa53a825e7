/*
 * Drives the locations and collections filter drawers the way a user does: a test sets the
 * controls, clicks Apply or Clear, then compares the criteria object and the number of refresh
 * broadcasts with a row of its case table. The parameterised tests then disturb a control and call
 * DrawerShown again, which checks the way back from criteria to controls. In these tests the
 * criteria are declared before the frame that points to them, so the frame is destroyed first. The
 * last test covers a type that is missing from the list and a criteria object of another kind.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Frame.Filter.Collections.h"
#include "Frame.Filter.Locations.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.Classes.h"
#include "Shopify.ViewModel.FilterCriteria.h"

namespace {
// Counts the refresh broadcasts of one message class while it lives.
template <class M> class TBroadcastCounter
{
public:
    // The handler captures this, so the counter has to stay at one address while it is subscribed.
    TBroadcastCounter()
        : FID(TMessageManager::DefaultManager().SubscribeToMessage<M>(
              [this](const void *, const M &) { ++Count; }))
    {
    }
    // Without this the shared manager would go on calling a lambda whose counter no longer exists.
    ~TBroadcastCounter() { TMessageManager::DefaultManager().Unsubscribe<M>(FID); }
    int Count = 0;

private:
    int FID;
};

struct TLocationsDrawerCase
{
    const char *Name;
    bool Active;
    bool Legacy;
    bool Clear; // Clear instead of Apply
    // Expected criteria after the click. IncludeInactive is the inverse of the Active box: an
    // unticked Active gives true, a ticked one false. IncludeLegacy follows its box directly.
    bool IncludeInactive;
    bool IncludeLegacy;
};

// GoogleTest finds this overload through the argument's type and prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const TLocationsDrawerCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiFilterLocations : public ::testing::TestWithParam<TLocationsDrawerCase>
{
};

TEST_P(GuiFilterLocations, DrawerStatesMapToTheCriteria)
{
    const TLocationsDrawerCase &c = GetParam();
    TFilterCriteriaLocations criteria;
    TFrameFilterLocations frame;
    frame.AfterConstruction();
    frame.SetFilterCriteria(&criteria);
    frame.DrawerShown();
    frame.EditFilter()->setText(QStringLiteral("warehouse"));
    frame.ActiveBox()->SetIsChecked(c.Active);
    frame.LegacyBox()->SetIsChecked(c.Legacy);
    // Made after the controls are set, so the count covers the click and not the preparation.
    TBroadcastCounter<TMessageLocationsRefresh> refreshes;
    QTest::mouseClick(c.Clear ? frame.ButtonClear() : frame.ButtonApply(), Qt::LeftButton);
    EXPECT_EQ(criteria.IncludeInactive(), c.IncludeInactive);
    EXPECT_EQ(criteria.IncludeLegacy(), c.IncludeLegacy);
    EXPECT_EQ(criteria.SearchTerms(), c.Clear ? QString() : QStringLiteral("warehouse"));
    EXPECT_EQ(refreshes.Count, 1);

    // Opening the drawer again shows what was applied.
    frame.ActiveBox()->SetIsChecked(!frame.ActiveBox()->IsChecked());
    // The Active box now shows the opposite of what the click left, so the checks pass only if
    // DrawerShown reads the criteria again. For ActiveOnly the box was flipped to unticked and has
    // to come back ticked, because IncludeInactive is false.
    frame.DrawerShown();
    EXPECT_EQ(frame.ActiveBox()->IsChecked(), !c.IncludeInactive);
    EXPECT_EQ(frame.LegacyBox()->IsChecked(), c.IncludeLegacy);
}

INSTANTIATE_TEST_SUITE_P(
    States, GuiFilterLocations,
    ::testing::Values(TLocationsDrawerCase{"NothingChecked", false, false, false, true, false},
                      TLocationsDrawerCase{"ActiveOnly", true, false, false, false, false},
                      TLocationsDrawerCase{"LegacyOnly", false, true, false, true, true},
                      TLocationsDrawerCase{"ActiveAndLegacy", true, true, false, false, true},
                      TLocationsDrawerCase{"ClearUnchecksBoth", true, true, true, true, false}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct TCollectionsDrawerCase
{
    const char *Name;
    // The test adds no items, so 0 and 1 rely on the frame's own order: Automated, then Manual.
    int TypeIndex; // -1: none chosen
    bool Clear;
    const char *Type;
};

void PrintTo(const TCollectionsDrawerCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiFilterCollections : public ::testing::TestWithParam<TCollectionsDrawerCase>
{
};

TEST_P(GuiFilterCollections, TypeChoiceMapsToTheCriteriaByItsText)
{
    const TCollectionsDrawerCase &c = GetParam();
    TFilterCriteriaCollections criteria;
    TFrameFilterCollections frame;
    frame.AfterConstruction();
    frame.SetFilterCriteria(&criteria);
    frame.DrawerShown();
    frame.TypeBox()->setCurrentIndex(c.TypeIndex);
    TBroadcastCounter<TMessageCollectionsRefresh> refreshes;
    QTest::mouseClick(c.Clear ? frame.ButtonClear() : frame.ButtonApply(), Qt::LeftButton);
    // The criteria hold the text of the item, not its index: index 1 gives "Manual" with Apply and
    // an empty type with Clear.
    EXPECT_EQ(criteria.Type(), QString::fromLatin1(c.Type));
    EXPECT_EQ(refreshes.Count, 1);
    // Drops the choice, so the index checked last can come only from the criteria.
    frame.TypeBox()->setCurrentIndex(-1);
    frame.DrawerShown();
    EXPECT_EQ(frame.TypeBox()->currentIndex(), c.Clear ? -1 : c.TypeIndex);
}

INSTANTIATE_TEST_SUITE_P(States, GuiFilterCollections,
                         ::testing::Values(TCollectionsDrawerCase{"AnyType", -1, false, ""},
                                           TCollectionsDrawerCase{"Automated", 0, false,
                                                                  "Automated"},
                                           TCollectionsDrawerCase{"Manual", 1, false, "Manual"},
                                           TCollectionsDrawerCase{"ClearChoosesNone", 1, true, ""}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(GuiFilterCollectionsCriteria, TypeMatchingNoItemShowsNoneAndOtherCriteriaAreLeftAlone)
{
    TFilterCriteriaCollections criteria;
    criteria.SetType(QStringLiteral("smart"));
    criteria.SetSearchTerms(QStringLiteral("summer"));
    TFrameFilterCollections frame;
    frame.AfterConstruction();
    frame.SetFilterCriteria(&criteria);
    // Starts from a valid choice, so the -1 below shows that DrawerShown removed it.
    frame.TypeBox()->setCurrentIndex(0);
    frame.DrawerShown();
    EXPECT_EQ(frame.TypeBox()->currentIndex(), -1);
    EXPECT_EQ(frame.EditFilter()->text(), QStringLiteral("summer"));

    // A locations criteria is not this frame's: the transfers leave it as it is.
    TFilterCriteriaLocations other;
    TFrameFilterCollections wrong;
    wrong.AfterConstruction();
    wrong.SetFilterCriteria(&other);
    wrong.EditFilter()->setText(QStringLiteral("x"));
    // Runs the whole Apply path on criteria the frame does not handle. The typed "x" must not
    // reach them, although they have search terms as well.
    QTest::mouseClick(wrong.ButtonApply(), Qt::LeftButton);
    EXPECT_TRUE(other.SearchTerms().isEmpty());
}
} // namespace
