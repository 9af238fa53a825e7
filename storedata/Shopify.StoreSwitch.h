#pragma once

#include <functional>
#include <memory>

class ITaskManager;
class ICacheManager;
class IMutationController;

// What has to happen before the program turns to another store connection: nothing queued
// for the old store may reach the store under the new credentials, and no background task or
// download of the old store may write into the new store's folders. Main thread only.
class TStoreSwitcher final
{
public:
    // Asked after each wait step while mutations are still queued; false gives the switch up.
    using TContinueEvent = std::function<bool()>;

    TStoreSwitcher(std::shared_ptr<ITaskManager> ATaskManager,
                   std::shared_ptr<ICacheManager> ACacheManager,
                   std::shared_ptr<IMutationController> AMutationController);
    // The core's task manager and mutation controller and the registered cache manager.
    static TStoreSwitcher FromCore();

    // The close guard's question: true while mutations wait or one runs.
    bool HasPendingMutations() const;
    // Waits (running the main thread's queue) until the mutation queue is empty. Without
    // AContinue it waits as long as that takes; with it, it is asked every AStepMs.
    bool WaitForMutations(const TContinueEvent &AContinue = {}, int AStepMs = 100) const;
    // The shut-down order: the task manager's tasks, then the cache manager's.
    void ClearBackground() const;
    // WaitForMutations, ClearBackground, then AActivate (the image folder, the credentials,
    // the database of the new store). False, with nothing changed, when the wait was given up.
    bool Switch(const std::function<void()> &AActivate, const TContinueEvent &AContinue = {},
                int AStepMs = 100) const;

private:
    std::shared_ptr<ITaskManager> FTaskManager;
    std::shared_ptr<ICacheManager> FCacheManager;
    std::shared_ptr<IMutationController> FMutationController;
};
