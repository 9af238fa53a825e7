/*
 * Tests the products list of the running program with real clicks and keys against an emulated
 * store. The WinProductsTest fixture leaves each of its tests on a settled first page of 50 rows
 * out of 120 products; the tests then act on the widgets and compare the grid, the footer, the
 * view models and the store's request log. Requests are counted from FMark on, so Mark stands
 * right before the action that is measured. The frames test starts from the bare harness instead,
 * because it has to look at the list before the event loop has laid it out.
 */
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "Child.Products.h"
#include "Frame.Filter.Products.h"
#include "Frame.Progress.h"
#include "PaintCounter.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.Grid.Styles.h"
#include "Shopify.Grid.Thumbs.h"
#include "Shopify.Model.Product.Data.h"
#include "Shopify.ViewModel.FilterCriteria.h"
#include "Shopify.ViewModel.Products.h"
#include "View.Main.h"
#include "WinHarness.h"

namespace {
// The products list opened from the menu of the running program.
class WinProductsTest : public qel::WinHarnessTest
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can take an open
    // list with 50 rows for granted. The 120 products make three pages, 50, 50 and 20, which gives
    // the paging test a second page to go to.
    void SetUp() override
    {
        qel::WinHarnessTest::SetUp();
        ASSERT_TRUE(Emulator().Reset(1, 120));
        ASSERT_TRUE(StartProgram());
        ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aProducts")));
        ASSERT_TRUE(WaitFor([this] { return List() != nullptr; }));
        ASSERT_TRUE(WaitListed());
    }

    // Null while a view of another type is the active one, which is what SetUp waits out before it
    // uses the list.
    TChildProducts *List() const
    {
        return qobject_cast<TChildProducts *>(MainView()->ActiveView());
    }
    TQelGrid *Grid() const { return List()->Grid(); }
    // Waits for a full page: no request running and exactly 50 rows. It suits only results of 50
    // products or more; for others there is WaitRefreshed.
    bool WaitListed()
    {
        return WaitFor(
            [this] {
                TViewModelProducts *model = List()->ProductsViewModel();
                return model && !model->RefreshTask() && Grid()->Model()->rowCount() == 50;
            },
            20000);
    }
    // Looks only at the running request, not at the rows. It returns at once when no request has
    // been started, so the action before it must have begun one.
    bool WaitRefreshed()
    {
        return WaitFor([this] { return !List()->ProductsViewModel()->RefreshTask(); }, 20000);
    }
    // The point is in viewport coordinates, to match the viewport that Tick clicks. The row has to
    // be in view, as nothing scrolls to it.
    QPoint TickCell(int ARow) const
    {
        return Grid()->visualRect(Grid()->Model()->index(ARow, 0)).center();
    }
    void Tick(int ARow, Qt::KeyboardModifiers AModifiers = {})
    {
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, AModifiers, TickCell(ARow));
    }
    QString Footer() const { return List()->FooterLabel()->text(); }
    void ClickSelectAll()
    {
        // The point is given because QTest would otherwise click the middle of the widget, which
        // in a wide check box can lie beyond the box and its text.
        QTest::mouseClick(List()->CheckBoxSel(), Qt::LeftButton, {}, QPoint(8, 8));
    }
    // The GraphQL documents of the list's page requests (50 rows) since the last mark; the
    // background cache filler asks for pages of its own at any time.
    QStringList ProductQueries() const
    {
        QStringList queries;
        const QJsonArray requests = StoreRequests();
        for (qsizetype i = FMark; i < requests.size(); ++i) {
            const QString query = QueryOf(requests.at(i));
            // The cache filler asks for pages of 100, so its documents do not contain this text.
            if (query.contains(QLatin1String("products(first: 50")))
                queries << query;
        }
        return queries;
    }
    // Counts requests, not occurrences: a document that names the mutation twice still adds one.
    // The parenthesis ends the name, so productDelete does not count "productDeleteMedia(".
    int Mutations(const QString &AName) const
    {
        int count = 0;
        const QJsonArray requests = StoreRequests();
        for (qsizetype i = FMark; i < requests.size(); ++i)
            count += QueryOf(requests.at(i)).contains(AName + QLatin1Char('(')) ? 1 : 0;
        return count;
    }
    void Mark() { FMark = StoreRequests().size(); }
    // A pixel of the cell's text in that colour.
    bool CellHasColour(const QImage &AGrab, const QRect &ACell, const QColor &AColour) const
    {
        // The cell's rectangle indexes the picture directly, so the picture has to be of the same
        // viewport with one image pixel to each widget pixel. QRect's bottom and right are still
        // inside the rectangle, hence the <=.
        for (int y = ACell.top(); y <= ACell.bottom(); ++y)
            for (int x = ACell.left(); x <= ACell.right(); ++x) {
                const QColor pixel = AGrab.pixelColor(x, y);
                // Smoothed text seldom has the exact colour, so each channel may be off by up to
                // 39: for a red of 200, 161 to 239 pass. Pure white is ruled out, or the
                // background would match a very pale colour.
                if (std::abs(pixel.red() - AColour.red()) < 40 &&
                    std::abs(pixel.green() - AColour.green()) < 40 &&
                    std::abs(pixel.blue() - AColour.blue()) < 40 && pixel != QColor(Qt::white))
                    return true;
            }
        return false;
    }

    qsizetype FMark = 0;
};

TEST_F(WinProductsTest, ListShowsFiftyProductsWithThumbnailsAndStatusColours)
{
    auto *thumbs = dynamic_cast<TGridThumbsItem *>(List()->ProductsViewModel()->GridThumbs());
    ASSERT_NE(thumbs, nullptr);
    // The thumbnails come in after the list: the page's pictures all settle, some real.
    ASSERT_TRUE(WaitFor(
        [&] {
            // The text of column 1 is the key of the row's thumbnail. Images compare by their
            // pixels: one row that still has the loading picture keeps the wait going, and the
            // picture for "none" is settled but does not count as real.
            int real = 0;
            for (int row = 0; row < Grid()->Model()->rowCount(); ++row) {
                const QImage *picture =
                    thumbs->GetThumb(Grid()->Model()->index(row, 1).data().toString());
                if (picture && *picture == thumbs->BitmapLoad())
                    return false;
                real += picture && *picture != thumbs->BitmapNo() ? 1 : 0;
            }
            return real > 0;
        },
        20000));
    Pump(300);
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinProductsTest.List")));
    // The columns fill the grid's width, give or take the rounding of each column.
    EXPECT_LE(std::abs(qel::ShownColumnsWidth(Grid()) - Grid()->viewport()->width()),
              Grid()->Model()->ColumnCount());
    // The first row of every status, scrolled into view, shows in its colour.
    QStringList seen;
    for (int row = 0; row < Grid()->Model()->rowCount(); ++row) {
        const QModelIndex index = Grid()->Model()->index(row, 3);
        const QString status = index.data().toString();
        if (seen.contains(status))
            continue;
        seen << status;
        // Scrolling moves the cell, so its rectangle is taken only after the scroll and the pump,
        // and the grab after that.
        Grid()->scrollTo(index);
        Pump(100);
        const QRect cell = Grid()->visualRect(index);
        // The whole cell must lie in the viewport, because the colour search reads the grab at
        // every point of it.
        ASSERT_TRUE(Grid()->viewport()->rect().contains(cell)) << status.toStdString();
        const QImage grab = Grid()->viewport()->grab().toImage();
        EXPECT_TRUE(CellHasColour(grab, cell, TColumnStatus::StatusColor(status)))
            << status.toStdString();
    }
    // Without this a page whose products all had one status would pass after a single colour
    // check.
    EXPECT_GE(seen.size(), 3);
}

TEST_F(WinProductsTest, AFilteredSecondPageAsksAfterTheFirstPagesLastEdge)
{
    List()->ToggleFilter();
    TFrameFilterProducts *filter = List()->Filter();
    // With all three statuses ticked the list is filtered and still has enough products for a full
    // first page, which WaitListed needs.
    filter->CheckActive()->SetIsChecked(true);
    filter->CheckDraft()->SetIsChecked(true);
    filter->CheckArchived()->SetIsChecked(true);
    QTest::mouseClick(filter->ButtonApply(), Qt::LeftButton);
    ASSERT_TRUE(WaitListed());
    // The cursor is read while the first page is shown, before the switch of page can change what
    // the pagination holds.
    const QString cursor = List()->ProductsViewModel()->Pagination()->GetPageCursor(0);
    ASSERT_FALSE(cursor.isEmpty());
    auto *pages = List()->findChild<QComboBox *>(QStringLiteral("cbPages"));
    ASSERT_NE(pages, nullptr);
    // Page 2 can be chosen only once the box offers it.
    ASSERT_TRUE(WaitFor([pages] { return pages->isVisible() && pages->count() >= 2; }));
    // Marked after the filtered first page has come, so the one request expected below is that of
    // the second page.
    Mark();
    pages->setCurrentIndex(pages->findText(QStringLiteral("2")));
    ASSERT_TRUE(WaitRefreshed());
    const QStringList queries = ProductQueries();
    ASSERT_EQ(queries.size(), 1) << queries.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(queries.first().contains(QStringLiteral("after: \"%1\"").arg(cursor)))
        << queries.first().toStdString();
}

// The list's loading overlay.
TFrameProgress *Overlay(TChildProducts *AList)
{
    // Searches all descendants and gives null when there is none, so the tests assert the result
    // before they use it.
    return AList->findChild<TFrameProgress *>();
}

// A page the cache serves is on the screen without the overlay ever painted over the list.
TEST_F(WinProductsTest, APageFromTheCacheComesWithoutTheOverlay)
{
    TFrameProgress *overlay = Overlay(List());
    ASSERT_NE(overlay, nullptr);
    // The counter is in place before the refresh, so a paint during the call itself would be
    // counted too.
    const qel::test::TPaintCounter paints(overlay);
    Mark();
    List()->ProductsViewModel()->Refresh();
    // Checked straight after the call, before the loop runs: a page from the cache leaves no
    // request behind, while one from the store would still be under way.
    EXPECT_EQ(List()->ProductsViewModel()->RefreshTask(), nullptr) << "the page was not cached";
    EXPECT_FALSE(overlay->isVisible());
    // Paints are delivered by the event loop. Without this time for them the count of zero would
    // prove nothing.
    Pump(200);
    EXPECT_EQ(paints.Paints(), 0);
    EXPECT_EQ(Grid()->Model()->rowCount(), 50);
    EXPECT_TRUE(ProductQueries().isEmpty());
}

// While the list waits for the store the overlay is painted at once, and goes with the reply.
TEST_F(WinProductsTest, TheOverlayShowsWhileTheListWaitsForTheStore)
{
    // The delay is set before the refresh is triggered, so the request is held back long enough to
    // look at the overlay in between.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("delay"), 1, QStringLiteral("/admin/"),
                                 Stretched(1500), QStringLiteral("getNodeByIDs")));
    TFrameProgress *overlay = Overlay(List());
    ASSERT_NE(overlay, nullptr);
    const qel::test::TPaintCounter paints(overlay);
    List()->findChild<QAction *>(QStringLiteral("ActionRefresh"))->trigger();
    ASSERT_NE(List()->ProductsViewModel()->RefreshTask(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return paints.Paints() > 0; }, 1000));
    // The request must still be running after the first paint. If the reply had come by now, the
    // checks of the overlay below would not be about the waiting state.
    EXPECT_NE(List()->ProductsViewModel()->RefreshTask(), nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->IsAnimating());
    ASSERT_TRUE(WaitRefreshed());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(Grid()->Model()->rowCount(), 50);
}

// The products list opened from its menu action, before the loop has run once.
class WinProductsFramesTest : public qel::WinHarnessTest
{
};

// Holds the paints of the products grid, which make the frames beside it: a quick start
// paints the grid before the program is up, and the frames would be made before the test
// holds the list.
class TGridPaintHold : public QObject
{
public:
    // A filter on the application sees the events of its widgets before they do. The hold lasts
    // exactly as long as this object.
    TGridPaintHold() { qApp->installEventFilter(this); }
    ~TGridPaintHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // Only paints are held; other events go through, so the program starts up and handles its
        // input as usual.
        if (AEvent->type() != QEvent::Paint)
            return false;
        const auto *widget = qobject_cast<QWidget *>(AWatched);
        QWidget *area = widget ? widget->parentWidget() : nullptr;
        // Returning true swallows the paint. It is held only for direct children of a grid, such
        // as its viewport, and only inside the products list, so grids elsewhere in the program
        // still paint.
        return qobject_cast<TQelGrid *>(area) && IsInProducts(area);
    }

private:
    static bool IsInProducts(const QWidget *AWidget)
    {
        // The walk starts at the widget itself and ends without a match at the top of the parent
        // chain.
        for (const QWidget *w = AWidget; w; w = w->parentWidget())
            if (qobject_cast<const TChildProducts *>(w))
                return true;
        return false;
    }
};

// The frames beside the grid are made after its first paint; they are in their places when
// they come, so the window's next paint shows them there, not a paint for each layout pass.
TEST_F(WinProductsFramesTest, TheFramesBesideTheGridComeInTheirPlaces)
{
    ASSERT_TRUE(Emulator().Reset(1, 120));
    // The hold has to exist before the program starts, as the start may already paint the grid.
    auto hold = std::make_unique<TGridPaintHold>();
    ASSERT_TRUE(StartProgram());
    // The action is triggered directly and the list is read in the next line with no wait in
    // between, so the test does not itself run the event loop here.
    MainView()->Action(QStringLiteral("aProducts"))->trigger();
    auto *list = qobject_cast<TChildProducts *>(MainView()->ActiveView());
    ASSERT_NE(list, nullptr);
    // The premise of the test: frames made earlier could already have been laid out, and the
    // comparison below would then show nothing.
    ASSERT_EQ(list->DetailsFrames()->Keys().size(), 0) << "the frames were made already";
    // The hold ends before the frames are asked for, so the paints that follow in the pump below
    // are the usual ones.
    hold.reset();
    TFrameBase *variants = list->VariantsFrame();
    TFrameBase *details = list->DetailsFrame(QStringLiteral("TFrameProductDetails"));
    ASSERT_NE(variants, nullptr);
    ASSERT_NE(details, nullptr);
    const QWidget *side = variants->parentWidget();
    EXPECT_EQ(variants->geometry(), side->contentsRect());
    // What the loop would lay out later has its place already.
    // The grid itself changes when its first page comes from the store, and its footer when
    // the fill's pages raise the count past one page: the pagination shows.
    const auto *pagination = list->findChild<QWidget *>(QStringLiteral("lPagination"));
    ASSERT_NE(pagination, nullptr);
    const QWidget *footer = pagination->parentWidget();
    // The guarded pointer turns null when its widget is deleted during the pump; the comparison
    // then skips it.
    std::vector<std::pair<QPointer<QWidget>, QRect>> placed;
    for (QWidget *part : list->findChildren<QWidget *>())
        if (!list->Grid()->isAncestorOf(part) && !footer->isAncestorOf(part))
            placed.emplace_back(part, part->geometry());
    Pump(200);
    // Collects class and object name of each moved part, so a failure lists all of them at once
    // and not just the first.
    QStringList moved;
    for (const auto &[part, geometry] : placed)
        // A record editor's name column follows its rows a pass later, on purpose.
        if (part && part->isVisible() && part->geometry() != geometry &&
            part->objectName() != QLatin1String("names_background"))
            moved << QString::fromLatin1(part->metaObject()->className()) + u'/' +
                         part->objectName();
    EXPECT_TRUE(moved.isEmpty()) << moved.join(QStringLiteral(", ")).toStdString();
}

TEST_F(WinProductsTest, ShiftTicksARangeAndTheBoxSelectsAll)
{
    Tick(0);
    // Shift extends the tick from row 0 to row 4, both included, which makes 5.
    Tick(4, Qt::ShiftModifier);
    EXPECT_EQ(Footer(), QStringLiteral("5 selected"));
    // IsEmpty is the third state of the box, neither ticked nor clear, for a selection of some
    // rows. A click in that state selects everything, and that means the 50 rows of the page, not
    // the 120 products of the store.
    EXPECT_TRUE(List()->CheckBoxSel()->IsEmpty());
    ClickSelectAll();
    EXPECT_EQ(Footer(), QStringLiteral("50 selected"));
    EXPECT_TRUE(List()->CheckBoxSel()->IsChecked());
}

TEST_F(WinProductsTest, TwoTickedRowsSwitchToMassEditMode)
{
    Tick(1);
    Tick(2);
    // Gives the list time to go over to mass editing after the second tick.
    Pump(200);
    ASSERT_NE(List()->MassViewModel(), nullptr);
    EXPECT_EQ(List()->ActiveViewID(), QStringLiteral("mass_editor"));
    // The details side has to be bound to the data of the mass editor and no longer to that of a
    // single product.
    EXPECT_EQ(List()->BindSourceDBDetails()->DataSet(), List()->MassViewModel()->ViewData());
    EXPECT_FALSE(List()->ButtonMoreActions()->isHidden());
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinProductsTest.MassEdit")));
}

// One press of the Delete key: Ticked rows are selected from the top, and Deletes is the number of
// productDelete requests that must follow. Message is compared as the beginning of the dialog's
// text, so it may be shorter than the whole.
struct DeleteCase
{
    const char *Name;
    int Ticked;
    int Deletes;
    const char *Message;
    // What the footer and the select-all box show afterwards.
    const char *Footer;
    Qt::CheckState SelectAll;
};

// GoogleTest finds this overload by the type of its argument, so it has to stay in the same
// namespace as the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const DeleteCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinProductsDelete : public WinProductsTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(WinProductsDelete, DeleteKeyAsksOrRefuses)
{
    const DeleteCase &c = GetParam();
    for (int row = 0; row < c.Ticked; ++row)
        Tick(row);
    Mark();
    // The answer is queued before the key is pressed, because the dialog comes up in response to
    // that key.
    QueueAnswer(mrYes);
    QTest::keyClick(Grid(), Qt::Key_Delete);
    // For a refused deletion Deletes is 0 and this wait ends at once. The pump after it gives
    // surplus requests time to arrive, so the exact count further down can catch them.
    ASSERT_TRUE(WaitFor([&] { return Mutations(QStringLiteral("productDelete")) >= c.Deletes; }));
    Pump(500);
    ASSERT_EQ(Dialogs().size(), 1);
    EXPECT_TRUE(Dialogs().first().startsWith(QString::fromUtf8(c.Message)))
        << Dialogs().first().toStdString();
    EXPECT_EQ(Mutations(QStringLiteral("productDelete")), c.Deletes);
    EXPECT_EQ(Footer().toStdString(), c.Footer);
    const TQelCheckBox *box = List()->CheckBoxSel();
    // Puts the two flags of the box into one state. IsEmpty is asked first, as it stands for the
    // partial state whatever IsChecked says.
    EXPECT_EQ(box->IsEmpty() ? Qt::PartiallyChecked
                             : (box->IsChecked() ? Qt::Checked : Qt::Unchecked),
              c.SelectAll);
}

// Ten is the smallest selection the message turns away. Nothing is deleted although a Yes is
// queued, the 10 ticks stay, and with 10 of 50 rows selected the box is partial. After a real
// deletion nothing is selected and the box is clear.
INSTANTIATE_TEST_SUITE_P(
    Selections, WinProductsDelete,
    ::testing::Values(DeleteCase{"OneIsDeleted", 1, 1,
                                 "Are you sure you want to remove product(s) completely?\r\n"
                                 "This can\u2019t be undone.",
                                 "0 selected", Qt::Unchecked},
                      DeleteCase{"TwoAreDeleted", 2, 2,
                                 "Are you sure you want to remove product(s) completely?\r\n"
                                 "This can\u2019t be undone.",
                                 "0 selected", Qt::Unchecked},
                      DeleteCase{"TenAreRefused", 10, 0,
                                 "You need to select fewer than 10 products for deletion",
                                 "10 selected", Qt::PartiallyChecked}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(WinProductsTest, DrawerAppliesItsCriteriaAndClearReloadsUnfiltered)
{
    TModelProductData *lists = ModelFactory().ModelOf<TModelProductData>(false);
    ASSERT_NE(lists, nullptr);
    // The vendor box is compared with this model further down, so the model has to be loaded
    // before the drawer opens.
    ASSERT_TRUE(WaitFor([&] { return lists->State() == TModelState::Done; }, 20000));
    List()->ToggleFilter();
    TFrameFilterProducts *filter = List()->Filter();
    ASSERT_TRUE(WaitFor([filter] { return filter->isVisible(); }));
    // The vendor choices are the shop's, after a blank one.
    ASSERT_EQ(filter->Vendors()->count(), lists->Vendors().size() + 1);
    EXPECT_TRUE(filter->Vendors()->itemText(0).isEmpty());
    QTest::mouseClick(filter->CheckDraft(), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(filter->CheckArchived(), Qt::LeftButton, {}, QPoint(8, 8));
    // Index 0 is the blank choice, so index 1 is the shop's first vendor, the one expected as
    // Vendors().value(0) below.
    filter->Vendors()->setCurrentIndex(1);
    Pump(200);
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinProductsTest.FilterDrawer")));

    Mark();
    QTest::mouseClick(filter->ButtonApply(), Qt::LeftButton);
    ASSERT_TRUE(WaitRefreshed());
    auto *criteria =
        dynamic_cast<TFilterCriteriaProduct *>(List()->ProductsViewModel()->FilterCriteria());
    ASSERT_NE(criteria, nullptr);
    EXPECT_EQ(criteria->Status(), QStringLiteral("Draft,Archived"));
    EXPECT_EQ(criteria->Vendor(), lists->Vendors().value(0));
    QStringList queries = ProductQueries();
    ASSERT_EQ(queries.size(), 1) << queries.join(QStringLiteral("\n---\n")).toStdString();
    // The document that was sent must be exactly the one these criteria build; the next line makes
    // sure that it carries a filter at all.
    EXPECT_EQ(queries.first(), criteria->BuildQuery());
    EXPECT_TRUE(queries.first().contains(QLatin1String("query:")));
    EXPECT_FALSE(List()->MultiView()->isVisible());

    // Applying has closed the drawer, so it is opened again to reach the Clear button.
    List()->ToggleFilter();
    ASSERT_TRUE(WaitFor([filter] { return filter->isVisible(); }));
    Mark();
    QTest::mouseClick(filter->ButtonClear(), Qt::LeftButton);
    ASSERT_TRUE(WaitListed());
    EXPECT_FALSE(filter->CheckDraft()->IsChecked());
    EXPECT_FALSE(filter->CheckArchived()->IsChecked());
    // Clearing leaves the vendor box with no choice at all, which is -1, and not on the blank
    // entry at index 0.
    EXPECT_EQ(filter->Vendors()->currentIndex(), -1);
    EXPECT_TRUE(filter->ProductTags()->currentText().isEmpty());
    EXPECT_TRUE(criteria->Status().isEmpty() && criteria->Vendor().isEmpty());
    EXPECT_EQ(Grid()->Model()->rowCount(), 50);
    // The unfiltered page may come from the cache, so no request at all is fine too; the loop then
    // has nothing to check.
    for (const QString &query : ProductQueries())
        EXPECT_FALSE(query.contains(QLatin1String("query:")));
}
// The tools the list opens in a window of their own, by their tool bar buttons.
struct TToolCase
{
    // Goes into the test's name and into the names of the screenshot files, so it has to be unique
    // and made of letters and digits.
    const char *Name;
    // The object name under which the button is looked up in the list.
    const char *Button;
};

void PrintTo(const TToolCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinProductsTools : public WinProductsTest, public ::testing::WithParamInterface<TToolCase>
{
};

TEST_P(WinProductsTools, TheToolWindowOpensCentredOnTheMainWindow)
{
    const TToolCase &c = GetParam();
    // The two mass tools need a ticked row.
    Tick(0);
    auto *button = List()->findChild<QToolButton *>(QString::fromLatin1(c.Button));
    ASSERT_NE(button, nullptr);
    // The buttons may follow the tick with a delay, and a click on a disabled one would open
    // nothing.
    ASSERT_TRUE(WaitFor([button] { return button->isEnabled(); }));
    QRect shown;
    // The handler stands in for the modal run of the tool's window: it shows the form, takes its
    // pictures and hides it. It uses EXPECT because ASSERT needs a function that returns void. The
    // result mrCancel closes the tool without carrying anything out.
    SetModalHandler([&](QWidget *AForm) {
        AForm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(AForm));
        Pump(200);
        // Read after the window is exposed and the pump has run, so a late change of its place is
        // included.
        shown = AForm->geometry();
        EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinProductsTools.%1").arg(QLatin1String(c.Name)),
                                   AForm));
        // The whole screen, where the window's place over the main window shows.
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral(QEL_SCREENSHOT_DIR "/WinProductsTools.%1.Screen.png")
                .arg(QLatin1String(c.Name))));
        AForm->hide();
        return int(mrCancel);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // The handler refers to locals of this test, so it is taken out before they go.
    SetModalHandler(nullptr);
    // Still null when the click opened no window, as only the handler fills it.
    ASSERT_FALSE(shown.isNull());
    const QPoint centre = MainView()->window()->geometry().center();
    // QRect::center rounds to whole pixels, for example 0 to 799 gives 399 and not 399.5, so two
    // centred windows can differ by one pixel.
    EXPECT_LE(std::abs(shown.center().x() - centre.x()), 1) << shown.x() << "," << shown.y();
    EXPECT_LE(std::abs(shown.center().y() - centre.y()), 1) << shown.x() << "," << shown.y();
}

INSTANTIATE_TEST_SUITE_P(Tools, WinProductsTools,
                         ::testing::Values(TToolCase{"ExportWizard", "btnExport"},
                                           TToolCase{"MassChanger", "btnMassChanger"},
                                           TToolCase{"VariantsBulkEditor", "btnMassVariants"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
