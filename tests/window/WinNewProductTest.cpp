#include <QComboBox>
#include <QJsonArray>
#include <QTabWidget>
#include <QTest>

#include "Child.Products.h"
#include "Frame.Inventory.Main.h"
#include "Frame.Inventory.Quantity.h"
#include "Frame.Product.Details.h"
#include "Frame.Product.Variants.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Grid.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.Core.h"
#include "Shopify.MutationController.h"
#include "Shopify.ViewModel.Products.h"
#include "Shopify.ViewModel.Variants.h"
#include "WinProductsList.h"

// A product added in the products list: what its Details show before the store makes it, what
// the store makes of it, and a delete of it while its create is still on its way. Each checks
// the store, the cache and the grid afterwards.
namespace {
const QString KDetails = QStringLiteral("TFrameProductDetails");

class WinNewProductTest : public qel::WinProductsListTest
{
protected:
    void SetUp() override
    {
        qel::WinProductsListTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenProducts(50));
    }
    void TearDown() override
    {
        qel::ProgramSettings::SetValue(QStringLiteral("Http/StallSeconds"), 0);
        qel::WinProductsListTest::TearDown();
    }

    TFrameProductDetails *Details() const { return Tab<TFrameProductDetails>(KDetails); }
    QComboBox *StatusBox() const
    {
        return Details() ? qobject_cast<QComboBox *>(RowEditor(Details()->Grid(), "status"))
                         : nullptr;
    }
    // Add product, then AText as its title; the new row's temporary ID.
    QString AddProduct(const QString &ATitle)
    {
        ClickAddProduct();
        const QString draft = Products()->CurrentID();
        TypeInto(TitleEditor(), ATitle);
        EXPECT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
        return draft;
    }
    // The store's products of that title, by ID.
    QStringList StoreIDsOf(const QString &ATitle) const
    {
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("query($q: String) { products(first: 50, query: $q) { edges { node "
                           "{ id title } } } }"),
            {{QStringLiteral("q"), QStringLiteral("title:'%1'").arg(ATitle)}});
        QStringList ids;
        for (const QJsonValue &edge :
             reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
                 .toArray())
            if (edge[QStringLiteral("node")][QStringLiteral("title")].toString() == ATitle)
                ids << edge[QStringLiteral("node")][QStringLiteral("id")].toString();
        return ids;
    }
    int CachedCountOf(const QString &ATitle) const
    {
        return CacheValue(Emulator().StoreName(),
                          QStringLiteral("SELECT count(*) FROM products WHERE title = ?"), {ATitle})
            .toInt();
    }
    bool QueueIdle() const
    {
        return WaitFor([this] { return !Core()->MutationController()->IsWorking(); }, 30000);
    }
};

// --- the status a new product gets ------------------------------------------------------------

struct TStatusCase
{
    const char *Name;
    int DownKeys; // pressed on the status box: each picks the next status
    const char *Shown;
    const char *Stored;
};

void PrintTo(const TStatusCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinNewProductStatus : public WinNewProductTest,
                            public ::testing::WithParamInterface<TStatusCase>
{
};

// The status box of a new row shows the status the store gives it, and the create sends what
// it shows; afterwards the variants the store made are shown.
TEST_P(WinNewProductStatus, TheShownStatusIsCreatedAndTheStoresVariantIsShown)
{
    const TStatusCase &c = GetParam();
    const QString title = QStringLiteral("Status %1").arg(QString::fromLatin1(c.Name));
    ClickAddProduct();
    ASSERT_TRUE(ShowTab(KDetails));
    QComboBox *status = StatusBox();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->currentText(), QStringLiteral("Active"));
    TypeInto(TitleEditor(), title);
    status->setFocus();
    for (int i = 0; i < c.DownKeys; ++i)
        QTest::keyClick(status, Qt::Key_Down);
    EXPECT_EQ(status->currentText(), QString::fromLatin1(c.Shown));
    ASSERT_TRUE(
        SaveScreenshot(QStringLiteral("WinNewProductStatus.%1").arg(QString::fromLatin1(c.Name))));
    Mark();
    ClickApply();

    ASSERT_TRUE(WaitFor([&] { return StoreIDsOf(title).size() == 1; }, 20000));
    const QList<qel::TStoreCall> creates = Calls(QStringLiteral("productCreate"));
    ASSERT_EQ(creates.size(), 1);
    EXPECT_EQ(Input(creates.front()).value(QStringLiteral("status")).toString(),
              QString::fromLatin1(c.Stored));
    const QString id = StoreIDsOf(title).front();
    ASSERT_TRUE(WaitFor([&] { return Products()->CurrentID() == id; }));
    EXPECT_EQ(CacheValue(Emulator().StoreName(),
                         QStringLiteral("SELECT status FROM products WHERE id = ?"), {id})
                  .toString(),
              QString::fromLatin1(c.Stored));
    EXPECT_EQ(status->currentText(), QString::fromLatin1(c.Shown));

    // The store made one variant, "Default Title" at 0.00: the grid and the Quantity tab show it.
    TQelGrid *variants = Variants()->DataG();
    ASSERT_TRUE(WaitFor(
        [&] {
            return !TModelStateHelper::IsWorking(Variants()->ViewModel()->State()) &&
                   variants->Model()->rowCount() == 1;
        },
        20000));
    TQelDataSet *data = Variants()->ViewModel()->ViewData();
    EXPECT_EQ(data->FieldByName(QStringLiteral("title"))->AsString(),
              QStringLiteral("Default Title"));
    EXPECT_DOUBLE_EQ(data->FieldByName(QStringLiteral("price"))->AsFloat(), 0.0);
    EXPECT_EQ(CacheValue(Emulator().StoreName(),
                         QStringLiteral("SELECT count(*) FROM variants WHERE id_parent = ?"), {id})
                  .toInt(),
              1);
    Variants()->TabControlDetail()->setCurrentWidget(Variants()->FrameInventory());
    auto *inventory = qobject_cast<TFrameInventoryMain *>(Variants()->FrameInventory());
    ASSERT_NE(inventory, nullptr);
    TFrameInventoryQuantity *quantity = inventory->FrameQuantity();
    ASSERT_NE(quantity, nullptr);
    EXPECT_TRUE(WaitFor([quantity] { return !quantity->LocationFrames().empty(); }, 20000));
    ASSERT_TRUE(SaveScreenshot(
        QStringLiteral("WinNewProductStatus.%1.Created").arg(QString::fromLatin1(c.Name))));
}

INSTANTIATE_TEST_SUITE_P(Cases, WinNewProductStatus,
                         ::testing::Values(TStatusCase{"LeftAsShown", 0, "Active", "ACTIVE"},
                                           TStatusCase{"DraftPicked", 1, "Draft", "DRAFT"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// --- a delete while the create is on its way --------------------------------------------------

struct TDeleteCase
{
    const char *Name;
    bool Created; // the create lands (its reply late), else the store never makes it
};

void PrintTo(const TDeleteCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinNewProductDelete : public WinNewProductTest,
                            public ::testing::WithParamInterface<TDeleteCase>
{
protected:
    // The create's answer comes late: its reply after 3 s, or, when it is not to land, a stall
    // past the abort and a refusal of the second try.
    void HoldTheCreate()
    {
        if (GetParam().Created) {
            ASSERT_TRUE(Emulator().Fault(QStringLiteral("delay"), 1, QStringLiteral("/admin/"),
                                         3000, QStringLiteral("productCreate")));
            return;
        }
        qel::ProgramSettings::SetValue(QStringLiteral("Http/StallSeconds"), 1);
        ASSERT_TRUE(Emulator().Fault(QStringLiteral("stall"), 1, QStringLiteral("/admin/"), 3000,
                                     QStringLiteral("productCreate")));
        ASSERT_TRUE(Emulator().Fault(QStringLiteral("403"), 1, QStringLiteral("/admin/"), 0,
                                     QStringLiteral("productCreate")));
    }
};

// Add product, a title, Apply, and before the store answers: tick the new row, Delete, Yes.
TEST_P(WinNewProductDelete, LeavesNoProductInTheStoreTheCacheOrTheGrid)
{
    const QString title = QStringLiteral("Deleted on its way");
    const QString draft = AddProduct(title);
    ASSERT_NO_FATAL_FAILURE(HoldTheCreate());
    Mark();
    ClickApply();
    ASSERT_TRUE(WaitFor([this] { return !Calls(QStringLiteral("productCreate")).isEmpty(); }));
    const int row = int(RowIDs().indexOf(draft));
    ASSERT_GE(row, 0);
    Tick(row);
    ASSERT_TRUE(WaitFor([this] { return List()->SelectColumn()->Selected().size() == 1; }));
    QueueAnswer(mrYes);
    QTest::keyClick(Grid(), Qt::Key_Delete);
    EXPECT_FALSE(RowIDs().contains(draft));

    ASSERT_TRUE(WaitFor(
        [this] {
            return !Calls(QStringLiteral("productDelete")).isEmpty() ||
                   Calls(QStringLiteral("productCreate")).size() > 1;
        },
        30000));
    ASSERT_TRUE(QueueIdle());
    Pump(500);
    EXPECT_TRUE(StoreIDsOf(title).isEmpty());
    const QList<qel::TStoreCall> deletes = Calls(QStringLiteral("productDelete"));
    if (GetParam().Created) {
        ASSERT_EQ(deletes.size(), 1);
        EXPECT_TRUE(Input(deletes.front())
                        .value(QStringLiteral("id"))
                        .toString()
                        .startsWith(QLatin1String("gid://shopify/Product/")));
    } else {
        EXPECT_TRUE(deletes.isEmpty());
    }
    EXPECT_EQ(CachedCountOf(title), 0);
    EXPECT_FALSE(CacheValue(Emulator().StoreName(),
                            QStringLiteral("SELECT id FROM products WHERE id = ?"), {draft})
                     .isValid());
    EXPECT_FALSE(RowIDs().contains(draft));
    for (const QString &id : RowIDs())
        EXPECT_NE(CellText(id, 2), title);
    EXPECT_FALSE(Products()->IsModified());
    ASSERT_TRUE(SaveScreenshot(
        QStringLiteral("WinNewProductDelete.%1").arg(QString::fromLatin1(GetParam().Name))));
}

INSTANTIATE_TEST_SUITE_P(Cases, WinNewProductDelete,
                         ::testing::Values(TDeleteCase{"CreateLandsLate", true},
                                           TDeleteCase{"CreateFails", false}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
