#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "Child.Products.h"
#include "Frame.Product.Variants.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.Grid.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Core.h"
#include "Shopify.Data.App.h"
#include "Shopify.ViewModel.Products.h"
#include "View.Main.h"
#include "WinHarness.h"

namespace {
enum class TDamage
{
    Truncated,   // a store database cut short
    Junk,        // bytes that are no database
    Folder,      // a folder where the file belongs
    ProductsLost // a sound file whose products table is gone, the fill's position kept
};

struct TDamageCase
{
    const char *Name;
    TDamage Damage;
};

void PrintTo(const TDamageCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

const QString KDamagedText = QStringLiteral("was damaged");

// The program started on a store database that is damaged or has lost its products table.
class WinStoreDatabaseTest : public qel::WinHarnessTest,
                             public ::testing::WithParamInterface<TDamageCase>
{
protected:
    QString File() const
    {
        return TDataApp::DatabaseFileName(DataRoot() + QStringLiteral("Data"),
                                          Emulator().StoreName());
    }

    // A sound store database with its tables, made the program's way, then closed.
    void MakeStoreDatabase(const std::function<void(TDataApp &)> &AChange)
    {
        TDataApp app;
        app.SetFileSource([this] { return File(); });
        app.Reconnect();
        AChange(app);
    }

    // Puts the damage in place; the bytes the file holds then (empty for a folder).
    QByteArray Damage(TDamage ADamage)
    {
        if (ADamage == TDamage::Folder) {
            EXPECT_TRUE(QDir().mkpath(File()));
            return QByteArray();
        }
        if (ADamage == TDamage::ProductsLost) {
            // The fill had come halfway when the table was lost.
            const QString cursor = HalfwayCursor();
            MakeStoreDatabase([&cursor](TDataApp &AApp) {
                EXPECT_TRUE(AApp.ExecSQL(
                    QStringLiteral("INSERT INTO configuration (name, value) VALUES (?, ?)"),
                    {qel::CacheFillCursorName(QStringLiteral("product_cache_task")), cursor}));
                EXPECT_TRUE(AApp.ExecSQL(QStringLiteral("DROP TABLE products")));
            });
            return QByteArray();
        }
        QByteArray bytes(64 * 1024, 'x');
        if (ADamage == TDamage::Truncated) {
            MakeStoreDatabase([](TDataApp &AApp) {
                EXPECT_TRUE(AApp.ExecSQL(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                    "400) INSERT INTO products (id, descriptionHtml) SELECT 'p' || i, "
                    "hex(randomblob(300)) FROM n")));
                EXPECT_TRUE(AApp.ExecSQL(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
            });
            QFile::remove(File() + QStringLiteral("-wal"));
            QFile::remove(File() + QStringLiteral("-shm"));
            QFile file(File());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
            bytes.truncate(bytes.size() / 3);
        }
        QDir().mkpath(QFileInfo(File()).absolutePath());
        QFile file(File());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return bytes;
    }

    // The store's paging position after half its products.
    QString HalfwayCursor()
    {
        const QJsonObject reply =
            Emulator().GraphQL(QStringLiteral("{ products(first: %1) { edges { cursor } } }")
                                   .arg(StoreProducts() / 2));
        const QJsonArray edges =
            reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
                .toArray();
        EXPECT_FALSE(edges.isEmpty());
        return edges.isEmpty() ? QString() : edges.last()[QStringLiteral("cursor")].toString();
    }

    int StoreProducts() const
    {
        return Emulator().ReadyInfo().value(QStringLiteral("products")).toInt();
    }

    TChildProducts *List() const
    {
        return qobject_cast<TChildProducts *>(MainView()->ActiveView());
    }

    // The log's entries that hold both texts.
    int LogEntries(const QString &ATag, const QString &AText) const
    {
        const QStringList lines = qel::ProgramLogText(DataRoot()).split(QLatin1Char('\n'));
        return int(lines.filter(ATag).filter(AText).size());
    }
};

TEST_P(WinStoreDatabaseTest, TheListShowsTheStoresProductsAndADamagedFileIsKept)
{
    const TDamage damage = GetParam().Damage;
    const QByteArray bytes = Damage(damage);
    const bool damaged = damage != TDamage::ProductsLost;
    ASSERT_TRUE(StartProgram());

    ASSERT_TRUE(WaitFor([this] { return List() != nullptr; }, 20000))
        << "the program did not open the products list";
    const int shown = std::min(StoreProducts(), 50);
    EXPECT_TRUE(WaitFor(
        [this, shown] {
            TViewModelProducts *model = List()->ProductsViewModel();
            return model && !model->RefreshTask() && List()->Grid()->Model()->rowCount() == shown;
        },
        20000));
    // The fill takes the whole catalogue into the new file.
    EXPECT_TRUE(WaitFor(
        [this] {
            return Core()->DataConnection()->GetCountTableRows(QStringLiteral("products")) ==
                   StoreProducts();
        },
        30000))
        << Core()->DataConnection()->GetCountTableRows(QStringLiteral("products")) << " of "
        << StoreProducts();
    // The frames beside the grid come after its first paint, which a busy machine may not have
    // reached when a small fill is done.
    EXPECT_TRUE(
        WaitFor([this] { return List()->findChild<TFrameProductVariants *>() != nullptr; }, 20000));
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinStoreDatabaseTest.") +
                               QString::fromLatin1(GetParam().Name)));

    const QString kept = File() + QStringLiteral(".bad");
    const QString toastEntry = QStringLiteral("Notification: Warning:");
    if (!damaged) {
        EXPECT_FALSE(QFileInfo::exists(kept));
        EXPECT_FALSE(qel::ProgramLogText(DataRoot()).contains(KDamagedText));
        return;
    }
    if (damage == TDamage::Folder) {
        EXPECT_TRUE(QFileInfo(kept).isDir());
    } else {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kept.toStdString();
        EXPECT_EQ(file.readAll(), bytes);
    }
    // Told once: one warning in the log and one toast (the centre logs each it shows), both
    // naming the kept file.
    EXPECT_EQ(LogEntries(QStringLiteral("[WARNG]"), KDamagedText), 1);
    EXPECT_EQ(LogEntries(toastEntry, KDamagedText), 1);
    EXPECT_EQ(LogEntries(toastEntry, QDir::toNativeSeparators(kept)), 1);
}

INSTANTIATE_TEST_SUITE_P(Win, WinStoreDatabaseTest,
                         ::testing::Values(TDamageCase{"Truncated", TDamage::Truncated},
                                           TDamageCase{"Junk", TDamage::Junk},
                                           TDamageCase{"Folder", TDamage::Folder},
                                           TDamageCase{"ProductsLost", TDamage::ProductsLost}),
                         [](const ::testing::TestParamInfo<TDamageCase> &AInfo) {
                             return AInfo.param.Name;
                         });
} // namespace
