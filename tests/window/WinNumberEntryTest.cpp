/*
 * Types a price into the inline editor of the variant details and saves it without pressing Enter,
 * then looks for the same number in the store, the local cache, the data set and the editor. The
 * fixture opens the products list, and a table of cases supplies the keys, the way of saving and
 * the expected number. The variant's ID is read before typing, so the later look-ups don't depend
 * on the row the data set stands on. The store is polled first, then the mutation controller has
 * to fall idle before the remaining checks run once.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "Child.Products.h"
#include "Frame.Product.Variants.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Editor.Conversion.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Shopify.Core.h"
#include "Shopify.MutationController.h"
#include "Shopify.ViewModel.Variants.h"
#include "View.Main.h"
#include "WinProductsList.h"

// A number typed into a row of the variant details and applied with the editor still open:
// Ctrl+S and a click on Apply take it the same way, a sum worked out.
namespace {
struct TEntryCase
{
    const char *Name;
    bool CtrlS; // else a click on Apply
    const char *Typed;
    double Stored;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TEntryCase.
void PrintTo(const TEntryCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinNumberEntryTest : public qel::WinProductsListTest,
                           public ::testing::WithParamInterface<TEntryCase>
{
protected:
    void SetUp() override
    {
        qel::WinProductsListTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenProducts(50));
    }
    double StorePrice(const QString &AVariantID) const
    {
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("query($id: ID!) { productVariant(id: $id) { price } }"),
            {{QStringLiteral("id"), AVariantID}});
        return reply[QStringLiteral("data")][QStringLiteral("productVariant")]
                    [QStringLiteral("price")]
                        .toString()
                        .toDouble();
    }
    double CachedPrice(const QString &AVariantID) const
    {
        return CacheValue(Emulator().StoreName(),
                          QStringLiteral("SELECT price FROM variants WHERE id = ?"), {AVariantID})
            .toDouble();
    }
};

TEST_P(WinNumberEntryTest, ThePriceRowIsStoredAsEnterWouldStoreIt)
{
    const TEntryCase &c = GetParam();
    ASSERT_TRUE(FocusProduct(RowIDs().value(2)));
    ASSERT_TRUE(VariantsShown());
    const QString variant =
        Variants()->ViewModel()->ViewData()->FieldByName(QStringLiteral("id"))->AsString();
    TQelVerticalGridRow *row = Variants()->VariantDetails()->GetRow(QStringLiteral("price"));
    ASSERT_NE(row, nullptr);
    auto *edit = qobject_cast<QLineEdit *>(row->InlineEditor());
    ASSERT_NE(edit, nullptr);
    // Keyboard short-cuts need an active window; a display without a window manager
    // activates none by itself.
    QApplication::setActiveWindow(MainView());
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == MainView(); }));

    edit->setFocus();
    // With the old price selected, the keys replace it; otherwise 12*3 would be added to the
    // digits already there.
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(c.Typed));
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    Mark();
    if (c.CtrlS)
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    else
        ClickApply();

    EXPECT_TRUE(WaitFor([&] { return std::abs(StorePrice(variant) - c.Stored) < 1e-9; }, 20000))
        << "the store holds " << StorePrice(variant);
    EXPECT_TRUE(WaitFor([this] { return !Core()->MutationController()->IsWorking(); }));
    EXPECT_DOUBLE_EQ(CachedPrice(variant), c.Stored);
    EXPECT_EQ(Calls(QStringLiteral("productVariantUpdate")).size(), 1);
    EXPECT_DOUBLE_EQ(
        Variants()->ViewModel()->ViewData()->FieldByName(QStringLiteral("price"))->AsFloat(),
        c.Stored);
    // The editor's text follows the locale, so it is parsed before the comparison: 12*3 must now
    // read as 36.
    QVariant shown;
    EXPECT_TRUE(qel::ReadLocaleNumber(edit->text(), shown)) << edit->text().toStdString();
    EXPECT_DOUBLE_EQ(shown.toDouble(), c.Stored);
    EXPECT_FALSE(ApplyBarShown());
    ASSERT_TRUE(
        SaveScreenshot(QStringLiteral("WinNumberEntryTest.%1").arg(QString::fromLatin1(c.Name))));
}

// The names returned by the lambda become part of the test names, so they must be unique and hold
// just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WinNumberEntryTest,
                         ::testing::Values(TEntryCase{"CtrlSWithASum", true, "12*3", 36},
                                           TEntryCase{"ApplyWithASum", false, "12*3", 36},
                                           TEntryCase{"CtrlSWithANumber", true, "24", 24},
                                           TEntryCase{"ApplyWithANumber", false, "24", 24}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
