// The built program on a display against the store emulator with its point bucket at the
// defaults (1000 points, 50 a second): the fill of 20,000 products while Down is pressed once
// a second, with the points spent (the fill's and the merchant's reads' actual costs, as the
// emulator charged them) as a share of the 50 a second the store restores, the longest wait
// from a key to the variants of that product and the throttle toasts shown; and the cold fill
// of 3,000 products against its bound, (points needed - (1000 - reserve)) / 50 s. Needs a
// display:
//   scripts/on-display build/bench/bench_FillWhileBrowsingBench
// QEL_BROWSE_KEYS sets the keys of the browsing run (60); QEL_TILLORA times another build.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "BenchMain.h"
#include "ProgramStore.h"

namespace {
using qel::bench::WaitUntil;
using TClock = std::chrono::steady_clock;
constexpr double KRestorePerSecond = 50;
constexpr double KBucket = 1000;

double SecondsSince(TClock::time_point AStart)
{
    return std::chrono::duration<double>(TClock::now() - AStart).count();
}

// An emulator store of AProducts, the bucket at its defaults, beside a copy of the program.
class TStore : public qel::bench::TProgramStore
{
public:
    explicit TStore(int AProducts) : TProgramStore(Options(AProducts)) {}
    // The points the store charged so far, refunds taken off.
    double Spent()
    {
        return Emulator()
            .Control("GET", QStringLiteral("status"))[QStringLiteral("bucket")]
            .toObject()[QStringLiteral("spent")]
            .toDouble();
    }

private:
    static qel::StoreEmulatorOptions Options(int AProducts)
    {
        qel::StoreEmulatorOptions options;
        options.Products = AProducts;
        options.ReadyTimeoutMs = 180000;
        return options;
    }
};

void Terminate(QProcess &AProcess)
{
    ::kill(pid_t(AProcess.processId()), SIGTERM);
    if (!AProcess.waitForFinished(30000)) {
        AProcess.kill();
        AProcess.waitForFinished();
    }
}

bool WaitForLine(QProcess &AProcess, const QByteArray &AText, int ATimeoutMs)
{
    const auto end = TClock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (TClock::now() < end && AProcess.state() != QProcess::NotRunning) {
        if (AProcess.waitForReadyRead(100))
            while (AProcess.canReadLine())
                if (AProcess.readLine().trimmed() == AText)
                    return true;
    }
    return false;
}

// The toasts about the point budget the program showed, from its log.
int ThrottleToasts(const QByteArray &ALog)
{
    int count = 0;
    for (const QByteArray &line : ALog.split('\n'))
        if (line.contains("Notification:") &&
            (line.contains("throttle") || line.contains("Throttled")))
            ++count;
    return count;
}

void BM_FillWhileBrowsing(benchmark::State &AState)
{
    const int keys = qEnvironmentVariableIsSet("QEL_BROWSE_KEYS")
                         ? qMax(1, qEnvironmentVariableIntValue("QEL_BROWSE_KEYS"))
                         : 60;
    for (auto _ : AState) {
        TStore store(20000);
        if (!store.Error().isEmpty()) {
            AState.SkipWithError(store.Error().toStdString().c_str());
            return;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("browse.txt"));
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QEL_BROWSE_RUN"), path);
        extra.insert(QStringLiteral("QEL_BROWSE_KEYS"), QString::number(keys));
        QProcess process;
        process.setReadChannel(QProcess::StandardOutput);
        if (!store.Start(process, extra) || !WaitForLine(process, "browse start", 120000)) {
            AState.SkipWithError("the program did not start browsing");
            return;
        }
        const auto start = TClock::now();
        const double spentAtStart = store.Spent();
        const bool ended = WaitForLine(process, "browse end", (keys + 10) * 10000);
        const double seconds = SecondsSince(start);
        const double spent = store.Spent() - spentAtStart;
        WaitUntil([&] { return QFile::exists(path); }, 5000);
        Terminate(process);
        QFile file(path);
        if (!ended || !file.open(QIODevice::ReadOnly)) {
            AState.SkipWithError("the program wrote no browsing run");
            return;
        }
        double longest = 0;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                longest = std::max(longest, line.toDouble());
        AState.SetIterationTime(seconds);
        AState.counters["points_share_pct"] = 100 * spent / (KRestorePerSecond * seconds);
        AState.counters["longest_key_to_variants_ms"] = longest;
        AState.counters["throttle_toasts"] = ThrottleToasts(store.LogText());
        AState.counters["keys"] = keys;
    }
}
BENCHMARK(BM_FillWhileBrowsing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The program's cold fill of 3,000 products, from its start to the fill's end, against the
// bound the bucket sets: the points spent less what the full bucket held beyond the reserve,
// at 50 a second.
void BM_ColdFill(benchmark::State &AState)
{
    for (auto _ : AState) {
        TStore store(3000);
        if (!store.Error().isEmpty()) {
            AState.SkipWithError(store.Error().toStdString().c_str());
            return;
        }
        QProcess process;
        const auto start = TClock::now();
        if (!store.Start(process)) {
            AState.SkipWithError("the program did not start");
            return;
        }
        const bool filled = WaitUntil(
            [&] { return store.LogText().contains("product_cache_task: complete"); }, 600000);
        const double seconds = SecondsSince(start);
        const double spent = store.Spent();
        const QByteArray log = store.LogText();
        Terminate(process);
        if (!filled) {
            AState.SkipWithError("the fill did not end");
            return;
        }
        const QRegularExpressionMatch reserve =
            QRegularExpression(QStringLiteral("product_cache_task: complete.*reserve (\\d+)"))
                .match(QString::fromUtf8(log));
        const double held = reserve.hasMatch() ? reserve.captured(1).toDouble() : 0;
        const double bound = (spent - (KBucket - held)) / KRestorePerSecond;
        AState.SetIterationTime(seconds);
        AState.counters["fill_s"] = seconds;
        AState.counters["bound_s"] = bound;
        AState.counters["share_of_bound_pct"] = 100 * bound / seconds;
        AState.counters["reserve"] = held;
    }
}
BENCHMARK(BM_ColdFill)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
