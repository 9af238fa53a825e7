// The built program on a display with its products list open against the store emulator,
// beside a bare Qt program of the same run (a QTableView over a QSqlQueryModel of the same
// 50 rows of the same store database): the time from SIGTERM to the reaped process, with a
// warm cache of 300 and of 100,000 products and while the fill of 100,000 runs (with the
// program's proportional set size just before the signal), and the
// wake-ups of all threads of the idle process, and Down pressed 49 times from the first row
// (each key a new current product), per key, timed inside each process. Needs a display:
//   scripts/on-display build/bench/bench_ListWindowBench
// QEL_IDLE_SECONDS shortens the 60 s of the idle figure; QEL_TILLORA times another build of the
// program than this one's.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "BenchMain.h"
#include "ProgramStore.h"
#include "Qel.Platform.Posix.h"
#include "Shopify.Timings.h"
#include "StoreEmulator.h"

namespace {
using qel::bench::WaitUntil;
const char CBareListSwitch[] = "--bare-list";
// Both programs time a key run into the file this names (Shopify.Timings.h).
const char CKeyRunVariable[] = "QEL_KEY_RUN";
constexpr int CKeyRunKeys = 49;
using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point AStart)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - AStart).count();
}

// The yardstick: the first 50 rows of the store database's products in a table view; "ready"
// once they are painted, and the same quit on SIGTERM as the program's.
int RunBareList(int argc, char **argv, const QString &ADatabase)
{
    QApplication app(argc, argv);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(ADatabase);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        return 2;
    QSqlQueryModel model;
    model.setQuery(QStringLiteral("SELECT * FROM products LIMIT 50"), db);
    QTableView view;
    view.setModel(&model);
    view.resize(1200, 800);
    struct TPainted final : QObject
    {
        bool Told = false;
        bool eventFilter(QObject *, QEvent *AEvent) override
        {
            if (AEvent->type() == QEvent::Paint && !Told) {
                Told = true;
                std::fputs("ready\n", stdout);
                std::fflush(stdout);
            }
            return false;
        }
    } painted;
    view.viewport()->installEventFilter(&painted);
    view.show();
    if (const QString keyRun = qEnvironmentVariable(CKeyRunVariable); !keyRun.isEmpty())
        QTimer::singleShot(1000, &view, [&view, &model, keyRun] {
            view.setFocus();
            view.setCurrentIndex(model.index(0, 0));
            QCoreApplication::processEvents();
            qel::WriteKeyRun(keyRun, qel::TimeKeyRun(&view, Qt::Key_Down, CKeyRunKeys));
        });
    qel::QuitOnTerminationSignals();
    return app.exec();
}

// Sends SIGTERM and returns the milliseconds until the process was reaped (negative when it did
// not end in time).
double TerminateAndTime(QProcess &AProcess)
{
    const auto start = TClock::now();
    ::kill(pid_t(AProcess.processId()), SIGTERM);
    if (!AProcess.waitForFinished(30000)) {
        AProcess.kill();
        AProcess.waitForFinished();
        return -1;
    }
    return MsSince(start);
}

// The process's proportional set size in MiB: the page cache that several mappings of the
// store file share is counted once, where the resident size counts it per mapping. Negative
// when it cannot be read.
double PssMiB(qint64 APid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(APid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Context switches of every thread of a process so far; one per wake-up of a sleeping thread
// (and per preemption, which an idle process does not see).
struct TSwitches
{
    std::map<QString, qint64> ByThread; // "name (tid)"
};

TSwitches ReadSwitches(qint64 APid)
{
    TSwitches result;
    const QString root = QStringLiteral("/proc/%1/task").arg(APid);
    for (const QString &tid : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(root + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        QFile status(root + QLatin1Char('/') + tid + QStringLiteral("/status"));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        qint64 count = 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                count += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        const QString name =
            QString::fromUtf8(comm.readAll().trimmed()) + QStringLiteral(" (") + tid + u')';
        result.ByThread[name] = count;
    }
    return result;
}

// Wake-ups a second over ASeconds; the threads that woke go to standard error.
double WakeupsPerSecond(qint64 APid, const char *AWho)
{
    const int seconds = qEnvironmentVariableIsSet("QEL_IDLE_SECONDS")
                            ? qMax(1, qEnvironmentVariableIntValue("QEL_IDLE_SECONDS"))
                            : 60;
    const TSwitches before = ReadSwitches(APid);
    QThread::sleep(seconds);
    const TSwitches after = ReadSwitches(APid);
    // A thread that ended meanwhile is not counted; one that began counts from its start.
    qint64 total = 0;
    for (const auto &[name, count] : after.ByThread) {
        const auto it = before.ByThread.find(name);
        const qint64 woke = count - (it == before.ByThread.end() ? 0 : it->second);
        total += woke;
        if (woke > 0)
            std::fprintf(stderr, "%s: %s woke %.2f a second\n", AWho, qPrintable(name),
                         double(woke) / seconds);
    }
    return double(total) / seconds;
}

// One store of the emulator with a portable copy of the program whose settings point at it.
class TStore
{
public:
    explicit TStore(int AProducts) : FProducts(AProducts), FProgram(Options(AProducts)) {}

    const QString &Error() const { return FProgram.Error(); }
    QString Database() const { return FProgram.Database(); }

    // Starts the program; the log text it writes from now on is LogSince().
    bool Start(QProcess &AProcess)
    {
        FLogStart = FProgram.LogText().size();
        return FProgram.Start(AProcess);
    }
    QByteArray LogSince() const { return FProgram.LogText().mid(FLogStart); }

    // The list shows its first page; with AFillDone also the products fill has finished.
    bool WaitForList(bool AFillDone, int ATimeoutMs)
    {
        return WaitUntil(
            [&] {
                const QByteArray log = LogSince();
                return log.contains("\"TFramePagination\" DoShow complete") &&
                       (!AFillDone || log.contains("product_cache_task: complete"));
            },
            ATimeoutMs);
    }

    // The cache the program's own fill leaves, made once.
    bool MakeWarm()
    {
        if (FWarm)
            return true;
        QProcess process;
        if (!Start(process))
            return false;
        // A fill of 100,000 products at about a thousand a second, with room for a slow host.
        FWarm = WaitForList(true, 60000 + FProducts * 10);
        TerminateAndTime(process);
        return FWarm;
    }

    void DropCache()
    {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(Database() + suffix);
        FWarm = false;
    }

private:
    static qel::StoreEmulatorOptions Options(int AProducts)
    {
        qel::StoreEmulatorOptions options;
        options.Products = AProducts;
        options.ReadyTimeoutMs = 180000;
        // The warm cache of a large store is made by the program's own fill: without a point
        // budget it takes a minute rather than an hour.
        options.ExtraArguments = {QStringLiteral("--bucket-size"), QStringLiteral("1000000"),
                                  QStringLiteral("--restore-rate"), QStringLiteral("1000000")};
        return options;
    }

    int FProducts;
    qel::bench::TProgramStore FProgram;
    qsizetype FLogStart = 0;
    bool FWarm = false;
};

TStore &Store(int AProducts)
{
    static std::map<int, std::unique_ptr<TStore>> stores;
    auto &store = stores[AProducts];
    if (!store)
        store = std::make_unique<TStore>(AProducts);
    return *store;
}

// The bare list over the warm cache of 300 products, started and settled.
bool StartBare(QProcess &AProcess)
{
    TStore &store = Store(300);
    if (!store.Error().isEmpty() || !store.MakeWarm())
        return false;
    AProcess.start(QCoreApplication::applicationFilePath(),
                   {QString::fromLatin1(CBareListSwitch), store.Database()});
    if (!AProcess.waitForStarted(10000) || !AProcess.waitForReadyRead(10000))
        return false;
    QThread::msleep(300);
    return true;
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues.empty() ? 0 : AValues[AValues.size() / 2];
}

// The bare list's exit, SIGTERM to reaped; negative when it could not be started.
double BareExitMs()
{
    QProcess process;
    return StartBare(process) ? TerminateAndTime(process) : -1.0;
}

void Report(benchmark::State &AState, const char *AName, double AValue, double AYardstick)
{
    AState.counters[AName] = AValue;
    AState.counters["bare"] = AYardstick;
    AState.counters["ratio"] = AYardstick > 0 ? AValue / AYardstick : 0;
}

// Milliseconds from AStart to the process's line AText on standard output; negative when the
// process ended or said nothing of the kind in time.
double MsToLine(QProcess &AProcess, TClock::time_point AStart, const QByteArray &AText)
{
    const auto end = AStart + std::chrono::seconds(60);
    while (TClock::now() < end && AProcess.state() != QProcess::NotRunning) {
        while (AProcess.canReadLine())
            if (AProcess.readLine().trimmed() == AText)
                return MsSince(AStart);
        AProcess.waitForReadyRead(50);
    }
    return -1;
}

// Start to the first paint of three grid rows, warm cache of range(0) products: the program
// (its grid tells the paint when QEL_TELL_FIRST_ROWS is set) beside the bare list over the same
// database, each started in turn in every iteration.
void BM_ListFirstRows(benchmark::State &AState)
{
    TStore &store = Store(int(AState.range(0)));
    if (!store.Error().isEmpty() || !store.MakeWarm()) {
        AState.SkipWithError("the store could not be prepared");
        return;
    }
    qputenv("QEL_TELL_FIRST_ROWS", "1");
    std::vector<double> program;
    std::vector<double> bare;
    for (auto _ : AState) {
        QProcess bareList;
        auto start = TClock::now();
        bareList.start(QCoreApplication::applicationFilePath(),
                       {QString::fromLatin1(CBareListSwitch), store.Database()});
        bare.push_back(MsToLine(bareList, start, "ready"));
        TerminateAndTime(bareList);
        QProcess process;
        start = TClock::now();
        const bool started = store.Start(process);
        program.push_back(started ? MsToLine(process, start, "first rows") : -1);
        TerminateAndTime(process);
        if (program.back() < 0 || bare.back() < 0) {
            AState.SkipWithError("the program or the bare list did not paint its rows");
            return;
        }
        AState.SetIterationTime(program.back() / 1000);
    }
    Report(AState, "first_rows_ms", Median(program), Median(bare));
}
BENCHMARK(BM_ListFirstRows)
    ->ArgNames({"products"})
    ->Arg(300)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// SIGTERM to reaped with the list open: range(0) products, range(1) 1 while the fill runs.
void BM_ListExit(benchmark::State &AState)
{
    const int products = int(AState.range(0));
    const bool duringFill = AState.range(1) == 1;
    TStore &store = Store(products);
    if (!store.Error().isEmpty()) {
        AState.SkipWithError(store.Error().toStdString().c_str());
        return;
    }
    if (!duringFill && !store.MakeWarm()) {
        AState.SkipWithError("the program did not show the list");
        return;
    }
    std::vector<double> times;
    std::vector<double> pss;
    // Timed beside each exit of the program, as the first rows are: the machine's pace drifts
    // over a run, and a yardstick taken once would carry that drift into every ratio.
    std::vector<double> bare;
    for (auto _ : AState) {
        bare.push_back(BareExitMs());
        if (bare.back() < 0) {
            AState.SkipWithError("the bare list did not show its rows");
            return;
        }
        if (duringFill)
            store.DropCache();
        QProcess process;
        if (!store.Start(process) || !store.WaitForList(!duringFill, 60000)) {
            process.kill();
            process.waitForFinished();
            AState.SkipWithError("the program did not show the list");
            return;
        }
        QThread::msleep(duringFill ? 1000 : 300);
        if (duringFill && store.LogSince().contains("product_cache_task: complete")) {
            AState.SkipWithError("the fill ended before the signal");
            return;
        }
        pss.push_back(PssMiB(process.processId()));
        const double ms = TerminateAndTime(process);
        if (ms < 0) {
            AState.SkipWithError("the program did not end after SIGTERM");
            return;
        }
        AState.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    Report(AState, "exit_ms", Median(times), Median(bare));
    AState.counters["pss_mib"] = Median(pss);
}
BENCHMARK(BM_ListExit)
    ->ArgNames({"products", "fill"})
    ->Args({300, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Wake-ups a second of all threads with the list open and nothing to do (warm cache of 300).
void BM_ListIdleWakeups(benchmark::State &AState)
{
    TStore &store = Store(300);
    if (!store.Error().isEmpty() || !store.MakeWarm()) {
        AState.SkipWithError("the store could not be prepared");
        return;
    }
    double bare = -1;
    double program = -1;
    for (auto _ : AState) {
        QProcess bareList;
        if (!StartBare(bareList)) {
            AState.SkipWithError("the bare list did not start");
            return;
        }
        bare = WakeupsPerSecond(bareList.processId(), "bare list");
        TerminateAndTime(bareList);
        QProcess process;
        if (!store.Start(process) || !store.WaitForList(true, 60000)) {
            process.kill();
            process.waitForFinished();
            AState.SkipWithError("the program did not show the list");
            return;
        }
        // The start's own work (analytics, the version check's 5 to 7 s wait) is over.
        QThread::sleep(10);
        program = WakeupsPerSecond(process.processId(), "Tillora");
        TerminateAndTime(process);
    }
    AState.counters["wakeups_per_s"] = program;
    AState.counters["bare"] = bare;
}
BENCHMARK(BM_ListIdleWakeups)->Iterations(1)->Unit(benchmark::kSecond);

// The mean milliseconds a key of the run that AStart's process writes into a fresh file
// (negative when none came within a minute); the process is ended afterwards.
double KeyRunMs(const std::function<bool(QProcess &)> &AStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keys.txt"));
    qputenv(CKeyRunVariable, path.toLocal8Bit());
    QProcess process;
    const bool started = AStart(process);
    qunsetenv(CKeyRunVariable);
    const bool written = started && WaitUntil([&] { return QFile::exists(path); }, 60000);
    if (process.state() != QProcess::NotRunning)
        TerminateAndTime(process);
    QFile file(path);
    if (!written || !file.open(QIODevice::ReadOnly))
        return -1;
    std::vector<double> times;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.toDouble());
    if (int(times.size()) != CKeyRunKeys)
        return -1;
    double total = 0;
    for (const double ms : times)
        total += ms;
    return total / double(times.size());
}

// Down 49 times from the first row of the products list (warm cache of 300), per key: the
// program beside the bare list, each timed in its own process, the median of the runs.
void BM_ListDownKeys(benchmark::State &AState)
{
    TStore &store = Store(300);
    if (!store.Error().isEmpty() || !store.MakeWarm()) {
        AState.SkipWithError("the store could not be prepared");
        return;
    }
    std::vector<double> program;
    std::vector<double> bare;
    for (auto _ : AState) {
        bare.push_back(KeyRunMs([](QProcess &AProcess) { return StartBare(AProcess); }));
        program.push_back(KeyRunMs([&](QProcess &AProcess) { return store.Start(AProcess); }));
        if (bare.back() < 0 || program.back() < 0) {
            AState.SkipWithError("a program wrote no key run");
            return;
        }
        AState.SetIterationTime(program.back() / 1000);
    }
    Report(AState, "ms_per_key", Median(program), Median(bare));
}
BENCHMARK(BM_ListDownKeys)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], CBareListSwitch) == 0)
            return RunBareList(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
