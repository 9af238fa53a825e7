#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "Qel.SysUtils.h"
#include <QUuid>

// Base of every broadcast message. A message is delivered to the receivers of its exact class
// (a receiver of a base class does not hear derived messages):
//   class TMessageRunApp : public TMessageBase { ... };
class TMessageBase
{
public:
    virtual ~TMessageBase();
};

// A message that carries one value.
//   class TMessageNotification : public TMessage<QString> { using TMessage::TMessage; };
template <typename T> class TMessage : public TMessageBase
{
public:
    explicit TMessage(const T &AValue) : FValue(AValue) {}
    const T &Value() const { return FValue; }

private:
    T FValue;
};

// The class of a message, the key of subscriptions.
using TMessageClass = std::type_index;

template <class M> TMessageClass MessageClassOf()
{
    return TMessageClass(typeid(M));
}

// A receiver: the sender (any object, compared by address; may be nullptr) and the message.
using TMessageListener = std::function<void(const void *ASender, const TMessageBase &AMessage)>;

// Broadcasts, synchronous on the sender's thread: SendMessage calls every receiver subscribed to
// the message's exact class, in subscription order, before it returns. Any thread may
// subscribe, unsubscribe and send. A receiver that touches widgets, a view model or the database
// hands that work to the main thread (TMainThread).
//
// A receiver may unsubscribe itself or others while a message is being delivered; a receiver
// unsubscribed before its turn is not called. Once Unsubscribe has returned the receiver is
// not called again and, unless Unsubscribe was called from inside that receiver, it is not
// running on any thread (Unsubscribe waits for a delivery in progress elsewhere; on the main
// thread it keeps running hand-overs while it waits).
class TMessageManager final
{
public:
    TMessageManager();
    ~TMessageManager();
    TMessageManager(const TMessageManager &) = delete;
    TMessageManager &operator=(const TMessageManager &) = delete;

    // The process-wide manager.
    static TMessageManager &DefaultManager();

    // Subscribes AListener to messages of class AClass; returns the subscription id (> 0).
    int SubscribeToMessage(TMessageClass AClass, TMessageListener AListener);
    // Typed form: AListener takes (const void *ASender, const M &AMessage).
    template <class M, class F> int SubscribeToMessage(F AListener)
    {
        return SubscribeToMessage(
            MessageClassOf<M>(),
            [AListener = std::move(AListener)](const void *ASender, const TMessageBase &AMessage) {
                AListener(ASender, static_cast<const M &>(AMessage));
            });
    }

    void Unsubscribe(TMessageClass AClass, int AId);
    template <class M> void Unsubscribe(int AId) { Unsubscribe(MessageClassOf<M>(), AId); }
    // Unsubscribes the id from whichever class it belongs to.
    void Unsubscribe(int AId);

    // Delivers AMessage and frees it afterwards when ADispose is true (also when a receiver
    // raises; the exception then reaches the sender and later receivers are skipped).
    void SendMessage(const void *ASender, TMessageBase *AMessage, bool ADispose = true);
    void SendMessage(const void *ASender, std::unique_ptr<TMessageBase> AMessage);
    // Delivers a message the caller keeps.
    void SendMessage(const void *ASender, const TMessageBase &AMessage);

    // Number of receivers of a class (for diagnostics and tests).
    int SubscriberCount(TMessageClass AClass) const;

private:
    struct TEntry;
    using TEntries = std::vector<std::shared_ptr<TEntry>>;

    void Deliver(const void *ASender, const TMessageBase &AMessage);
    void WaitIdle(const std::shared_ptr<TEntry> &AEntry);

    mutable std::mutex FLock;
    std::map<TMessageClass, TEntries> FListeners;
    int FLastId = 0;
};

namespace qel {

// Owns one subscription and unsubscribes when it goes away (or on Reset).
class TMessageSubscription final
{
public:
    TMessageSubscription() = default;
    TMessageSubscription(TMessageManager &AManager, TMessageClass AClass, int AId)
        : FManager(&AManager), FClass(AClass), FId(AId)
    {
    }
    template <class M, class F>
    static TMessageSubscription Make(F AListener,
                                     TMessageManager &AManager = TMessageManager::DefaultManager())
    {
        return TMessageSubscription(AManager, MessageClassOf<M>(),
                                    AManager.SubscribeToMessage<M>(std::move(AListener)));
    }
    TMessageSubscription(TMessageSubscription &&AOther) noexcept { *this = std::move(AOther); }
    TMessageSubscription &operator=(TMessageSubscription &&AOther) noexcept
    {
        if (this != &AOther) {
            Reset();
            FManager = AOther.FManager;
            FClass = AOther.FClass;
            FId = AOther.FId;
            AOther.FManager = nullptr;
            AOther.FId = 0;
        }
        return *this;
    }
    ~TMessageSubscription() { Reset(); }

    void Reset()
    {
        if (FManager && FId > 0)
            FManager->Unsubscribe(FClass, FId);
        FManager = nullptr;
        FId = 0;
    }
    int Id() const { return FId; }

private:
    TMessageManager *FManager = nullptr;
    TMessageClass FClass = TMessageClass(typeid(void));
    int FId = 0;
};

} // namespace qel

using TQelMessageID = int;

// A listener method: an object and one of its member functions taking (Sender, AMsgID, AData).
// Two events are equal when they name the same object and the same member function, so a
// listener can unsubscribe with a freshly made event. The sender is any object (not owned).
class TQelMessageListenerEvent final
{
public:
    using TInvoke = std::function<void(void *Sender, TQelMessageID AMsgID, TMessageBase *AData)>;

    TQelMessageListenerEvent() = default;

    template <class T>
    TQelMessageListenerEvent(T *AObject, void (T::*AMethod)(void *Sender, TQelMessageID AMsgID,
                                                            TMessageBase *AData))
        : FObject(AObject), FClass(&typeid(T))
    {
        using TMethod = decltype(AMethod);
        static_assert(sizeof(TMethod) <= sizeof(FCode), "member function pointer too large");
        if (!AObject || !AMethod)
            return;
        std::memcpy(FCode.data(), &AMethod, sizeof(TMethod));
        FInvoke = [AObject, AMethod](void *Sender, TQelMessageID AMsgID, TMessageBase *AData) {
            (AObject->*AMethod)(Sender, AMsgID, AData);
        };
    }

    bool IsAssigned() const { return static_cast<bool>(FInvoke); }
    const void *Object() const { return FObject; }
    void operator()(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) const
    {
        FInvoke(Sender, AMsgID, AData);
    }
    bool operator==(const TQelMessageListenerEvent &AOther) const;

private:
    const void *FObject = nullptr;
    const std::type_info *FClass = nullptr;
    std::array<unsigned char, 32> FCode{};
    TInvoke FInvoke;
};

class IQelMessageListener : public virtual IInterface
{
    QEL_INTERFACE(IQelMessageListener, "{6F696EE5-66AF-4548-ABE6-AFE891F984C4}")
public:
    virtual void Subscribe(const TQelMessageListenerEvent &AListener) = 0;
    virtual void UnSubscribe(const TQelMessageListenerEvent &AListener) = 0;
    virtual void SendMessage(void *Sender, TQelMessageID AMsgID) = 0;
    // The list takes AData and frees it after delivery.
    virtual void SendMessage(void *Sender, TQelMessageID AMsgID,
                             std::unique_ptr<TMessageBase> AData) = 0;
    // Frees AData afterwards only when ADisposeData is true; otherwise the sender keeps it
    // (the before-save message, whose abort flag the sender reads after delivery).
    virtual void SendMessage(void *Sender, TQelMessageID AMsgID, TMessageBase *AData,
                             bool ADisposeData) = 0;
};

// The per-object listener list: delivery is synchronous, on the calling thread, in subscription
// order. A listener that raises stops delivery to the later ones; the data is still disposed
// and the exception reaches the sender. Listeners may subscribe or unsubscribe (themselves or
// others) during delivery: an entry removed meanwhile is not called, one added meanwhile waits
// for the next message. The list does not keep its listeners alive. No lock: main thread only.
class TQelMessageListener : public IQelMessageListener
{
public:
    TQelMessageListener();
    ~TQelMessageListener() override;
    TQelMessageListener(const TQelMessageListener &) = delete;
    TQelMessageListener &operator=(const TQelMessageListener &) = delete;

    void Subscribe(const TQelMessageListenerEvent &AListener) override;
    void UnSubscribe(const TQelMessageListenerEvent &AListener) override;
    void SendMessage(void *Sender, TQelMessageID AMsgID) override;
    void SendMessage(void *Sender, TQelMessageID AMsgID,
                     std::unique_ptr<TMessageBase> AData) override;
    void SendMessage(void *Sender, TQelMessageID AMsgID, TMessageBase *AData,
                     bool ADisposeData) override;

    int ListenerCount() const { return static_cast<int>(FListeners.size()); }

private:
    struct TEntry
    {
        quint64 Id = 0;
        TQelMessageListenerEvent Event;
    };
    void Deliver(void *Sender, TQelMessageID AMsgID, TMessageBase *AData);

    std::vector<TEntry> FListeners;
    quint64 FNextId = 1;
    // Expires when the list is destroyed, so a delivery whose listener frees the owner stops.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
