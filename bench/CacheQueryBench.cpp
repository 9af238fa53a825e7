#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "Qel.DataSet.CacheQuery.h"
#include "Shopify.Data.App.h"

// A store database holding 100,000 products, made once for every benchmark of this file.
namespace
{
constexpr int Products = 100000;

const QString Upsert = QStringLiteral(
    "INSERT INTO products ( id, handle, title, status, productType, vendor, description, "
    "descriptionHtml, tracksInventory, totalInventory, totalVariants, hasOnlyDefaultVariant, "
    "hasOutOfStockVariants, isGiftCard, seo_title, seo_description, tags, createdAt, updatedAt, "
    "publishedAt ) VALUES ( :id, :handle, :title, :status, :productType, :vendor, :description, "
    ":descriptionHtml, :tracksInventory, :totalInventory, :totalVariants, "
    ":hasOnlyDefaultVariant, :hasOutOfStockVariants, :isGiftCard, :seo_title, :seo_description, "
    ":tags, :createdAt, :updatedAt, :publishedAt ) ON CONFLICT (id) DO UPDATE SET "
    "handle = :handle, title = :title, status = :status, productType = :productType, "
    "vendor = :vendor, description = :description, descriptionHtml = :descriptionHtml, "
    "tracksInventory = :tracksInventory, totalInventory = :totalInventory, "
    "totalVariants = :totalVariants, hasOnlyDefaultVariant = :hasOnlyDefaultVariant, "
    "hasOutOfStockVariants = :hasOutOfStockVariants, isGiftCard = :isGiftCard, "
    "seo_title = :seo_title, seo_description = :seo_description, tags = :tags, "
    "createdAt = :createdAt, updatedAt = :updatedAt, publishedAt = :publishedAt");

void BindProduct(QSqlQuery &AQuery, const QString &AId, int ANumber)
{
    const QString n = QString::number(ANumber);
    AQuery.bindValue(QStringLiteral(":id"), AId);
    AQuery.bindValue(QStringLiteral(":handle"), QString(QStringLiteral("product-") + n));
    AQuery.bindValue(QStringLiteral(":title"), QString(QStringLiteral("Product ") + n));
    AQuery.bindValue(QStringLiteral(":status"), QStringLiteral("ACTIVE"));
    AQuery.bindValue(QStringLiteral(":productType"), QStringLiteral("Hats"));
    AQuery.bindValue(QStringLiteral(":vendor"), QStringLiteral("Acme"));
    AQuery.bindValue(QStringLiteral(":description"), QString(QStringLiteral("A fine product ") + n));
    AQuery.bindValue(QStringLiteral(":descriptionHtml"),
                     QString(QStringLiteral("<p>A fine product ") + n + QStringLiteral("</p>")));
    AQuery.bindValue(QStringLiteral(":tracksInventory"), 1);
    AQuery.bindValue(QStringLiteral(":totalInventory"), ANumber % 50);
    AQuery.bindValue(QStringLiteral(":totalVariants"), 3);
    AQuery.bindValue(QStringLiteral(":hasOnlyDefaultVariant"), 0);
    AQuery.bindValue(QStringLiteral(":hasOutOfStockVariants"), 0);
    AQuery.bindValue(QStringLiteral(":isGiftCard"), 0);
    AQuery.bindValue(QStringLiteral(":seo_title"), QVariant());
    AQuery.bindValue(QStringLiteral(":seo_description"), QVariant());
    AQuery.bindValue(QStringLiteral(":tags"), QStringLiteral("summer, sale"));
    AQuery.bindValue(QStringLiteral(":createdAt"), QStringLiteral("2024-01-02T03:04:05Z"));
    AQuery.bindValue(QStringLiteral(":updatedAt"), QStringLiteral("2024-02-03T04:05:06Z"));
    AQuery.bindValue(QStringLiteral(":publishedAt"), QStringLiteral("2024-01-02T03:04:05Z"));
}

// One page of 100 products the way the products cache task stores it: one transaction, one
// prepared upsert executed per product.
void FillPage(IDataConnection &AData, int AFirst, const QString &APrefix)
{
    qel::TDataTransaction tx(AData);
    QSqlQuery q(AData.Database());
    if (!q.prepare(Upsert))
        throw EDataConnectionError(q.lastError().text());
    for (int i = AFirst; i < AFirst + 100; ++i) {
        BindProduct(q, QString(APrefix + QString::number(i)), i);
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
            FillPage(Data, first, QStringLiteral("gid://shopify/Product/"));
    }
};

TStore &Store()
{
    static TStore store;
    return store;
}

// Pages of 50 products read through the cache query, as the products list does.
void BM_PageOf50From100k(benchmark::State &AState)
{
    TStore &store = Store();
    TQelCacheQuery query;
    store.Data.SetConnection(&query);
    query.SetSQL(QStringLiteral("SELECT * FROM products"));
    const int page = static_cast<int>(AState.range(0));
    for (auto _ : AState) {
        query.Close();
        query.SetRecsSkip(page * 50);
        query.SetRecsMax(50);
        query.Open();
        benchmark::DoNotOptimize(query.RecordCount());
    }
    if (query.RecordCount() != 50)
        AState.SkipWithError("page not full");
}
BENCHMARK(BM_PageOf50From100k)->Arg(0)->Arg(1000)->Arg(1999)->Unit(benchmark::kMicrosecond);

// A page of 100 products upserted in one transaction (the rows exist, so each is an update).
void BM_FillPageOf100InOneTransaction(benchmark::State &AState)
{
    TStore &store = Store();
    int first = 0;
    for (auto _ : AState) {
        FillPage(store.Data, first, QStringLiteral("gid://shopify/Product/"));
        first = (first + 100) % Products;
    }
    AState.SetItemsProcessed(AState.iterations() * 100);
}
BENCHMARK(BM_FillPageOf100InOneTransaction)->Unit(benchmark::kMillisecond);

// The same page appended through the cache query inside one transaction, as a view model's
// store reply is written through its cache model.
void BM_AppendPageOf100ThroughCacheQuery(benchmark::State &AState)
{
    TStore &store = Store();
    TQelCacheQuery query;
    store.Data.SetConnection(&query);
    query.SetSQL(QStringLiteral("SELECT * FROM products WHERE id = 'none'"));
    query.Open();
    static int serial = 0; // the runner calls this function more than once
    for (auto _ : AState) {
        qel::TDataTransaction tx(store.Data);
        query.BeginBatch();
        for (int i = 0; i < 100; ++i, ++serial) {
            query.Append();
            query.FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("new-%1").arg(serial));
            query.FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("New product"));
            query.FieldByName(QStringLiteral("updatedAt"))
                ->SetAsString(QStringLiteral("2024-02-03T04:05:06Z"));
            query.Post();
        }
        query.EndBatch();
        tx.Commit();
    }
    AState.SetItemsProcessed(AState.iterations() * 100);
}
BENCHMARK(BM_AppendPageOf100ThroughCacheQuery)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
