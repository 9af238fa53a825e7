#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "Qel.Logger.FileStream.h"
#include "Qel.Logs.h"
#include "Qel.Services.h"

// One entry through the file logger: format, write and flush to disk.
static void BM_LoggerFileEntry(benchmark::State &state)
{
    QTemporaryDir dir;
    TQelLoggerFile logger(dir.path());
    const QString message = QStringLiteral("TViewModelProducts.Refresh: page 3 of 17 loaded");
    for (auto _ : state)
        logger.Log(message, Log::LevelInfo);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoggerFileEntry);

// Entries grouped under one lock and one flush.
static void BM_LoggerFileBatch100(benchmark::State &state)
{
    QTemporaryDir dir;
    TQelLoggerFile logger(dir.path());
    const QString message = QStringLiteral("cache page stored");
    for (auto _ : state) {
        logger.BeginUpdate();
        for (int i = 0; i < 100; ++i)
            logger.Log(message, Log::LevelDebug);
        logger.EndUpdate();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_LoggerFileBatch100);

// Log with arguments through the registry to the file logger.
static void BM_LogFormattedEntry(benchmark::State &state)
{
    QTemporaryDir dir;
    auto logger = std::make_shared<TQelLoggerFile>(dir.path());
    TQelServices::Add<ILoggingService>(logger);
    for (auto _ : state)
        Log::i(QStringLiteral("System memory: %d Mb, Available: %d Mb"), {16000, 8000});
    TQelServices::Remove(ILoggingService::IID());
    Log::Finalize();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogFormattedEntry);

// Without a logging service the entry points cost only the look-up.
static void BM_LogWithoutService(benchmark::State &state)
{
    Log::Finalize();
    for (auto _ : state)
        Log::d(QStringLiteral("%s %d"), {QStringLiteral("x"), 1});
}
BENCHMARK(BM_LogWithoutService);

BENCHMARK_MAIN();
