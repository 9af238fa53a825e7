// How the small controls of the products screen look and measure: the inventory pop-ups, the
// number cells of the grids, the apply bar, the column menu, the mass changer's boxes and the
// status bar, drawn by the running program at the sizes merchants use.

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "Child.Products.h"
#include "Frame.Inventory.AdjustQuantity.h"
#include "Frame.Inventory.EditLocations.h"
#include "Frame.Inventory.LevelLocation.h"
#include "Frame.Inventory.Main.h"
#include "Frame.Inventory.Popup.h"
#include "Frame.Inventory.Quantity.h"
#include "Frame.Product.Variants.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.StdCtrls.h"
#include "View.Main.h"
#include "WinProductsList.h"

namespace {
// The colours of the style's ticked box and of a plain white surface.
constexpr QRgb KTickedGreen = 0xff1e8e5a;
constexpr QRgb KWhite = 0xffffffff;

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
    TFrameInventoryQuantity *ShowQuantityTab() const
    {
        Variants()->TabControlDetail()->setCurrentWidget(Variants()->FrameInventory());
        auto *inventory = qobject_cast<TFrameInventoryMain *>(Variants()->FrameInventory());
        return inventory ? inventory->FrameQuantity() : nullptr;
    }
    // The first location block once it has stayed the same for a second.
    static QPointer<TFrameInventoryLevelLocation> SettledBlock(TFrameInventoryQuantity *AQuantity)
    {
        QPointer<TFrameInventoryLevelLocation> block;
        WaitFor(
            [&] {
                QPointer<TFrameInventoryLevelLocation> front =
                    AQuantity->LocationFrames().empty() ? nullptr
                                                        : AQuantity->LocationFrames().front();
                if (!front || front != block) {
                    block = front;
                    return false;
                }
                Pump(1000);
                return !AQuantity->LocationFrames().empty() &&
                       AQuantity->LocationFrames().front() == block;
            },
            20000);
        return block;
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
    // The first listed product, its quantity tab shown and its levels laid out.
    QPointer<TFrameInventoryLevelLocation> OpenQuantity()
    {
        EXPECT_TRUE(FocusVariants(RowIDs().value(0)));
        TFrameInventoryQuantity *quantity = ShowQuantityTab();
        EXPECT_NE(quantity, nullptr);
        return quantity ? SettledBlock(quantity) : nullptr;
    }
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
    QWidget *opener = GetParam().EditLocations
                          ? static_cast<QWidget *>(ShowQuantityTab()->Button1())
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
    ASSERT_TRUE(RunPopup(ShowQuantityTab()->Button1(), [&](TFrameInventoryPopup *APopup) {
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
} // namespace
