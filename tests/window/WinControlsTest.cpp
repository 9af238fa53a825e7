// How the small controls of the products screen look and measure: the inventory pop-ups, the
// number cells of the grids, the apply bar, the column menu, the mass changer's boxes and the
// status bar, drawn by the running program at the sizes merchants use.

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "Child.Products.h"
#include "Frame.ApplyChanges.h"
#include "Frame.Filter.Products.h"
#include "Frame.Inventory.AdjustQuantity.h"
#include "Frame.Inventory.EditLocations.h"
#include "Frame.Inventory.LevelLocation.h"
#include "Frame.Inventory.Main.h"
#include "Frame.Inventory.Popup.h"
#include "Frame.Inventory.Quantity.h"
#include "Frame.Product.Details.h"
#include "Frame.Product.Variants.h"
#include "LocaleTest.h"
#include "Qel.FMX.Grid.Style.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.MassChanger.FieldAction.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.Validator.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Shopify.ViewModel.InventoryLevels.h"
#include "Shopify.ViewModel.Products.h"
#include "View.Main.h"
#include "View.MassChanger.h"
#include "WinProductsList.h"

namespace {
// The colours of the style's ticked box and of a plain white surface.
constexpr QRgb KTickedGreen = 0xff1e8e5a;
constexpr QRgb KWhite = 0xffffffff;

// The box round every pixel of the picture that differs from its top left pixel.
QRect MarkBounds(const QImage &APicture)
{
    const QRgb background = APicture.pixel(0, 0);
    QRect bounds;
    for (int y = 0; y < APicture.height(); ++y)
        for (int x = 0; x < APicture.width(); ++x)
            if (APicture.pixel(x, y) != background)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

bool HasColour(const QImage &APicture, const QRect &AArea, QRgb AColour)
{
    const QRect area = AArea.intersected(APicture.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (APicture.pixel(x, y) == AColour)
                return true;
    return false;
}

class WinControlsTest : public qel::WinProductsListTest
{
protected:
    TFrameProductVariants *Variants() const
    {
        return qobject_cast<TFrameProductVariants *>(List()->VariantsFrame());
    }
    // The main window at the size a merchant's screen gives it.
    void ShowAt(const QSize &ASize)
    {
        MainView()->showNormal();
        MainView()->resize(ASize);
        Pump(300);
    }
    // Focuses the product and waits for its variants.
    bool FocusVariants(const QString &AID)
    {
        return FocusProduct(AID) && WaitFor(
                                        [this] {
                                            TFrameProductVariants *variants = Variants();
                                            return variants && variants->DataG()->Model() &&
                                                   variants->DataG()->Model()->rowCount() > 0;
                                        },
                                        20000);
    }
    // Opens a pop-up by clicking AOpener and runs AInside while it shows (then cancels it).
    bool RunPopup(QWidget *AOpener, const std::function<void(TFrameInventoryPopup *)> &AInside)
    {
        bool shown = false;
        SetModalHandler([&](QWidget *AForm) {
            auto *popup = qobject_cast<TFrameInventoryPopup *>(AForm);
            if (!popup)
                return int(mrCancel);
            shown = true;
            AForm->show();
            Pump(300);
            AInside(popup);
            AForm->hide();
            return int(mrCancel);
        });
        QTest::mouseClick(AOpener, Qt::LeftButton);
        SetModalHandler({});
        return shown;
    }
    // The first listed product with its quantity tab shown; its first location block once the
    // store's levels are laid out (the cached ones make blocks that their layout replaces).
    QPointer<TFrameInventoryLevelLocation> OpenQuantity()
    {
        EXPECT_TRUE(FocusVariants(RowIDs().value(0)));
        QWidget *frame = Variants()->FrameInventory();
        Variants()->TabControlDetail()->setCurrentWidget(frame);
        auto *inventory = qobject_cast<TFrameInventoryMain *>(frame);
        FQuantity = inventory ? inventory->FrameQuantity() : nullptr;
        if (!FQuantity)
            return nullptr;
        EXPECT_TRUE(WaitFor(
            [this] {
                return !FQuantity->LocationFrames().empty() &&
                       !TModelStateHelper::IsWorking(FQuantity->ViewModel()->State());
            },
            20000));
        Pump(1500);
        return FQuantity->LocationFrames().empty() ? nullptr : FQuantity->LocationFrames().front();
    }

    QPointer<TFrameInventoryQuantity> FQuantity;
};

// ---- the inventory pop-ups ----

// A pop-up opened from the quantity tab.
struct TPopupCase
{
    const char *Name;
    bool EditLocations; // else the adjust pop-up of the first block
};

class WinControlsPopupTest : public WinControlsTest,
                             public ::testing::WithParamInterface<TPopupCase>
{
};

// The pop-ups lie over white frames: their edge must stand out from the white inside.
TEST_P(WinControlsPopupTest, ThePopupDrawsItsBorderAndShadow)
{
    ASSERT_NO_FATAL_FAILURE(OpenProducts(3));
    ShowAt(QSize(1300, 720));
    QPointer<TFrameInventoryLevelLocation> block = OpenQuantity();
    ASSERT_TRUE(block);
    QWidget *opener = GetParam().EditLocations ? static_cast<QWidget *>(FQuantity->Button1())
                                               : static_cast<QWidget *>(block->AdjustButton());
    bool checked = false;
    ASSERT_TRUE(RunPopup(opener, [&](TFrameInventoryPopup *APopup) {
        const QImage picture = APopup->grab().toImage();
        const int w = picture.width();
        const int h = picture.height();
        // Inside, the frame is white; each edge and the shadow line below are not.
        EXPECT_EQ(picture.pixel(w / 2, h / 2 - 20), KWhite);
        EXPECT_NE(picture.pixel(0, h / 2), KWhite) << "left edge";
        EXPECT_NE(picture.pixel(w - 1, h / 2), KWhite) << "right edge";
        EXPECT_NE(picture.pixel(w / 2, 0), KWhite) << "top edge";
        for (int y = h - 3; y < h; ++y)
            EXPECT_NE(picture.pixel(w / 2, y), KWhite) << "shadow line " << y;
        EXPECT_TRUE(SaveScreenshot(
            QStringLiteral("WinControlsPopupTest.%1").arg(QString::fromLatin1(GetParam().Name)),
            APopup));
        checked = true;
    }));
    EXPECT_TRUE(checked);
}

const TPopupCase cPopupCases[] = {
    {"AdjustQuantity", false},
    {"EditLocations", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, WinControlsPopupTest, ::testing::ValuesIn(cPopupCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A ticked location shows the style's green box, an unticked one a white box; rows are 30 high.
TEST_F(WinControlsTest, EditLocationsTellsTickedFromUntickedInRowsOf30)
{
    ASSERT_NO_FATAL_FAILURE(OpenProducts(3));
    ShowAt(QSize(1300, 720));
    ASSERT_TRUE(OpenQuantity());
    bool checked = false;
    ASSERT_TRUE(RunPopup(FQuantity->Button1(), [&](TFrameInventoryPopup *APopup) {
        auto *frame = qobject_cast<TFrameInventoryEditLocations *>(APopup->Content());
        ASSERT_NE(frame, nullptr);
        QListWidget *list = frame->ListBox1();
        ASSERT_GE(list->count(), 2) << "two locations at least, one of them unticked";
        // Both states on screen: the first ticked, the others not.
        list->item(0)->setCheckState(Qt::Checked);
        for (int i = 1; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
        Pump(100);
        const QImage picture = list->viewport()->grab().toImage();
        for (int i = 0; i < list->count(); ++i) {
            const QRect row = list->visualItemRect(list->item(i));
            EXPECT_EQ(row.height(), 30) << list->item(i)->text().toStdString();
            // The box sits at the row's start.
            const QRect box(row.left(), row.top(), 30, row.height());
            EXPECT_EQ(HasColour(picture, box, KTickedGreen), i == 0)
                << list->item(i)->text().toStdString();
        }
        EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinControlsTest.EditLocations"), APopup));
        checked = true;
    }));
    EXPECT_TRUE(checked);
}

// ---- smaller controls of the products screen ----

// The fold button of the apply bar shows a chevron a merchant sees, in the middle of its place,
// folded and unfolded.
TEST_F(WinControlsTest, TheApplyBarsFoldMarkIsLargeAndCentred)
{
    ASSERT_NO_FATAL_FAILURE(OpenProducts(3));
    ShowAt(QSize(1300, 720));
    ASSERT_TRUE(FocusProduct(RowIDs().value(0)));
    TypeInto(TitleEditor(), QStringLiteral("Changed title"));
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    auto *bar = qobject_cast<TFrameApplyChanges *>(List()->ApplyChangesView());
    ASSERT_NE(bar, nullptr);
    QToolButton *fold = bar->ShowHideButton();
    for (const bool folded : {false, true}) {
        if (folded)
            QTest::mouseClick(fold, Qt::LeftButton);
        QTest::mouseMove(bar, QPoint(bar->width() - 1, 0)); // no hover shade
        Pump(100);
        const QRect mark = MarkBounds(fold->grab().toImage());
        EXPECT_GE(mark.width(), 7) << "folded " << folded;
        EXPECT_GE(mark.height(), 12) << "folded " << folded;
        EXPECT_LE(std::abs(mark.center().y() - fold->height() / 2), 2) << "folded " << folded;
        EXPECT_TRUE(
            SaveScreenshot(QStringLiteral("WinControlsTest.ApplyBar.%1")
                               .arg(folded ? QStringLiteral("Folded") : QStringLiteral("Unfolded")),
                           bar));
    }
}

// The column menu is as tall as its entries and stands out from the grid with a border.
TEST_F(WinControlsTest, TheColumnMenuFitsItsEntriesWithinABorder)
{
    ASSERT_NO_FATAL_FAILURE(OpenProducts(3));
    ShowAt(QSize(1300, 720));
    ASSERT_NE(Grid()->Presentation(), nullptr);
    TGridHeader *header = Grid()->Presentation()->Header();
    QToolButton *menu = header->ItemMenuButton() && header->ItemMenuButton()->isVisible()
                            ? header->ItemMenuButton()
                            : header->TrailingMenuButton();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton);
    QFrame *popup = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        popup = Grid()->findChild<QFrame *>(QStringLiteral("ConfigColumns"));
        return popup && popup->isVisible();
    }));
    Pump(100);
    auto *list = popup->findChild<QListWidget *>(QStringLiteral("ListColumns"));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 0);
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    // Nothing but the frame below the last entry.
    EXPECT_LE(popup->height() - list->mapTo(popup, last.bottomLeft()).y(), 8);
    const QImage picture = popup->grab().toImage();
    EXPECT_NE(picture.pixel(0, picture.height() / 2), KWhite) << "left edge";
    EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() - 1), KWhite) << "bottom edge";
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinControlsTest.ColumnMenu"), popup));
    popup->hide();
}

// The value box of a rule is as high as the field and action boxes beside it.
TEST_F(WinControlsTest, TheMassChangersValueBoxIsAsHighAsTheBoxesBesideIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenProducts(3));
    ShowAt(QSize(1300, 720));
    for (int row = 0; row < 2; ++row)
        Tick(row);
    Pump(200);
    bool opened = false;
    SetModalHandler([&](QWidget *AForm) {
        auto *view = AForm->findChild<TViewMassChanger *>();
        if (!view)
            return int(mrCancel);
        opened = true;
        AForm->show();
        Pump(200);
        TItemRuleRow *line = view->Lines().at(0);
        EXPECT_TRUE(line->SelectField(QStringLiteral("title")));
        line->SelectAction(0);
        Pump(200);
        EXPECT_NE(line->FieldAction(), nullptr);
        if (line->FieldAction()) {
            QWidget *value = line->FieldAction()->ValueBoxList().value(0);
            EXPECT_NE(value, nullptr);
            if (value) {
                const QRect field(line->FieldBox()->mapTo(line, QPoint()),
                                  line->FieldBox()->size());
                const QRect box(value->mapTo(line, QPoint()), value->size());
                EXPECT_EQ(box.height(), field.height());
                EXPECT_EQ(box.top(), field.top());
            }
        }
        EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinControlsTest.MassChangerLine"), AForm));
        AForm->hide();
        return int(mrCancel);
    });
    auto *button = FindWidget<QAbstractButton>(QStringLiteral("btnMassChanger"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(opened);
}

// A filter shows the details of the first product found from their first row on.
TEST_F(WinControlsTest, AfterAFilterTheDetailsShowTheirFirstRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenProducts(50));
    ShowAt(QSize(1300, 720));
    ASSERT_TRUE(FocusProduct(RowIDs().value(0)));
    ASSERT_NE(TitleEditor(), nullptr);
    auto *details = Tab<TFrameProductDetails>(QStringLiteral("TFrameProductDetails"));
    ASSERT_NE(details, nullptr);
    List()->ToggleFilter();
    TFrameFilterProducts *filter = List()->Filter();
    ASSERT_NE(filter, nullptr);
    Pump(300);
    filter->CheckActive()->SetIsChecked(true);
    // The merchant had scrolled down to the last rows.
    TQelKeyVerticalGrid *grid = details->Grid();
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    ASSERT_GT(grid->verticalScrollBar()->value(), 0) << "the details do not scroll here";
    Mark();
    QTest::mouseClick(filter->ButtonApply(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([this] { return !Calls(QStringLiteral("products")).isEmpty(); }, 20000));
    ASSERT_TRUE(WaitFor([this] { return !Products()->RefreshTask(); }, 20000));
    Pump(500);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    TQelVerticalGridRow *status = grid->GetRow(QStringLiteral("status"));
    ASSERT_NE(status, nullptr);
    const QRect shown = grid->viewport()->rect();
    EXPECT_TRUE(shown.contains(QRect(status->mapTo(grid->viewport(), QPoint()), status->size())))
        << "\"Product status\" lies outside the details";
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinControlsTest.DetailsAfterFilter")));
}

// On the first-run screen, with no store asked yet, the status bar shows the manager's points.
TEST_F(WinControlsTest, TheFirstRunScreenShowsTheThrottlePoints)
{
    UseNoSettings();
    ASSERT_TRUE(StartProgram());
    ShowAt(QSize(1300, 720));
    auto *counter = FindWidget<QLabel>(QStringLiteral("LabelThrottleCounter"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->text().trimmed(), QStringLiteral("1000"));
    EXPECT_TRUE(counter->isVisible());
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinControlsTest.FirstRunThrottle")));
}

// ---- number cells under the user's locale (run under C and de_DE) ----

class WinControlsLocaleTest : public WinControlsTest
{
protected:
    void SetUp() override
    {
        qeltest::AssertLocaleInEffect();
        WinControlsTest::SetUp();
    }
};

// A price typed with the group separator is refused: the cell is marked and the hint beside it
// shows the form a price takes in the locale.
TEST_F(WinControlsLocaleTest, ARefusedPriceCellIsMarkedWithTheExpectedForm)
{
    ASSERT_NO_FATAL_FAILURE(OpenProducts(3));
    ShowAt(QSize(1300, 720));
    ASSERT_TRUE(FocusVariants(RowIDs().value(0)));
    TQelGrid *grid = Variants()->DataG();
    const QModelIndex price = grid->Model()->index(0, 2);
    auto *cell = qobject_cast<qel::TNumberCell *>(grid->itemDelegateForIndex(price));
    ASSERT_NE(cell, nullptr) << "the price column is no number cell";
    QLineEdit *editor = OpenCellEditor(grid, price);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, qeltest::InLocale("15g5"));
    QTest::keyClick(editor, Qt::Key_Return);
    Pump(200);
    ASSERT_TRUE(editor->isVisible()) << "the refused text was taken";
    QWidget *mark = cell->Validator()->ControlEffect(editor);
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(cell->Validator()->IsHintOpen());
    EXPECT_TRUE(cell->Validator()->ValidationHintText()->text().contains(
        qeltest::InLocale("(Ex: 1234d56)")))
        << cell->Validator()->ValidationHintText()->text().toStdString();
    const QString name =
        QStringLiteral("WinControlsLocaleTest.RefusedPrice.%1").arg(QLocale().name());
    EXPECT_TRUE(SaveScreenshot(name, Variants()));
    EXPECT_TRUE(
        SaveScreenshot(name + QStringLiteral(".Hint"), cell->Validator()->ValidationHintPopup()));
    QTest::keyClick(editor, Qt::Key_Escape);
    Pump(100);
}

// The widest prices the variants grid writes, at the sizes merchants' screens give the window.
struct TSizeCase
{
    const char *Name;
    QSize Window;
};

class WinControlsLocaleWidthTest : public WinControlsLocaleTest,
                                   public ::testing::WithParamInterface<TSizeCase>
{
protected:
    // Every variant of the store's products costs APrice, the first of each AFirstPrice.
    void SetPrices(const QString &AFirstPrice, const QString &APrice)
    {
        const QJsonObject reply = Emulator().GraphQL(QStringLiteral(
            "{ products(first: 10) { edges { node { variants(first: 50) { edges { node { id } "
            "} } } } } }"));
        for (const QJsonValue &product :
             reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
                 .toArray()) {
            const QJsonArray variants =
                product[QStringLiteral("node")][QStringLiteral("variants")][QStringLiteral("edges")]
                    .toArray();
            for (qsizetype i = 0; i < variants.size(); ++i) {
                const QJsonObject input{
                    {QStringLiteral("id"),
                     variants.at(i)[QStringLiteral("node")][QStringLiteral("id")].toString()},
                    {QStringLiteral("price"), i == 0 ? AFirstPrice : APrice}};
                Emulator().GraphQL(QStringLiteral("mutation($input: ProductVariantInput!) { "
                                                  "productVariantUpdate(input: $input) { "
                                                  "userErrors { message } } }"),
                                   {{QStringLiteral("input"), input}});
            }
        }
    }
};

// Each price cell's text fits the room the style leaves it, and the captions of "Variant
// Details" are not covered by the names column's divider.
TEST_P(WinControlsLocaleWidthTest, PricesAndCaptionsReadWhole)
{
    ASSERT_NO_FATAL_FAILURE(
        OpenProducts(3, [this] { SetPrices(QStringLiteral("99999.99"), QStringLiteral("101")); }));
    ShowAt(GetParam().Window);
    // A product of several variants: the widest price and the others below it.
    for (const QString &id : RowIDs())
        if (FocusVariants(id) && Variants()->DataG()->Model()->rowCount() >= 2)
            break;
    Pump(300);
    TQelGrid *grid = Variants()->DataG();
    ASSERT_GE(grid->Model()->rowCount(), 2);
    EXPECT_EQ(grid->Model()->index(0, 2).data().toString(), qeltest::InLocale("99999d99"));
    for (int row = 0; row < grid->Model()->rowCount(); ++row) {
        const QModelIndex price = grid->Model()->index(row, 2);
        QStyleOptionViewItem option;
        option.initFrom(grid);
        option.rect = grid->visualRect(price);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = price.data().toString();
        option.widget = grid;
        const QRect text =
            grid->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, grid);
        EXPECT_LE(grid->fontMetrics().horizontalAdvance(option.text), text.width())
            << option.text.toStdString() << " in a column " << grid->columnWidth(2) << " wide";
    }
    TQelVerticalGridRow *taxable = Variants()->VariantDetails()->GetRow(QStringLiteral("taxable"));
    ASSERT_NE(taxable, nullptr);
    auto *caption = taxable->findChild<QLabel *>(QStringLiteral("text"));
    auto *divider = taxable->findChild<QWidget *>(QStringLiteral("devider"));
    ASSERT_TRUE(caption && divider);
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width());
    // Left of the divider's line, its grip shows the caption's row, not the line's colour.
    const QImage picture = taxable->grab().toImage();
    const QRgb line = 0xffeef1f4;
    const QRect grip(divider->x(), caption->mapTo(taxable, QPoint()).y(), 4, caption->height());
    EXPECT_FALSE(HasColour(picture, grip, line)) << "the divider covers the caption's end";
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinControlsLocaleWidthTest.%1.%2")
                                   .arg(QString::fromLatin1(GetParam().Name), QLocale().name()),
                               Variants()));
}

const TSizeCase cSizeCases[] = {
    {"At1300x720", QSize(1300, 720)},
    {"At1920x1080", QSize(1920, 1080)},
};

INSTANTIATE_TEST_SUITE_P(Cases, WinControlsLocaleWidthTest, ::testing::ValuesIn(cSizeCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
