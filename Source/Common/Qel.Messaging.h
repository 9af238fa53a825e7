#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include <QUuid>

// Base of the message objects that listener lists and broadcasts carry.
class TMessageBase
{
public:
    virtual ~TMessageBase() = default;
};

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
    TQelMessageListenerEvent(T *AObject,
                             void (T::*AMethod)(void *Sender, TQelMessageID AMsgID,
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

class IQelMessageListener
{
public:
    static constexpr QUuid GUID{0x6F696EE5, 0x66AF, 0x4548, 0xAB, 0xE6,
                                0xAF, 0xE8, 0x91, 0xF9, 0x84, 0xC4};
    virtual ~IQelMessageListener() = default;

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
