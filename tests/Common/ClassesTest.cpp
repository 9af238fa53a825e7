/*
 * Checks the thread helpers, which sleep, wait, run loops and hand work to the main thread, and
 * then some small helpers for string lists, resources and object names. Test and worker share
 * locals captured by reference, so a test waits until the worker has ended or its self pointer is
 * null before those locals go. Timing checks have a tight lower bound, for time that must pass,
 * and a generous upper one, for threads that get to run late.
 */
#include <atomic>
#include <stdexcept>
#include <thread>

#include <QElapsedTimer>
#include <QObject>
#include <QResource>
#include <gtest/gtest.h>

#include "Qel.Assert.h"
#include "Qel.Classes.h"
#include "Qel.Generics.h"
#include "Qel.Task.h"

namespace {

// Runs ABody on a thread of its own and waits for it (the thread can be terminated meanwhile).
class TBodyThread final : public TQelThread
{
public:
    explicit TBodyThread(std::function<void(TBodyThread &)> ABody) : FBody(std::move(ABody)) {}
    // Waiting here, and not in a base destructor, matters: FBody is destroyed right after this
    // body, and Execute may still be running it until WaitFor returns.
    ~TBodyThread() override
    {
        Terminate();
        WaitFor();
    }

protected:
    // The thread passes itself on, so a body can call the helpers on the thread it runs on.
    void Execute() override { FBody(*this); }

private:
    std::function<void(TBodyThread &)> FBody;
};

qint64 ElapsedOf(const std::function<void()> &AProc)
{
    QElapsedTimer LTimer;
    LTimer.start();
    AProc();
    return LTimer.elapsed();
}

// HSleep

struct TSleepCase
{
    const char *Name;
    int Timeout;
    // The value HSleep returns: true for a sleep that ran its full time, false for a timeout of
    // zero or less.
    bool Expected;
    qint64 MinMs;
    qint64 MaxMs;
};

class ClassesSleepTest : public ::testing::TestWithParam<TSleepCase>
{
};

TEST_P(ClassesSleepTest, SleepsInSteps)
{
    const TSleepCase &C = GetParam();
    // Starting from the opposite of the expected value means that only the call can make the check
    // pass.
    bool LResult = !C.Expected;
    const qint64 LElapsed =
        ElapsedOf([&] { LResult = TThreadHelper::HSleep(TThread::CurrentThread(), C.Timeout); });
    EXPECT_EQ(LResult, C.Expected);
    EXPECT_GE(LElapsed, C.MinMs);
    EXPECT_LE(LElapsed, C.MaxMs);
}

// A timeout of 250 ms is rounded up to whole steps, 300 ms; the lower bound of 290 leaves a little
// room for timer precision.
INSTANTIATE_TEST_SUITE_P(Timeouts, ClassesSleepTest,
                         ::testing::Values(TSleepCase{"Zero", 0, false, 0, 50},
                                           TSleepCase{"Negative", -5, false, 0, 50},
                                           // three 100 ms steps
                                           TSleepCase{"Ms250", 250, true, 290, 1500}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(ClassesTest, SleepEndsAtTheNextStepAfterTermination)
{
    // Times on one clock: the sleep must last until the termination and end soon after it,
    // however late the thread got to run.
    QElapsedTimer LClock;
    LClock.start();
    std::atomic<int> LResult{-1};
    std::atomic<qint64> LWokeAt{0};
    // Declared after the locals its body uses, so it is destroyed before them, and its destructor
    // waits for the body.
    TBodyThread LThread([&](TBodyThread &AThread) {
        LResult = AThread.HSleep(5000) ? 1 : 0;
        LWokeAt = LClock.elapsed();
    });
    LThread.Start();
    // 120 ms puts the termination inside the second step of 100 ms when the thread starts
    // promptly.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const qint64 LTerminatedAt = LClock.elapsed();
    LThread.Terminate();
    LThread.WaitFor();
    EXPECT_EQ(LResult, 0);
    EXPECT_GE(LWokeAt, LTerminatedAt);
    // Far less than the 5000 ms asked for, so a sleep that ignored the termination would fail
    // here.
    EXPECT_LE(LWokeAt - LTerminatedAt, 1500);
}

TEST(ClassesTest, SleepOfNoThreadIsTerminatedAtOnce)
{
    // A missing thread counts as terminated, so callers get false at once and need no null check
    // of their own.
    EXPECT_FALSE(TThreadHelper::HSleep(nullptr, 250));
    EXPECT_TRUE(TThreadHelper::HIsTerminated(nullptr));
}

// HWait

TEST(ClassesTest, WaitThatIsTrueAtOnceDoesNotSleep)
{
    int LCalls = 0;
    bool LResult = false;
    const qint64 LElapsed = ElapsedOf([&] {
        LResult = TThreadHelper::HWait(TThread::CurrentThread(), [&] { return ++LCalls > 0; });
    });
    EXPECT_TRUE(LResult);
    EXPECT_EQ(LCalls, 1);
    // Less than one step of 100 ms: the function is asked before the first pause, not after it.
    EXPECT_LT(LElapsed, 50);
}

TEST(ClassesTest, WaitPollsEvery100Ms)
{
    int LCalls = 0;
    bool LResult = false;
    const qint64 LElapsed = ElapsedOf([&] {
        LResult = TThreadHelper::HWait(TThread::CurrentThread(), [&] { return ++LCalls == 3; });
    });
    EXPECT_TRUE(LResult);
    EXPECT_EQ(LCalls, 3);
    // Three calls have two pauses between them, about 200 ms.
    EXPECT_GE(LElapsed, 190);
    EXPECT_LE(LElapsed, 1500);
}

TEST(ClassesTest, WaitWithoutFunctionOrOnATerminatedThreadFails)
{
    EXPECT_FALSE(TThreadHelper::HWait(TThread::CurrentThread(), nullptr));
    // -1 marks a body that never ran, so it cannot be mistaken for a wait that returned false.
    std::atomic<int> LResult{-1};
    std::atomic<int> LCalls{0};
    TBodyThread LThread([&](TBodyThread &AThread) {
        // The function never becomes true, so only the termination can end this wait.
        LResult = AThread.HWait([&] {
            ++LCalls;
            return false;
        });
    });
    LThread.Start();
    // Gives the thread time to ask the function at least once before it is terminated.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    LThread.Terminate();
    LThread.WaitFor();
    EXPECT_EQ(LResult, 0);
    EXPECT_GE(LCalls, 1);
}

TEST(ClassesTest, ThreadObjectsKnowTheMainThread)
{
    EXPECT_TRUE(TThreadHelper::HIsMainThread(TThread::CurrentThread()));
    EXPECT_FALSE(TThreadHelper::HIsTerminated(TThread::CurrentThread()));
    // Starts as true, so the check below passes only if the body really ran and found itself on
    // another thread.
    std::atomic<bool> LWorkerIsMain{true};
    TBodyThread LThread([&](TBodyThread &AThread) { LWorkerIsMain = AThread.HIsMainThread(); });
    EXPECT_TRUE(LThread.IsWorking()); // not started yet: not finished either
    LThread.Start();
    LThread.WaitFor();
    EXPECT_FALSE(LWorkerIsMain);
    EXPECT_FALSE(LThread.IsWorking());
}

// Loop threads

struct TLoopThrowCase
{
    const char *Name;
    // Called on each round of the loop, so a loop that survives raises again and again.
    std::function<void()> Raise;
    bool KeepsRunning;
};

class ClassesLoopTest : public ::testing::TestWithParam<TLoopThrowCase>
{
};

TEST_P(ClassesLoopTest, LoopSurvivesOnlyLibraryExceptions)
{
    const TLoopThrowCase &C = GetParam();
    TThreadSelfPointer LSelf{nullptr};
    std::atomic<int> LCalls{0};
    // The returned pointer is only compared with null, because a loop that ends by itself may be
    // gone at any time. Termination and waiting go through LSelf, which is null again once the
    // loop has ended.
    TThread *LThread = TThreadHelper::HCreateLoop(
        QStringLiteral("Test.Loop"),
        [&] {
            ++LCalls;
            C.Raise();
        },
        &LSelf);
    EXPECT_NE(LThread, nullptr);
    if (C.KeepsRunning) {
        // Raising on every call, without delay between calls, until terminated.
        EXPECT_TRUE(TMainThread::WaitFor([&] { return LCalls >= 1000; }, 5000));
        EXPECT_NE(LSelf.load(), nullptr);
        TThreadHelper::HTerminate(LSelf);
    }
    // Needed in both cases before the test returns, as the loop refers to LCalls and to LSelf
    // itself.
    EXPECT_TRUE(TThreadHelper::HWaitCleared(LSelf, 5000));
    EXPECT_EQ(LSelf.load(), nullptr);
    if (!C.KeepsRunning) {
        // The first exception must have ended the loop; a second call would show that it was
        // swallowed.
        EXPECT_EQ(LCalls, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Raised, ClassesLoopTest,
    ::testing::Values(TLoopThrowCase{"LibraryException",
                                     [] { throw EQelException(QStringLiteral("dropped")); }, true},
                      TLoopThrowCase{"Assertion", [] { qel::Assert(false); }, true},
                      TLoopThrowCase{"StandardException", [] { throw std::runtime_error("ends"); },
                                     false},
                      TLoopThrowCase{"OtherObject", [] { throw 42; }, false}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(ClassesTest, LoopEndsWhenItsQueueIsShutDownAndTerminated)
{
    TQelThreadedQueue<int> LQueue(10, 1000, 50);
    TThreadSelfPointer LSelf{nullptr};
    std::atomic<int> LSum{0};
    TThreadHelper::HCreateLoop(
        QStringLiteral("Test.QueueLoop"),
        [&] {
            int LItem = 0;
            // A pop can come back without an item, and then nothing must be added.
            if (LQueue.HPopItem(LItem))
                LSum += LItem;
        },
        &LSelf);
    // 1 to 10 add up to 55, so a lost number would keep the sum from getting there.
    for (int I = 1; I <= 10; ++I)
        LQueue.HPushItem(I);
    EXPECT_TRUE(TMainThread::WaitFor([&] { return LSum == 55; }, 5000));
    // The loop can notice its termination only between two calls, so the queue is shut down first
    // to release a pop that may be waiting for an item.
    LQueue.DoShutDown();
    TThreadHelper::HTerminate(LSelf);
    EXPECT_TRUE(TThreadHelper::HWaitCleared(LSelf, 5000));
}

TEST(ClassesTest, LoopWithoutProcedureIsAnAssertion)
{
    TThreadSelfPointer LSelf{nullptr};
    try {
        // The assertion must reach the caller directly, before a thread exists; that is why LSelf
        // is still null afterwards.
        TThreadHelper::HCreateLoop(QStringLiteral("Test.Empty"), nullptr, &LSelf);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Assertion failure"));
    }
    EXPECT_EQ(LSelf.load(), nullptr);
}

// Hand-over threads

TEST(ClassesTest, ExecuteSyncronizedWithoutProcedureStartsNothing)
{
    EXPECT_EQ(TThreadHelper::HExecuteSyncronized(QStringLiteral("Test"), nullptr, true), nullptr);
    EXPECT_EQ(TThreadHelper::HExecuteSyncronized(QStringLiteral("Test"), nullptr, false), nullptr);
}

TEST(ClassesTest, ExecuteSyncronizedWaitingOnTheMainThreadLetsAPoolTaskHandOver)
{
    // Plain variables are enough, as both are set on the main thread and read there after the call
    // has returned.
    bool LRanOnMain = false;
    bool LTaskHandedOver = false;
    TThread *LResult = TThreadHelper::HExecuteSyncronized(
        QStringLiteral("Test.Sync"),
        [&] {
            LRanOnMain = TMainThread::IsMainThread();
            // The main thread is busy here, inside the waiting caller; the task's hand-over
            // must still get through.
            ITask LTask = TTask::Run([&] { TMainThread::Sync([&] { LTaskHandedOver = true; }); });
            LTask->Wait();
        },
        true);
    // A waiting call has finished its work on return, so there is no thread to hand back.
    EXPECT_EQ(LResult, nullptr);
    EXPECT_TRUE(LRanOnMain);
    EXPECT_TRUE(LTaskHandedOver);
}

TEST(ClassesTest, ExecuteSyncronizedWaitingRaisesTheProcedureExceptionToTheCaller)
{
    TThreadSelfPointer LSelf{nullptr};
    try {
        // With waiting on, the exception crosses from the procedure to the caller with its type
        // and message intact, and the self pointer is null even on this path.
        TThreadHelper::HExecuteSyncronized(
            QStringLiteral("Test.Sync"), [] { throw EQelException(QStringLiteral("proc failed")); },
            true, &LSelf);
        FAIL() << "no exception";
    } catch (const EQelException &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("proc failed"));
    }
    EXPECT_EQ(LSelf.load(), nullptr);
}

TEST(ClassesTest, ExecuteSyncronizedWithoutWaitingClearsItsPointerAndReportsOnTheMainThread)
{
    std::mutex LLock;
    QStringList LReported;
    // Nobody waits for this procedure, so its exception can only be seen through the application
    // handler. The handler refers to locals of this test and must be removed before they go.
    SetAppExceptionHandler([&](const std::exception &E) {
        std::lock_guard LGuard(LLock);
        LReported << QString::fromUtf8(E.what());
    });
    TThreadSelfPointer LSelf{nullptr};
    bool LRan = false;
    TThread *LThread = TThreadHelper::HExecuteSyncronized(
        QStringLiteral("Test.Async"),
        [&] {
            LRan = true;
            throw EQelException(QStringLiteral("async failed"));
        },
        false, &LSelf);
    EXPECT_NE(LThread, nullptr);
    // Nothing below may be read earlier: the cleared pointer is the sign that the procedure is
    // done and its exception reported.
    EXPECT_TRUE(TThreadHelper::HWaitCleared(LSelf, 5000));
    SetAppExceptionHandler(nullptr);
    EXPECT_TRUE(LRan);
    EXPECT_EQ(LReported, QStringList{QStringLiteral("async failed")});
}

// HQueueObject

struct TTracked
{
    explicit TTracked(std::atomic<int> &AFreed) : Freed(AFreed) {}
    ~TTracked() { ++Freed; }
    // Counts destructor calls; the counter must outlive each object that refers to it.
    std::atomic<int> &Freed;
};

TEST(ClassesTest, QueueObjectFreesItsObjectEvenWhenTheProcedureRaises)
{
    // Takes the exception that the first procedure raises on purpose.
    SetAppExceptionHandler([](const std::exception &) {});
    std::atomic<int> LFreed{0};
    std::vector<int> LOrder;
    auto *LKept = new TTracked(LFreed);
    std::thread LWorker([&] {
        TThreadHelper::HQueueObject<TTracked>(TThread::CurrentThread(), new TTracked(LFreed), true,
                                              [&](TTracked *) {
                                                  LOrder.push_back(1);
                                                  throw EQelException(QStringLiteral("raised"));
                                              });
        // With false the object stays with the test, which still needs it after the procedure has
        // run.
        TThreadHelper::HQueueObject<TTracked>(TThread::CurrentThread(), LKept, false,
                                              [&](TTracked *) { LOrder.push_back(2); });
        TThreadHelper::HQueueObject<TTracked>(TThread::CurrentThread(), new TTracked(LFreed), true,
                                              [&](TTracked *) { LOrder.push_back(3); });
    });
    // The worker has ended before the wait begins, so the queued procedures must not depend on the
    // thread that queued them.
    LWorker.join();
    EXPECT_TRUE(TMainThread::WaitFor([&] { return LOrder.size() == 3; }, 5000));
    SetAppExceptionHandler(nullptr);
    EXPECT_EQ(LOrder, (std::vector<int>{1, 2, 3}));
    // The first and third objects are freed, the first although its procedure raised. LKept is
    // still alive, and deleting it below brings the count to 3.
    EXPECT_EQ(LFreed, 2);
    delete LKept;
    EXPECT_EQ(LFreed, 3);
}

// String lists, resources, names

TEST(ClassesTest, StringListHelpers)
{
    QStringList LList{QStringLiteral("a")};
    EXPECT_FALSE(StringsAddUnique(LList, QStringLiteral("a")));
    // Case counts by default, so A is added beside a; with the case-insensitive option B is
    // refused because b is there.
    EXPECT_TRUE(StringsAddUnique(LList, QStringLiteral("A")));
    EXPECT_TRUE(StringsAddUnique(LList, QStringLiteral("b")));
    EXPECT_FALSE(StringsAddUnique(LList, QStringLiteral("B"), Qt::CaseInsensitive));
    EXPECT_EQ(LList, (QStringList{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b")}));

    StringsAssignList(LList, {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(LList, (QStringList{QStringLiteral("x"), QStringLiteral("y")}));

    LList = {QStringLiteral(" \t one\r"), QStringLiteral(" \t\r\n"), QString(),
             QStringLiteral("two  ")};
    // Trims both ends of each line and drops those left empty, whether they were blank or null:
    // four lines become two.
    StringsTrimLines(LList);
    EXPECT_EQ(LList, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST(ClassesTest, RawDataResourcesAreFoundWithoutRegardToCase)
{
    // The macro must expand to a string literal, since it is joined to the path at compile time.
    const QString LRcc = QStringLiteral(QEL_TEST_DATA_DIR "/Common/rcdata.rcc");
    // Registration is global to the process, so the file is unregistered again at the end.
    ASSERT_TRUE(QResource::registerResource(LRcc));
    EXPECT_TRUE(RCDataExists(QStringLiteral("Sample_Data.txt")));
    EXPECT_TRUE(RCDataExists(QStringLiteral("SAMPLE_DATA.TXT")));
    EXPECT_FALSE(RCDataExists(QStringLiteral("Missing")));
    EXPECT_FALSE(RCDataExists(QString()));
    auto LStream = CreateRCDataStream(QStringLiteral("sample_data.txt"));
    ASSERT_TRUE(LStream);
    EXPECT_EQ(LStream->readAll(), QByteArray("raw payload\n"));
    try {
        // RCDataExists answers false for a missing name, but opening one must throw and name the
        // resource in the message.
        CreateRCDataStream(QStringLiteral("Missing"));
        FAIL() << "no exception";
    } catch (const EResNotFound &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Resource Missing not found"));
    }
    QResource::unregisterResource(LRcc);
}

TEST(ClassesTest, FullNamePathFollowsTheParents)
{
    // The root lives on the stack and owns the other two through their parents, so it deletes them
    // when the test ends.
    QObject LRoot;
    LRoot.setObjectName(QStringLiteral("Main"));
    auto *LMiddle = new QObject(&LRoot);
    auto *LLeaf = new QObject(LMiddle);
    LLeaf->setObjectName(QStringLiteral("Leaf"));
    // The middle object has no name, so its class name in parentheses takes its place and the path
    // shows no gap.
    EXPECT_EQ(HGetFullNamePath(LLeaf), QStringLiteral("Main.(QObject).Leaf"));
    EXPECT_EQ(HGetFullNamePath(&LRoot), QStringLiteral("Main"));
    EXPECT_EQ(HGetFullNamePath(nullptr), QString());
}

} // namespace
