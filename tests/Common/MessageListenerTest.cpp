/*
 * Tests TQelMessageListener: the order of delivery, who frees the message data, and changes to the
 * list while a message is being delivered. TRecorder objects subscribe their methods and write
 * each call to a shared log, which the tests compare with the expected order. TTrackedMessage sets
 * an outside flag when it is destroyed, so a test can tell whether the data has been freed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <QStringList>

#include "Qel.Messaging.h"
#include "TestTexts.h"

using qel::Texts;

namespace {
// A message that reports its own destruction and carries an abort flag.
class TTrackedMessage final : public TMessageBase
{
public:
    // The flag has to outlive the message, since the destructor writes to it.
    explicit TTrackedMessage(bool *ADestroyed) : FDestroyed(ADestroyed) {}
    ~TTrackedMessage() override { *FDestroyed = true; }
    bool Abort = false;

private:
    bool *FDestroyed;
};

class TRecorder
{
public:
    TRecorder(QString AName, QStringList *ALog) : FName(std::move(AName)), FLog(ALog) {}
    // Logs before running Action, so a call whose Action throws still shows in the log.
    void OnMessage(void *, TQelMessageID AMsgID, TMessageBase *AData)
    {
        *FLog << FName + QLatin1Char(':') + QString::number(AMsgID);
        if (Action)
            Action(AData);
    }
    void Other(void *, TQelMessageID, TMessageBase *) { *FLog << FName + QStringLiteral("-other"); }
    // Builds a new event each time. Unsubscribing with such a copy works because events are
    // matched by object and method.
    TQelMessageListenerEvent Event()
    {
        return TQelMessageListenerEvent(this, &TRecorder::OnMessage);
    }
    std::function<void(TMessageBase *)> Action;

private:
    QString FName;
    QStringList *FLog;
};
} // namespace

TEST(Messaging, DeliversInSubscriptionOrderOncePerMethod)
{
    QStringList log;
    TRecorder a(QStringLiteral("a"), &log), b(QStringLiteral("b"), &log);
    TQelMessageListener list;
    list.Subscribe(b.Event());
    list.Subscribe(a.Event());
    list.Subscribe(b.Event()); // same object and method: kept once
    list.Subscribe(TQelMessageListenerEvent(&b, &TRecorder::Other));
    list.Subscribe(TQelMessageListenerEvent()); // unassigned: ignored
    // Three remain: b, a and b's other method. The repeated b neither adds an entry nor moves the
    // first one.
    EXPECT_EQ(list.ListenerCount(), 3);

    list.SendMessage(nullptr, 8);
    EXPECT_EQ(log, Texts({"b:8", "a:8", "b-other"}));

    log.clear();
    // Removes only the entry for OnMessage; b's other method stays subscribed.
    list.UnSubscribe(b.Event());
    list.UnSubscribe(b.Event()); // absent: nothing
    list.SendMessage(nullptr, 9);
    EXPECT_EQ(log, Texts({"a:9", "b-other"}));
}

TEST(Messaging, DataIsFreedAfterDeliveryEvenWithoutListenersOrWhenOneRaises)
{
    TQelMessageListener list;
    bool destroyed = false;
    list.SendMessage(nullptr, 2, std::make_unique<TTrackedMessage>(&destroyed));
    EXPECT_TRUE(destroyed);

    QStringList log;
    TRecorder a(QStringLiteral("a"), &log), b(QStringLiteral("b"), &log);
    a.Action = [](TMessageBase *) { throw std::runtime_error("listener failed"); };
    list.Subscribe(a.Event());
    list.Subscribe(b.Event());
    destroyed = false;
    EXPECT_THROW(list.SendMessage(nullptr, 2, std::make_unique<TTrackedMessage>(&destroyed)),
                 std::runtime_error);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log, Texts({"a:2"})); // delivery stopped at the listener that raised

    destroyed = false;
    // With true as the last argument the list takes over the raw pointer and frees it, even though
    // the listener throws.
    EXPECT_THROW(list.SendMessage(nullptr, 2, new TTrackedMessage(&destroyed), true),
                 std::runtime_error);
    EXPECT_TRUE(destroyed);
}

TEST(Messaging, KeptDataStaysWithTheSenderAndCarriesTheListenersAnswer)
{
    QStringList log;
    TRecorder a(QStringLiteral("a"), &log);
    a.Action = [](TMessageBase *AData) { static_cast<TTrackedMessage *>(AData)->Abort = true; };
    TQelMessageListener list;
    list.Subscribe(a.Event());
    bool destroyed = false;
    auto message = std::make_unique<TTrackedMessage>(&destroyed);
    // With false the sender keeps the message. Here the unique_ptr owns it, so passing true would
    // free it twice.
    list.SendMessage(&list, 10, message.get(), false);
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(message->Abort);
}

TEST(Messaging, ListenersMayChangeTheListOrFreeItDuringDelivery)
{
    QStringList log;
    TRecorder a(QStringLiteral("a"), &log), b(QStringLiteral("b"), &log),
        c(QStringLiteral("c"), &log);
    auto list = std::make_unique<TQelMessageListener>();
    // a removes itself and the later b, and adds c: b is skipped, c waits for the next message.
    a.Action = [&](TMessageBase *) {
        list->UnSubscribe(a.Event());
        list->UnSubscribe(b.Event());
        list->Subscribe(c.Event());
    };
    list->Subscribe(a.Event());
    list->Subscribe(b.Event());
    list->SendMessage(nullptr, 1);
    EXPECT_EQ(log, Texts({"a:1"}));
    // Only c is left by now. The log was not cleared, so "a:1" is still in front.
    list->SendMessage(nullptr, 2);
    EXPECT_EQ(log, Texts({"a:1", "c:2"}));

    // The owner freed by a listener: the walk stops, the data is still freed.
    log.clear();
    c.Action = [&](TMessageBase *) { list.reset(); };
    // The call goes through a raw pointer because the listener resets the unique_ptr during it.
    // After SendMessage returns, raw points to a freed object and must not be used.
    TQelMessageListener *raw = list.get();
    // b comes after c, so its absence from the log shows that delivery stopped once the list was
    // gone.
    raw->Subscribe(b.Event());
    bool destroyed = false;
    raw->SendMessage(nullptr, 3, std::make_unique<TTrackedMessage>(&destroyed));
    EXPECT_EQ(log, Texts({"c:3"}));
    EXPECT_TRUE(destroyed);
}
