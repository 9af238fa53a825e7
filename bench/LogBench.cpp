#include <benchmark/benchmark.h>

#include "Qel.Exceptions.h"

static void BM_Placeholder(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(EQelException(QStringLiteral("x")).Message().size());
}
BENCHMARK(BM_Placeholder);

BENCHMARK_MAIN();
