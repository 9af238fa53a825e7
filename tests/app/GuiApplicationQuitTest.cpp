#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <semaphore>
#include <thread>

#include <QCoreApplication>
#include <QEvent>

#include "Qel.FMX.Platform.Application.h"

namespace {

// An object of a worker thread whose handler holds that thread inside the application's
// notify until it is let go.
class THeldReceiver final : public QObject
{
public:
    std::binary_semaphore Entered{0};
    std::binary_semaphore Release{0};

    bool event(QEvent *AEvent) override
    {
        if (AEvent->type() != QEvent::User)
            return QObject::event(AEvent);
        Entered.release();
        Release.acquire();
        return true;
    }
};

// Eats the application's quit, so the test process goes on, and reads the flag while the quit
// is being handled, after During has run.
class TQuitProbe final : public QObject
{
public:
    std::function<void()> During;
    bool Seen = false;
    bool Quitting = false;

    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AWatched != qApp || AEvent->type() != QEvent::Quit)
            return false;
        Seen = true;
        if (During)
            During();
        Quitting = qel::IsApplicationQuitting();
        return true;
    }
};

// A worker thread's event that began before the quit and ends while the main thread handles
// it must leave the quit in place: toasts close during a quit only while it is.
TEST(GuiApplicationQuit, AnEventOfAnotherThreadDoesNotEndTheMainThreadsQuit)
{
    ASSERT_NE(dynamic_cast<qel::TApplication *>(qApp), nullptr);
    std::unique_ptr<THeldReceiver> receiver;
    std::binary_semaphore made{0};
    std::thread worker([&] {
        receiver = std::make_unique<THeldReceiver>();
        made.release();
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(receiver.get(), &event);
        receiver.reset();
    });
    made.acquire();
    receiver->Entered.acquire();

    TQuitProbe probe;
    probe.During = [&] {
        receiver->Release.release();
        worker.join();
    };
    qApp->installEventFilter(&probe);
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    qApp->removeEventFilter(&probe);
    // A quit that never reached the probe must not leave the worker held.
    if (worker.joinable()) {
        receiver->Release.release();
        worker.join();
    }

    EXPECT_TRUE(probe.Seen);
    EXPECT_TRUE(probe.Quitting);
    EXPECT_FALSE(qel::IsApplicationQuitting());
}

} // namespace
