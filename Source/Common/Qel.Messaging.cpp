/*
 * Delivers messages in two ways: through a manager that threads may share, keyed by the message's
 * exact class, and through an unlocked list that belongs to one object. Both walk a copy taken
 * before the first call, so a listener may change the subscriptions while it runs. The manager
 * holds FLock only around its map, never during a listener call. What keeps removal and delivery
 * apart is a handshake on two atomics in the entry: delivery counts itself in and then checks
 * Active, while Unsubscribe clears Active and then waits in TMainThread::WaitFor for the count to
 * fall.
 */
#include "Qel.Messaging.h"

#include <algorithm>
#include <atomic>

#include "Qel.MainThread.h"

TMessageBase::~TMessageBase() = default;

// Shared by the map and by the snapshots of running deliveries, so a listener outlives its removal
// until the last snapshot drops it. Id and Listener are const and can be read without FLock; only
// the two atomics change.
struct TMessageManager::TEntry
{
    TEntry(int AId, TMessageListener AListener) : Id(AId), Listener(std::move(AListener)) {}

    const int Id;
    const TMessageListener Listener;
    std::atomic<bool> Active{true};
    std::atomic<int> InFlight{0}; // deliveries running now, on any thread
};

namespace {
// Receivers being called on this thread, innermost last.
thread_local std::vector<const void *> tDelivering;
} // namespace

TMessageManager::TMessageManager() = default;
TMessageManager::~TMessageManager() = default;

TMessageManager &TMessageManager::DefaultManager()
{
    // Never destroyed: receivers may unsubscribe from static destructors.
    static TMessageManager *LManager = new TMessageManager;
    return *LManager;
}

int TMessageManager::SubscribeToMessage(TMessageClass AClass, TMessageListener AListener)
{
    if (!AListener)
        return 0;
    std::lock_guard LGuard(FLock);
    // Ids start at 1 and are shared by all classes, so 0 can mean "not subscribed" and an id alone
    // is enough to find its entry.
    const int LId = ++FLastId;
    FListeners[AClass].push_back(std::make_shared<TEntry>(LId, std::move(AListener)));
    return LId;
}

void TMessageManager::Unsubscribe(TMessageClass AClass, int AId)
{
    std::shared_ptr<TEntry> LEntry;
    {
        std::lock_guard LGuard(FLock);
        auto LClass = FListeners.find(AClass);
        if (LClass == FListeners.end())
            return;
        TEntries &LEntries = LClass->second;
        auto LFound = std::find_if(LEntries.begin(), LEntries.end(),
                                   [AId](const auto &AEntry) { return AEntry->Id == AId; });
        if (LFound == LEntries.end())
            return;
        // This copy keeps the entry alive after the erase, for the wait below.
        LEntry = *LFound;
        LEntries.erase(LFound);
        if (LEntries.empty())
            FListeners.erase(LClass);
    }
    // Cleared before WaitIdle reads InFlight, the mirror of the order in Deliver. FLock is already
    // released here: a running listener may call the manager itself, and waiting for it under the
    // lock would deadlock.
    LEntry->Active.store(false);
    WaitIdle(LEntry);
}

void TMessageManager::Unsubscribe(int AId)
{
    // A placeholder, as a type_index has no default constructor.
    TMessageClass LClass = TMessageClass(typeid(void));
    {
        std::lock_guard LGuard(FLock);
        bool LFound = false;
        for (const auto &[AClass, AEntries] : FListeners) {
            for (const auto &LEntry : AEntries)
                if (LEntry->Id == AId) {
                    LClass = AClass;
                    LFound = true;
                    break;
                }
            if (LFound)
                break;
        }
        if (!LFound)
            return;
    }
    // Called after the lock is released, because the other overload takes FLock again and the
    // mutex is not recursive.
    Unsubscribe(LClass, AId);
}

// Waits until the only calls left are this thread's own. A receiver that unsubscribes itself has
// InFlight 1 and LOwn 1, so it returns at once; if a second thread is also inside it, InFlight is
// 2 and the wait lasts until that call ends.
void TMessageManager::WaitIdle(const std::shared_ptr<TEntry> &AEntry)
{
    // Calls of this receiver further up this thread's stack go on after we return.
    const int LOwn = int(std::count(tDelivering.begin(), tDelivering.end(), AEntry.get()));
    TMainThread::WaitFor([&AEntry, LOwn] { return AEntry->InFlight.load() <= LOwn; });
}

void TMessageManager::Deliver(const void *ASender, const TMessageBase &AMessage)
{
    TEntries LSnapshot;
    {
        std::lock_guard LGuard(FLock);
        // typeid on a reference to a polymorphic class gives the object's real class, whatever
        // type the sender used.
        auto LClass = FListeners.find(TMessageClass(typeid(AMessage)));
        if (LClass == FListeners.end())
            return;
        // Copies the pointers, not the listeners. A receiver subscribed from here on is not in the
        // copy and first hears a later message.
        LSnapshot = LClass->second;
    }
    for (const auto &LEntry : LSnapshot) {
        // Counted before the check, so an Unsubscribe either sees this call or stops it.
        LEntry->InFlight.fetch_add(1);
        struct TGuard
        {
            TEntry &Entry;
            ~TGuard()
            {
                tDelivering.pop_back();
                // Lowered before Active is read: either this call sees the removal and wakes the
                // waiter, or the waiter already reads the lowered count. Without a removal nobody
                // waits for this entry, so the wake is skipped. Being in a destructor, this also
                // runs when the listener throws.
                Entry.InFlight.fetch_sub(1);
                if (!Entry.Active.load())
                    TMainThread::Wake();
            }
        };
        tDelivering.push_back(LEntry.get());
        TGuard LGuard{*LEntry};
        if (LEntry->Active.load())
            LEntry->Listener(ASender, AMessage);
    }
}

void TMessageManager::SendMessage(const void *ASender, TMessageBase *AMessage, bool ADispose)
{
    // Takes ownership before delivery, so an exception still frees the message. With ADispose
    // false it stays empty and the caller keeps the message.
    std::unique_ptr<TMessageBase> LOwned(ADispose ? AMessage : nullptr);
    if (AMessage)
        Deliver(ASender, *AMessage);
}

void TMessageManager::SendMessage(const void *ASender, std::unique_ptr<TMessageBase> AMessage)
{
    if (AMessage)
        Deliver(ASender, *AMessage);
}

void TMessageManager::SendMessage(const void *ASender, const TMessageBase &AMessage)
{
    Deliver(ASender, AMessage);
}

int TMessageManager::SubscriberCount(TMessageClass AClass) const
{
    std::lock_guard LGuard(FLock);
    auto LClass = FListeners.find(AClass);
    return LClass == FListeners.end() ? 0 : int(LClass->second.size());
}

// Unassigned events equal each other. FClass is compared because a base and its derived object can
// share an address, and by value, since one type may have several type_info objects across
// libraries. FCode can be compared whole, as its unused tail stays zero.
bool TQelMessageListenerEvent::operator==(const TQelMessageListenerEvent &AOther) const
{
    if (!IsAssigned() || !AOther.IsAssigned())
        return IsAssigned() == AOther.IsAssigned();
    return FObject == AOther.FObject && *FClass == *AOther.FClass && FCode == AOther.FCode;
}

TQelMessageListener::TQelMessageListener() = default;

TQelMessageListener::~TQelMessageListener()
{
    *FAlive = false;
}

void TQelMessageListener::Subscribe(const TQelMessageListenerEvent &AListener)
{
    if (!AListener.IsAssigned())
        return;
    const bool listed = std::any_of(FListeners.begin(), FListeners.end(),
                                    [&](const TEntry &e) { return e.Event == AListener; });
    // Ids are not reused. If listener 1 removes and re-adds listener 2 during a delivery, the new
    // entry gets id 3; the walk over 1, 2 no longer finds 2 and skips it until the next message.
    if (!listed)
        FListeners.push_back(TEntry{FNextId++, AListener});
}

void TQelMessageListener::UnSubscribe(const TQelMessageListenerEvent &AListener)
{
    auto it = std::find_if(FListeners.begin(), FListeners.end(),
                           [&](const TEntry &e) { return e.Event == AListener; });
    if (it != FListeners.end())
        FListeners.erase(it);
}

void TQelMessageListener::SendMessage(void *Sender, TQelMessageID AMsgID)
{
    // Listeners get a null AData for a message sent without data.
    Deliver(Sender, AMsgID, nullptr);
}

void TQelMessageListener::SendMessage(void *Sender, TQelMessageID AMsgID,
                                      std::unique_ptr<TMessageBase> AData)
{
    // AData lives in this frame, so it is freed however delivery ends.
    Deliver(Sender, AMsgID, AData.get());
}

void TQelMessageListener::SendMessage(void *Sender, TQelMessageID AMsgID, TMessageBase *AData,
                                      bool ADisposeData)
{
    std::unique_ptr<TMessageBase> owned(ADisposeData ? AData : nullptr);
    Deliver(Sender, AMsgID, AData);
}

void TQelMessageListener::Deliver(void *Sender, TQelMessageID AMsgID, TMessageBase *AData)
{
    if (FListeners.empty())
        return;
    // Walk a snapshot of the ids; each entry is looked up again before its call, so listeners
    // that change the list meanwhile never invalidate the walk.
    std::vector<quint64> ids;
    ids.reserve(FListeners.size());
    for (const TEntry &e : FListeners)
        ids.push_back(e.Id);
    // A local, like ids, so it can still be tested after a listener has destroyed this list; no
    // member may be touched before that test.
    std::weak_ptr<bool> alive = FAlive;
    for (quint64 id : ids) {
        if (alive.expired())
            return;
        auto it = std::find_if(FListeners.begin(), FListeners.end(),
                               [id](const TEntry &e) { return e.Id == id; });
        if (it == FListeners.end())
            continue;
        const TQelMessageListenerEvent event = it->Event; // the call may erase the entry
        event(Sender, AMsgID, AData);
    }
}
