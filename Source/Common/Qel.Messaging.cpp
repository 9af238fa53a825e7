#include "Qel.Messaging.h"

#include <algorithm>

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
