#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "Qel.FMX.Platform.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.CacheTask.Products.h"
#include "Shopify.Data.App.h"
#include "Shopify.ThrottleManager.h"
#include "StoreEmulator.h"

// The products cache fill against the store emulator, with the store's real point budget
// (1000 points, 50 a second) and the program's throttle manager: how many products a second
// reach the store database, and where the time goes (waiting for points, the request and
// reply, writing the pages).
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

// One whole fill of a catalogue of range(0) products into an empty table, from a full budget.
void BM_ProductsCacheFill(benchmark::State &AState)
{
    TBench &LBench = Bench();
    if (!LBench.Error.isEmpty()) {
        AState.SkipWithError(LBench.Error.toStdString().c_str());
        return;
    }
    const int LProducts = int(AState.range(0));
    qel::TCacheTaskTimes LTotal;
    for (auto _ : AState) {
        AState.PauseTiming();
        LBench.Emulator.Reset(1, LProducts); // a full bucket too
        LBench.Data->ExecSQL(QStringLiteral("DELETE FROM products"));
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
        AState.ResumeTiming();
    }
    const double LBodyMs = double(qMax<qint64>(1, LTotal.BodyMs));
    AState.counters["products_per_s"] =
        double(LProducts) * double(AState.iterations()) * 1000.0 / LBodyMs;
    AState.counters["requests"] = double(LTotal.Requests) / double(AState.iterations());
    AState.counters["throttle_wait_share"] = double(LTotal.ThrottleWaitMs) / LBodyMs;
    AState.counters["request_share"] = double(LTotal.RequestMs) / LBodyMs;
    AState.counters["store_share"] = double(LTotal.StoreMs) / LBodyMs;
    // The rest: the task's own polling of its stop event and its bookkeeping.
    AState.counters["other_share"] =
        1.0 - double(LTotal.ThrottleWaitMs + LTotal.RequestMs + LTotal.StoreMs) / LBodyMs;
}
// 400 products fit the budget (a page costs about 200 points); 3000 need three times it.
BENCHMARK(BM_ProductsCacheFill)
    ->Arg(400)
    ->Arg(3000)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication LApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GBench.reset();
    return 0;
}
