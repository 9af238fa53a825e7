#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "Qel.MainThread.h"
#include "Qel.Task.h"
#include "Shopify.Model.h"
#include "Shopify.StoreSwitch.h"

class IShopifyConnection;
class TApiObject;
class TQelDataSet;

namespace qel {

// How the reply of a lookup request reaches the main thread: queued (the pool thread goes on)
// or synchronously (the pool thread waits until the main thread took it).
enum class TLookupHandOver
{
    Queue,
    Sync
};

// The requests of one lookup model. The model owns it; a reply reaches the model only while
// this exists, so a model freed while its request runs is never touched by the late reply.
// Requests are numbered, so a reply can tell whether a newer request was started meanwhile.
// Main thread only.
class TLookupRequests final
{
public:
    TLookupRequests() = default;
    Q_DISABLE_COPY_MOVE(TLookupRequests)

    quint64 Next() { return ++*FLatest; }
    std::weak_ptr<const quint64> Token() const { return FLatest; }

private:
    std::shared_ptr<quint64> FLatest = std::make_shared<quint64>(0);
};

// Sends the document without variables and loads the reply's node into AReply; false when the
// request failed (the connection has reported the error already). Never raises.
bool SendLookupQuery(IShopifyConnection *AConnection, const QString &ADocument,
                     const QString &ANodeName, TApiObject *AReply);

// Empties ATable (close and reopen) and appends its new rows with AFill in one batch.
void RefillTable(TQelDataSet &ATable, const std::function<void()> &AFill);

// Runs AProc on the main thread as AHandOver says; an exception it raises is logged there.
void HandOverToMainThread(TLookupHandOver AHandOver, const QString &AMethod,
                          std::function<void()> AProc);

// Runs one lookup request on a pool task: the document is sent, the node ANodeName read into
// a new T, and AOnResult gets it on the main thread (nullptr when the request failed) with
// whether it answers the latest request of ARequests. AOnFinished, when given, is queued to
// the main thread after every request. Neither runs once ARequests is gone. The document is
// built by the caller, so the task touches nothing of the model. A store switch before the
// reply ends the request as a failed one (AOnResult with nullptr, then AOnFinished), and the
// old store's reply is not handed over.
template <class T>
ITask RunLookupQuery(TLookupRequests &ARequests, std::shared_ptr<IShopifyConnection> AConnection,
                     const QString &ADocument, const QString &ANodeName, TLookupHandOver AHandOver,
                     std::function<void(std::unique_ptr<T> AReply, bool ALatest)> AOnResult,
                     std::function<void()> AOnFinished = {})
{
    const quint64 request = ARequests.Next();
    std::weak_ptr<const quint64> token = ARequests.Token();
    const std::shared_ptr<TStoreRequest> store =
        TStoreRequest::Start([token, request, AOnResult, AOnFinished] {
            const auto latest = token.lock();
            if (!latest)
                return;
            AOnResult(nullptr, *latest == request);
            if (AOnFinished)
                AOnFinished();
        });
    return TTask::Run([=, connection = std::move(AConnection)] {
        auto reply = std::make_shared<std::unique_ptr<T>>(std::make_unique<T>());
        if (!SendLookupQuery(connection.get(), ADocument, ANodeName, reply->get()))
            reply->reset();
        HandOverToMainThread(AHandOver, ANodeName, [token, request, reply, AOnResult, store] {
            const auto latest = token.lock();
            if (!latest) {
                store->Drop();
                return;
            }
            if (store->Finish())
                AOnResult(std::move(*reply), *latest == request);
        });
        if (AOnFinished)
            HandOverToMainThread(TLookupHandOver::Queue, ANodeName, [token, AOnFinished, store] {
                if (token.lock() && !store->Cancelled())
                    AOnFinished();
            });
    });
}

// The refresh of a shared lookup model (product data, custom collections): ignored while one
// runs; the state goes to Working, and the reply is queued to the main thread. A failed request
// returns the state to Empty with AKeepData set, so the model's clear hook keeps the data it
// loaded before; AOnLoaded gets a reply that arrived.
template <class T>
void RunSharedLookup(TModelBase &AModel, TLookupRequests &ARequests, bool &AKeepData,
                     const QString &ADocument, const QString &ANodeName,
                     std::function<void(std::unique_ptr<T> AReply)> AOnLoaded)
{
    if (TModelStateHelper::IsWorking(AModel.State()))
        return;
    AModel.SetState(TModelState::Working);
    // The references stay valid: a reply runs only while ARequests, a member of the model, does.
    RunLookupQuery<T>(ARequests, TModelBase::GetApiConnection(), ADocument, ANodeName,
                      TLookupHandOver::Queue,
                      [&AModel, &AKeepData, AOnLoaded](std::unique_ptr<T> AReply, bool) {
                          if (AReply) {
                              AOnLoaded(std::move(AReply));
                              return;
                          }
                          AKeepData = true;
                          AModel.SetState(TModelState::Empty);
                          AKeepData = false;
                      });
}

} // namespace qel
