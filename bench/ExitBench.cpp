/*
 * Measures how long a Qt process takes to end after SIGTERM, by starting real child processes and
 * timing them from outside. The executable plays two parts: run plainly it is the benchmark
 * driver, and run with the switch it becomes the bare window that the driver measures. Both
 * benchmarks prepare a child, wait for a sign that it is up, then pass it to TerminateAndTime and
 * Record. The bare window's mean travels to the second benchmark through GBareMs, so that
 * benchmark has to run first.
 */
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include "BenchMain.h"
#include "Qel.Platform.Posix.h"

// SIGTERM to process end: the built program beside a bare Qt window that quits on the same
// signal through the same handler. Runs offscreen (QT_QPA_PLATFORM is set for the children
// when the caller has not chosen a platform).
namespace {
const char CBareWindowSwitch[] = "--bare-window";
// Mean exit time of the bare window in milliseconds. It stays 0 when that benchmark has not run,
// for instance when filtered out, and the ratio is then reported as 0 instead of dividing by zero.
double GBareMs = 0;

// The baseline's own program: this executable started with the switch.
int RunBareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    window.show();
    qel::QuitOnTerminationSignals();
    // Queued, so the line is printed only once exec() is handling events, after the window is
    // shown and the signal handler set up. The parent takes this output as its cue that SIGTERM
    // may be sent.
    QMetaObject::invokeMethod(
        &app,
        [] {
            std::fputs("ready\n", stdout);
            // The child's stdout is a pipe and therefore buffered; without the flush the parent
            // would wait for the line until its timeout.
            std::fflush(stdout);
        },
        Qt::QueuedConnection);
    return app.exec();
}

QProcessEnvironment ChildEnvironment(const QString &ARuntime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Replaced even when the caller has set it, so each child works in its own temporary runtime
    // directory.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ARuntime);
    return env;
}

bool WaitUntil(const std::function<bool()> &AReady, int ATimeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (AReady())
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Sends SIGTERM to a started, settled process and returns the milliseconds until it ended
// (negative when it did not end in time).
double TerminateAndTime(QProcess &AProcess)
{
    QThread::msleep(300); // the start-up's queued work is done
    // The clock starts after the settling pause, so those 300 ms are not part of the result.
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid_t(AProcess.processId()), SIGTERM);
    if (!AProcess.waitForFinished(10000))
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void Record(benchmark::State &AState, double AMs)
{
    if (AMs < 0) {
        AState.SkipWithError("the process did not end after SIGTERM");
        return;
    }
    // The library expects seconds: an exit of 45 ms is passed as 0.045. With UseManualTime this is
    // the time reported, which leaves out the child's set-up and start.
    AState.SetIterationTime(AMs / 1000.0);
}

void BM_BareWindowExit(benchmark::State &AState)
{
    double total = 0;
    for (auto _ : AState) {
        QTemporaryDir runtime;
        QProcess process;
        process.setProcessEnvironment(ChildEnvironment(runtime.path()));
        process.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(CBareWindowSwitch)});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000)) {
            AState.SkipWithError("the bare window did not start");
            return;
        }
        const double ms = TerminateAndTime(process);
        Record(AState, ms);
        total += ms;
    }
    GBareMs = total / double(AState.iterations());
    AState.counters["exit_ms"] = GBareMs;
}
BENCHMARK(BM_BareWindowExit)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

// The program with an empty portable data folder (no store), its addresses on a closed port.
void BM_TilloraExit(benchmark::State &AState)
{
    double total = 0;
    for (auto _ : AState) {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("Tillora"));
        const QString data = dir.filePath(QStringLiteral("AppData"));
        QDir().mkpath(data);
        QDir().mkpath(dir.filePath(QStringLiteral("run")));
        // A runtime directory is expected to be accessible to its owner alone.
        QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::copy(QStringLiteral(QEL_TILLORA_BINARY), program);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ini(data + QStringLiteral("/Tillora.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(
                "[Web]\nProductUrl=http://127.0.0.1:9\nUpdateServiceUrl=http://127.0.0.1:9/update\n"
                "[Analytics]\nHost=127.0.0.1:9\n");
        ini.close();
        QProcess process;
        process.setProcessEnvironment(ChildEnvironment(dir.filePath(QStringLiteral("run"))));
        process.start(program, {});
        // Lists the folder and reads the logs afresh at each poll, as they appear while the
        // program starts; a folder that does not exist yet gives an empty list and so false.
        const auto shown = [&] {
            for (const QString &name :
                 QDir(data + QStringLiteral("/Logs")).entryList({QStringLiteral("*.log")})) {
                QFile log(data + QStringLiteral("/Logs/") + name);
                if (log.open(QIODevice::ReadOnly) &&
                    log.readAll().contains("\"TMainView\" FormShow complete"))
                    return true;
            }
            return false;
        };
        if (!process.waitForStarted(10000) || !WaitUntil(shown, 30000)) {
            process.kill();
            process.waitForFinished();
            AState.SkipWithError("the program did not show its main window");
            return;
        }
        const double ms = TerminateAndTime(process);
        Record(AState, ms);
        total += ms;
    }
    // With a mean of 90 ms against 50 ms for the bare window, the ratio is 1.8.
    const double mean = total / double(AState.iterations());
    AState.counters["exit_ms"] = mean;
    AState.counters["bare_window_ms"] = GBareMs;
    // The goal: within twice the bare window.
    AState.counters["ratio_to_bare"] = GBareMs > 0 ? mean / GBareMs : 0;
}
BENCHMARK(BM_TilloraExit)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    // Checked before any application object exists: a process can have only one, and the bare
    // window needs a QApplication where the driver makes do with a QCoreApplication.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], CBareWindowSwitch) == 0)
            return RunBareWindow(argc, argv);
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
