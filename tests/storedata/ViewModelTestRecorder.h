#pragma once

#include <functional>
#include <map>
#include <vector>

#include "Shopify.ViewModel.h"

namespace qel::test {

// Listens to a view model and keeps what it heard: the codes in order and the Boolean value
// of each code's last Boolean message. Hook runs for every message (for vetoes, re-entry).
class TViewModelRecorder final
{
public:
    explicit TViewModelRecorder(TQelMessageListener &AModel) : FModel(AModel)
    {
        FModel.Subscribe(TQelMessageListenerEvent(this, &TViewModelRecorder::OnMessage));
    }
    ~TViewModelRecorder()
    {
        FModel.UnSubscribe(TQelMessageListenerEvent(this, &TViewModelRecorder::OnMessage));
    }
    TViewModelRecorder(const TViewModelRecorder &) = delete;
    TViewModelRecorder &operator=(const TViewModelRecorder &) = delete;

    void OnMessage(void *Sender, TQelMessageID AMsgID, TMessageBase *AData)
    {
        Codes.push_back(AMsgID);
        Senders.push_back(Sender);
        if (const auto *flag = dynamic_cast<const TMessage<bool> *>(AData))
            Bools[AMsgID] = flag->Value();
        if (Hook)
            Hook(AMsgID, AData);
    }
    int Count(TQelMessageID AMsgID) const
    {
        int result = 0;
        for (TQelMessageID code : Codes)
            result += code == AMsgID ? 1 : 0;
        return result;
    }
    void Clear()
    {
        Codes.clear();
        Senders.clear();
        Bools.clear();
    }

    std::vector<TQelMessageID> Codes;
    std::vector<void *> Senders;
    std::map<TQelMessageID, bool> Bools;
    std::function<void(TQelMessageID AMsgID, TMessageBase *AData)> Hook;

private:
    TQelMessageListener &FModel;
};

} // namespace qel::test
