/*
 * Checks a grid that shows a data set through a link: selection by mouse, keyboard and model, the
 * column menu, filter row, sort marks, widths, painting, editing and cells created by name. The
 * fixture fills a data set, declares a selection column and a title column on the link, activates
 * it and shows the grid. Ticks live in the selection column and not in the data set, which is why
 * many tests end by checking that the data set is still browsing. Settings such as the filter
 * event or the sort column are given to the grid as named style or model data. Tests outside the
 * fixture build their own grids and register the grid classes first where they need columns by
 * style name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "Qel.Data.Bind.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Grid.Style.h"
#include "Qel.FMX.Grid.h"

namespace {
constexpr int Rows = 12;

QString Key(int ARow)
{
    // Rows count from 0 and key numbers from 1, so Key(0) ends in /1 and Key(11) in /12.
    return QStringLiteral("gid://shopify/Product/%1").arg(ARow + 1);
}

// A grid over twelve products: a selection column bound to the key and a title column.
class GuiGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The column styles named below are looked up in the class registry, so the classes must
        // be there before the link builds its columns.
        qel::RegisterGridClasses();
        Data.AddField(QStringLiteral("id"), TFieldType::ftString, 64);
        Data.AddField(QStringLiteral("title"), TFieldType::ftString, 255);
        Data.Open();
        for (int i = 0; i < Rows; ++i)
            Data.AppendRecord({Key(i), QStringLiteral("Product %1").arg(i + 1)});
        // Starts each test on record 1, which the tests that check RecNo rely on.
        Data.First();
        Link = CreateLinkGridToDataSource(&Bindings, &Grid, &Data);
        AddLinkGridColumn(Link, TColumnParams::Create(QStringLiteral("id"))
                                    .SetCaption(QStringLiteral("Select"))
                                    .SetColumnStyle(QStringLiteral("SelectColumn"))
                                    .SetFixedWidth(40));
        AddLinkGridColumn(Link, TColumnParams::Create(QStringLiteral("title")).SetWidth(200));
        // Activated after both columns are declared, so the grid is built once with its final
        // columns.
        Link->SetActive(true);
        Grid.resize(400, 600);
        Grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
        // Valid until the model's columns are cleared or rebuilt; a test that does so must not use
        // it afterwards.
        Select = Grid.Model()->SelectColumn();
        ASSERT_NE(Select, nullptr);
    }

    QPoint CellCenter(int ARow, int AColumn)
    {
        // The rectangle is in viewport coordinates, so clicks must be sent to the viewport and not
        // to the grid.
        return Grid.visualRect(Grid.Model()->index(ARow, AColumn)).center();
    }
    void Click(int ARow, int AColumn, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QTest::mouseClick(Grid.viewport(), Qt::LeftButton, AModifiers, CellCenter(ARow, AColumn));
    }
    // Uses the title column, so that the current cell is not a tick cell.
    void MakeCurrent(int ARow) { Grid.setCurrentIndex(Grid.Model()->index(ARow, 1)); }
    QVariantList Keys(int AFrom, int ATo)
    {
        // Both ends are included: Keys(2, 9) holds eight keys.
        QVariantList keys;
        for (int i = AFrom; i <= ATo; ++i)
            keys.append(Key(i));
        return keys;
    }
    QVariantList SortedSelection()
    {
        QVariantList selected = Select->Selected();
        std::sort(selected.begin(), selected.end(),
                  [](const QVariant &A, const QVariant &B) { return A.toString() < B.toString(); });
        return selected;
    }
    static QVariantList Sorted(QVariantList AList)
    {
        // Orders by text, where .../10 comes before .../2. The expected keys must go through the
        // same sort as the selection, since Keys() lists them in row order.
        std::sort(AList.begin(), AList.end(),
                  [](const QVariant &A, const QVariant &B) { return A.toString() < B.toString(); });
        return AList;
    }

    // Members are destroyed in reverse order, so the data set outlives the bindings list and the
    // grid that refer to it.
    TQelDataSet Data;
    TBindingsList Bindings;
    TQelGrid Grid;
    TLinkGridToDataSource *Link = nullptr;
    TSelectColumn *Select = nullptr;
};

TEST_F(GuiGrid, ShiftClickSelectsFromTheCurrentRowAndKeepsIt)
{
    MakeCurrent(2);
    // The range runs from the current row to the clicked one, here 2 to 9. The current row stays
    // at 2, so the next Shift-click on 5 covers 2 to 5 and leaves 6 to 9 ticked.
    Click(9, 1, Qt::ShiftModifier);
    EXPECT_EQ(SortedSelection(), Sorted(Keys(2, 9)));
    EXPECT_EQ(Grid.currentIndex().row(), 2);
    // Shift-click on a selected row unselects the range again.
    Click(5, 1, Qt::ShiftModifier);
    EXPECT_EQ(SortedSelection(), Sorted(Keys(6, 9)));
    EXPECT_EQ(Data.State(), TDataSetState::dsBrowse);
}

TEST_F(GuiGrid, CtrlClickAndOneClickOnATickCellToggleOnce)
{
    Click(4, 1, Qt::ControlModifier);
    EXPECT_EQ(Select->Selected(), QVariantList{Key(4)});
    // One click must toggle once. If press and release, or the cell and the grid, each toggled the
    // row, it would end up unticked.
    Click(7, 0);
    EXPECT_EQ(SortedSelection(), Sorted({Key(4), Key(7)}));
    EXPECT_EQ(Grid.Model()->index(7, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    Click(7, 0);
    EXPECT_EQ(Select->Selected(), QVariantList{Key(4)});
    // A plain click on another column moves the current row and ticks nothing.
    Click(3, 1);
    EXPECT_EQ(Select->Selected(), QVariantList{Key(4)});
    // RecNo counts from 1, so row 3 is record 4.
    EXPECT_EQ(Data.RecNo(), 4);
    EXPECT_EQ(Data.State(), TDataSetState::dsBrowse);
}

TEST_F(GuiGrid, SpaceOnATickCellTogglesTheRowOnce)
{
    // The current cell is the tick cell itself. Were Space handled twice, the second toggle would
    // undo the first and the selection would be empty.
    Grid.setCurrentIndex(Grid.Model()->index(3, 0));
    Grid.setFocus();
    QTest::keyClick(&Grid, Qt::Key_Space);
    EXPECT_EQ(Select->Selected(), QVariantList{Key(3)});
    QTest::keyClick(&Grid, Qt::Key_Space);
    EXPECT_TRUE(Select->Selected().isEmpty());
    EXPECT_EQ(Data.State(), TDataSetState::dsBrowse);
}

TEST_F(GuiGrid, ShiftArrowTogglesTheRowItLeftButNothingAtTheEdges)
{
    // Shift with an arrow toggles the row being left, so a key that cannot move must toggle
    // nothing. On the last row Down does nothing, while Up ticks row 11 and moves to row 10.
    MakeCurrent(Rows - 1);
    QTest::keyClick(&Grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(Select->Selected().isEmpty());
    EXPECT_EQ(Grid.currentIndex().row(), Rows - 1);

    QTest::keyClick(&Grid, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Select->Selected(), QVariantList{Key(Rows - 1)});
    EXPECT_EQ(Grid.currentIndex().row(), Rows - 2);

    // The same at the top: Up from row 0 changes nothing, and Down then ticks row 0 beside the row
    // ticked before.
    MakeCurrent(0);
    QTest::keyClick(&Grid, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Select->Selected(), QVariantList{Key(Rows - 1)});
    QTest::keyClick(&Grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(SortedSelection(), Sorted({Key(0), Key(Rows - 1)}));
}

TEST_F(GuiGrid, RangesSelectAllAndNoneKeepNoDuplicates)
{
    // The ends may come in either order, and selecting rows that are already selected adds no
    // second copy of their keys.
    Grid.Model()->SelectRange(7, 3);
    Grid.Model()->SelectRange(3, 7);
    EXPECT_EQ(SortedSelection(), Sorted(Keys(3, 7)));
    // Row 2 was not selected and is added, row 3 was and is removed, which leaves 2 and 4 to 7.
    Grid.Model()->InvertRange(2, 2);
    Grid.Model()->InvertRange(3, 3);
    EXPECT_EQ(SortedSelection(), Sorted({Key(2), Key(4), Key(5), Key(6), Key(7)}));
    Select->SelectAll();
    EXPECT_EQ(SortedSelection(), Sorted(Keys(0, Rows - 1)));
    Select->UnSelectAll();
    EXPECT_TRUE(Select->Selected().isEmpty());
    // An empty value stands for no row, so it must not count as selected.
    EXPECT_FALSE(Select->IsSelectedValue(QVariant()));
    EXPECT_EQ(Data.State(), TDataSetState::dsBrowse);
}

TEST_F(GuiGrid, ATickThroughTheModelNeverReachesTheDataSet)
{
    int changes = 0;
    Select->SetOnChange([&changes](TSelectColumn *) { ++changes; });
    const QModelIndex tick = Grid.Model()->index(5, 0);
    // Setting the check state goes to the selection column: the data set does not start editing,
    // its cursor stays on record 1, and the change event comes once.
    EXPECT_TRUE(Grid.Model()->setData(tick, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(Select->Selected(), QVariantList{Key(5)});
    EXPECT_EQ(Data.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Data.RecNo(), 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(GuiGrid, ASelectColumnTellsItsEndToTheHolderOfItsList)
{
    // Selected() returns a reference to the column's own list, so this pointer is no longer good
    // once the column is gone. The end event is the holder's chance to drop it.
    QVariantList *held = &Select->Selected();
    Select->SetOnEnd([&held](TSelectColumn *) { held = nullptr; });
    Grid.Model()->ClearColumns();
    EXPECT_EQ(held, nullptr);
}

TEST_F(GuiGrid, TheColumnMenuListsTheColumnsOnceAndHidesAtOnce)
{
    auto *header = qobject_cast<TGridHeader *>(Grid.horizontalHeader());
    ASSERT_NE(header, nullptr);
    QToolButton *menu = header->ItemMenuButton();
    ASSERT_TRUE(menu->isVisible());
    // The second opening shows that the list is not filled twice and that the column unticked in
    // the first round is still shown as unticked.
    for (int opening = 0; opening < 2; ++opening) {
        QTest::mouseClick(menu, Qt::LeftButton);
        // Found by object name below the grid, as the popup has no accessor used here.
        auto *popup = Grid.findChild<QWidget *>(QStringLiteral("ConfigColumns"));
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isVisible());
        auto *list = popup->findChild<QListWidget *>(QStringLiteral("ListColumns"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 2);
        // As tall as its entries and their frame, no blank below them.
        const int entries = list->sizeHintForRow(0) + list->sizeHintForRow(1);
        // The height may exceed the sum of the two entries by at most 8 pixels, which leaves room
        // for the frame but not for an empty line.
        EXPECT_GE(popup->height(), entries);
        EXPECT_LE(popup->height(), entries + 8);
        EXPECT_GE(popup->width(), 150);
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("title"));
        EXPECT_EQ(list->item(1)->checkState(), opening == 0 ? Qt::Checked : Qt::Unchecked);
        if (opening == 0) {
            // The column must hide as soon as its tick goes, while the popup is still open.
            list->item(1)->setCheckState(Qt::Unchecked);
            EXPECT_TRUE(Grid.isColumnHidden(1));
        }
        popup->hide();
    }
    // A column moved by its header is listed where it shows.
    Grid.horizontalHeader()->moveSection(1, 0);
    // The move put logical column 1 at visual place 0. The list follows the visual order, so title
    // is now item 0, while isColumnHidden still takes the logical index 1.
    Grid.Presentation()->ConfigureColumns(&Grid);
    auto *list = Grid.findChild<QListWidget *>(QStringLiteral("ListColumns"));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("title"));
    list->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(Grid.isColumnHidden(1));
    Grid.findChild<QWidget *>(QStringLiteral("ConfigColumns"))->hide();
}

TEST_F(GuiGrid, TheColumnMenuLeavesOutColumnsWithoutACaption)
{
    // A third column with an empty caption: the model counts it, but the menu has no text to list
    // it by.
    AddLinkGridColumn(Link, TColumnParams::Create(QStringLiteral("id")).SetCaption(QString()));
    ASSERT_EQ(Grid.Model()->ColumnCount(), 3);
    Grid.Presentation()->ConfigureColumns(&Grid);
    auto *list = Grid.findChild<QListWidget *>(QStringLiteral("ListColumns"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Select"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("title"));
    Grid.findChild<QWidget *>(QStringLiteral("ConfigColumns"))->hide();
}

// Tab moves between cells only in a grid given the "tabs" option; any other grid passes it to
// the next control and keeps its current row. Enter stays the grid's own key either way.
TEST_F(GuiGrid, TabLeavesAGridWithoutTabsAndEnterStaysInside)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    Grid.setParent(&host);
    layout->addWidget(&Grid);
    auto *next = new QLineEdit(&host);
    layout->addWidget(next);
    // The grid is the fixture's: it leaves the host before the host goes.
    struct TGiveBack
    {
        TQelGrid &Grid;
        // Declared after the host, so it is destroyed before it, also when an ASSERT returns
        // early. Otherwise the host would delete the grid as its child, although the grid is a
        // member of the fixture.
        ~TGiveBack() { Grid.setParent(nullptr); }
    } giveBack{Grid};
    host.show();
    host.activateWindow();
    // Keyboard focus, which the checks below ask for, needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    MakeCurrent(3);

    // Each round sets focus and cell anew, because the round without tabs leaves the focus in the
    // line edit. With tabs on, the current cell goes from column 0 to column 1 in the same row.
    for (const bool tabs : {false, true}) {
        Grid.setTabKeyNavigation(tabs);
        Grid.setFocus();
        Grid.setCurrentIndex(Grid.Model()->index(3, 0));
        QTest::keyClick(&Grid, Qt::Key_Tab);
        EXPECT_EQ(Grid.currentIndex().row(), 3);
        if (tabs) {
            EXPECT_TRUE(Grid.hasFocus());
            EXPECT_EQ(Grid.currentIndex().column(), 1);
        } else {
            EXPECT_TRUE(next->hasFocus());
        }
    }
    Grid.setTabKeyNavigation(false);

    // Sent as an event object of its own, so that its accepted flag can be read afterwards.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&Grid, &enter);
    EXPECT_TRUE(enter.isAccepted());
}

TEST_F(GuiGrid, TheFilterRowShowsWhileItsEventIsSetAndReportsEveryKeystroke)
{
    TStyledGrid *style = Grid.Presentation();
    auto *header = qobject_cast<TGridHeader *>(Grid.horizontalHeader());
    EXPECT_FALSE(header->FilterRow()->isVisible());
    int reports = 0;
    QObject *sender = nullptr;
    // Storing a handler under this name shows the filter row, and storing an empty value hides it
    // again.
    qel::SetStyleData(&Grid, QStringLiteral("OnFilterChanged"),
                      QVariant::fromValue(TGridNotifyEvent([&](QObject *ASender) {
                          ++reports;
                          sender = ASender;
                      })));
    EXPECT_TRUE(header->FilterRow()->isVisible());
    ASSERT_EQ(style->FilterItemCount(), 2);
    TGridHeaderFilterItem *item = style->GetHeaderFilterItem(1);
    EXPECT_EQ(item->Column(), Grid.Model()->Column(1));
    EXPECT_FALSE(item->ClearButton()->isVisible());
    QTest::keyClicks(item->Edit(), QStringLiteral("hat"));
    // One report for each letter typed, and the sender is the presentation object, not the grid.
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(sender, style);
    EXPECT_EQ(item->TextFilter(), QStringLiteral("hat"));
    EXPECT_TRUE(item->ClearButton()->isVisible());
    QTest::mouseClick(item->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(item->TextFilter(), QString());
    // The clear button empties the whole text in one step, so it adds a single report to the three
    // before.
    EXPECT_EQ(reports, 4);
    EXPECT_FALSE(item->ClearButton()->isVisible());
    qel::SetStyleData(&Grid, QStringLiteral("OnFilterChanged"), QVariant());
    EXPECT_FALSE(header->FilterRow()->isVisible());
}

TEST_F(GuiGrid, TheItemsOfAHiddenFilterRowAreStyledWhenTheRowShows)
{
    TStyledGrid *style = Grid.Presentation();
    auto *header = qobject_cast<TGridHeader *>(Grid.horizontalHeader());
    // The two added columns get indexes 2 and 3. Column 3 is hidden, so its filter item must stay
    // hidden even when the row shows.
    AddLinkGridColumn(Link, TColumnParams::Create(QStringLiteral("title")));
    AddLinkGridColumn(Link, TColumnParams::Create(QStringLiteral("id")));
    Grid.setColumnHidden(3, true);
    ASSERT_EQ(style->FilterItemCount(), 4);
    // Items made after the grid was shown wait for their row.
    EXPECT_FALSE(style->GetHeaderFilterItem(2)->testAttribute(Qt::WA_WState_Polished));
    qel::SetStyleData(&Grid, QStringLiteral("OnFilterChanged"),
                      QVariant::fromValue(TGridNotifyEvent([](QObject *) {})));
    ASSERT_TRUE(header->FilterRow()->isVisible());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(style->GetHeaderFilterItem(i)->isVisible()) << i;
    EXPECT_FALSE(style->GetHeaderFilterItem(3)->isVisible());
    // A column shown again while the row is hidden shows its item with the row.
    qel::SetStyleData(&Grid, QStringLiteral("OnFilterChanged"), QVariant());
    Grid.setColumnHidden(3, false);
    // Rebuilt while the filter row is still hidden, so the item of column 3 has to become visible
    // later, together with its row.
    style->RebuildHeader();
    qel::SetStyleData(&Grid, QStringLiteral("OnFilterChanged"),
                      QVariant::fromValue(TGridNotifyEvent([](QObject *) {})));
    EXPECT_TRUE(style->GetHeaderFilterItem(3)->isVisible());
}

// The edits of a filter row cost every list its first page: they are made when the row shows.
TEST_F(GuiGrid, AFilterRowMakesItsEditsWhenItFirstShows)
{
    TStyledGrid *style = Grid.Presentation();
    ASSERT_EQ(style->FilterItemCount(), 2);
    // findChild only looks, so the check cannot itself bring an edit into being. It gives no name,
    // so an edit under any name would be found.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(style->GetHeaderFilterItem(i)->findChild<QLineEdit *>(), nullptr) << i;
    qel::SetStyleData(&Grid, QStringLiteral("OnFilterChanged"),
                      QVariant::fromValue(TGridNotifyEvent([](QObject *) {})));
    for (int i = 0; i < 2; ++i) {
        TGridHeaderFilterItem *item = style->GetHeaderFilterItem(i);
        auto *edit = item->findChild<QLineEdit *>(QStringLiteral("edit"));
        ASSERT_NE(edit, nullptr) << i;
        EXPECT_TRUE(edit->isVisible()) << i;
        // The edit fills its item except for 2 pixels on each side: an item of 200 by 30 leaves
        // 196 by 26.
        EXPECT_EQ(edit->geometry(), item->rect().adjusted(2, 2, -2, -2)) << i;
        EXPECT_FALSE(item->ClearButton()->isVisible()) << i;
    }
}

TEST_F(GuiGrid, SortMarksFollowTheSortColumnAtTheNextStyleApplication)
{
    auto *header = qobject_cast<TGridHeader *>(Grid.horizontalHeader());
    // The header compares this tag, not the caption or the field name, with the sort column.
    Grid.Model()->Column(1)->SetTagString(QStringLiteral("title"));
    qel::SetStyleData(&Grid, QStringLiteral("sort_column"), QStringLiteral("title"));
    qel::SetStyleData(&Grid, QStringLiteral("sort_order"), true);
    // Style data alone does not change the marks; ApplyItemStyles reads it. A mark is 0 for none,
    // 'D' when sort_order is true and 'A' when it is false.
    EXPECT_EQ(header->SortMark(1), 0);
    header->ApplyItemStyles();
    EXPECT_EQ(header->SortMark(1), 'D');
    qel::SetStyleData(&Grid, QStringLiteral("sort_order"), false);
    header->ApplyItemStyles();
    EXPECT_EQ(header->SortMark(1), 'A');
    {
        // Grabs the header as drawn, to prove that the mark is painted and not just reported by
        // SortMark.
        const QImage shot = header->viewport()->grab().toImage();
        const QRect item(header->sectionViewportPosition(1), 0, header->sectionSize(1),
                         header->ItemHeight());
        // In the section's right padding, clear of the caption.
        const QPoint mark(item.right() - 3, item.center().y() + 1);
        // Only the green channel is compared; a failure prints the full colour.
        EXPECT_EQ(shot.pixelColor(mark).green(), 0x8e)
            << shot.pixelColor(mark).name().toStdString();
    }
    // An empty tag never matches, not even an empty sort column.
    qel::SetStyleData(&Grid, QStringLiteral("sort_column"), QString());
    header->ApplyItemStyles();
    EXPECT_EQ(header->SortMark(0), 0);
    EXPECT_EQ(header->SortMark(1), 0);
}

// A list setting up its columns sees each width at once and its header measured once.
TEST_F(GuiGrid, HeldColumnChangesReachTheHeaderOnceAtTheEnd)
{
    // Records the column range of each header signal, so the test sees both how many came and what
    // they covered.
    std::vector<std::pair<int, int>> headerChanges;
    QObject::connect(
        Grid.Model(), &QAbstractItemModel::headerDataChanged,
        [&](Qt::Orientation, int AFirst, int ALast) { headerChanges.emplace_back(AFirst, ALast); });
    Grid.BeginColumnChanges();
    // Held twice on purpose: holds nest, and only the End that matches the first Begin may let the
    // header signal out.
    Grid.BeginColumnChanges();
    Grid.Model()->Column(0)->SetWidth(60);
    Grid.Model()->Column(1)->SetHeader(QStringLiteral("Name"));
    Grid.Model()->Column(1)->SetWidth(180);
    // Widths are applied even while held; only the header's signal waits.
    EXPECT_EQ(Grid.columnWidth(0), 60);
    EXPECT_EQ(Grid.columnWidth(1), 180);
    Grid.EndColumnChanges();
    EXPECT_TRUE(headerChanges.empty());
    Grid.EndColumnChanges();
    // Three changes to columns 0 and 1 are joined into a single signal for the range 0 to 1.
    EXPECT_EQ(headerChanges, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(Grid.Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // Afterwards each change reaches it again.
    Grid.Model()->Column(0)->SetWidth(70);
    EXPECT_EQ(headerChanges.size(), 2u);
}

TEST_F(GuiGrid, ModelDataKeysSpreadWidthsAndReportResizes)
{
    std::vector<float> widths;
    // The handler is passed as a value under a key, and the model must recognise its exact type to
    // call it.
    Grid.Model()->SetModelData(
        QStringLiteral("on_column_resize"),
        QVariant::fromValue(TColumnResizeEvent(
            [&widths](TQelGridColumn *, float AWidth) { widths.push_back(AWidth); })));
    Grid.horizontalHeader()->resizeSection(1, 150);
    EXPECT_EQ(widths, std::vector<float>{150});
    // The link column reads the width the merchant gave.
    EXPECT_FLOAT_EQ(Link->Columns()[1]->Width(), 150);
    // A value of another type clears the handler.
    Grid.Model()->SetModelData(QStringLiteral("on_column_resize"), 5);
    Grid.horizontalHeader()->resizeSection(1, 160);
    // Still one entry: the resize to 160 came after the handler was cleared.
    EXPECT_EQ(widths.size(), 1u);

    Grid.Model()->SetModelData(QStringLiteral("autowidth"), true);
    // The viewport's width leaves out a visible scroll bar, so it is added to get the full width.
    // AutoColumnWidth takes it off again before dividing by the two columns.
    const int expected = qel::AutoColumnWidth(
        Grid.viewport()->width() +
            (Grid.verticalScrollBar()->isVisible() ? Grid.verticalScrollBar()->width() : 0),
        Grid.verticalScrollBar()->isVisible() ? Grid.verticalScrollBar()->width() : 0, 2);
    EXPECT_EQ(Grid.columnWidth(0), expected);
    EXPECT_EQ(Grid.columnWidth(1), expected);
}

// The header keeps its items' measure while only widths change, and measures again when a
// caption or the font changes what the items show.
TEST_F(GuiGrid, TheHeaderMeasuresItsItemsAgainWhenTheirCaptionsOrFontChange)
{
    auto *header = qobject_cast<TGridHeader *>(Grid.horizontalHeader());
    ASSERT_NE(header, nullptr);
    const int height = header->ItemHeight();
    ASSERT_GT(height, 0);
    // A new width alone must leave the measured height as it was.
    header->resizeSection(1, 260);
    EXPECT_EQ(header->ItemHeight(), height);

    TQelGridColumn *title = Grid.Model()->Column(1);
    ASSERT_NE(title, nullptr);
    title->SetHeader(QStringLiteral("Title\nin two lines"));
    const int twoLines = header->ItemHeight();
    EXPECT_GT(twoLines, height);
    // The size hint must follow the new item height, or the layout would keep the header at its
    // old height and cut off the second line.
    EXPECT_EQ(header->sizeHint().height(), twoLines);

    QFont larger = header->font();
    // QFontInfo gives the size really used; pixelSize() of a font set in points is -1 and could
    // not be tripled.
    larger.setPixelSize(3 * QFontInfo(larger).pixelSize());
    header->setFont(larger);
    EXPECT_GT(header->ItemHeight(), twoLines);
}

// Rows drawn over the grid's own base colour look as rows drawn over the background behind
// them, rounded frame corners included, and rows that Down moves into view by shifting pixels
// show what a fresh drawing shows.
TEST_F(GuiGrid, OpaqueRowsLookTheSameAndScrollIntoTheSamePicture)
{
    const QString sheet =
        QStringLiteral("TQelGrid { background-color: #ffffff; "
                       "alternate-background-color: #f6f8fa; border: 1px solid #d8dee4; "
                       "border-radius: 6px; }");
    // Too low for twelve rows, so the key presses below have to scroll.
    Grid.resize(400, 150);
    Grid.setStyleSheet(sheet);
    QCoreApplication::processEvents();
    // The reference picture, taken while the rows are still drawn over the background behind them.
    const QImage behind = Grid.grab().toImage();
    EXPECT_FALSE(Grid.OpaqueRows());

    // A qproperty- entry sets the Qt property of that name when the style sheet is applied to the
    // widget.
    Grid.setStyleSheet(sheet + QStringLiteral(" TQelGrid { qproperty-OpaqueRows: true; }"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(Grid.OpaqueRows());
    // This attribute tells Qt not to clear the viewport before a paint, so the grid must cover
    // each pixel itself; any gap would make the picture differ from the reference.
    EXPECT_TRUE(Grid.viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(Grid.grab().toImage(), behind);

    Grid.setFocus();
    MakeCurrent(0);
    for (int i = 0; i < Rows - 1; ++i) {
        QTest::keyClick(&Grid, Qt::Key_Down);
        // Events run after each key, so every scroll step reaches the screen separately instead of
        // ending in one full repaint.
        QCoreApplication::processEvents();
    }
    // Without real scrolling the comparison below would prove nothing.
    ASSERT_GT(Grid.verticalScrollBar()->value(), 0);
    // grabWindow reads the pixels that are on the screen, shifted ones included, while grab()
    // draws the grid afresh.
    const QImage shown = Grid.screen()->grabWindow(Grid.winId()).toImage();
    // Both go to the same format without alpha, so a difference in pixel format is not taken for a
    // difference in the picture.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
              Grid.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

// A grid whose paints a reload holds back is first shown with what lies behind it, not with
// pixels nobody painted.
TEST(GuiGridHeld, AHeldGridWithOpaqueRowsShowsWhatLiesBehindIt)
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget#behind { background-color: #ff0000; } "
                                        "TQelGrid { background-color: #ffffff; "
                                        "qproperty-OpaqueRows: true; }"));
    window.setObjectName(QStringLiteral("behind"));
    window.setAttribute(Qt::WA_StyledBackground);
    window.resize(300, 200);
    TQelGrid grid(&window);
    grid.setGeometry(20, 20, 260, 160);
    // Applies the style sheet before the window is shown, so that OpaqueRows can already be read.
    grid.ensurePolished();
    ASSERT_TRUE(grid.OpaqueRows());
    // Held before the first show, so the grid has painted nothing when the window appears.
    grid.HoldPaints(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    const QPoint inside = grid.viewport()->mapTo(&window, grid.viewport()->rect().center());
    // The middle of the viewport must be the window's red and not the grid's white.
    EXPECT_EQ(QColor(shown.pixel(inside)), QColor(0xff, 0, 0));

    // Letting go must turn updates on again and give the viewport back its opaque attribute.
    grid.HoldPaints(false);
    EXPECT_TRUE(grid.updatesEnabled());
    EXPECT_TRUE(grid.viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST_F(GuiGrid, AHiddenEditorIsDeletedLaterAndWritesNothing)
{
    const QModelIndex title = Grid.Model()->index(2, 1);
    Grid.setCurrentIndex(title);
    Grid.edit(title);
    // The open editor takes the focus, which is how the test gets hold of it.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Becomes null when the editor is deleted, so the test can tell released from deleted without
    // touching freed memory.
    QPointer<QLineEdit> alive(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(Grid.indexWidget(title));
    ASSERT_FALSE(alive.isNull()); // released, not yet deleted
    // Text that arrives after Escape must not reach the data set, although the editor still
    // exists.
    alive->setText(QStringLiteral("late text"));
    // Runs the pending deleteLater by hand, since this test does not return to an event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(Data.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Data.FieldByName(QStringLiteral("title"))->AsString(), QStringLiteral("Product 3"));
}

// ---- row height and widths as tables ----

struct RowHeightCase
{
    const char *Name;
    // A height above 0 is used and rounded up, without the floor; 0 means the default height
    // applies.
    float ModelRowHeight;
    float TextHeight;
    // Counts as at least 6.
    float Margins;
    // Lower limit for the default height only.
    int Floor;
    int Expected;
};

void PrintTo(const RowHeightCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiGridRowHeight : public ::testing::TestWithParam<RowHeightCase>
{
};

TEST_P(GuiGridRowHeight, ComputesTheDrawnHeight)
{
    const RowHeightCase &c = GetParam();
    // The default is worked out first and passed on as the fallback for a model without a row
    // height of its own.
    EXPECT_EQ(qel::GridRowHeight(c.ModelRowHeight,
                                 qel::DefaultGridRowHeight(c.TextHeight, c.Margins, c.Floor)),
              c.Expected);
}

// Worked through: 17.2 rounds up to 18. Text of 15.5 with margins of 2 gives 15.5 + 6 = 21.5, so
// 22; with margins of 10 it gives 25.5, so 26. The 22 of the last case is raised to its floor of
// 36, whereas the model height of 18 in the first case stays below the same floor.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuiGridRowHeight,
    ::testing::Values(RowHeightCase{"ModelHeightUnderTheFloorStays", 18, 16, 4, 36, 18},
                      RowHeightCase{"ModelHeightIsRoundedUp", 17.2f, 16, 4, 21, 18},
                      RowHeightCase{"MarginsAreAtLeastSix", 0, 15.5f, 2, 0, 22},
                      RowHeightCase{"LargerMarginsCount", 0, 15.5f, 10, 0, 26},
                      RowHeightCase{"TheFloorHolds", 0, 15.5f, 4, 36, 36}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(GuiGridRowHeightOfAGrid, AModelRowHeightIsUsedWithoutTheFloor)
{
    // The minimum is global and read by other grids too, so it is put back at the end.
    const int saved = GridMinRowHeight;
    GridMinRowHeight = 36;
    TQelDataSet data;
    data.AddField(QStringLiteral("title"), TFieldType::ftString, 40);
    data.Open();
    data.AppendRecord({QStringLiteral("A")});
    TQelGrid floored;
    floored.Model()->SetDataSet(&data);
    EXPECT_EQ(floored.rowHeight(0), 36);
    TQelGrid own;
    own.Model()->SetDataSet(&data);
    // A height set on the model wins over the minimum of 36.
    own.Model()->SetRowHeight(18);
    EXPECT_EQ(own.rowHeight(0), 18);
    GridMinRowHeight = saved;
}

TEST(GuiGridAutoWidth, SpreadsTheHeaderEvenly)
{
    // The scroll bar comes off first and the rest is divided, dropping the fraction: (615 - 15) /
    // 3 is 200, and 601 / 3 also gives 200. With no columns the result is 0 instead of a division
    // by zero.
    EXPECT_EQ(qel::AutoColumnWidth(615, 15, 3), 200);
    EXPECT_EQ(qel::AutoColumnWidth(616, 15, 3), 200);
    EXPECT_EQ(qel::AutoColumnWidth(600, 0, 0), 0);
}

// A data set of more fields than the link shows.
TEST(GuiGridLink, ActivatingShowsTheDataSetWithItsOwnColumnsInOneReset)
{
    qel::RegisterGridClasses();
    TQelDataSet data;
    // Five fields against two linked columns, so that a header built from the data set's fields
    // would show up as five sections.
    for (const char *field : {"id", "title", "status", "vendor", "tags"})
        data.AddField(QString::fromLatin1(field), TFieldType::ftString, 64);
    data.Open();
    data.AppendRecord({QStringLiteral("p1"), QStringLiteral("Hat")});
    TBindingsList bindings;
    TQelGrid grid;
    TLinkGridToDataSource *link = CreateLinkGridToDataSource(&bindings, &grid, &data);
    AddLinkGridColumn(
        link,
        TColumnParams::Create(QStringLiteral("id")).SetColumnStyle(QStringLiteral("SelectColumn")));
    AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("title")));
    // Counted from before the activation, so that each reset it causes is seen.
    int resets = 0;
    int mostSections = 0;
    QObject::connect(grid.Model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    // Keeps the highest count, because a header that showed five sections for a moment and then
    // two would look right at the end.
    QObject::connect(grid.horizontalHeader(), &QHeaderView::sectionCountChanged,
                     [&](int, int ACount) { mostSections = std::max(mostSections, ACount); });
    link->SetActive(true);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(mostSections, 2) << "the header never shows every field of the data set";
    EXPECT_EQ(grid.Presentation()->FilterItemCount(), 2);
    EXPECT_EQ(grid.Model()->index(0, 1).data().toString(), QStringLiteral("Hat"));
    EXPECT_NE(grid.Model()->SelectColumn(), nullptr);
    // A column added to the active link rebuilds them all, still over the same rows.
    AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("vendor")));
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(grid.Model()->columnCount(), 3);
    EXPECT_EQ(grid.Model()->rowCount(), 1);
}

// ---- cells by name ----

class TColumnBadge : public TQelGridColumn
{
    Q_OBJECT

public:
    using TQelGridColumn::TQelGridColumn;
};

// Draws like the default delegate but counts its calls, which proves that the grid really paints
// through the cell it found by name.
class TCellBadge : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
               const QModelIndex &AIndex) const override
    {
        // paint is const, so the count cannot be an ordinary member.
        ++Painted;
        QStyledItemDelegate::paint(APainter, AOption, AIndex);
    }
    // Shared by all instances; the test sets it to 0 before the drawing it wants to count.
    static inline int Painted = 0;
};

TEST(GuiGridCells, AnUnknownColumnTypeIsDrawnByTheCellRegisteredUnderItsName)
{
    qel::RegisterGridClasses();
    auto &registry = qel::TClassRegistry::Instance();
    registry.Register<TColumnBadge>(QStringLiteral("ColumnBadge"));
    // The cell's name comes from the column's class name, with Cell in place of Column.
    EXPECT_EQ(TQelGridColumn::CellClassName(QStringLiteral("TColumnBadge")),
              QStringLiteral("TCellBadge"));

    TQelDataSet data;
    data.AddField(QStringLiteral("status"), TFieldType::ftString, 20);
    data.Open();
    data.AppendRecord({QStringLiteral("ACTIVE")});
    TBindingsList bindings;
    TQelGrid grid;
    TLinkGridToDataSource *link = CreateLinkGridToDataSource(&bindings, &grid, &data);
    AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("status"))
                                .SetColumnStyle(QStringLiteral("ColumnBadge")));
    link->SetActive(true);
    // No cell class yet: the default drawing.
    EXPECT_EQ(grid.itemDelegateForColumn(0), nullptr);

    // Registered through a function that passes on the parent, so the delegate belongs to the
    // object that asked for it.
    registry.Register(QStringLiteral("TCellBadge"),
                      [](QObject *AParent) -> QObject * { return new TCellBadge(AParent); });
    // The cell class is looked up while columns are built, so switching the link off and on makes
    // the grid find the new registration.
    link->SetActive(false);
    link->SetActive(true);
    ASSERT_NE(qobject_cast<TCellBadge *>(grid.itemDelegateForColumn(0)), nullptr);
    grid.resize(300, 200);
    TCellBadge::Painted = 0;
    // Draws the grid at once, so the count can be read on the next line without waiting for
    // events.
    grid.grab();
    EXPECT_GT(TCellBadge::Painted, 0);
    // The registry is shared by the whole program, so the names used here are taken out again for
    // the tests that follow.
    registry.Unregister(QStringLiteral("TCellBadge"));
    registry.Unregister(QStringLiteral("ColumnBadge"));
}

TEST(GuiGridCells, TheGridAndItsColumnsAreCreatedByName)
{
    qel::RegisterGridClasses();
    auto &registry = qel::TClassRegistry::Instance();
    // Created without a parent, so nothing else deletes it and the test owns it.
    std::unique_ptr<TQelGrid> grid(registry.CreateAs<TQelGrid>(QStringLiteral("TQelGrid")));
    EXPECT_NE(grid, nullptr);
    // The same names that SetColumnStyle takes; each must create an object that is a
    // TQelGridColumn, or CreateAs would not return one.
    for (const char *style : {"StringColumn", "CheckColumn", "SelectColumn", "IntegerColumn",
                              "FloatColumn", "CurrencyColumn"}) {
        std::unique_ptr<TQelGridColumn> column(
            registry.CreateAs<TQelGridColumn>(QString::fromLatin1(style)));
        EXPECT_NE(column, nullptr) << style;
    }
}
} // namespace

#include "GuiGridTest.moc"
