/*
 * Tests TMessageManager, which delivers a message to the receivers subscribed to its class. The
 * tests cover matching by exact class, order, freeing of messages, unsubscribing during delivery,
 * and use from several threads. Receivers are lambdas that record into local variables by
 * reference, so a subscription must not be called after its test ends. Most tests use a manager of
 * their own; the last one uses the shared default manager and so has to leave no subscriber
 * behind.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <QStringList>
#include <gtest/gtest.h>

#include "Qel.Exceptions.h"
#include "Qel.MainThread.h"
#include "Qel.Messaging.h"

namespace {

// The parent and child classes add nothing; they exist to show that a receiver for the parent is
// not called for a child.
class TMessageParent : public TMessageBase
{
};
class TMessageChild : public TMessageParent
{
};
class TMessageName : public TMessage<QString>
{
public:
    using TMessage::TMessage;
};

// Counts its own frees.
class TMessageCounted : public TMessageBase
{
public:
    // Keeps a reference, so the counter has to outlive the message.
    explicit TMessageCounted(int &AFreed) : FFreed(AFreed) {}
    ~TMessageCounted() override { ++FFreed; }

private:
    int &FFreed;
};

TEST(MessagingTest, ReceiversHearOnlyTheirExactClass)
{
    TMessageManager LManager;
    QStringList LHeard;
    LManager.SubscribeToMessage<TMessageParent>(
        [&](const void *, const TMessageParent &) { LHeard << QStringLiteral("parent"); });
    LManager.SubscribeToMessage<TMessageChild>(
        [&](const void *, const TMessageChild &) { LHeard << QStringLiteral("child"); });
    LManager.SubscribeToMessage<TMessageName>([&](const void *ASender, const TMessageName &M) {
        // The suffix shows that the sender pointer reaches the receiver unchanged.
        LHeard << M.Value() + (ASender == &LManager ? QStringLiteral("@manager") : QString());
    });

    LManager.SendMessage(nullptr, new TMessageChild);
    EXPECT_EQ(LHeard, QStringList{QStringLiteral("child")});
    LHeard.clear();
    LManager.SendMessage(nullptr, new TMessageParent);
    EXPECT_EQ(LHeard, QStringList{QStringLiteral("parent")});
    LHeard.clear();
    // A message can also be passed as a temporary object, without new.
    LManager.SendMessage(&LManager, TMessageName(QStringLiteral("toast")));
    EXPECT_EQ(LHeard, QStringList{QStringLiteral("toast@manager")});
    LHeard.clear();
    // A class nobody listens to reaches nobody.
    LManager.SendMessage(nullptr, std::make_unique<TMessageBase>());
    EXPECT_TRUE(LHeard.isEmpty());
}

TEST(MessagingTest, ReceiversRunInSubscriptionOrderUntilUnsubscribed)
{
    TMessageManager LManager;
    std::vector<int> LOrder;
    const int LFirst = LManager.SubscribeToMessage<TMessageParent>(
        [&](const void *, const TMessageParent &) { LOrder.push_back(1); });
    const int LSecond = LManager.SubscribeToMessage<TMessageParent>(
        [&](const void *, const TMessageParent &) { LOrder.push_back(2); });
    EXPECT_NE(LFirst, LSecond);
    LManager.SendMessage(nullptr, TMessageParent());
    // Unsubscribes by class and id; the call for LSecond below gives the id alone. Both forms have
    // to work.
    LManager.Unsubscribe<TMessageParent>(LFirst);
    LManager.SendMessage(nullptr, TMessageParent());
    LManager.Unsubscribe(LSecond);
    LManager.SendMessage(nullptr, TMessageParent());
    // The first message reaches 1 and 2, the second only 2, the third nobody.
    EXPECT_EQ(LOrder, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(LManager.SubscriberCount(MessageClassOf<TMessageParent>()), 0);
}

TEST(MessagingTest, AReceiverMayUnsubscribeItselfAndOthersDuringDelivery)
{
    TMessageManager LManager;
    std::vector<int> LOrder;
    // Captured by reference because the ids are known only after the lambda has been made; they
    // are filled in before the first message is sent.
    int LSelfId = 0;
    int LLaterId = 0;
    LSelfId =
        LManager.SubscribeToMessage<TMessageParent>([&](const void *, const TMessageParent &) {
            LOrder.push_back(1);
            // Unsubscribing from inside a receiver must not wait for the delivery in progress, as
            // that delivery is this very call and the wait would not end.
            LManager.Unsubscribe<TMessageParent>(LSelfId);
            LManager.Unsubscribe<TMessageParent>(LLaterId);
        });
    LManager.SubscribeToMessage<TMessageParent>(
        [&](const void *, const TMessageParent &) { LOrder.push_back(2); });
    LLaterId = LManager.SubscribeToMessage<TMessageParent>(
        [&](const void *, const TMessageParent &) { LOrder.push_back(3); });
    LManager.SendMessage(nullptr, TMessageParent());
    LManager.SendMessage(nullptr, TMessageParent());
    // In the first message receiver 1 removes itself and 3, so 2 still runs and 3 is skipped. The
    // second message reaches only 2.
    EXPECT_EQ(LOrder, (std::vector<int>{1, 2, 2}));
}

TEST(MessagingTest, AMessageIsFreedAfterDeliveryEvenWhenAReceiverRaises)
{
    TMessageManager LManager;
    int LFreed = 0;
    bool LLaterCalled = false;
    LManager.SubscribeToMessage<TMessageCounted>(
        [](const void *, const TMessageCounted &) { throw EQelException(QStringLiteral("no")); });
    LManager.SubscribeToMessage<TMessageCounted>(
        [&](const void *, const TMessageCounted &) { LLaterCalled = true; });
    EXPECT_THROW(LManager.SendMessage(nullptr, new TMessageCounted(LFreed)), EQelException);
    EXPECT_EQ(LFreed, 1);
    EXPECT_FALSE(LLaterCalled);
    auto *LKept = new TMessageCounted(LFreed);
    // With false the manager does not free the message, so the count stays at 1 and the test
    // deletes it.
    EXPECT_THROW(LManager.SendMessage(nullptr, LKept, false), EQelException);
    EXPECT_EQ(LFreed, 1);
    delete LKept;
}

TEST(MessagingTest, DeliveryRunsOnTheSendersThread)
{
    TMessageManager LManager;
    std::thread::id LReceiverThread;
    LManager.SubscribeToMessage<TMessageParent>([&](const void *, const TMessageParent &) {
        LReceiverThread = std::this_thread::get_id();
    });
    std::thread::id LSenderThread;
    std::thread LSender([&] {
        LSenderThread = std::this_thread::get_id();
        LManager.SendMessage(nullptr, TMessageParent());
    });
    // The join also makes the two thread ids, which are plain variables, readable here.
    LSender.join();
    EXPECT_EQ(LReceiverThread, LSenderThread);
}

// Unsubscribe has to return only after a running delivery has left the receiver; otherwise the
// receiver could still use variables that its owner has already freed.
TEST(MessagingTest, UnsubscribeWaitsForADeliveryOnAnotherThread)
{
    TMessageManager LManager;
    std::atomic<bool> LEntered{false};
    std::atomic<bool> LLeft{false};
    const int LId =
        LManager.SubscribeToMessage<TMessageParent>([&](const void *, const TMessageParent &) {
            LEntered = true;
            // Keeps the receiver busy long enough for Unsubscribe to be called during the
            // delivery.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            LLeft = true;
        });
    std::thread LSender([&] { LManager.SendMessage(nullptr, TMessageParent()); });
    // Without this wait Unsubscribe could come before the delivery, the receiver would not run,
    // and LLeft would stay false.
    ASSERT_TRUE(TMainThread::WaitFor([&] { return LEntered.load(); }, 5000));
    LManager.Unsubscribe<TMessageParent>(LId);
    // An Unsubscribe that did not wait would get here during the sleep, with LLeft still false.
    EXPECT_TRUE(LLeft);
    LSender.join();
}

TEST(MessagingTest, SubscriptionObjectsUnsubscribeWhenTheyGo)
{
    TMessageManager LManager;
    int LCalls = 0;
    {
        auto LSubscription = qel::TMessageSubscription::Make<TMessageParent>(
            [&](const void *, const TMessageParent &) { ++LCalls; }, LManager);
        LManager.SendMessage(nullptr, TMessageParent());
        // The move hands over the subscription: it stays active and is not doubled. One call
        // before the move and one after it make 2, and the message sent after the block adds none.
        qel::TMessageSubscription LMoved = std::move(LSubscription);
        LManager.SendMessage(nullptr, TMessageParent());
    }
    LManager.SendMessage(nullptr, TMessageParent());
    EXPECT_EQ(LCalls, 2);
}

// Four threads send without pause while this one subscribes and unsubscribes 200 times, which puts
// the manager's locking under load. How many messages are heard depends on timing, so no number is
// expected.
TEST(MessagingTest, SendersAndSubscribersOnManyThreads)
{
    TMessageManager &LManager = TMessageManager::DefaultManager();
    std::atomic<int> LHeard{0};
    std::atomic<bool> LStop{false};
    std::vector<std::thread> LSenders;
    for (int I = 0; I < 4; ++I)
        LSenders.emplace_back([&] {
            while (!LStop)
                LManager.SendMessage(nullptr, TMessageChild());
        });
    for (int I = 0; I < 200; ++I) {
        const int LId = LManager.SubscribeToMessage<TMessageChild>(
            [&](const void *, const TMessageChild &) { ++LHeard; });
        // Gives the senders a chance to deliver to this receiver before it is removed.
        std::this_thread::yield();
        LManager.Unsubscribe<TMessageChild>(LId);
    }
    // The senders loop until this is set, so it has to come before the joins.
    LStop = true;
    for (auto &LSender : LSenders)
        LSender.join();
    EXPECT_EQ(LManager.SubscriberCount(MessageClassOf<TMessageChild>()), 0);
    const int LAfter = LHeard;
    LManager.SendMessage(nullptr, TMessageChild());
    // The extra message must not change the count, since the last receiver is gone.
    EXPECT_EQ(LHeard, LAfter);
}

} // namespace
