/*
 * Brings the work for one store to an end before another store is activated. Switch runs the steps
 * in a fixed order: wait for the mutation queue, clear the background jobs, call the activation.
 * Each of the three services may be absent, and its step is then skipped.
 */
#include "Shopify.StoreSwitch.h"

#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Shopify.CacheManager.h"
#include "Shopify.MutationController.h"
#include "Shopify.Services.h"
#include "Shopify.Tasks.h"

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
    // The core may not exist yet or may have no task manager, so the platform's service registry
    // is asked as well.
    if (!tasks)
        PlatformServiceSupports(tasks);
    std::shared_ptr<ICacheManager> cache;
    PlatformServiceSupports(cache);
    return TStoreSwitcher(tasks, cache, mutations);
}

// Without a mutation controller nothing counts as pending, so a wait ends at once.
bool TStoreSwitcher::HasPendingMutations() const
{
    return FMutationController && FMutationController->IsWorking();
}

bool TStoreSwitcher::WaitForMutations(const TContinueEvent &AContinue, int AStepMs) const
{
    if (!HasPendingMutations())
        return true;
    Log::i(QStringLiteral("Store switch: waiting for the queued mutations"));
    // The items' finish events run on the main thread, so the wait must keep its queue going.
    while (!TMainThread::WaitFor([this] { return !HasPendingMutations(); },
                                 AContinue ? AStepMs : qel::Infinite)) {
        // Asked only after a step has run out with mutations still queued. With the default step
        // of 100 ms, that is about ten times a second.
        if (AContinue && !AContinue()) {
            Log::w(QStringLiteral("Store switch given up: mutations are still queued"));
            return false;
        }
    }
    return true;
}

void TStoreSwitcher::ClearBackground() const
{
    if (FTaskManager)
        FTaskManager->ClearTasks();
    if (FCacheManager)
        FCacheManager->Clear();
}

bool TStoreSwitcher::Switch(const std::function<void()> &AActivate,
                            const TContinueEvent &AContinue, int AStepMs) const
{
    // Giving up must come before the clearing, so that a refused switch leaves the old store's
    // jobs running.
    if (!WaitForMutations(AContinue, AStepMs))
        return false;
    ClearBackground();
    if (AActivate)
        AActivate();
    return true;
}
