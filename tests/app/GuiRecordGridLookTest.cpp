/*
 * Creates each record editing frame and compares the look of its vertical grid with a table of
 * expected values. A case holds a factory for the frame, the object name of its grid and the
 * numbers to find there; a single parameterized test builds the frame, looks up the grid and
 * compares.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Frame.Collection.Details.h"
#include "Frame.Inventory.LevelLocation.h"
#include "Frame.Inventory.Main.h"
#include "Frame.Location.Details.h"
#include "Frame.Product.Details.h"
#include "Frame.Product.Meta.h"
#include "Frame.Product.Variants.h"
#include "Qel.FMX.VerticalGrid.h"

namespace {
struct TRecordGridCase
{
    const char *Name;
    // Makes the frame only when the test runs, since widgets need a QApplication and the cases are
    // built while tests are being registered.
    std::function<std::unique_ptr<TFrameBase>()> Create;
    // Object name the grid is found by.
    const char *Grid;
    float NamesColumnWidth;
    int NamesColumnMinWidth;
    float RowMinHeight;
    bool AutoHeight;
};

class GuiRecordGridLook : public ::testing::TestWithParam<TRecordGridCase>
{
};

// Returns a factory for TFrame whose result is handed out as the base type, so different frames
// fit in one table.
template <class TFrame> std::function<std::unique_ptr<TFrameBase>()> Frame()
{
    return [] { return std::make_unique<TFrame>(); };
}

// Every record editor shows its rows' details, each row as high as its texts.
TEST_P(GuiRecordGridLook, TheGridHasTheFramesLook)
{
    const TRecordGridCase &c = GetParam();
    const std::unique_ptr<TFrameBase> frame = c.Create();
    auto *grid = frame->findChild<TQelKeyVerticalGrid *>(QString::fromLatin1(c.Grid));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->ShowDetails());
    EXPECT_TRUE(grid->RowAutoHeight());
    EXPECT_EQ(grid->NamesColumnWidth(), c.NamesColumnWidth);
    EXPECT_EQ(grid->NamesColumnMinWidth(), c.NamesColumnMinWidth);
    EXPECT_EQ(grid->RowMinHeight(), c.RowMinHeight);
    EXPECT_EQ(grid->AutoHeigth(), c.AutoHeight);
    // A grid that grows to its content has its horizontal scroll bar switched off; for the others
    // the policy is left unchecked.
    if (c.AutoHeight) {
        EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
}

// Numbers follow the order of the fields: ProductMeta expects a names column of 150, at least 50
// wide, and rows at least 38 high.
INSTANTIATE_TEST_SUITE_P(
    Frames, GuiRecordGridLook,
    ::testing::Values(
        TRecordGridCase{"ProductDetails", Frame<TFrameProductDetails>(), "vgData", 150, 100, 36,
                        false},
        TRecordGridCase{"ProductMeta", Frame<TFrameProductMeta>(), "vgData", 150, 50, 38, false},
        TRecordGridCase{"VariantDetails", Frame<TFrameProductVariants>(), "vgVariantDetails", 180,
                        100, 36, false},
        TRecordGridCase{"CollectionDetails", Frame<TFrameCollectionDetails>(), "VertGrid", 150, 100,
                        36, false},
        TRecordGridCase{"CollectionMeta", Frame<TFrameCollectionMeta>(), "VertGrid", 200, 150, 36,
                        false},
        TRecordGridCase{"LocationDetails", Frame<TFrameLocationDetails>(), "VertGrid", 155, 100, 36,
                        false},
        TRecordGridCase{"LocationAddress", Frame<TFrameLocationAddress>(), "VertGrid", 150, 100, 36,
                        false},
        TRecordGridCase{"InventoryMain", Frame<TFrameInventoryMain>(), "vgData", 180, 100, 36,
                        true},
        TRecordGridCase{"InventoryLevelLocation", Frame<TFrameInventoryLevelLocation>(), "vgData",
                        180, 100, 36, true}),
    [](const ::testing::TestParamInfo<TRecordGridCase> &AInfo) { return AInfo.param.Name; });
} // namespace
