/*
 * Renders a one-row grid with a single Boolean column under the program's style sheet and counts
 * the pixels of one exact green inside its cell. Each case builds its own data set, window and
 * grid link, grabs the window once it is exposed, and moves the cell's rectangle into the
 * picture's coordinates before counting. The cases differ only in the field's value and the grid's
 * enabled state.
 */
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "LayoutCheck.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Grid.Style.h"
#include "Qel.FMX.Grid.h"

// The tick cells of the program's grids, drawn with its style sheet, look as its check boxes
// do: a green box when ticked, none when not, and a pale one in a disabled grid.
namespace {
constexpr QRgb KTickedGreen = 0xff1e8e5a;

struct TCellCase
{
    const char *Name;
    bool Ticked;
    bool Enabled;
    bool Green; // the cell shows the style's green
};

const TCellCase cCellCases[] = {
    {"Ticked", true, true, true},
    {"Unticked", false, true, false},
    {"TickedDisabled", true, false, false},
};

class GuiGridCheckLook : public ::testing::TestWithParam<TCellCase>
{
};

// Counts exact matches only, so blended edge pixels and other shades add nothing. QRect's bottom()
// and right() name the last row and column inside the rectangle, hence <= in both loops.
int GreenPixels(const QImage &APicture, const QRect &ACell)
{
    int count = 0;
    for (int y = ACell.top(); y <= ACell.bottom(); ++y)
        for (int x = ACell.left(); x <= ACell.right(); ++x)
            if (APicture.pixel(x, y) == KTickedGreen)
                ++count;
    return count;
}

TEST_P(GuiGridCheckLook, TheCellDrawsTheCheckBoxOfTheStyle)
{
    const TCellCase &c = GetParam();
    qel::RegisterGridClasses();
    // Declared before the host and the bindings, so it is destroyed after both of them.
    TQelDataSet data;
    data.AddField(QStringLiteral("active"), TFieldType::ftBoolean);
    data.Open();
    data.AppendRecord({c.Ticked});
    data.First();
    QWidget host;
    host.setStyleSheet(qel::test::ProgramStyleSheet());
    auto *layout = new QVBoxLayout(&host);
    auto *grid = new TQelGrid(&host);
    layout->addWidget(grid);
    TBindingsList bindings;
    TLinkGridToDataSource *link = CreateLinkGridToDataSource(&bindings, grid, &data);
    AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("active"))
                                .SetCaption(QStringLiteral("IS ACTIVE"))
                                .SetColumnStyle(QStringLiteral("CheckColumn"))
                                .SetWidth(80));
    link->SetActive(true);
    grid->setEnabled(c.Enabled);
    host.resize(240, 160);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_EQ(grid->model()->rowCount(), 1);
    const QImage picture = host.grab().toImage();
    // visualRect() answers in viewport coordinates while the picture covers the whole host, so the
    // viewport's offset has to be added.
    const QRect cell = grid->visualRect(grid->model()->index(0, 0))
                           .translated(grid->viewport()->mapTo(&host, QPoint()));
    ASSERT_FALSE(cell.isEmpty());
    const int green = GreenPixels(picture, cell);
    // At least 128 matching pixels are asked for, a lower bound that leaves the exact size of the
    // box open.
    if (c.Green)
        EXPECT_GE(green, 16 * 8) << "no green box";
    else
        EXPECT_EQ(green, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GuiGridCheckLook, ::testing::ValuesIn(cCellCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
