#include <condition_variable>
#include <mutex>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "BenchMain.h"
#include "Qel.Classes.h"
#include "Shopify.MutationController.h"

// Baseline: a bare loop thread of the library that waits on a condition, started, told to end
// and waited for, as the controller's worker is.
static void BM_BareLoopThreadLifetime(benchmark::State &AState)
{
    for (auto _ : AState) {
        std::mutex lock;
        std::condition_variable changed;
        bool stop = false;
        TThreadSelfPointer self{nullptr};
        TThreadHelper::HCreateLoop(
            QStringLiteral("bench.loop"),
            [&] {
                std::unique_lock guard(lock);
                changed.wait(guard, [&] { return stop; });
            },
            &self);
        {
            std::lock_guard guard(lock);
            stop = true;
        }
        changed.notify_all();
        TThreadHelper::HTerminate(self);
        TThreadHelper::HWaitCleared(self);
    }
}
BENCHMARK(BM_BareLoopThreadLifetime)->UseRealTime()->Unit(benchmark::kMillisecond);

// The mutation controller made and destroyed with an empty queue: its share of the exit.
static void BM_MutationControllerLifetime(benchmark::State &AState)
{
    for (auto _ : AState) {
        auto controller = std::make_shared<TMutationController>();
        controller.reset();
    }
}
BENCHMARK(BM_MutationControllerLifetime)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
