// A page of the products list shown in the grid: the page read from a 100,000-product cache
// through the cache query, then bound to the grid "ProductG" and painted. The grid's share is
// reported apart ("grid_us"), so one sees that it does not grow with the page number.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "BenchMain.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.CacheQuery.h"
#include "Qel.FMX.Grid.h"
#include "Shopify.Data.App.h"

namespace {
constexpr int Products = 100000;
constexpr int PageSize = 50;

// The cache as the products cache task leaves it: pages of 100 products, one transaction each.
void FillPage(IDataConnection &AData, int AFirst)
{
    qel::TDataTransaction tx(AData);
    QSqlQuery q(AData.Database());
    if (!q.prepare(QStringLiteral(
            "INSERT INTO products ( id, handle, title, status, productType, vendor, "
            "tracksInventory, totalInventory, totalVariants, hasOnlyDefaultVariant, "
            "hasOutOfStockVariants, isGiftCard, tags, createdAt, updatedAt ) VALUES ( :id, "
            ":handle, :title, 'ACTIVE', 'Hats', 'Acme', 1, :inventory, 3, 0, 0, 0, "
            "'summer, sale', '2024-01-02T03:04:05Z', '2024-02-03T04:05:06Z' )")))
        throw EDataConnectionError(q.lastError().text());
    for (int i = AFirst; i < AFirst + 100; ++i) {
        const QString n = QString::number(i);
        q.bindValue(QStringLiteral(":id"), QString(QStringLiteral("gid://shopify/Product/") + n));
        q.bindValue(QStringLiteral(":handle"), QString(QStringLiteral("product-") + n));
        q.bindValue(QStringLiteral(":title"), QString(QStringLiteral("Product ") + n));
        q.bindValue(QStringLiteral(":inventory"), i % 50);
        if (!q.exec())
            throw EDataConnectionError(q.lastError().text());
    }
    tx.Commit();
}

struct TStore
{
    QTemporaryDir Dir;
    TDataApp Data;
    TStore()
    {
        Data.SetFileSource(
            [this] { return TDataApp::DatabaseFileName(Dir.path(), QStringLiteral("bench")); });
        Data.Reconnect();
        for (int first = 0; first < Products; first += 100)
            FillPage(Data, first);
    }
};

// Freed in main() while the application still exists: a database closed after it is gone
// corrupts the heap at exit.
std::unique_ptr<TStore> GStore;

TStore &Store()
{
    if (!GStore)
        GStore = std::make_unique<TStore>();
    return *GStore;
}

// The products list's grid: a selection column on the key and four text columns.
struct TProductGrid
{
    TQelGrid Grid;
    TBindingsList Bindings;
    TLinkGridToDataSource *Link = nullptr;

    explicit TProductGrid(TQelDataSet *AData)
    {
        Grid.setObjectName(QStringLiteral("ProductG"));
        Grid.resize(1000, 1400); // every row of the page on screen
        Link = CreateLinkGridToDataSource(&Bindings, &Grid, AData);
        AddLinkGridColumn(Link, TColumnParams::Create(QStringLiteral("id"))
                                    .SetColumnStyle(QStringLiteral("SelectColumn"))
                                    .SetFixedWidth(40));
        for (const char *field : {"title", "status", "vendor", "totalInventory"})
            AddLinkGridColumn(Link,
                              TColumnParams::Create(QString::fromLatin1(field)).SetWidth(200));
        Grid.show();
    }
};

using TClock = std::chrono::steady_clock;

double Micros(TClock::duration ADuration)
{
    return std::chrono::duration<double, std::micro>(ADuration).count();
}

void BM_GridPageOf50From100k(benchmark::State &AState)
{
    qel::RegisterGridClasses();
    TStore &store = Store();
    TQelCacheQuery query;
    store.Data.SetConnection(&query);
    query.SetSQL(QStringLiteral("SELECT * FROM products"));
    TProductGrid view(&query);
    const int page = static_cast<int>(AState.range(0));
    double gridMicros = 0;
    for (auto _ : AState) {
        view.Link->SetActive(false);
        query.Close();
        query.SetRecsSkip(page * PageSize);
        query.SetRecsMax(PageSize);
        query.Open();
        const TClock::time_point shown = TClock::now();
        view.Link->SetActive(true);
        view.Grid.viewport()->repaint();
        gridMicros += Micros(TClock::now() - shown);
    }
    if (view.Grid.Model()->rowCount() != PageSize)
        AState.SkipWithError("page not full");
    AState.counters["grid_us"] = benchmark::Counter(gridMicros, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GridPageOf50From100k)->Arg(0)->Arg(1000)->Arg(1999)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = RunBenchmarks(argc, argv);
    GStore.reset();
    return result;
}
