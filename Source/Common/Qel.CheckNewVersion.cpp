/*
 * Runs the update check as a background task: Run starts Execute, which waits in short steps,
 * sends the request, parses the answer and hands the message over to the main thread. FWaitEvent
 * ends the wait and FCancel ends the request, so a stop sets both, whichever stage the task has
 * reached.
 */
#include "Qel.CheckNewVersion.h"

#include <QRandomGenerator>

#include "Qel.Environment.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Net.Types.h"
#include "Qel.SysUtils.h"
#include "Qel.Threading.h"

TCheckNewVersion::TCheckNewVersion()
{
    FRequest->SetProductVersion(TVersion::OfApp().ToString());
    try {
        FRequest->SetProductCode(AppEnvironment().ProductCode());
    } catch (const EQelException &) {
        // No program environment (tools and tests): the address builder has its own source.
    }
}

TCheckNewVersion::~TCheckNewVersion()
{
    // The task works on this object's members, so it must have ended before they are destroyed.
    StopTask();
}

TCheckNewVersion &TCheckNewVersion::Instance()
{
    static TCheckNewVersion LInstance;
    return LInstance;
}

ITask TCheckNewVersion::Task() const
{
    std::lock_guard LLock(FLock);
    return FTask;
}

void TCheckNewVersion::Run()
{
    std::lock_guard LLock(FLock);
    if (FTask && IsTaskRunning(FTask->Status()))
        return;
    // Both stay set after an earlier stop; without the resets the new task would end before its
    // request.
    FWaitEvent.ResetEvent();
    FCancel->Reset();
    FTask = TTask::Run([this] { Execute(); });
}

void TCheckNewVersion::Execute()
{
    const int LSteps = 50 + 10 * int(QRandomGenerator::global()->bounded(3));
    for (int i = 0; i < LSteps; ++i)
        if (FWaitEvent.WaitFor(FWaitStepMs) == TWaitResult::wrSignaled)
            break;
    // The loop is left both after a stop and after the full wait; the event, still set after a
    // stop, tells them apart.
    if (FWaitEvent.WaitFor(10) == TWaitResult::wrSignaled)
        return;

    qel::HttpRequest LRequest;
    LRequest.Url = FRequest->RequestURL();
    LRequest.Cancel = FCancel;
    const qel::HttpResponse LResponse = qel::HttpClient::Execute(LRequest);
    if (!IsHttpSuccess(LResponse.StatusCode))
        return;
    if (!FRequest->ParseResult(LResponse.Text()) || !FRequest->Response().IsNewVersion)
        return;
    TMainThread::Sync([this] {
        TMessageManager::DefaultManager().SendMessage(this, new TMessageIsNewVersion());
    });
}

void TCheckNewVersion::RequestStop()
{
    FWaitEvent.SetEvent();
    FCancel->Cancel();
}

void TCheckNewVersion::StopTask()
{
    RequestStop();
    // Waiting on a copy leaves FLock free, so Task can still be called meanwhile.
    const ITask LTask = Task();
    while (LTask && !IsTaskFinished(LTask->Status())) {
        try {
            LTask->Wait(100);
        } catch (const EQelException &E) {
            Log::d(QStringLiteral("TCheckNewVersion.StopTask: ") + E.ClassName() +
                   QStringLiteral(": ") + AggregateExceptionText(E));
        }
    }
}
