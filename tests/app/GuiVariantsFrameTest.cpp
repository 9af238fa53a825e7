/*
 * Checks the product variants frame, together with two small text rules used near it: the
 * rewording of a store error and the cutting of long HS codes. The text rules run as parameterized
 * tables of input and expected output. The frame tests build a real frame, add records to its view
 * model's data set and then look at the grids, editors and validators that should follow the
 * current record. The inventory part sits on a second tab, so several tests depend on whether that
 * tab is shown.
 */
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "Frame.Product.Variants.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Validator.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Shopify.Edit.Rows.h"
#include "Shopify.ViewModel.Variants.h"
#include "Variants.Classes.h"
#include "View.MassChanger.h"

namespace {

// Text is the message as received and Shown the message after the view has handled it; equal
// values mean it must pass through untouched.
struct TRewriteCase
{
    const char *Name;
    const char *Text;
    const char *Shown;
};

class GuiMassChangerErrors : public ::testing::TestWithParam<TRewriteCase>
{
};

TEST_P(GuiMassChangerErrors, OnlyTheStoreLimitIsReworded)
{
    QString text = QString::fromUtf8(GetParam().Text);
    TMessageViewModelError error(text);
    TViewMassChanger view;
    // The view rewrites the message inside the error object, so the test reads the result back
    // from the same object.
    view.OnViewModelMessaging(nullptr, qel::vmRefreshError, &error);
    EXPECT_EQ(error.Message(), QString::fromUtf8(GetParam().Shown));
}

// Letter case is ignored but the full stop is part of the match: the text without it stays as it
// is, like any unrelated error such as "Throttled".
INSTANTIATE_TEST_SUITE_P(
    Cases, GuiMassChangerErrors,
    ::testing::Values(TRewriteCase{"AsTheStoreSendsIt", "Input size greater than 250.",
                                   "You can update variants of up to 250 products at a time."},
                      TRewriteCase{"OtherLetterCase", "INPUT SIZE greater THAN 250.",
                                   "You can update variants of up to 250 products at a time."},
                      TRewriteCase{"WithoutTheStop", "Input size greater than 250",
                                   "Input size greater than 250"},
                      TRewriteCase{"AnotherError", "Throttled", "Throttled"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct THSCodeCase
{
    const char *Name;
    const char *Typed;
    const char *Kept;
    bool Cut;
};

class GuiVariantsHSCode : public ::testing::TestWithParam<THSCodeCase>
{
};

TEST_P(GuiVariantsHSCode, LongCodesAreCutToThirteen)
{
    QString text = QString::fromLatin1(GetParam().Typed);
    // CutHSCode changes its argument in place and returns whether it cut anything, so both the
    // flag and the text are checked.
    EXPECT_EQ(TFrameProductVariants::CutHSCode(text), GetParam().Cut);
    EXPECT_EQ(text, QString::fromLatin1(GetParam().Kept));
}

// Thirteen characters is the longest code kept whole. Fourteen lose the last one, so
// 12345678901234 becomes 1234567890123 and the result is true; an empty code is left alone and
// gives false.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuiVariantsHSCode,
    ::testing::Values(THSCodeCase{"Fourteen", "12345678901234", "1234567890123", true},
                      THSCodeCase{"Thirteen", "1234567890123", "1234567890123", false},
                      THSCodeCase{"Empty", "", "", false}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

class GuiVariantsFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The classes are registered before the frame is constructed, and AfterConstruction runs
        // before Show.
        RegisterVariantsClasses();
        FFrame = std::make_unique<TFrameProductVariants>();
        FFrame->AfterConstruction();
        FFrame->Show();
    }
    // Opens the data set on first use, since a record can only be appended to an open one. The
    // posted record stays current, so the variant added last is the focused one. The price of 10.5
    // gives the price check a valid value until a test clears it.
    void AddVariant(const QString &AID, const QString &AInventoryID)
    {
        TQelDataSet *data = FFrame->ViewModel()->ViewData();
        if (!data->Active())
            data->Open();
        data->Append();
        data->FieldByName(QStringLiteral("id"))->SetValue(AID);
        data->FieldByName(QStringLiteral("inventory_item_id"))->SetValue(AInventoryID);
        data->FieldByName(QStringLiteral("price"))->SetValue(10.5);
        data->Post();
    }
    std::unique_ptr<TFrameProductVariants> FFrame;
};

TEST_F(GuiVariantsFrame, InventoryTabAndTheGridColumns)
{
    ASSERT_NE(FFrame->FrameInventory(), nullptr);
    EXPECT_EQ(FFrame->TabControlDetail()->count(), 2);
    EXPECT_EQ(FFrame->TabControlDetail()->tabText(1), QStringLiteral("Quantity"));
    EXPECT_EQ(FFrame->DataG()->objectName(), QStringLiteral("DataG"));
    EXPECT_EQ(FFrame->DataG()->Model()->ColumnCount(), 5);
    // GetRow returns null for a key that has no row, so the details do not offer the variant's id.
    EXPECT_EQ(FFrame->VariantDetails()->GetRow(QStringLiteral("id")), nullptr);
}

// The item's rows lie above the location blocks in one scroll box: the grid is as high as its
// rows, so every row can be reached and none is cut.
TEST_F(GuiVariantsFrame, InventoryRowsAreAllShownAtTheirHeight)
{
    FFrame->resize(450, 650);
    // The inventory grid is on the second tab, which has to be current for its rows to be laid
    // out.
    FFrame->TabControlDetail()->setCurrentIndex(1);
    FFrame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FFrame.get()));
    QTest::qWait(50); // the layouts settle
    auto *grid =
        FFrame->FrameInventory()->findChild<TQelKeyVerticalGrid *>(QStringLiteral("vgData"));
    ASSERT_NE(grid, nullptr);
    // Confirms that the grid sits directly in the scroll box's content, where its full height can
    // be scrolled.
    ASSERT_EQ(grid->parentWidget()->objectName(), QStringLiteral("ScrollBox1Content"));
    const QList<TQelVerticalGridRow *> rows = grid->Rows();
    // Guards the loop below, which would pass without checking anything if there were no rows.
    ASSERT_GE(rows.size(), 3);
    int sum = 0;
    for (TQelVerticalGridRow *row : rows) {
        sum += row->height();
        // A row's geometry is relative to the grid's inner widget. Adding that widget's position
        // turns it into viewport coordinates, so a row that is cut off or scrolled away fails the
        // check.
        const QRect shown = row->geometry().translated(grid->widget()->pos());
        EXPECT_TRUE(grid->viewport()->rect().contains(shown)) << row->Text().toStdString();
    }
    EXPECT_GE(grid->height(), sum);
    EXPECT_NE(grid->GetRow(QStringLiteral("inventoryQuantity")), nullptr);
}

// The Quantity tab's rows take the focused variant's values when the tab is shown, and leave
// them alone while it is hidden.
TEST_F(GuiVariantsFrame, InventoryRowsFollowTheVariantWhenTheTabIsShown)
{
    FFrame->resize(450, 650);
    FFrame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FFrame.get()));
    auto *grid =
        FFrame->FrameInventory()->findChild<TQelKeyVerticalGrid *>(QStringLiteral("vgData"));
    ASSERT_NE(grid, nullptr);
    auto *quantity = qobject_cast<QLineEdit *>(
        grid->GetRow(QStringLiteral("inventoryQuantity"))->InlineEditor());
    ASSERT_NE(quantity, nullptr);
    // The test depends on starting with the inventory tab hidden; otherwise the editor could take
    // the value at once.
    ASSERT_FALSE(FFrame->FrameInventory()->isVisible());
    AddVariant(QStringLiteral("gid://shopify/ProductVariant/1"),
               QStringLiteral("gid://shopify/InventoryItem/1"));
    TQelDataSet *data = FFrame->ViewModel()->ViewData();
    // AddVariant does not set the quantity, so the posted record is edited again to give it a
    // recognizable 42.
    data->Edit();
    data->FieldByName(QStringLiteral("inventoryQuantity"))->SetValue(42);
    data->Post();
    EXPECT_NE(quantity->text(), QStringLiteral("42"));
    // Switching the tab is the only step between the two checks, so it must be what brings the
    // value into the editor.
    FFrame->TabControlDetail()->setCurrentIndex(1);
    EXPECT_EQ(quantity->text(), QStringLiteral("42"));
}

TEST_F(GuiVariantsFrame, PriceCheckOnlyWhileAVariantIsFocused)
{
    // With no record the active inventory ID is empty and the price check is switched off, so
    // validation passes although no price was entered.
    FFrame->UpdateView({});
    EXPECT_TRUE(FFrame->ActiveInventoryID().isEmpty());
    EXPECT_FALSE(FFrame->PriceValidator()->Enabled());
    EXPECT_TRUE(FFrame->Validator()->Validate());

    AddVariant(QStringLiteral("gid://shopify/ProductVariant/1"),
               QStringLiteral("gid://shopify/InventoryItem/1"));
    // Refreshes the view after the record was added, which turns the price check on for the
    // focused variant.
    FFrame->UpdateView({});
    EXPECT_EQ(FFrame->ActiveInventoryID(), QStringLiteral("gid://shopify/InventoryItem/1"));
    EXPECT_TRUE(FFrame->PriceValidator()->Enabled());
    auto *price = qobject_cast<QLineEdit *>(
        FFrame->VariantDetails()->GetRow(QStringLiteral("price"))->InlineEditor());
    ASSERT_NE(price, nullptr);
    // An empty price is what the enabled check must reject; the same empty state passed earlier
    // with no variant focused.
    price->clear();
    EXPECT_FALSE(FFrame->Validator()->Validate());
}

TEST_F(GuiVariantsFrame, FocusingAnotherItemMovesTheInventory)
{
    AddVariant(QStringLiteral("gid://shopify/ProductVariant/1"),
               QStringLiteral("gid://shopify/InventoryItem/1"));
    AddVariant(QStringLiteral("gid://shopify/ProductVariant/2"),
               QStringLiteral("gid://shopify/InventoryItem/2"));
    TQelDataSet *data = FFrame->ViewModel()->ViewData();
    // After two additions the second record is current, so First() really moves the focus. No
    // UpdateView call is made here: the inventory ID has to follow the data set's cursor by
    // itself.
    data->First();
    EXPECT_EQ(FFrame->ActiveInventoryID(), QStringLiteral("gid://shopify/InventoryItem/1"));
    data->Last();
    EXPECT_EQ(FFrame->ActiveInventoryID(), QStringLiteral("gid://shopify/InventoryItem/2"));
}

} // namespace
