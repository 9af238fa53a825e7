/*
 * Drives a grid of caption and editor rows through its public calls and reads the outcome back
 * from values, widths, heights and widget state. Keyed tests share a fixture whose grid is sized
 * but not shown, while the layout fixture shows its grid and waits for exposure before a test body
 * runs. AddRow hands back row pointers that the tests keep without deleting, so a later change on
 * the grid, such as read-only or a new column width, can be checked on existing rows. Where an
 * effect may arrive through the event loop, the test runs events before it reads.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.TokenEdit.h"
#include "Qel.FMX.VerticalGrid.TokenProperties.h"
#include "Qel.FMX.VerticalGrid.h"

namespace {
class GuiKeyVerticalGrid : public ::testing::Test
{
protected:
    void SetUp() override { Grid.resize(600, 400); }

    // Returned by value, so a test can build a row from it without affecting the parameters
    // another test gets.
    TVerticalGridRowParams Title() const
    {
        return TVerticalGridRowParams::Default()
            .SetCaption(QStringLiteral("Title"))
            .SetValue(QStringLiteral("Hat"))
            .SetRequired();
    }

    TQelKeyVerticalGrid Grid;
};

TEST_F(GuiKeyVerticalGrid, SameBlankAndUnknownKeys)
{
    TQelVerticalGridRow *row = Grid.AddRow(QStringLiteral("title"), Title());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->TagString(), QStringLiteral("title"));
    EXPECT_EQ(Grid.GetRowValue(QStringLiteral("title")), QVariant(QStringLiteral("Hat")));

    const TVerticalGridRowParams other = TVerticalGridRowParams::Default()
                                             .SetCaption(QStringLiteral("Other"))
                                             .SetValue(QStringLiteral("Cap"));
    // A key already in use gives back its existing row and drops the new parameters: the value
    // stays "Hat" and does not become "Cap".
    EXPECT_EQ(Grid.AddRow(QStringLiteral("title"), other), row);
    EXPECT_EQ(Grid.GetRowValue(QStringLiteral("title")), QVariant(QStringLiteral("Hat")));
    // Two spaces count as a blank key, which is refused with nullptr even though the parameters
    // carry a caption.
    EXPECT_EQ(Grid.AddRow(QStringLiteral("  "), other), nullptr);

    // Reading an unknown key gives an empty string. Writing to one is ignored and creates no row,
    // so the count below is still 1.
    EXPECT_EQ(Grid.GetRowValue(QStringLiteral("vendor")), QVariant(QString()));
    Grid.SetRowValue(QStringLiteral("vendor"), QStringLiteral("Acme"));
    EXPECT_EQ(Grid.GetRow(QStringLiteral("vendor")), nullptr);
    EXPECT_EQ(Grid.Rows().size(), 1);

    Grid.RemoveRow(QStringLiteral("title"));
    EXPECT_EQ(Grid.GetRow(QStringLiteral("title")), nullptr);
    EXPECT_TRUE(Grid.Rows().isEmpty());
}

TEST_F(GuiKeyVerticalGrid, RequiredMarkerStaysWhenTheFlagGoes)
{
    TQelVerticalGridRow *row = Grid.AddRow(QStringLiteral("title"), Title());
    // The marker is part of the text: two spaces and U+20F0 follow the caption. Clearing the flag
    // below does not rebuild that text.
    EXPECT_EQ(row->Text(), QStringLiteral("Title  \u20F0"));
    EXPECT_TRUE(row->IsRequired());
    row->SetIsRequired(false);
    EXPECT_FALSE(row->IsRequired());
    EXPECT_EQ(row->Text(), QStringLiteral("Title  \u20F0"));
}

// A tab page is shown while its tab control holds updates off; rows made then must paint once
// the switch is over.
TEST_F(GuiKeyVerticalGrid, RowsMadeWhileAnAncestorHoldsUpdatesOffPaintAfterwards)
{
    QWidget page;
    // Created on the heap because page, as the parent, deletes it.
    auto *grid = new TQelKeyVerticalGrid(&page);
    // Qt passes the disabled state down to children, so the row's editor is created and filled
    // while updates are off.
    page.setUpdatesEnabled(false);
    TQelVerticalGridRow *row = grid->AddRow(QStringLiteral("title"), Title());
    row->SetValue(QStringLiteral("Cap"));
    // Qt turns updates back on for children except those switched off by a call of their own. An
    // editor that had been switched off itself would stay unpainted, which the last expectation
    // rules out.
    page.setUpdatesEnabled(true);
    ASSERT_NE(row->InlineEditor(), nullptr);
    EXPECT_TRUE(row->InlineEditor()->updatesEnabled());
}

// A key does not stand in for a caption: "x" without caption and details is refused just like the
// keyless call.
TEST_F(GuiKeyVerticalGrid, RowWithoutCaptionAndDetailsIsNotAdded)
{
    EXPECT_EQ(Grid.AddRow(TVerticalGridRowParams::Default()), nullptr);
    EXPECT_EQ(Grid.AddRow(QStringLiteral("x"), TVerticalGridRowParams::Default()), nullptr);
}

TEST_F(GuiKeyVerticalGrid, NamesColumnBounds)
{
    // 30 lies under the minimum in force, so the width is raised to 50.
    Grid.SetNamesColumnWidth(30);
    EXPECT_EQ(Grid.NamesColumnWidth(), 50);
    Grid.SetNamesColumnWidth(200);
    // Raising the minimum also widens a column that is already narrower: 200 becomes 260 without
    // another SetNamesColumnWidth call.
    Grid.SetNamesColumnMinWidth(260);
    EXPECT_EQ(Grid.NamesColumnWidth(), 260);
}

TEST_F(GuiKeyVerticalGrid, RowMinHeightIsTheFloor)
{
    TQelVerticalGridRow *row = Grid.AddRow(QStringLiteral("title"), Title());
    // Set after the row was added, so the new minimum has to reach existing rows too.
    Grid.SetRowMinHeight(36);
    EXPECT_GE(row->height(), 36);
}

// X is the drag target in the row's coordinates; Expected is the names column width after the
// release.
struct DividerCase
{
    const char *Name;
    int X;
    int Expected;
};

// GoogleTest finds this overload through the namespace of DividerCase and prints the case name
// instead of raw bytes.
void PrintTo(const DividerCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiVerticalGridDivider : public ::testing::TestWithParam<DividerCase>
{
};

TEST_P(GuiVerticalGridDivider, DraggingSetsTheNamesColumn)
{
    const DividerCase &c = GetParam();
    TQelKeyVerticalGrid grid;
    TQelVerticalGridRow *row =
        grid.AddRow(QStringLiteral("title"),
                    TVerticalGridRowParams::Default().SetCaption(QStringLiteral("Title")));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Pins the upper bound: seven tenths of 600 is 420, so a drag to 500 ends at 420. A drag to 20
    // ends at the minimum of 50, and 300 is taken as it is.
    row->setFixedWidth(600);
    // The lookup matches the object name exactly, so the spelling here has to stay the same as the
    // one the row gives its divider.
    auto *divider = row->findChild<QWidget *>(QStringLiteral("devider"));
    ASSERT_NE(divider, nullptr);
    const int y = divider->height() / 2;
    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(5, y));
    // QTest takes positions in the divider's own coordinates, hence mapFrom. The release maps
    // again because the divider may have moved with the column in between.
    QTest::mouseMove(divider, divider->mapFrom(row, QPoint(c.X, y)));
    QTest::mouseRelease(divider, Qt::LeftButton, {}, divider->mapFrom(row, QPoint(c.X, y)));
    EXPECT_EQ(grid.NamesColumnWidth(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GuiVerticalGridDivider,
                         ::testing::Values(DividerCase{"BelowTheMinimum", 20, 50},
                                           DividerCase{"BeyondSevenTenths", 500, 420},
                                           DividerCase{"Between", 300, 300}),
                         [](const ::testing::TestParamInfo<DividerCase> &AInfo) {
                             // GoogleTest appends this to the test name, so names must be unique
                             // and free of spaces and punctuation.
                             return AInfo.param.Name;
                         });

TEST(GuiVerticalGrid, ReadOnlyGrid)
{
    TQelVerticalGrid grid;
    TQelVerticalGridRow *edit =
        grid.AddRow(QStringLiteral("Title"), QString(), QStringLiteral("Hat"),
                    RowPropertiesClass<TVerticalGridRowEditProperties>());
    TQelVerticalGridRow *tags =
        grid.AddRow(QStringLiteral("Tags"), QString(), QStringLiteral("red,green"),
                    RowPropertiesClass<TVerticalGridRowTokenProperties>());
    TQelVerticalGridRow *flag =
        grid.AddRow(QStringLiteral("Taxable"), QString(), QStringLiteral("true"),
                    RowPropertiesClass<TVerticalGridRowCheckBoxProperties>());
    // The rows exist before the switch, so the grid has to pass the state on to rows and editors
    // already built.
    grid.SetReadOnly(true);
    for (TQelVerticalGridRow *row : {edit, tags, flag}) {
        EXPECT_TRUE(row->AbsoluteReadOnly());
        EXPECT_FALSE(row->Selectable());
        EXPECT_EQ(row->InlineEditor()->focusPolicy(), Qt::NoFocus);
        // An unset dynamic property reads as false, so this passes only if the property was really
        // set on the editor.
        EXPECT_TRUE(row->InlineEditor()->property("rowReadOnly").toBool());
    }
    // The state takes a different form per editor: the line edit and the token edit become
    // read-only, while the check box is disabled.
    EXPECT_TRUE(qobject_cast<QLineEdit *>(edit->InlineEditor())->isReadOnly());
    EXPECT_TRUE(qobject_cast<TCustomTokenEdit *>(tags->InlineEditor())->ReadOnly());
    EXPECT_FALSE(flag->InlineEditor()->isEnabled());

    // Values by code still reach a read-only row.
    tags->SetValue(QStringLiteral("red,green,blue"));
    EXPECT_EQ(tags->Value(), QVariant(QStringLiteral("red,green,blue")));

    grid.SetReadOnly(false);
    EXPECT_FALSE(qobject_cast<QLineEdit *>(edit->InlineEditor())->isReadOnly());
    EXPECT_TRUE(flag->InlineEditor()->isEnabled());
    EXPECT_TRUE(edit->Selectable());
}

TEST(GuiVerticalGrid, SetRowControlValueHandlerCanTakeTheValue)
{
    TQelVerticalGrid grid;
    int calls = 0;
    // Installed before AddRow, because the handler is already called while the row is being added.
    // The lambda refers to calls by reference, so the counter is declared outside it.
    grid.SetOnSetRowControlValue(
        [&](TCustomVerticalGrid *, TQelVerticalGridRow *, QWidget *AEditor, bool &AHandled) {
            ++calls;
            qobject_cast<QLineEdit *>(AEditor)->setText(QStringLiteral("by handler"));
            // Marks the value as delivered, so "Hat" does not replace the handler's text in the
            // editor.
            AHandled = true;
        });
    TQelVerticalGridRow *row = grid.AddRow(TVerticalGridRowParams::Default()
                                               .SetCaption(QStringLiteral("Title"))
                                               .SetValue(QStringLiteral("Hat")));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(row->Value(), QVariant(QStringLiteral("by handler")));
}

TEST(GuiVerticalGrid, MeasureText)
{
    QLabel label(QStringLiteral("Word word word word"));
    label.setWordWrap(true);
    // 1000 pixels leave the label room for a single line, which gives the height to compare with.
    // At 30 pixels the words wrap and need more.
    const float oneLine = MeasureTextHeight(&label, 1000);
    EXPECT_GT(MeasureTextHeight(&label, 30), oneLine);
    // The reverse question: fitting the text into one line's height takes more than the 30 pixels
    // at which it wrapped.
    EXPECT_GT(MeasureTextWidth(&label, oneLine), 30);
}

// A shown grid of three edit rows, the middle one read-only.
class GuiVerticalGridLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Grid.resize(600, 400);
        for (const char *caption : {"Title", "Handle", "Vendor"})
            Rows.push_back(Grid.AddRow(QString::fromLatin1(caption), QString(), QStringLiteral("x"),
                                       RowPropertiesClass<TVerticalGridRowEditProperties>()));
        // Gives the selection test a row that must refuse the selection.
        Rows[1]->SetReadOnly(true);
        Grid.show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test measures an
        // unexposed window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
    }
    // Leaves out the gaps between rows and the frame, which callers add. A row counts as 0 once it
    // is hidden explicitly.
    int SumOfRows() const
    {
        int sum = 0;
        for (TQelVerticalGridRow *row : Rows)
            sum += row->isHidden() ? 0 : row->height();
        return sum;
    }

    TQelVerticalGrid Grid;
    std::vector<TQelVerticalGridRow *> Rows;
};

TEST_F(GuiVerticalGridLayout, AutoHeightFollowsTheVisibleRows)
{
    Grid.SetAutoHeigth(true);
    const int frame = 2 * Grid.frameWidth();
    // Three visible rows have two one-pixel gaps between them, and the frame counts at top and
    // bottom. With one row hidden a single gap remains.
    EXPECT_EQ(Grid.height(), SumOfRows() + 2 + frame);
    Rows[2]->hide();
    // Applies the hidden row at once, so the height can be read without running events.
    Grid.RealignContent();
    EXPECT_EQ(Grid.height(), SumOfRows() + 1 + frame);
    // With automatic height off, the grid keeps the height it is given again.
    Grid.SetAutoHeigth(false);
    Grid.resize(600, 400);
    EXPECT_EQ(Grid.height(), 400);
}

// Added, hidden and taller rows move the grid's height without being asked.
TEST_F(GuiVerticalGridLayout, AutoHeightFollowsRowChangesByItself)
{
    Grid.SetAutoHeigth(true);
    const int frame = 2 * Grid.frameWidth();
    // Reads Rows at the time of each call, so later additions and hidden rows are included. Four
    // visible rows give 3 gaps, three give 2; max keeps the count from reaching -1 when no row is
    // visible.
    auto expected = [this, frame] {
        int visible = 0;
        for (TQelVerticalGridRow *row : Rows)
            visible += row->isHidden() ? 0 : 1;
        return SumOfRows() + std::max(0, visible - 1) + frame;
    };
    Rows.push_back(Grid.AddRow(QStringLiteral("Added"), QString(), QStringLiteral("x"),
                               RowPropertiesClass<TVerticalGridRowEditProperties>()));
    // Runs the event loop for 20 ms so that a deferred realignment can happen before the height is
    // read.
    QTest::qWait(20);
    EXPECT_EQ(Grid.height(), expected());
    Rows[1]->hide();
    QTest::qWait(20);
    EXPECT_EQ(Grid.height(), expected());
    Grid.SetRowMinHeight(60);
    QTest::qWait(20);
    EXPECT_EQ(Grid.height(), expected());
    EXPECT_GE(Rows.back()->height(), 60);
}

TEST_F(GuiVerticalGridLayout, SelectionFollowsTheFocusedRow)
{
    TVerticalGridSelection *selection = Grid.Selection();
    EXPECT_EQ(selection->Grid(), &Grid);
    Rows[2]->InlineEditor()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(selection->isVisibleTo(&Grid));
    EXPECT_EQ(selection->y(), Rows[2]->y());
    // The selection is one pixel shorter than its row.
    EXPECT_EQ(selection->height(), Rows[2]->height() - 1);
    EXPECT_EQ(selection->NamesRect()->width(), 200);
    // A read-only row cannot take the selection.
    Rows[1]->InlineEditor()->setFocus(Qt::OtherFocusReason);
    // Run again so that a late move of the selection would show up before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(selection->y(), Rows[2]->y());
    // One call has to resize both the names part of the selection and the grid's names background,
    // with no events run in between.
    Grid.SetNamesColumnWidth(260);
    EXPECT_EQ(selection->NamesRect()->width(), 260);
    EXPECT_EQ(Grid.findChild<QWidget *>(QStringLiteral("names_background"))->width(), 260);
    selection->SetHeight(0);
    EXPECT_EQ(selection->height(), 0);
}

// With no grid to supply a names column width, the names part spans the whole 120 pixels.
TEST(GuiVerticalGridSelection, WithoutAGridTheRectangleTakesItsWidth)
{
    TVerticalGridSelection selection;
    selection.resize(120, 30);
    selection.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&selection));
    EXPECT_EQ(selection.Grid(), nullptr);
    EXPECT_EQ(selection.NamesRect()->width(), 120);
    EXPECT_EQ(selection.SelectionColor(), QColor(0xB7, 0xB7, 0xB7));
}

TEST(GuiVerticalGrid, AutoSizedRowsFitTheirDetailAndCentreTheText)
{
    TQelVerticalGrid grid;
    grid.resize(600, 400);
    grid.SetShowDetails(true);
    TQelVerticalGridRow *row =
        grid.AddRow(QStringLiteral("Title"),
                    QStringLiteral("A long detail line that needs several lines in a names column "
                                   "of two hundred pixels"),
                    QStringLiteral("x"), RowPropertiesClass<TVerticalGridRowEditProperties>());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Height before automatic sizing, kept as the baseline that the wrapped detail has to exceed.
    const int fixedHeight = row->height();
    grid.SetRowAutoHeight(true);
    QCoreApplication::processEvents();
    EXPECT_GT(row->height(), fixedHeight);
    auto *caption = row->findChild<QLabel *>(QStringLiteral("text"));
    auto *detail = row->findChild<QLabel *>(QStringLiteral("detail"));
    EXPECT_TRUE(detail->wordWrap());
    // Caption and detail are centred as one block, with 2 pixels taken off before halving. A row
    // of 100 with a caption of 20 and a detail of 48 puts the caption at (100 - 20 - 48 - 2) / 2 =
    // 15 and the detail at 35.
    EXPECT_EQ(caption->y(), (row->height() - caption->height() - detail->height() - 2) / 2);
    EXPECT_EQ(detail->y(), caption->y() + caption->height());
}
} // namespace
