#include "Qel.Messaging.h"

#include <algorithm>
#include <atomic>

#include "Qel.MainThread.h"

TMessageBase::~TMessageBase() = default;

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
        LEntry = *LFound;
        LEntries.erase(LFound);
        if (LEntries.empty())
            FListeners.erase(LClass);
    }
    LEntry->Active.store(false);
    WaitIdle(LEntry);
}

void TMessageManager::Unsubscribe(int AId)
{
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
    Unsubscribe(LClass, AId);
}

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
        auto LClass = FListeners.find(TMessageClass(typeid(AMessage)));
        if (LClass == FListeners.end())
            return;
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
