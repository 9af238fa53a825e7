/*
 * Checks the notification centre: requests may come from any thread, while the toasts themselves
 * are shown on the main thread. A test centre records each shown toast in a list shared with the
 * fixture, and a counter of live notifications reveals leaks. The tests run on the main thread and
 * have to wait through TMainThread, because queued hand-overs run only while it processes them.
 * They cover titles, suppression, order, load from several threads, and stopping the centre while
 * toasts are pending or on screen.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QStringList>

#include "Qel.MainThread.h"
#include "Qel.Notification.h"
#include "Qel.Task.h"

namespace {
// Atomic because notifications are requested from worker threads as well as from the main thread.
// It must be back at zero once a centre is gone and the queue has been run.
std::atomic<int> GLiveNotifications{0};

class TCountedNotification final : public TQelNotification
{
public:
    TCountedNotification() { ++GLiveNotifications; }
    ~TCountedNotification() override { --GLiveNotifications; }
};

// Holds copies of the fields, so an entry stays readable after its notification is destroyed.
struct TShown
{
    TMsgDlgType Kind;
    QString Title;
    QString Text;
};

// Records what reached the screen; the record outlives the centre.
class TRecordingCenter final : public TQelNotificationCenterBase
{
public:
    explicit TRecordingCenter(std::shared_ptr<std::vector<TShown>> AShown)
        : FShown(std::move(AShown))
    {
    }
    // The stop belongs in this destructor and not only in a base class: once this part of the
    // object is gone, a late toast would find neither the DoShow override nor FShown.
    ~TRecordingCenter() override { StopNotifications(); }

    QString NotificationCenterID() const override { return QStringLiteral("Test"); }
    std::unique_ptr<TQelNotification> CreateNotification() override
    {
        return std::make_unique<TCountedNotification>();
    }
    void Cancel(const QString &) override {}
    void CancelAll() override {}

protected:
    void DoShow(TQelNotification &ANotification) override
    {
        // Showing on the main thread is also why FShown needs no lock: the tests read it on that
        // same thread.
        EXPECT_TRUE(TMainThread::IsMainThread());
        FShown->push_back({ANotification.Kind(), ANotification.Title(), ANotification.Text()});
    }

private:
    // Shared with the fixture, which can still read it after the centre is destroyed.
    std::shared_ptr<std::vector<TShown>> FShown;
};

class NotificationCenter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GLiveNotifications = 0;
        FShown = std::make_shared<std::vector<TShown>>();
        FCenter = std::make_unique<TRecordingCenter>(FShown);
    }
    void TearDown() override
    {
        // The order matters: the centre goes first, then the hand-overs it left in the queue are
        // run off, and only then must no notification be alive.
        FCenter.reset();
        TMainThread::ProcessQueued();
        EXPECT_EQ(GLiveNotifications.load(), 0);
    }
    bool WaitShown(size_t ACount)
    {
        // The condition is "at least", so a surplus toast does not fail the wait; tests that care
        // about the exact number compare the size afterwards.
        return TMainThread::WaitFor([this, ACount] { return FShown->size() >= ACount; }, 10000);
    }
    QStringList ShownTexts() const
    {
        QStringList LTexts;
        for (const TShown &LShown : *FShown)
            LTexts << LShown.Text;
        return LTexts;
    }

    std::shared_ptr<std::vector<TShown>> FShown;
    std::unique_ptr<TRecordingCenter> FCenter;
};

struct TTitleCase
{
    const char *Name;
    std::function<void(TQelNotificationCenterBase &)> Request;
    TMsgDlgType Kind;
    QString Title;
};

// Found by GoogleTest when it prints a parameter; without it a failing case would be shown as raw
// bytes.
void PrintTo(const TTitleCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// A caption given by the caller becomes the title; without one the title follows from the kind,
// for example "Warning" for mtWarning. The last case uses mtCustom, which has no default, so its
// title stays empty.
const TTitleCase KTitles[] = {
    {"SuccessWithoutCaption",
     [](TQelNotificationCenterBase &C) { C.ShowSuccess(QStringLiteral("saved")); },
     TMsgDlgType::mtConfirmation, QStringLiteral("Confirmation")},
    {"ErrorWithCaption",
     [](TQelNotificationCenterBase &C) {
         C.ShowError(QStringLiteral("failed"), QStringLiteral("Sync"));
     },
     TMsgDlgType::mtError, QStringLiteral("Sync")},
    {"WarningWithoutCaption",
     [](TQelNotificationCenterBase &C) { C.ShowWarning(QStringLiteral("careful")); },
     TMsgDlgType::mtWarning, QStringLiteral("Warning")},
    {"InfoWithoutCaption",
     [](TQelNotificationCenterBase &C) { C.ShowInfo(QStringLiteral("note")); },
     TMsgDlgType::mtInformation, QStringLiteral("Information")},
    {"OtherKindHasNoDefaultTitle",
     [](TQelNotificationCenterBase &C) {
         C.ShowAlert(TMsgDlgType::mtCustom, QStringLiteral("x"), QString(), QString(), QString(),
                     false);
     },
     TMsgDlgType::mtCustom, QString()},
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class NotificationTitle : public NotificationCenter,
                          public ::testing::WithParamInterface<TTitleCase>
{
};

TEST_P(NotificationTitle, KindAndTitleReachTheScreen)
{
    GetParam().Request(*FCenter);
    ASSERT_TRUE(WaitShown(1));
    // Stops the test unless there is exactly one toast, since front() needs an element.
    ASSERT_EQ(FShown->size(), 1u);
    EXPECT_EQ(FShown->front().Kind, GetParam().Kind);
    EXPECT_EQ(FShown->front().Title, GetParam().Title);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotificationTitle, ::testing::ValuesIn(KTitles),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(NotificationCenter, BeforeShowCanSuppressAToast)
{
    int LAsked = 0;
    // The handler is asked once for each toast and may clear AAllow to drop it. It refers to a
    // local counter, so the test waits for both calls before it ends.
    FCenter->SetOnBeforeShowProc([&LAsked](TQelNotification &ANotification, bool &AAllow) {
        ++LAsked;
        if (ANotification.Text() == QLatin1String("skip"))
            AAllow = false;
    });
    FCenter->ShowInfo(QStringLiteral("skip"));
    FCenter->ShowInfo(QStringLiteral("show"));
    ASSERT_TRUE(WaitShown(1));
    EXPECT_TRUE(TMainThread::WaitFor([&LAsked] { return LAsked == 2; }, 5000));
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("show")});
    // The suppressed toast must be freed as well, while the centre is still alive.
    EXPECT_TRUE(TMainThread::WaitFor([] { return GLiveNotifications == 0; }, 5000));
}

TEST_F(NotificationCenter, ToastsRequestedWhileTheMainThreadIsBusyAllShowInOrder)
{
    // The requests come from a worker while the main thread runs no hand-overs at all.
    std::thread LWorker([this] {
        for (int i = 0; i < 50; ++i)
            FCenter->ShowInfo(QString::number(i));
    });
    // The main thread blocks here without running hand-overs, so a request must return without
    // waiting for its toast to be shown; otherwise the two threads would wait for each other. All
    // 50 requests are made before the first toast appears.
    LWorker.join();
    ASSERT_TRUE(WaitShown(50));
    QStringList LExpected;
    for (int i = 0; i < 50; ++i)
        LExpected << QString::number(i);
    EXPECT_EQ(ShownTexts(), LExpected);
}

TEST_F(NotificationCenter, RequestsFromSeveralThreadsEachShowOnce)
{
    constexpr int KThreads = 4;
    constexpr int KEach = 100;
    std::vector<std::thread> LThreads;
    // Each text carries its thread and its number, such as "2-17", so 4 times 100 requests give
    // 400 different texts.
    for (int t = 0; t < KThreads; ++t)
        LThreads.emplace_back([this, t] {
            for (int i = 0; i < KEach; ++i)
                FCenter->ShowWarning(QStringLiteral("%1-%2").arg(t).arg(i));
        });
    for (std::thread &LThread : LThreads)
        LThread.join();
    ASSERT_TRUE(WaitShown(KThreads * KEach));
    // All expected toasts have arrived by now; this further run gives a duplicate the chance to
    // turn up before the size is compared.
    TMainThread::ProcessQueued(50);
    const QStringList LTexts = ShownTexts();
    EXPECT_EQ(LTexts.size(), KThreads * KEach);
    for (int t = 0; t < KThreads; ++t) {
        // Order is promised only within one thread, so each text must stand behind the previous
        // one of its thread, with other threads' texts allowed in between. Starting at -1 lets
        // position 0 pass, and a missing text, found at -1, fails.
        int LLast = -1;
        for (int i = 0; i < KEach; ++i) {
            const QString LText = QStringLiteral("%1-%2").arg(t).arg(i);
            EXPECT_EQ(LTexts.count(LText), 1) << LText.toStdString();
            const int LAt = int(LTexts.indexOf(LText));
            EXPECT_GT(LAt, LLast) << "order of thread " << t;
            LLast = LAt;
        }
    }
}

TEST_F(NotificationCenter, DestroyedCentreShowsNothingOfWhatWasPending)
{
    // The loop thread hands the toasts over, but the main thread does not run them before
    // the centre goes away.
    std::thread LWorker([this] {
        for (int i = 0; i < 200; ++i)
            FCenter->ShowError(QString::number(i));
    });
    LWorker.join();
    // Without running them: some toasts must already wait for the main thread.
    for (int i = 0; i < 500 && TMainThread::PendingCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above polls up to 500 times 10 ms, about 5 seconds. With nothing pending, the
    // checks below would pass without proving anything, so the test stops here.
    ASSERT_GT(TMainThread::PendingCount(), 0);
    FCenter.reset();
    // Runs the hand-overs that outlived the centre: they must show nothing and still release their
    // notifications.
    TMainThread::ProcessQueued(100);
    EXPECT_TRUE(FShown->empty());
    EXPECT_EQ(GLiveNotifications.load(), 0);
}

// A toast shown modally whose dialog leads to the centre's stop on a worker the dialog waits
// for (the modal loop keeps the main thread's hand-overs running).
class TModalCenter final : public TQelNotificationCenterBase
{
public:
    ~TModalCenter() override { StopNotifications(); }
    QString NotificationCenterID() const override { return QStringLiteral("Modal"); }
    std::unique_ptr<TQelNotification> CreateNotification() override
    {
        return std::make_unique<TCountedNotification>();
    }
    void Cancel(const QString &) override {}
    void CancelAll() override {}

    // Becomes true only if the stop came back within the time allowed in DoShow.
    bool FStopReturned = false;

protected:
    void DoShow(TQelNotification &) override
    {
        // The stop runs on a worker while this call is still in progress on the main thread. If it
        // waited for the current toast to finish, both sides would wait for each other until the
        // limit ran out and Wait returned false.
        ITask LStop = TTask::Run([this] { StopNotifications(); });
        FStopReturned = LStop->Wait(5000);
    }
};

TEST(NotificationModal, ADialogThatStopsTheCentreDeadlocksNothing)
{
    GLiveNotifications = 0;
    auto LCenter = std::make_unique<TModalCenter>();
    LCenter->ShowWarning(QStringLiteral("Close the program?"));
    ASSERT_TRUE(TMainThread::WaitFor([&] { return LCenter->FStopReturned; }, 10000));
    // Stopped: later requests are refused and nothing is left behind.
    EXPECT_THROW(LCenter->ShowInfo(QStringLiteral("late")), EAssertionFailed);
    // The destructor calls StopNotifications a second time, so stopping an already stopped centre
    // has to work.
    LCenter.reset();
    TMainThread::ProcessQueued();
    EXPECT_EQ(GLiveNotifications.load(), 0);
}

TEST_F(NotificationCenter, ClickReportsTheCentreAndTheName)
{
    const void *LSender = nullptr;
    QString LName;
    FCenter->SetOnClick([&](const void *ASender, const QString &AName) {
        LSender = ASender;
        LName = AName;
    });
    // Called directly, with no toast on screen. The results are checked right after it, so the
    // handler has to run before DoClick returns.
    FCenter->DoClick(QStringLiteral("toast-1"));
    EXPECT_EQ(LSender, static_cast<const void *>(FCenter.get()));
    EXPECT_EQ(LName, QStringLiteral("toast-1"));
}

// Each property is set and compared by hand, so one added to the class later needs its own lines
// here, or its loss in Assign goes unnoticed.
TEST(Notification, AssignCopiesEveryProperty)
{
    TQelNotification LSource;
    LSource.SetName(QStringLiteral("n"));
    LSource.SetKind(TMsgDlgType::mtWarning);
    LSource.SetTitle(QStringLiteral("t"));
    LSource.SetText(QStringLiteral("x"));
    LSource.SetEnableSound(false);
    LSource.SetImageName(QStringLiteral("img"));
    TQelNotification LCopy;
    LCopy.Assign(LSource);
    EXPECT_EQ(LCopy.Name(), QStringLiteral("n"));
    EXPECT_EQ(LCopy.Kind(), TMsgDlgType::mtWarning);
    EXPECT_EQ(LCopy.Title(), QStringLiteral("t"));
    EXPECT_EQ(LCopy.Text(), QStringLiteral("x"));
    EXPECT_FALSE(LCopy.EnableSound());
    EXPECT_EQ(LCopy.ImageName(), QStringLiteral("img"));
}
} // namespace
