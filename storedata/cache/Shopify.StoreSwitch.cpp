/*
 * Moves the program from one store to another without letting replies for the old one through.
 * Each request records the store generation it started in and stays in a main-thread registry
 * until it ends by Finish, Cancel or Drop. The switcher first waits for queued mutations, then
 * raises the generation and cancels the registered requests, clears the task and cache managers,
 * and last runs the caller's activation. A reply should be used only when Finish returns true.
 */
#include "Shopify.StoreSwitch.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Shopify.CacheManager.h"
#include "Shopify.MutationController.h"
#include "Shopify.Services.h"
#include "Shopify.Tasks.h"

// ---- qel::TStoreRequest ----

namespace {
std::atomic<quint64> GStoreGeneration{1};

// The requests not yet ended, in start order; main thread only.
std::vector<std::shared_ptr<qel::TStoreRequest>> &RunningRequests()
{
    // Allocated once and not freed, so a request that ends during program exit still finds the
    // registry.
    static auto *requests = new std::vector<std::shared_ptr<qel::TStoreRequest>>();
    return *requests;
}
} // namespace

qel::TStoreRequest::TStoreRequest(quint64 AGeneration, TCancelProc ACancel)
    : FGeneration(AGeneration), FCancel(std::move(ACancel))
{
}

std::shared_ptr<qel::TStoreRequest> qel::TStoreRequest::Start(TCancelProc ACancel)
{
    auto request = std::make_shared<TStoreRequest>(CurrentGeneration(), std::move(ACancel));
    RunningRequests().push_back(request);
    return request;
}

quint64 qel::TStoreRequest::CurrentGeneration()
{
    return GStoreGeneration.load();
}

int qel::TStoreRequest::RunningCount()
{
    return static_cast<int>(RunningRequests().size());
}

void qel::TStoreRequest::CancelAll()
{
    // Raised before the cancels run: a request started by a cancel callback gets the new
    // generation, is not in the copy below and so survives.
    GStoreGeneration.fetch_add(1);
    // A cancel may start or end other requests: work on a copy.
    const std::vector<std::shared_ptr<TStoreRequest>> requests = RunningRequests();
    for (const std::shared_ptr<TStoreRequest> &request : requests) {
        // One throwing callback must not keep the others from being cancelled. Its own request is
        // already ended and unregistered by then.
        try {
            request->Cancel();
        } catch (const std::exception &E) {
            Log::Exception(E, QStringLiteral("TStoreRequest.CancelAll"));
        }
    }
}

void qel::TStoreRequest::Unregister()
{
    auto &requests = RunningRequests();
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [this](const auto &AItem) { return AItem.get() == this; }),
                   requests.end());
}

bool qel::TStoreRequest::Finish()
{
    if (FEnded)
        return false;
    // A request started in generation 3 that finishes in generation 4 belongs to the old store: it
    // is cancelled and its caller gets false, even if CancelAll has not reached it yet.
    if (FGeneration != CurrentGeneration()) {
        Cancel();
        return false;
    }
    FEnded = true;
    FCancel = nullptr;
    // The registry may hold the last reference, so no member is touched after this.
    Unregister();
    return true;
}

void qel::TStoreRequest::Cancel()
{
    if (FEnded)
        return;
    // Marked as ended and the callback moved out before it is called, so a callback that calls
    // Cancel, Finish or Drop on this request returns at once and cannot run twice.
    FEnded = true;
    FCancelled = true;
    TCancelProc cancel = std::move(FCancel);
    FCancel = nullptr;
    // The registry may hold the last reference: keep this alive through the cancel.
    const auto keep = [this] {
        for (const auto &item : RunningRequests())
            if (item.get() == this)
                return item;
        // Reached when the request is not registered; its lifetime then rests with the caller.
        return std::shared_ptr<TStoreRequest>();
    }();
    Unregister();
    if (cancel)
        cancel();
}

void qel::TStoreRequest::Drop()
{
    if (FEnded)
        return;
    // Ends the request without running its cancel callback and without marking it cancelled.
    FEnded = true;
    FCancel = nullptr;
    Unregister();
}

// ---- TStoreSwitcher ----

TStoreSwitcher::TStoreSwitcher(std::shared_ptr<ITaskManager> ATaskManager,
                               std::shared_ptr<ICacheManager> ACacheManager,
                               std::shared_ptr<IMutationController> AMutationController)
    : FTaskManager(std::move(ATaskManager)), FCacheManager(std::move(ACacheManager)),
      FMutationController(std::move(AMutationController))
{
}

TStoreSwitcher TStoreSwitcher::FromCore()
{
    std::shared_ptr<ITaskManager> tasks;
    std::shared_ptr<IMutationController> mutations;
    if (const std::shared_ptr<ICore> core = AppCore()) {
        tasks = core->TaskManager();
        mutations = core->MutationController();
    }
    // The platform service is the fallback when the core gives no task manager. What is still null
    // after this is skipped by the methods that use it.
    if (!tasks)
        PlatformServiceSupports(tasks);
    std::shared_ptr<ICacheManager> cache;
    PlatformServiceSupports(cache);
    return TStoreSwitcher(tasks, cache, mutations);
}

bool TStoreSwitcher::HasPendingMutations() const
{
    return FMutationController && FMutationController->IsWorking();
}

int TStoreSwitcher::PendingMutations() const
{
    // The exact count comes only from TMutationController; another implementation that is working
    // counts as 1.
    if (const auto *controller =
            dynamic_cast<const TMutationController *>(FMutationController.get()))
        return controller->PendingCount();
    return HasPendingMutations() ? 1 : 0;
}

bool TStoreSwitcher::WaitForMutations(const TContinueEvent &AContinue, int AStepMs,
                                      const QString &AOccasion) const
{
    if (!HasPendingMutations())
        return true;
    // With AContinue the wait runs in steps of AStepMs and asks it after each step: with 100 ms
    // and a refusal at the third call, it gives up after about 300 ms. Without AContinue it waits
    // until the mutations are done.
    Log::i(AOccasion + QStringLiteral(": waiting for the queued mutations"));
    // The items' finish events run on the main thread, so the wait must keep its queue going.
    while (!TMainThread::WaitFor([this] { return !HasPendingMutations(); },
                                 AContinue ? AStepMs : qel::Infinite)) {
        if (AContinue && !AContinue()) {
            Log::w(AOccasion +
                   QStringLiteral(": the wait was given up, mutations are still queued"));
            return false;
        }
    }
    return true;
}

void TStoreSwitcher::ClearBackground() const
{
    // First, before any wait below runs the main thread's queue: a reply of the old store
    // queued there must find its request ended.
    qel::TStoreRequest::CancelAll();
    if (FTaskManager)
        FTaskManager->ClearTasks();
    if (FCacheManager)
        FCacheManager->Clear();
}

bool TStoreSwitcher::Switch(const std::function<void()> &AActivate, const TContinueEvent &AContinue,
                            int AStepMs) const
{
    // Giving up here leaves the old store as it was, as nothing has been cancelled or cleared yet.
    if (!WaitForMutations(AContinue, AStepMs))
        return false;
    ClearBackground();
    // Runs after the clearing, so requests and tasks it starts for the new store are not swept
    // away with the old ones.
    if (AActivate)
        AActivate();
    return true;
}
