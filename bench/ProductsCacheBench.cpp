#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTemporaryDir>

#include "BenchMain.h"
#include "Qel.FMX.Platform.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.CacheTask.Products.h"
#include "Shopify.Data.App.h"
#include "Shopify.Tasks.h"
#include "Shopify.ThrottleManager.h"
#include "StoreEmulator.h"

// The products cache fill against the store emulator, with the store's real point budget
// (1000 points, 50 a second) and the program's throttle manager: how many products a second
// reach the store database, and where the time goes (waiting for points, the request and
// reply, writing the pages). Each figure is printed beside its baseline of the same run: a
// fill within the budget beside the bare requests of the same pages, a fill bound by the
// budget beside what the budget allows, and the removal of the task manager beside a plain
// thread that is told to end and joined.
namespace {
struct TBench
{
    qel::StoreEmulator Emulator;
    QTemporaryDir Dir;
    std::shared_ptr<TShopifyConnection> Connection = std::make_shared<TShopifyConnection>();
    std::shared_ptr<TDataApp> Data = std::make_shared<TDataApp>();
    std::shared_ptr<TThrottleManager> Throttle = std::make_shared<TThrottleManager>();
    QString Error;

    TBench()
    {
        if (!Emulator.Start({}, &Error))
            return;
        qel::ProgramSettings::SetFileName(Dir.filePath(QStringLiteral("Tillora.ini")));
        qel::ProgramSettings::SetValue(QStringLiteral("Http/CAFile"), Emulator.CAFile());
        qel::ProgramSettings::SetValue(QStringLiteral("Store/AdminDomain"), Emulator.AdminDomain());
        Connection->SetCredentials(TShopifyCredentials::Create(
            Emulator.StoreName(), QStringLiteral("api-key"), Emulator.Token()));
        Data->SetFileSource(
            [this] { return TDataApp::DatabaseFileName(Dir.path(), Emulator.StoreName()); });
        Data->Reconnect();
        PlatformServiceAdd<IShopifyConnection>(Connection);
        PlatformServiceAdd<IDataConnection>(Data);
        PlatformServiceAdd<IThrottleManager>(Throttle);
    }
    ~TBench()
    {
        PlatformServiceRemove(IThrottleManager::IID());
        PlatformServiceRemove(IDataConnection::IID());
        PlatformServiceRemove(IShopifyConnection::IID());
    }
};

// Made after the application object and freed before it (services, database connections).
std::unique_ptr<TBench> GBench;

TBench &Bench()
{
    if (!GBench)
        GBench = std::make_unique<TBench>();
    return *GBench;
}

// The fill's selection, asked for page by page with nothing else around it.
const QString CProductsQuery = QStringLiteral(
    "query { products(first: 100%1) { pageInfo { hasNextPage hasPreviousPage } edges { cursor "
    "node { id title status productType defaultCursor vendor description descriptionHtml "
    "tracksInventory totalInventory totalVariants hasOnlyDefaultVariant hasOutOfStockVariants "
    "isGiftCard handle tags seo { title description } createdAt updatedAt publishedAt } } } }");

// A fresh catalogue, answered once (the store's first answer after a reset does extra work)
// and with a full point budget.
void ResetStore(TBench &ABench, int AProducts)
{
    ABench.Emulator.Reset(1, AProducts);
    ABench.Emulator.GraphQL(QStringLiteral("{ shop { name } }"));
    ABench.Emulator.SetBucket(TThrottleManager::MaxPoints);
}

// The bare requests of a whole catalogue (no task, no writes); milliseconds, 0 on a failure.
qint64 PlainRequestsMs(TBench &ABench)
{
    TGraphQLClient LClient(ABench.Connection);
    QString LAfter;
    QElapsedTimer LTimer;
    LTimer.start();
    for (;;) {
        LClient.Response().Clear();
        LClient.Request().SetRequestBody(CProductsQuery.arg(
            LAfter.isEmpty() ? QString() : QStringLiteral(", after: \"%1\"").arg(LAfter)));
        LClient.Execute();
        const qel::TJson *LData = LClient.Response().DataJson();
        if (!LData || !LData->contains("products"))
            return 0;
        const qel::TJson &LProducts = (*LData)["products"];
        const qel::TJson &LEdges = LProducts["edges"];
        if (!LEdges.empty())
            LAfter = QString::fromStdString(LEdges.back()["cursor"].get<std::string>());
        if (!LProducts["pageInfo"]["hasNextPage"].get<bool>())
            return LTimer.elapsed();
    }
}

// The points one page of 100 costs in the store.
double PageCost(TBench &ABench)
{
    ABench.Emulator.SetBucket(TThrottleManager::MaxPoints);
    const QJsonObject LReply = ABench.Emulator.GraphQL(CProductsQuery.arg(QString()));
    const QJsonValue LCost = LReply[QStringLiteral("extensions")][QStringLiteral("cost")];
    const double LActual = LCost[QStringLiteral("actualQueryCost")].toDouble();
    return LActual > 0 ? LActual : LCost[QStringLiteral("requestedQueryCost")].toDouble();
}

// One whole fill of a catalogue of range(0) products into an empty table, from a full budget.
// range(1): 1 to print the bare requests beside it, 2 to print the budget's bound beside it.
void BM_ProductsCacheFill(benchmark::State &AState)
{
    TBench &LBench = Bench();
    if (!LBench.Error.isEmpty()) {
        AState.SkipWithError(LBench.Error.toStdString().c_str());
        return;
    }
    const int LProducts = int(AState.range(0));
    const bool LBesidePlain = AState.range(1) == 1;
    qel::TCacheTaskTimes LTotal;
    qint64 LPlainMs = 0;
    double LCost = 0;
    if (AState.range(1) == 2) {
        ResetStore(LBench, LProducts);
        LCost = PageCost(LBench);
    }
    for (auto _ : AState) {
        AState.PauseTiming();
        ResetStore(LBench, LProducts);
        LBench.Data->ExecSQL(QStringLiteral("DELETE FROM products"));
        LBench.Data->ExecSQL(
            QStringLiteral("DELETE FROM configuration WHERE name LIKE '%.cursor'"));
        LBench.Throttle->SetAvailPoints(TThrottleManager::MaxPoints); // its estimate too
        TProductCacheTask LTask;
        AState.ResumeTiming();

        LTask.Start();
        TMainThread::WaitFor([&] { return !LTask.IsRunning(); });
        AState.PauseTiming();
        if (LTask.Status() != TQelTaskStatus::Complete ||
            LBench.Data->GetCountTableRows(QStringLiteral("products")) != LProducts)
            AState.SkipWithError("the fill did not complete");
        const qel::TCacheTaskTimes LTimes = LTask.Times();
        LTotal.Requests += LTimes.Requests;
        LTotal.ThrottleWaitMs += LTimes.ThrottleWaitMs;
        LTotal.RequestMs += LTimes.RequestMs;
        LTotal.StoreMs += LTimes.StoreMs;
        LTotal.BodyMs += LTimes.BodyMs;
        if (LBesidePlain) {
            ResetStore(LBench, LProducts);
            LPlainMs += PlainRequestsMs(LBench);
        }
        AState.ResumeTiming();
    }
    const double LBodyMs = double(qMax<qint64>(1, LTotal.BodyMs));
    const double LRate = double(LProducts) * double(AState.iterations()) * 1000.0 / LBodyMs;
    AState.counters["products_per_s"] = LRate;
    AState.counters["requests"] = double(LTotal.Requests) / double(AState.iterations());
    AState.counters["throttle_wait_share"] = double(LTotal.ThrottleWaitMs) / LBodyMs;
    AState.counters["request_share"] = double(LTotal.RequestMs) / LBodyMs;
    AState.counters["store_share"] = double(LTotal.StoreMs) / LBodyMs;
    // The rest: the task's own bookkeeping between requests.
    AState.counters["other_share"] =
        1.0 - double(LTotal.ThrottleWaitMs + LTotal.RequestMs + LTotal.StoreMs) / LBodyMs;
    if (LBesidePlain && LPlainMs > 0) {
        const double LPlainRate =
            double(LProducts) * double(AState.iterations()) * 1000.0 / double(LPlainMs);
        AState.counters["plain_requests_products_per_s"] = LPlainRate;
        AState.counters["fill_vs_plain"] = LRate / LPlainRate;
    }
    if (AState.range(1) == 2) {
        // From a full bucket, the budget lets the fill go no faster than this.
        const double LPoints = double(LProducts) / 100.0 * LCost;
        const double LMinSeconds = qMax(0.001, (LPoints - TThrottleManager::MaxPoints) / 50.0);
        const double LBound = double(LProducts) / LMinSeconds;
        AState.counters["page_cost"] = LCost;
        AState.counters["budget_bound_products_per_s"] = LBound;
        AState.counters["share_of_bound"] = LRate / LBound;
    }
}
// 400 products fit the budget (a page costs about 200 points); 3000 need three times it.
BENCHMARK(BM_ProductsCacheFill)
    ->Args({400, 1})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsCacheFill)
    ->Args({3000, 2})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Removing the task manager at shut-down: its thread is told to end and joined.
void BM_TaskManagerRemoval(benchmark::State &AState)
{
    for (auto _ : AState) {
        AState.PauseTiming();
        auto LManager = std::make_unique<TTaskManager>();
        TMainThread::Sleep(20); // its thread is in its pause
        AState.ResumeTiming();
        LManager.reset();
    }
}
BENCHMARK(BM_TaskManagerRemoval)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// The baseline: a thread waiting on a condition, told to end and joined.
void BM_PlainThreadRemoval(benchmark::State &AState)
{
    for (auto _ : AState) {
        AState.PauseTiming();
        std::mutex LLock;
        std::condition_variable LWake;
        bool LEnd = false;
        std::thread LThread([&] {
            std::unique_lock LGuard(LLock);
            while (!LEnd)
                LWake.wait_for(LGuard, std::chrono::milliseconds(100));
        });
        TMainThread::Sleep(20);
        AState.ResumeTiming();
        {
            std::lock_guard LGuard(LLock);
            LEnd = true;
        }
        LWake.notify_all();
        LThread.join();
    }
}
BENCHMARK(BM_PlainThreadRemoval)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication LApp(argc, argv);
    const int result = RunBenchmarks(argc, argv);
    GBench.reset();
    return result;
}
