#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "BenchMain.h"
#include "Qel.DataSet.CacheQuery.h"
#include "Shopify.Data.App.h"

// A store database holding 100,000 products, made once for every benchmark of this file.
namespace {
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
    AQuery.bindValue(QStringLiteral(":description"),
                     QString(QStringLiteral("A fine product ") + n));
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

// The median of ARuns timed calls of AWork, in milliseconds.
template <class TWork> double MedianMs(int ARuns, TWork AWork)
{
    std::vector<double> times;
    for (int i = 0; i < ARuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        AWork();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::nth_element(times.begin(), times.begin() + ARuns / 2, times.end());
    return times[ARuns / 2];
}

// A connection to the store file with SQLite's own defaults (a 2 MB page cache, no file
// mapping), as every store connection was opened before.
QSqlDatabase DefaultConnection()
{
    const QString name = QStringLiteral("bench_default");
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(Store().Data.DatabaseFile());
    db.open();
    return db;
}

// Every value of the rows of the plain OFFSET query, one text per row.
QStringList OffsetRows(QSqlDatabase ADb, int ASkip)
{
    QStringList rows;
    QSqlQuery q(ADb);
    q.prepare(QStringLiteral("SELECT * FROM products LIMIT 50 OFFSET ?"));
    q.addBindValue(ASkip);
    q.exec();
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(QChar(0x1f));
    }
    return rows;
}

QStringList QueryRows(TQelCacheQuery &AQuery)
{
    QStringList rows;
    for (AQuery.First(); !AQuery.Eof(); AQuery.Next()) {
        QStringList values;
        for (int i = 0; i < AQuery.FieldCount(); ++i)
            values << AQuery.Field(i)->Value().toString();
        rows << values.join(QChar(0x1f));
    }
    return rows;
}

// The floor: the same 50 rows read after the rowid of the row before them.
double KeysetPageMs(QSqlDatabase ADb, int ASkip)
{
    qint64 before = 0;
    {
        QSqlQuery q(ADb);
        q.prepare(QStringLiteral("SELECT rowid FROM products LIMIT 1 OFFSET ?"));
        q.addBindValue(ASkip > 0 ? ASkip - 1 : 0);
        if (ASkip > 0 && q.exec() && q.next())
            before = q.value(0).toLongLong();
    }
    QSqlQuery page(ADb);
    page.setForwardOnly(true);
    page.prepare(QStringLiteral("SELECT * FROM products WHERE rowid > ? ORDER BY rowid LIMIT 50"));
    return MedianMs(21, [&] {
        page.addBindValue(before);
        page.exec();
        int rows = 0;
        while (page.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    });
}

// Pages of 50 products read through the cache query, as the products list does: the page's
// median time, the keyset floor's and their ratio, and the same through a connection with
// SQLite's defaults. Each page's rows must equal the plain OFFSET query's.
void BM_PageOf50From100k(benchmark::State &AState)
{
    TStore &store = Store();
    const int skip = static_cast<int>(AState.range(0)) * 50;
    TQelCacheQuery query, defaults;
    store.Data.SetConnection(&query);
    defaults.SetConnectionSource([] { return DefaultConnection(); });
    for (TQelCacheQuery *q : {&query, &defaults}) {
        q->SetSQL(QStringLiteral("SELECT * FROM products"));
        q->SetRecsSkip(skip);
        q->SetRecsMax(50);
    }
    auto openPage = [](TQelCacheQuery &AQuery) {
        AQuery.Close();
        AQuery.Open();
        benchmark::DoNotOptimize(AQuery.RecordCount());
    };
    for (auto _ : AState)
        openPage(query);
    const QStringList expected = OffsetRows(DefaultConnection(), skip);
    if (expected.size() != 50 || QueryRows(query) != expected) {
        AState.SkipWithError("the page's rows differ from the OFFSET query's");
        return;
    }
    const double page = MedianMs(21, [&] { openPage(query); });
    const double before = MedianMs(11, [&] { openPage(defaults); });
    if (QueryRows(defaults) != expected)
        AState.SkipWithError("the default connection's rows differ");
    const double floor = KeysetPageMs(store.Data.Database(), skip);
    AState.counters["page_ms"] = page;
    AState.counters["keyset_ms"] = floor;
    AState.counters["x_keyset"] = page / floor;
    AState.counters["default_cache_ms"] = before;
}
BENCHMARK(BM_PageOf50From100k)
    ->ArgName("page")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(1999)
    ->Unit(benchmark::kMillisecond);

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

// One page of 100 new rows of three columns through plain SQLite doing the same statement the
// cache query runs: one prepared insert per page, run per row, the stored row read back.
void InsertPlainPage(IDataConnection &AData, int &ASerial)
{
    qel::TDataTransaction tx(AData);
    QSqlQuery q(AData.Database());
    q.prepare(QStringLiteral("INSERT INTO products (id, title, updatedAt) VALUES (?, ?, ?) "
                             "RETURNING rowid, *"));
    for (int i = 0; i < 100; ++i, ++ASerial) {
        q.bindValue(0, QStringLiteral("plain-%1").arg(ASerial));
        q.bindValue(1, QStringLiteral("New product"));
        q.bindValue(2, QStringLiteral("2024-02-03T04:05:06Z"));
        if (!q.exec())
            throw EDataConnectionError(q.lastError().text());
        if (q.next())
            for (int c = 0; c < 21; ++c)
                benchmark::DoNotOptimize(q.value(c));
        q.finish();
    }
    tx.Commit();
}

// The same page appended through the cache query inside one transaction, as a view model's
// store reply is written through its cache model; beside it the plain SQLite page and the
// ratio of their speeds (above 1: the cache query is faster).
void BM_AppendPageOf100ThroughCacheQuery(benchmark::State &AState)
{
    TStore &store = Store();
    TQelCacheQuery query;
    store.Data.SetConnection(&query);
    query.SetSQL(QStringLiteral("SELECT * FROM products WHERE id = 'none'"));
    query.Open();
    static int serial = 0; // the runner calls this function more than once
    auto appendPage = [&] {
        qel::TDataTransaction tx(store.Data);
        query.BeginBatch();
        for (int i = 0; i < 100; ++i, ++serial) {
            query.Append();
            query.FieldByName(QStringLiteral("id"))
                ->SetAsString(QStringLiteral("new-%1").arg(serial));
            query.FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("New product"));
            query.FieldByName(QStringLiteral("updatedAt"))
                ->SetAsString(QStringLiteral("2024-02-03T04:05:06Z"));
            query.Post();
        }
        query.EndBatch();
        tx.Commit();
    };
    for (auto _ : AState)
        appendPage();
    AState.SetItemsProcessed(AState.iterations() * 100);
    // The two alternate page by page, so both meet the same machine load and database size.
    static int plainSerial = 0;
    double cache = 0, plain = 0;
    std::vector<double> cacheTimes, plainTimes;
    for (int i = 0; i < 31; ++i) {
        cacheTimes.push_back(MedianMs(1, appendPage));
        plainTimes.push_back(MedianMs(1, [&] { InsertPlainPage(store.Data, plainSerial); }));
    }
    std::nth_element(cacheTimes.begin(), cacheTimes.begin() + 15, cacheTimes.end());
    std::nth_element(plainTimes.begin(), plainTimes.begin() + 15, plainTimes.end());
    cache = cacheTimes[15];
    plain = plainTimes[15];
    AState.counters["page_ms"] = cache;
    AState.counters["plain_ms"] = plain;
    AState.counters["x_plain"] = plain / cache;
}
BENCHMARK(BM_AppendPageOf100ThroughCacheQuery)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int result = RunBenchmarks(argc, argv);
    QSqlDatabase::removeDatabase(QStringLiteral("bench_default"));
    return result;
}
