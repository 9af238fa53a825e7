/*
 * Checks shared GUI parts against real Qt widgets: the image list and style book, grid column
 * sizing, list box hot-tracking, path icons on items and buttons, and the master/detail view. The
 * sizing and hot-tracking tests go through process-wide Instance() registries keyed by widget. A
 * test registers a widget, drives it with a resize or a mouse move, then reads back section sizes
 * or style names. Because those registries outlive a test, the fixtures remove their widget in
 * TearDown, and two separate tests check that a freed widget drops out by itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "ExportTestSupport.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Graphics.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Objects.h"
#include "Qel.Logs.h"
#include "Qel.Services.h"
#include "Shopify.Data.Styles.h"
#include "Shopify.FMX.Classes.h"

namespace {
TEST(GuiDataStyles, NineteenImagesInOrderAtBothSizes)
{
    // Constructing the object is enough to make it the one that Instance() returns.
    TdmStyles styles;
    EXPECT_EQ(TdmStyles::Instance(), &styles);
    const QStringList expected{QStringLiteral("back"),     QStringLiteral("back_all"),
                               QStringLiteral("forward"),  QStringLiteral("forward_all"),
                               QStringLiteral("details"),  QStringLiteral("seo"),
                               QStringLiteral("options"),  QStringLiteral("collactions"),
                               QStringLiteral("media"),    QStringLiteral("conditions"),
                               QStringLiteral("quantity"), QStringLiteral("location"),
                               QStringLiteral("address"),  QStringLiteral("about"),
                               QStringLiteral("edit"),     QStringLiteral("delete"),
                               QStringLiteral("add"),      QStringLiteral("mass_changer"),
                               QStringLiteral("export")};
    qel::TImageList *images = styles.ImageList();
    // Stops the test on a wrong count, so the loop below does not ask for names and icons past the
    // end of the list.
    ASSERT_EQ(images->Count(), 19);
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(images->Name(i), expected.at(i));
        EXPECT_EQ(styles.ImageIndex(expected.at(i)), i);
        const QList<QSize> sizes = images->Icon(i).availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(32, 32)) && sizes.contains(QSize(16, 16)))
            << qPrintable(expected.at(i));
    }
    // Lookup needs the exact name: "add" is the seventeenth entry, so index 16, while
    // "collections" gives -1 because the entry at index 7 is spelled "collactions". An empty name
    // gives -1 too.
    EXPECT_EQ(styles.ImageIndex(QStringLiteral("add")), 16);
    EXPECT_EQ(styles.ImageIndex(QStringLiteral("collections")), -1);
    EXPECT_EQ(styles.ImageIndex(QString()), -1);
    // The style book applies to every window.
    EXPECT_TRUE(styles.QelStyleBook()->UseStyleManager());
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
}

// A picture is read when it is first asked for: a missing one is logged then, once per size.
TEST(GuiDataStyles, AMissingImageIsLoggedWhenFirstAskedFor)
{
    Log::Finalize();
    auto log = std::make_shared<qel::test::TCaptureLog>();
    TQelServices::Add<ILoggingService>(log);
    // Counts captured lines that mention the missing picture, so unrelated log output does not
    // disturb the checks.
    const auto missing = [&log] {
        return log->Lines().filter(QStringLiteral("no_such_image")).size();
    };
    const QIcon icon = TdmStyles::ListImage(QStringLiteral("no_such_image"));
    // Building the icon alone must not touch the resource, hence no line yet.
    EXPECT_EQ(missing(), 0);
    EXPECT_TRUE(icon.isNull());
    EXPECT_TRUE(icon.pixmap(16).isNull());
    // The count is taken after both isNull() and pixmap(), so it fixes the total at two, one for
    // 32 and one for 16, and not which of the two calls did the reading.
    EXPECT_EQ(missing(), 2);
    TQelServices::Remove(ILoggingService::IID());
    Log::Finalize();

    const QImage drawn = TdmStyles::ListImage(QStringLiteral("add")).pixmap(32).toImage();
    const QImage source = qel::ResourcePng(QStringLiteral(":/imagelist/add_32"));
    // Without this guard two null images would compare equal and the test would pass with no
    // picture at all.
    ASSERT_FALSE(source.isNull());
    // A pixmap turned back into an image may use another pixel format, so it is converted to the
    // source's format before the comparison.
    EXPECT_EQ(drawn.convertToFormat(source.format()), source);
}

// One column's declared width and limits.
struct WidthColumn
{
    // Acts as a weight as well as a width: the column's first share of the grid is DefWidth
    // divided by the sum of the declared widths. MinWidth and MaxWidth then clamp that share.
    int DefWidth;
    int MinWidth;
    int MaxWidth;
};

struct WidthCase
{
    const char *Name;
    std::vector<WidthColumn> Columns;
    int GridWidth;
    // Section sizes in column order. Their sum may fall short of GridWidth when limits or rounding
    // leave pixels over.
    std::vector<int> Expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of the raw bytes of the struct, so it has to stay in the same namespace as
// WidthCase.
void PrintTo(const WidthCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// A shown grid over a two-row data set, linked with one column per declared width; its viewport
// is exactly as wide as the grid.
class GuiGridAutoWidth : public ::testing::TestWithParam<WidthCase>
{
protected:
    void SetUp() override
    {
        qel::RegisterGridClasses();
        FGrid.setFrameShape(QFrame::NoFrame);
        FGrid.verticalHeader()->hide();
        FGrid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FGrid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Qt's header has a minimum section size of its own that could override a small expected
        // width. Lowered to 1, it leaves the declared limits in charge.
        FGrid.horizontalHeader()->setMinimumSectionSize(1);
        FGrid.resize(100, 200);
        // Qt holds back resize events for a hidden widget until it is shown. The tests read widths
        // straight after resize(), so the grid must be shown first.
        FGrid.show();
    }
    // Runs while FGrid still exists, because TearDown comes before the fixture's members are
    // destroyed.
    void TearDown() override { TGridAutoWidth::Instance().Remove(&FGrid); }
    // Creates fields f0, f1 and so on, opens the data set and appends a record with "x" in each
    // field. The columns are described while the link is being prepared, and SetActive comes last
    // so that the grid is filled from the complete column list. The caller registers the returned
    // link itself.
    TLinkGridToDataSource *Link(const std::vector<WidthColumn> &AColumns)
    {
        for (size_t i = 0; i < AColumns.size(); ++i)
            FData.AddField(QStringLiteral("f%1").arg(i), TFieldType::ftString, 20);
        FData.Open();
        FData.AppendRecord(QVariantList(int(AColumns.size()), QStringLiteral("x")));
        TLinkGridToDataSource *link = CreateLinkGridToDataSource(&FBindings, &FGrid, &FData);
        for (size_t i = 0; i < AColumns.size(); ++i)
            AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("f%1").arg(i))
                                        .SetWidth(AColumns[i].DefWidth)
                                        .SetMinWidth(AColumns[i].MinWidth)
                                        .SetMaxWidth(AColumns[i].MaxWidth));
        link->SetActive(true);
        return link;
    }
    // Reads the real header sections rather than the link's column settings, so the tests see what
    // the user would see.
    std::vector<int> Widths() const
    {
        std::vector<int> widths;
        for (int i = 0; i < FGrid.horizontalHeader()->count(); ++i)
            widths.push_back(FGrid.horizontalHeader()->sectionSize(i));
        return widths;
    }

    // Members are destroyed in reverse order, so the data set outlives both the bindings and the
    // grid that were linked to it.
    TQelDataSet FData;
    TBindingsList FBindings;
    TQelGrid FGrid;
};

// The grid is registered at width 100 and then resized, so the resize event is what triggers the
// sharing. Pixels cut from or added to clamped columns are settled in equal parts among the
// others, not by weight. In the last case 992/525 gives the free columns about 472 and 274, the
// fixed ones free about 116, and half of that each leads to 530 and 331.
TEST_P(GuiGridAutoWidth, ColumnsShareTheWidth)
{
    const WidthCase &c = GetParam();
    TGridAutoWidth::Instance().Add(&FGrid, Link(c.Columns));
    FGrid.resize(c.GridWidth, 200);
    EXPECT_EQ(Widths(), c.Expected);
}

// Worked cases: with a maximum of 150, three equal shares of 300 become 150, and the 150 left over
// adds 75 to each of the others, giving 375. With a minimum of 200, two shares of 150 become 200
// and 100. At 201 the shares are 100.5; the first is cut to 100 and the second rounds up to 101.
// In GrowthIsClampedToo the second column reaches 375 and is cut to 350, and those 25 pixels are
// not handed out again, so the sum is 875 of 900.
INSTANTIATE_TEST_SUITE_P(
    Gui, GuiGridAutoWidth,
    ::testing::Values(
        WidthCase{"WiderGridScalesEvenly",
                  {{100, 20, 800}, {200, 20, 800}, {300, 20, 800}},
                  1200,
                  {200, 400, 600}},
        WidthCase{"MaximumGivesExcessToOthers",
                  {{100, 20, 150}, {100, 20, 800}, {100, 20, 800}},
                  900,
                  {150, 375, 375}},
        WidthCase{"MinimumTakesFromOthers", {{100, 200, 800}, {100, 20, 800}}, 300, {200, 100}},
        WidthCase{"DeficitIsRoundedUp", {{100, 20, 100}, {100, 20, 800}}, 201, {100, 101}},
        WidthCase{"AllClampedSpreadNothing", {{100, 20, 50}, {100, 20, 50}}, 400, {50, 50}},
        WidthCase{"GrowthIsClampedToo",
                  {{100, 20, 150}, {100, 20, 350}, {100, 20, 800}},
                  900,
                  {150, 350, 375}},
        WidthCase{"ZeroWidthChangesNothing", {{100, 20, 800}, {100, 20, 800}}, 0, {100, 100}},
        WidthCase{"FixedColumnsLeaveTheirShareToOthers",
                  {{50, 50, 50}, {250, 20, 800}, {80, 80, 80}, {145, 20, 800}},
                  992,
                  {50, 530, 80, 331}}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// TEST_F on a parameterized fixture runs without a parameter, so this test and the ones below must
// not call GetParam().
TEST_F(GuiGridAutoWidth, SecondRegistrationKeepsTheFirst)
{
    TLinkGridToDataSource *link = Link({{100, 20, 800}, {300, 20, 800}});
    TGridAutoWidth::Instance().Add(&FGrid, link);
    TLinkGridToDataSource other(&FGrid, &FData);
    TGridAutoWidth::Instance().Add(&FGrid, &other);
    FGrid.resize(400, 200);
    EXPECT_EQ(Widths(), (std::vector<int>{100, 300}));
    // Removed, the grid keeps what it has.
    TGridAutoWidth::Instance().Remove(&FGrid);
    // At 800 the registered grid would have gone to 200 and 600; unchanged sections show that
    // resizes are no longer followed.
    FGrid.resize(800, 200);
    EXPECT_EQ(Widths(), (std::vector<int>{100, 300}));
}

TEST_F(GuiGridAutoWidth, ApplyFillsTheWidthWithoutAResize)
{
    // The grid has its size before its columns come, as a list shown again has.
    FGrid.resize(800, 200);
    // The declared widths add up to 400, so Apply doubles them to fill 800.
    TGridAutoWidth::Instance().Add(&FGrid, Link({{100, 20, 800}, {300, 20, 800}}));
    TGridAutoWidth::Instance().Apply(&FGrid);
    EXPECT_EQ(Widths(), (std::vector<int>{200, 600}));
}

TEST_F(GuiGridAutoWidth, AScrollBarThatComesSharesTheNarrowerViewport)
{
    TGridAutoWidth::Instance().Add(&FGrid, Link({{100, 20, 800}, {100, 20, 800}}));
    FGrid.resize(400, 200);
    ASSERT_EQ(Widths(), (std::vector<int>{200, 200}));
    FGrid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll bar's width depends on the platform style, so the expected widths are computed
    // from the measured viewport. The grid's outer width stays 400, which means the sharing has to
    // follow the viewport and not the grid.
    const int viewport = FGrid.viewport()->width();
    ASSERT_LT(viewport, 400);
    EXPECT_EQ(Widths(), (std::vector<int>{viewport / 2, viewport / 2}));
}

// Deleting without Remove must clear the entry; otherwise the registry would keep a dangling key
// that a later widget at the same address could match.
TEST(GuiGridAutoWidthFree, FreedGridLeavesTheRegistry)
{
    auto *grid = new TQelGrid;
    TLinkGridToDataSource link(grid, nullptr);
    TGridAutoWidth::Instance().Add(grid, &link);
    EXPECT_TRUE(TGridAutoWidth::Instance().IsRegistered(grid));
    delete grid;
    EXPECT_FALSE(TGridAutoWidth::Instance().IsRegistered(grid));
}

// A shown list box of three path-icon items with hot-tracking.
class GuiListBoxHotTrack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *text : {"Products", "Collections", "Locations"})
            FItems.push_back(TQelListBoxItem::Add(&FList, QString::fromLatin1(text),
                                                  QStringLiteral("PATH_ADD")));
        FList.resize(240, 200);
        FList.show();
        // Item rectangles and mouse events are reliable only once the window is on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FList));
        TListBoxHotTrack::Instance().ApplyHotTrack(&FList, QStringLiteral("hot"),
                                                   QStringLiteral("def"));
    }
    void TearDown() override { TListBoxHotTrack::Instance().Remove(&FList); }
    QStringList Styles() const
    {
        QStringList styles;
        for (const TQelListBoxItem *item : FItems)
            styles << item->StyleLookup();
        return styles;
    }
    // The result is in viewport coordinates, which is why the tests send mouse moves to the
    // viewport and not to the list box.
    QPoint Centre(int ARow) const { return FList.visualItemRect(FList.item(ARow)).center(); }

    QListWidget FList;
    // Plain pointers kept in row order, so Styles() lists the looks from top to bottom.
    std::vector<TQelListBoxItem *> FItems;
};

TEST_F(GuiListBoxHotTrack, StylesFollowTheMouse)
{
    QTest::mouseMove(FList.viewport(), Centre(1));
    EXPECT_EQ(Styles(),
              (QStringList{QStringLiteral("def"), QStringLiteral("hot"), QStringLiteral("def")}));
    QTest::mouseMove(FList.viewport(), Centre(2));
    EXPECT_EQ(Styles(),
              (QStringList{QStringLiteral("def"), QStringLiteral("def"), QStringLiteral("hot")}));

    // A selected item keeps its own look.
    FList.setCurrentRow(0);
    // The move off row 2 must still reset that row, though the row now under the mouse is selected
    // and gets no hot look.
    QTest::mouseMove(FList.viewport(), Centre(0));
    EXPECT_EQ(Styles(),
              (QStringList{QStringLiteral("def"), QStringLiteral("def"), QStringLiteral("def")}));
    QTest::mouseMove(FList.viewport(), Centre(1));
    EXPECT_EQ(Styles(),
              (QStringList{QStringLiteral("def"), QStringLiteral("hot"), QStringLiteral("def")}));

    // Sending the event directly stands for the pointer leaving, without depending on where the
    // real pointer is.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(FList.viewport(), &leave);
    EXPECT_EQ(Styles(),
              (QStringList{QStringLiteral("def"), QStringLiteral("def"), QStringLiteral("def")}));
}

TEST_F(GuiListBoxHotTrack, SecondRegistrationKeepsTheFirst)
{
    TListBoxHotTrack::Instance().ApplyHotTrack(&FList, QStringLiteral("other"),
                                               QStringLiteral("plain"));
    QTest::mouseMove(FList.viewport(), Centre(0));
    EXPECT_EQ(FItems[0]->StyleLookup(), QStringLiteral("hot"));
}

TEST(GuiListBoxHotTrackFree, FreedListBoxLeavesTheRegistry)
{
    auto *list = new QListWidget;
    TListBoxHotTrack::Instance().ApplyHotTrack(list, QStringLiteral("hot"), QStringLiteral("def"));
    EXPECT_TRUE(TListBoxHotTrack::Instance().IsRegistered(list));
    delete list;
    EXPECT_FALSE(TListBoxHotTrack::Instance().IsRegistered(list));
}

TEST(GuiListBoxItem, IconNameOfBlanksTouchesNoIconPart)
{
    TQelListBoxItem item;
    auto *path = qobject_cast<qel::TPath *>(qel::FindStylePart(&item, QStringLiteral("ImgPath")));
    auto *holder = qobject_cast<QWidget *>(qel::FindStylePart(&item, QStringLiteral("lImgPath")));
    ASSERT_TRUE(path && holder);
    // A marker value: if it is still there after the blank name, the path data was not written.
    path->SetData(QStringLiteral("M0 0"));
    item.SetImagePathName(QStringLiteral("   "));
    EXPECT_EQ(path->Data(), QStringLiteral("M0 0"));
    // The item is never shown, so isVisible() would be false in any case; isHidden() tells whether
    // the part itself was hidden.
    EXPECT_TRUE(holder->isHidden());

    item.SetImagePathName(QStringLiteral("PATH_ADD"));
    EXPECT_FALSE(path->Data().isEmpty());
    EXPECT_FALSE(holder->isHidden());
    // Unlike a blank name, an unknown one does write: it empties the path data and hides the
    // holder again.
    item.SetImagePathName(QStringLiteral("PATH_NO_SUCH_ICON"));
    EXPECT_TRUE(path->Data().isEmpty());
    EXPECT_TRUE(holder->isHidden());
}

// The parts are plain children carrying the object names ImgPath, Img and text. With an icon the
// text gets a left margin of 24; without one both icon parts are hidden and the margin returns to
// 0.
TEST(GuiButtonPathIcon, IconPartsFollowTheIcon)
{
    QPushButton button;
    auto *path = new qel::TPath(&button, QStringLiteral("ImgPath"));
    auto *img = new QWidget(&button);
    img->setObjectName(QStringLiteral("Img"));
    auto *text = new QWidget(&button);
    text->setObjectName(QStringLiteral("text"));
    SetButtonPathIcon(&button, QStringLiteral("PATH_ADD"));
    EXPECT_FALSE(path->Data().isEmpty());
    EXPECT_FALSE(path->isHidden());
    EXPECT_FALSE(img->isHidden());
    EXPECT_EQ(qel::ControlMargins(text).left(), 24);
    SetButtonPathIcon(&button, QString());
    EXPECT_TRUE(path->Data().isEmpty());
    EXPECT_TRUE(path->isHidden());
    EXPECT_TRUE(img->isHidden());
    EXPECT_EQ(qel::ControlMargins(text).left(), 0);
}

TEST(GuiMultiView, MasterButtonTogglesAndOverlapWaitsWhileHidden)
{
    TQelMultiView view;
    view.resize(800, 600);
    view.SetMasterWidth(250);
    // No show() has been called yet, and the default mode still toggles at once; the overlap mode
    // below does not.
    view.CallMasterButtonClick();
    EXPECT_TRUE(view.IsShowed());
    EXPECT_EQ(view.DetailPanel()->x(), 250); // pushed aside
    view.CallMasterButtonClick();
    EXPECT_FALSE(view.IsShowed());
    EXPECT_EQ(view.DetailPanel()->x(), 0);

    view.SetMode(TQelMultiView::TDrawerMode::Overlap);
    EXPECT_NE(dynamic_cast<TQelMultiViewDrawerOverlapPresentation *>(view.Presentation()), nullptr);
    view.hide();
    view.CallMasterButtonClick();
    EXPECT_FALSE(view.IsShowed());
    view.show();
    // If the click made while hidden had been kept and carried out on show(), this one would
    // toggle the master closed again.
    view.CallMasterButtonClick();
    EXPECT_TRUE(view.IsShowed());
    EXPECT_EQ(view.DetailPanel()->x(), 0); // lies over the detail
}
} // namespace
