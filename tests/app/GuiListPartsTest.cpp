/*
 * Tests the parts that the list screens are built from: row editors, the page selector, the apply
 * bar, and the status and thumbnail columns of the grids. Row editors are made through TRowEditor,
 * which registers the classes and then prepares descriptor and editor in the order a grid uses.
 * The page selector and the apply bar are driven through their view models and real clicks, with
 * counters showing how often a change or a save was reported. The grid parts are checked by
 * calling their delegates directly or by counting pixels in a grabbed picture. Some tests change
 * state that outlives them, such as the default locale and the platform services, and set it back
 * at their end.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include "Frame.ApplyChanges.h"
#include "Frame.Pagination.h"
#include "Lists.Classes.h"
#include "Qel.Countries.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.h"
#include "Qel.Exceptions.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Grid.h" // before the bind links, which need the grid classes whole
#include "Qel.FMX.Platform.h"
#include "Qel.FMX.Registration.h"
#include "Shopify.Edit.Properties.h"
#include "Shopify.Grid.Styles.Thumb.h"
#include "Shopify.Grid.Styles.h"
#include "Shopify.Grid.Thumbs.h"
#include "Shopify.ViewModel.Child.h"

namespace {
// The lambda initialises a function-level static, so registration runs on the first call only and
// tests may call this in any order. The library's classes are registered before the list classes.
void RegisterOnce()
{
    static const bool registered = [] {
        qel::RegisterLibraryClasses();
        RegisterListClasses();
        return true;
    }();
    Q_UNUSED(registered)
}

// A descriptor with its editor made and prepared, as a grid row does it.
template <typename TProperties> struct TRowEditor
{
    // The order matters: the editor is made under Host, then handed to the descriptor, and only
    // then initialised.
    TRowEditor()
    {
        RegisterOnce();
        Editor = Properties.CreateEditor(&Host);
        Properties.SetEditor(Editor);
        Properties.InitEditor(Editor);
    }
    // Declared first and so destroyed last: Properties goes while the widget given to
    // CreateEditor() still exists.
    QWidget Host;
    TProperties Properties;
    QWidget *Editor = nullptr;
};

// For the status rows, Input is the text the merchant sees and Expected the text that is stored.
struct NamedText
{
    const char *Name;
    const char *Input;
    const char *Expected;
};

void PrintTo(const NamedText &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// --- registration -----------------------------------------------------------------------------

// Every class the screens create by name is checked by the window suites; here what the
// registration sets besides.
TEST(GuiListClasses, EditRowsAlignLeadingAndTheIDRowIsReadOnly)
{
    RegisterOnce();
    // Edit rows are aligned leading from start-up on.
    ASSERT_TRUE(qel::DefaultEditTextAlign().HasValue());
    // Alignment is a set of flags, so one bit is tested and a vertical flag beside it does no
    // harm.
    EXPECT_TRUE(qel::DefaultEditTextAlign().Value() & Qt::AlignLeading);
    TRowEditor<TIDEditProperties> id;
    EXPECT_TRUE(qobject_cast<QLineEdit *>(id.Editor)->alignment() & Qt::AlignLeading);
    const TVerticalGridRowParams params = TIDEditProperties::DefaultParams();
    EXPECT_EQ(params.FCaption, QStringLiteral("ID"));
    EXPECT_TRUE(params.FReadOnly);
}

// --- product status ---------------------------------------------------------------------------

class GuiStatusRow : public ::testing::TestWithParam<NamedText>
{
protected:
    // The default locale belongs to the whole process; without this the Turkish one would leak
    // into the tests that follow.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(GuiStatusRow, ShownFormIsStoredUpperCase)
{
    // Under a Turkish locale a locale-aware upper case would turn "i" into a dotted capital.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TRowEditor<TShopifyProductStatusEditProperties> row;
    auto *box = qobject_cast<QComboBox *>(row.Editor);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), QStringLiteral("Active"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("Draft"));
    EXPECT_EQ(box->itemText(2), QStringLiteral("Archived"));
    // Choosing "Archived" has to store "ARCHIVED"; a Turkish upper case would give a dotted
    // capital in place of its "I" and the comparison would fail. "Draft" has no "i" and passes
    // either way.
    box->setCurrentIndex(box->findText(QString::fromUtf8(GetParam().Input)));
    EXPECT_EQ(row.Properties.Value().toString(), QString::fromUtf8(GetParam().Expected));
    // The stored form shows the same item again.
    box->setCurrentIndex(-1);
    // The box was set to no item just before, so the text read next can only come from this call.
    row.Properties.SetValue(QString::fromUtf8(GetParam().Expected));
    EXPECT_EQ(box->currentText(), QString::fromUtf8(GetParam().Input));
}

INSTANTIATE_TEST_SUITE_P(Statuses, GuiStatusRow,
                         ::testing::Values(NamedText{"Active", "Active", "ACTIVE"},
                                           NamedText{"Draft", "Draft", "DRAFT"},
                                           NamedText{"Archived", "Archived", "ARCHIVED"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// --- inventory policy -------------------------------------------------------------------------

struct PolicyCase
{
    const char *Name;
    const char *Value;
    // The comparison is exact: "continue" in lower case and an empty text both leave the box
    // unticked.
    bool Checked;
};

void PrintTo(const PolicyCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiInventoryPolicy : public ::testing::TestWithParam<PolicyCase>
{
};

// Checks the box twice, first with the value set through the descriptor and then through a field
// link, and last follows a click back into the field.
TEST_P(GuiInventoryPolicy, OnlyContinueChecksTheBoxAndAToggleWritesThePolicy)
{
    TRowEditor<TInventoryPolicyEditProperties> row;
    row.Host.show();
    auto *box = qobject_cast<TCheckBoxInventoryPolicy *>(row.Editor);
    ASSERT_NE(box, nullptr);
    row.Properties.SetValue(QString::fromUtf8(GetParam().Value));
    EXPECT_EQ(box->IsChecked(), GetParam().Checked);

    // A bound field gets the policy text from the merchant's click.
    TQelDataSet data;
    data.AddField(QStringLiteral("inventoryPolicy"), TFieldType::ftWideString, 20);
    data.Open();
    data.AppendRecord({QString::fromUtf8(GetParam().Value)});
    // Declared after the data set, so the link is destroyed while its data set is still there.
    TLinkControlToField link(box, &data, QStringLiteral("inventoryPolicy"));
    link.SetActive(true);
    EXPECT_EQ(box->IsChecked(), GetParam().Checked);
    // The fixed size gives the click a known target: (8, 12) is near the left edge at half of the
    // height of 24.
    box->resize(100, 24);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 12));
    // The click inverts what was shown, not what was stored: "continue" and the empty text start
    // unticked, so they become "CONTINUE", while "CONTINUE" becomes "DENY".
    EXPECT_EQ(data.FieldByName(QStringLiteral("inventoryPolicy"))->AsString(),
              GetParam().Checked ? QStringLiteral("DENY") : QStringLiteral("CONTINUE"));
}

INSTANTIATE_TEST_SUITE_P(Policies, GuiInventoryPolicy,
                         ::testing::Values(PolicyCase{"Continue", "CONTINUE", true},
                                           PolicyCase{"Deny", "DENY", false},
                                           PolicyCase{"Empty", "", false},
                                           PolicyCase{"LowerCase", "continue", false}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// --- country ----------------------------------------------------------------------------------

TEST(GuiCountryRow, ListsEveryCountryButTheFiveExcludedAndSearchNarrowsIt)
{
    TRowEditor<TShopifyCountryEditProperties> row;
    auto *box = qobject_cast<TComboBoxCountries *>(row.Editor);
    ASSERT_NE(box, nullptr);
    int excludedInTable = 0;
    // Counting the excluded codes in the table itself guards the next check: if one of the five
    // left the table, subtracting a fixed 5 would be wrong.
    for (const TCountries::TCountryInfo &country : TCountries::Items())
        excludedInTable += TComboBoxCountries::IsExcludedCode(country.Alpha2) ? 1 : 0;
    EXPECT_EQ(excludedInTable, 5);
    EXPECT_EQ(box->count(), int(TCountries::Items().size()) - 5);
    for (const char *code : {"AS", "AQ", "GU", "FM", "VI"})
        EXPECT_EQ(box->findText(QString::fromLatin1(code)), -1) << code;
    const int germany = box->findText(QStringLiteral("DE"));
    ASSERT_GE(germany, 0);
    // The item's text is the two-letter code, and the country's name is kept under the detail
    // role.
    EXPECT_EQ(box->itemData(germany, qel::ItemDetailRole).toString(), QStringLiteral("Germany"));
    // The stored value is the code.
    row.Properties.SetValue(QStringLiteral("DE"));
    EXPECT_EQ(row.Properties.Value().toString(), QStringLiteral("DE"));

    // "germ" is no part of the code "DE", so the match must come from the name, and without regard
    // to case.
    box->ApplySearch(QStringLiteral("germ"));
    auto *list = qobject_cast<QListView *>(box->view());
    // The search hides rows in the popup list and leaves the model alone, so the index found
    // earlier still points at the same country.
    EXPECT_FALSE(list->isRowHidden(germany));
    EXPECT_TRUE(list->isRowHidden(box->findText(QStringLiteral("FR"))));
    // An empty search brings the hidden rows back.
    box->ApplySearch(QString());
    EXPECT_FALSE(list->isRowHidden(box->findText(QStringLiteral("FR"))));
}

// --- pagination -------------------------------------------------------------------------------

struct PagesCase
{
    const char *Name;
    int Items;
    // Makes the test add one page after those that follow from the item count.
    bool LastPageHasNext;
    bool Visible;
    // Read only when Visible is true; the one-page case never looks at the entries.
    int Entries;
};

void PrintTo(const PagesCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiPagination : public ::testing::TestWithParam<PagesCase>
{
protected:
    void SetUp() override
    {
        RegisterOnce();
        FFrame = new TFramePagination(&FPlace);
        FFrame->SetViewModel(&FPages);
        // Counts the notifications, so tests can tell a change made by the user from a rebuild
        // made by the frame.
        FPages.SetOnChangePage([this](TPaginations *) { ++FChanges; });
    }
    QWidget FPlace;
    TPaginations FPages;
    TFramePagination *FFrame = nullptr;
    int FChanges = 0;
};

TEST_P(GuiPagination, PageListFollowsTheCountAndHidesForOnePage)
{
    const PagesCase &c = GetParam();
    FPages.SetItemsCount(c.Items);
    // PageCount() - 1 is the index of the last page. With 120 items there are three pages, so
    // index 2 is passed and the list grows to four entries.
    if (c.LastPageHasNext)
        FPages.AddPage(FPages.PageCount() - 1,
                       TPaginationPage::Create(true, true, QStringLiteral("c")));
    FPlace.show();
    FFrame->UpdateView();
    // The place around the frame is what gets hidden. It was shown just before, so a hidden place
    // is the work of UpdateView().
    EXPECT_EQ(!FPlace.isHidden(), c.Visible);
    if (c.Visible) {
        ASSERT_EQ(FFrame->Pages()->count(), c.Entries);
        EXPECT_EQ(FFrame->Pages()->itemText(0), QStringLiteral("1"));
        // Entries count from 1 and indexes from 0: with three entries, the one at index 2 reads
        // "3".
        EXPECT_EQ(FFrame->Pages()->itemText(c.Entries - 1), QString::number(c.Entries));
        // The view starts on the first page, where there is nothing to step back to.
        EXPECT_FALSE(FFrame->PagePrev()->isEnabled());
        EXPECT_TRUE(FFrame->PageNext()->isEnabled());
    }
    // The frame's own rebuild is no page change.
    EXPECT_EQ(FChanges, 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, GuiPagination,
                         ::testing::Values(PagesCase{"ThreePages", 120, false, true, 3},
                                           PagesCase{"StoreReportsMore", 120, true, true, 4},
                                           PagesCase{"OnePage", 40, false, false, 1}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(GuiPagination, ChoosingTwoMovesToPageIndexOneAndTheButtonsStep)
{
    FPages.SetItemsCount(120);
    FPlace.show();
    FFrame->UpdateView();
    // Choosing through the box acts like the user's choice: index 1, shown as "2", moves the model
    // and reports one change.
    FFrame->Pages()->setCurrentIndex(1);
    EXPECT_EQ(FPages.PageIndex(), 1);
    EXPECT_EQ(FChanges, 1);
    // Rebuilding the list while the second page is current must neither report a change nor move
    // the page.
    FFrame->UpdateView();
    EXPECT_EQ(FChanges, 1);
    EXPECT_TRUE(FFrame->PagePrev()->isEnabled());
    // The steps run from index 1 to 2 and back to 1, with no call of UpdateView() in between.
    QTest::mouseClick(FFrame->PageNext(), Qt::LeftButton);
    EXPECT_EQ(FPages.PageIndex(), 2);
    QTest::mouseClick(FFrame->PagePrev(), Qt::LeftButton);
    EXPECT_EQ(FPages.PageIndex(), 1);
}

TEST_F(GuiPagination, ThePageListDropsDownItemsTwentyEightHigh)
{
    FPages.SetItemsCount(120);
    FPlace.show();
    FFrame->UpdateView();
    QComboBox *pages = FFrame->Pages();
    pages->showPopup();
    ASSERT_TRUE(pages->view()->isVisible());
    // The row is measured while the popup is open, when the view has been laid out.
    EXPECT_EQ(pages->view()->visualRect(pages->model()->index(0, 0)).height(), 28);
    pages->hidePopup();
    // Its second opening shows the same list.
    pages->showPopup();
    // Still three rows for 120 items: opening the list again must not add entries.
    EXPECT_EQ(pages->view()->model()->rowCount(), 3);
    EXPECT_EQ(pages->view()->visualRect(pages->model()->index(2, 0)).height(), 28);
    pages->hidePopup();
}

TEST(GuiPaginationModel, AnythingButAPaginationIsRefused)
{
    TFramePagination frame;
    TShopifyObj other;
    // SetViewModel() accepts this type at compile time, so the refusal has to happen at run time,
    // by exception.
    EXPECT_THROW(frame.SetViewModel(&other), EQelException);
    // Without a pagination object the buttons do nothing.
    EXPECT_NO_THROW(frame.PageNext()->click());
}

// --- apply bar --------------------------------------------------------------------------------

class TEditsViewModel : public TViewModelChanges
{
public:
    // Counts the attempts to save, whatever their outcome.
    int Saves = 0;

protected:
    // Supplies one open record whose title is "One", the value the tests change. The fields are
    // defined before Open() and the record is added after it; the caller takes over the data set.
    std::unique_ptr<TQelDataSet> CreateViewData() override
    {
        auto data = std::make_unique<TQelDataSet>();
        data->AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
        data->AddField(QStringLiteral("title"), TFieldType::ftWideString, 255);
        data->Open();
        data->AppendRecord({QStringLiteral("gid://shopify/Product/1"), QStringLiteral("One")});
        return data;
    }
    bool ApplyChanges(TEntityBase *AEntity) override
    {
        ++Saves;
        // The real work stays with the base class, so the pending changes are settled as they are
        // in the program.
        return TViewModelChanges::ApplyChanges(AEntity);
    }
    // Nothing is loaded here; the record comes from CreateViewData() alone.
    void DoRefresh(const TModelArgs &) override {}
};

// Leaves the record in edit mode without posting it, so the bar has to count an unposted edit as a
// pending change.
void EditTitle(TViewModelChanges &AModel, const QString &ATitle)
{
    AModel.ViewData()->Edit();
    AModel.ViewData()->FieldByName(QStringLiteral("title"))->SetValue(ATitle);
}

TEST(GuiApplyChanges, ActionsFollowThePendingChangesAndCtrlSSaves)
{
    RegisterOnce();
    QWidget window;
    auto *bar = new TFrameApplyChanges(&window);
    window.resize(600, 80);
    window.show();
    bar->Show();
    EXPECT_EQ(bar->InfoText()->text(), QStringLiteral("Discard or Apply changes?"));
    // With no view model set there is nothing to apply.
    EXPECT_FALSE(bar->ActionApply()->isEnabled());

    auto model = std::make_unique<TEditsViewModel>();
    bar->SetViewModel(model.get());
    // The shortcut reaches the window while the model has no changes, so nothing may be saved.
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(model->Saves, 0);

    EditTitle(*model, QStringLiteral("Two"));
    // The edit was made directly in the data set, so the actions are brought up to date by hand.
    bar->UpdateActions();
    EXPECT_TRUE(bar->ActionApply()->isEnabled());
    EXPECT_TRUE(bar->ActionCancel()->isEnabled());
    bar->ActionApply()->trigger();
    EXPECT_EQ(model->Saves, 1);
    EXPECT_FALSE(model->IsModified());
    // No UpdateActions() is called after the trigger, so the bar must refresh its actions itself
    // once the save is done.
    EXPECT_FALSE(bar->ActionApply()->isEnabled());

    EditTitle(*model, QStringLiteral("Three"));
    bar->UpdateActions();
    bar->ActionCancel()->trigger();
    // Cancel goes back to the last applied title, "Two", and not to the "One" the record began
    // with.
    EXPECT_EQ(model->ViewData()->FieldByName(QStringLiteral("title"))->AsString(),
              QStringLiteral("Two"));

    // The bar never keeps its view model: once gone, it reads as none.
    model.reset();
    EXPECT_EQ(bar->ViewModel(), nullptr);
    bar->UpdateActions();
    EXPECT_FALSE(bar->ActionApply()->isEnabled());
}

TEST(GuiApplyChanges, FoldingAndUnfoldingKeepsTheButtons)
{
    QWidget window;
    auto *bar = new TFrameApplyChanges(&window);
    bar->resize(512, 68);
    window.resize(512, 68);
    window.show();
    bar->Show();
    // Declared after the window, so the model is destroyed first and the bar briefly outlives it;
    // the bar has to read it as none by then.
    TEditsViewModel model;
    bar->SetViewModel(&model);
    EditTitle(model, QStringLiteral("Two"));
    bar->UpdateActions();

    QTest::mouseClick(bar->ShowHideButton(), Qt::LeftButton);
    // Lets pending layout and resize events run before widths and visibility are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->Collapsed());
    EXPECT_EQ(bar->PanelBack()->width(), 112);
    EXPECT_TRUE(bar->InfoText()->isHidden());
    // The button's style name follows the state: the left arrow while folded, the right arrow once
    // unfolded.
    EXPECT_EQ(qel::StyleLookup(bar->ShowHideButton()), QStringLiteral("spinleftbutton"));
    // This pointer is used again after unfolding, so folding must keep the same button and not
    // make a new one.
    auto *apply = bar->findChild<QPushButton *>(QStringLiteral("btnApply"));
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply->isVisible());
    EXPECT_TRUE(apply->isEnabled());

    QTest::mouseClick(bar->ShowHideButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->Collapsed());
    EXPECT_FALSE(bar->InfoText()->isHidden());
    EXPECT_EQ(qel::StyleLookup(bar->ShowHideButton()), QStringLiteral("spinrightbutton"));
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_FALSE(model.IsModified());
}

// --- grid styles ------------------------------------------------------------------------------

struct StatusCase
{
    const char *Name;
    const char *Value;
    const char *Shown;
    // Written with full alpha, because the comparison covers the alpha byte that rgb() returns as
    // opaque.
    QRgb Color;
};

void PrintTo(const StatusCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// initStyleOption() is protected in Qt's delegates; the using declaration makes it public, so the
// test can read the text and colour without painting.
class TOpenCellStatus : public TCellStatus
{
public:
    using TCellStatus::initStyleOption;
};

class GuiStatusCell : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(GuiStatusCell, ShowsTheDisplayFormInTheStatusColour)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QString::fromLatin1(GetParam().Value));
    TOpenCellStatus cell;
    QStyleOptionViewItem option;
    cell.initStyleOption(&option, model.index(0, 0));
    EXPECT_EQ(option.text, QString::fromLatin1(GetParam().Shown));
    EXPECT_EQ(option.palette.color(QPalette::Text).rgb(), GetParam().Color);
    EXPECT_TRUE(option.displayAlignment & Qt::AlignLeading);
}

// "UNLISTED" has no colour of its own: it is shown as "Unlisted", in the same colour as an active
// product.
INSTANTIATE_TEST_SUITE_P(
    Statuses, GuiStatusCell,
    ::testing::Values(StatusCase{"Draft", "DRAFT", "Draft", 0xFF1083EE},
                      StatusCase{"Archived", "ARCHIVED", "Archived", 0xFF65767C},
                      StatusCase{"Active", "ACTIVE", "Active", 0xFF00A37D},
                      StatusCase{"Unknown", "UNLISTED", "Unlisted", 0xFF00A37D}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A thumbnail source with one picture.
class TOnePictureThumbs final : public IGridThumbsItem
{
public:
    // The tests name their grid "ProductG", so the source must be found without regard to case.
    QString GetGridName() const override { return QStringLiteral("productg"); }
    // The pointer refers to the member below and is good only as long as this object lives; any
    // other ID gives null.
    const QImage *GetThumb(const TShopifyID &AID) override
    {
        return AID == QStringLiteral("gid://shopify/Product/1") ? &Picture : nullptr;
    }
    void Refresh(const QList<TShopifyID> &) override {}
    void Clear() override {}
    // Only the size is set here. A test that looks at pixels has to fill the picture first.
    QImage Picture{QSize(40, 20), QImage::Format_ARGB32};
};

TEST(GuiThumbColumn, FindsTheSourceOfItsGridOnceItIsRegistered)
{
    RegisterOnce();
    auto manager = std::make_shared<TGridThumbsManager>();
    // The service is registered before the column exists, but still without a source.
    PlatformServiceAdd<IGridThumbsManager>(manager);
    TQelGrid grid;
    grid.setObjectName(QStringLiteral("ProductG"));
    auto *column =
        qel::TClassRegistry::Instance().CreateAs<TColumnThumb>(QStringLiteral("ColumnThumb"));
    ASSERT_NE(column, nullptr);
    grid.Model()->AddColumn(column);
    // Adding the column is enough to install its delegate in the grid.
    EXPECT_NE(qobject_cast<TCellThumb *>(grid.itemDelegateForColumn(0)), nullptr);
    QImage holder;
    const QVariant key = QStringLiteral("gid://shopify/Product/1");
    // The failed lookup must not be remembered, because the source registered next has to be found
    // by this same column.
    EXPECT_EQ(column->Picture(key, holder), nullptr);

    auto source = std::make_shared<TOnePictureThumbs>();
    manager->AddItem(source);
    EXPECT_EQ(column->GridThumbs(), source.get());
    // Comparing addresses shows that the source's own picture is handed through and not a copy.
    EXPECT_EQ(column->Picture(key, holder), &source->Picture);
    // A key of spaces only counts as no key, even with a source in place.
    EXPECT_EQ(column->Picture(QStringLiteral("  "), holder), nullptr);
    // A picture value is drawn as it is.
    const QImage own(QSize(8, 8), QImage::Format_ARGB32);
    // The size of 8 by 8 differs from the source's 40 by 20, so it tells the two pictures apart.
    EXPECT_EQ(column->Picture(own, holder)->size(), own.size());
    // The service is shared by the whole process, and the next test registers a manager of its
    // own.
    PlatformServiceRemove(IGridThumbsManager::IID());
}

// A grid cell whose value is a row key shows no text of it: the tick column its tick, the
// thumbnail column its row's picture.
struct KeyCellCase
{
    const char *Name;
    const char *ColumnStyle;
    bool DrawsPicture;
};

void PrintTo(const KeyCellCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiKeyCell : public ::testing::TestWithParam<KeyCellCase>
{
};

TEST_P(GuiKeyCell, ShowsNoTextOfTheRowKey)
{
    RegisterOnce();
    auto manager = std::make_shared<TGridThumbsManager>();
    PlatformServiceAdd<IGridThumbsManager>(manager);
    auto source = std::make_shared<TOnePictureThumbs>();
    // A pure red is easy to count and cannot pass for dark text, since its red channel is far
    // above 150.
    source->Picture.fill(QColor(255, 0, 0));
    manager->AddItem(source);
    TQelDataSet data;
    data.AddField(QStringLiteral("id"), TFieldType::ftString, 64);
    data.Open();
    data.AppendRecord({QStringLiteral("gid://shopify/Product/1")});
    TQelGrid grid;
    grid.setObjectName(QStringLiteral("ProductG"));
    grid.Model()->SetDataSet(&data);
    auto *column = qel::TClassRegistry::Instance().CreateAs<TQelGridColumn>(
        QString::fromLatin1(GetParam().ColumnStyle));
    ASSERT_NE(column, nullptr);
    column->SetFieldName(QStringLiteral("id"));
    // The grid is made 300 wide so that the whole column of 240 fits in the grabbed picture.
    column->SetWidth(240);
    grid.Model()->AddColumn(column);
    grid.resize(300, 120);
    grid.show();
    QCoreApplication::processEvents();
    // The viewport itself is grabbed, so the rectangle from visualRect() fits the picture without
    // any shift.
    const QImage shot = grid.viewport()->grab().toImage();
    const QRect cell = grid.visualRect(grid.Model()->index(0, 0));
    ASSERT_FALSE(cell.isEmpty());
    // The key's text would start at the left; the tick and the picture sit in the middle.
    int textPixels = 0;
    int picturePixels = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // Only the left quarter is searched for dark pixels, about 60 of the 240, which keeps
            // a tick in the middle out of the count.
            if (x < cell.left() + cell.width() / 4 && pixel.red() < 150 && pixel.green() < 150 &&
                pixel.blue() < 150)
                ++textPixels;
            // The limits leave some room, so slightly blended red still counts as part of the
            // picture.
            if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
                ++picturePixels;
        }
    EXPECT_EQ(textPixels, 0);
    // The amount of red does not matter, only whether there is any: the tick column must show
    // none.
    EXPECT_EQ(picturePixels > 0, GetParam().DrawsPicture);
    PlatformServiceRemove(IGridThumbsManager::IID());
}

INSTANTIATE_TEST_SUITE_P(Columns, GuiKeyCell,
                         ::testing::Values(KeyCellCase{"Tick", "SelectColumn", false},
                                           KeyCellCase{"Thumbnail", "ColumnThumb", true}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct FitCase
{
    const char *Name;
    QSizeF Picture;
    QRectF Cell;
    QRectF Expected;
};

void PrintTo(const FitCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiThumbFit : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(GuiThumbFit, KeepsProportionsCentredOnWholePixels)
{
    // Rectangles are compared as they are, so a result off by half a pixel would fail.
    EXPECT_EQ(TCellThumb::FitRect(GetParam().Picture, GetParam().Cell, 1), GetParam().Expected);
}

// "Wide" fits 100 by 50 into 50 by 50 at half size, giving 50 by 25; the gap above is 12.5 and is
// rounded to 13. "Tall" already fills the height, so it keeps its size and is centred at 10 + (40
// - 20) / 2 = 20. "SmallGrows" shows that pictures are enlarged too, here threefold. A cell with
// no width gives an empty rectangle.
INSTANTIATE_TEST_SUITE_P(
    Pictures, GuiThumbFit,
    ::testing::Values(FitCase{"Wide", {100, 50}, {0, 0, 50, 50}, {0, 13, 50, 25}},
                      FitCase{"Tall", {20, 40}, {10, 0, 40, 40}, {20, 0, 20, 40}},
                      FitCase{"SmallGrows", {10, 10}, {0, 0, 30, 30}, {0, 0, 30, 30}},
                      FitCase{"EmptyCell", {10, 10}, {0, 0, 0, 30}, {}}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
