#pragma once

#include <memory>
#include <mutex>

#include "Qel.HttpClient.h"
#include "Qel.Messaging.h"
#include "Qel.SyncObjs.h"
#include "Qel.Task.h"
#include "Qel.UpdateService.h"

// A newer version of the program exists; the sender is the check object, whose Request holds
// the version, hash and release note. Sent on the main thread.
class TMessageIsNewVersion : public TMessageBase
{
};

// The background check for a newer version: a random wait of 5 to 7 seconds (so it stays out
// of the start-up work), one request to the maker's update service, and TMessageIsNewVersion
// when a newer version exists. Every failure is silent for the user.
class TCheckNewVersion final
{
public:
    TCheckNewVersion();
    // Stops a waiting or running check first.
    ~TCheckNewVersion();
    Q_DISABLE_COPY_MOVE(TCheckNewVersion)

    // The one check object of the process.
    static TCheckNewVersion &Instance();

    // Starts a check unless one is waiting or running.
    void Run();
    // Ends a waiting check at once (no request is sent) or cancels a running request, and waits
    // for the task. Exceptions of the task are logged at debug level.
    void StopTask();
    // The same end without the wait, so that the shut-down can stop other work meanwhile.
    void RequestStop();

    TUpdateCheckRequest &Request() { return *FRequest; }
    // The running or last check; empty before the first Run.
    ITask Task() const;

    // The length of one of the 50 to 70 wait steps; 100 ms unless a test shortens it.
    void SetWaitStepMs(int AValue) { FWaitStepMs = AValue; }

private:
    void Execute();

    mutable std::mutex FLock;
    ITask FTask;
    TEvent FWaitEvent{true, false};
    std::shared_ptr<qel::HttpCancelToken> FCancel = std::make_shared<qel::HttpCancelToken>();
    std::unique_ptr<TUpdateCheckRequest> FRequest = std::make_unique<TUpdateCheckRequest>();
    int FWaitStepMs = 100;
};
