#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QtGlobal>

class ITaskManager;
class ICacheManager;
class IMutationController;

namespace qel {
// One store-bound request of a view model or a lookup model, from its start to its end, both
// on the main thread. It carries the store generation it was started under; a store switch
// advances the generation and cancels every request that has not ended, so no reply of the old
// store is written once the new store's database is in place. Main thread only.
class TStoreRequest final
{
public:
    using TCancelProc = std::function<void()>;

    // Starts a request of the current store; ACancel ends it as a cancel does (the running
    // mark cleared, the end codes sent) and runs at most once, on the main thread.
    static std::shared_ptr<TStoreRequest> Start(TCancelProc ACancel);
    // The generation of the store now active.
    static quint64 CurrentGeneration();
    // The switch: the generation moves on, then every request still running is cancelled.
    static void CancelAll();
    // Requests started and not yet ended.
    static int RunningCount();

    quint64 Generation() const { return FGeneration; }
    bool Ended() const { return FEnded; }
    // Ended through its cancel (a store switch, or a reply of another store).
    bool Cancelled() const { return FCancelled; }
    // True (and the request ended) when its reply may be written: it has not ended and its store
    // is still the active one. Otherwise false, and a request not yet ended is cancelled.
    bool Finish();
    // Ends it without writing anything, through its cancel.
    void Cancel();
    // Ends it quietly (superseded by the owner's newer request, or the owner went).
    void Drop();

    TStoreRequest(quint64 AGeneration, TCancelProc ACancel);
    Q_DISABLE_COPY_MOVE(TStoreRequest)

private:
    void Unregister();

    quint64 FGeneration = 0;
    TCancelProc FCancel;
    bool FEnded = false;
    bool FCancelled = false;
};
} // namespace qel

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
    // How many mutations wait or run (1 for a controller that does not count them).
    int PendingMutations() const;
    // Waits (running the main thread's queue) until the mutation queue is empty. Without
    // AContinue it waits as long as that takes; with it, it is asked every AStepMs. AOccasion
    // names the wait in the log.
    bool WaitForMutations(const TContinueEvent &AContinue = {}, int AStepMs = 100,
                          const QString &AOccasion = QStringLiteral("Store switch")) const;
    // The shut-down order: the view models' and lookup models' store requests (cancelled, their
    // late replies dropped), the task manager's tasks, then the cache manager's.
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
