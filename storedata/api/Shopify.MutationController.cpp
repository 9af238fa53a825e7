/*
 * Sends changes to the store one after another from a background thread and runs the store's bulk
 * operations. AddItem puts an item in a backlog, FeedQueue moves it into a bounded queue, and
 * ExecProc pops it, runs it as a pool task and waits for its end. An item sends its request,
 * resends after passing failures and hands its payload to the finish handlers, by default on the
 * main thread. Bulk items first wait until the store's current operation has ended, then start
 * their own and follow it by ID. The last polled operations and the bulk count are shared by the
 * whole process.
 */
#include "Shopify.MutationController.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>
#include <utility>

#include <QCoreApplication>

#include "Qel.FMX.Platform.h"
#include "Qel.JsonWriter.h"
#include "Qel.Logs.h"
#include "Qel.Messaging.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.Classes.h"
#include "Shopify.Services.h"
#include "Shopify.ThrottleManager.h"

namespace {
// Paces both the bulk status polls and the wait for a main-thread hand-over, so it also sets how
// soon a cancel is noticed there.
constexpr int KPollMs = 50;
constexpr int KItemPauseMs = 100;
constexpr int KTaskWaitStepMs = 100;
constexpr int KThrottleMarginMs = 50;

const QString KBulkVarsFileName = QStringLiteral("bulk_mutation_vars.json");
const QString KBulkVarsMimeType = QStringLiteral("text/json");

// Bulk items queued or running in the whole process. FCounted in each item makes sure it goes up
// and down at most once per queued run.
std::atomic<int> GBulkCount{0};

// The last operation WaitReady polled, per type.
struct TLastOperations
{
    std::mutex Lock;
    // An entry may be null: the last poll for that type then failed or found no operation, and
    // LastOperationID and LastStatus give empty values.
    std::map<QString, std::unique_ptr<TShopifyBulkOperation>> Items;
};

// Built on first use, which the language makes safe between threads. WaitReady replaces the stored
// operations, so readers copy what they need while holding Lock and keep no pointer.
TLastOperations &LastOperations()
{
    static TLastOperations operations;
    return operations;
}

// Asked for again before each request; the returned pointer keeps the connection alive for that
// request. Null without a core, which callers treat as a failed request.
std::shared_ptr<IShopifyConnection> StoreConnection()
{
    const std::shared_ptr<ICore> core = AppCore();
    return core ? core->ApiConnection() : nullptr;
}

// A status outside these four counts as still running, so WaitReady and WaitOperationFinished go
// on polling.
bool IsFinishedStatus(const QString &AStatus)
{
    return AStatus == qel::BulkStatusCanceled || AStatus == qel::BulkStatusCompleted ||
           AStatus == qel::BulkStatusFailed || AStatus == qel::BulkStatusExpired;
}

// The stop test WaitReady falls back on when its caller passes none. Outside a pool task there is
// no current task, and the answer is false.
bool CurrentTaskStopped()
{
    TTask *task = TTask::CurrentTask();
    return task && task->CancelRequested();
}

void BroadcastBulkCount(const void *ASender, int ACount)
{
    TMessageManager::DefaultManager().SendMessage(ASender, new TMessageBulkChanged(ACount));
}

// A failure after which the store may hold the change or not: the request may have reached
// it, and no reply that could be read tells.
bool UnknownOutcome(const qel::TStoreOutcome &AOutcome)
{
    // A 503 is unknown, since the server may have failed after saving; a 404 is a definite no.
    // Throttled and Errors come from a reply that was read, so they fall to the default.
    switch (AOutcome.Failure) {
    case qel::TStoreFailure::Transfer:
    case qel::TStoreFailure::Malformed:
        return true;
    case qel::TStoreFailure::Status:
        return AOutcome.StatusCode >= 500;
    default:
        return false;
    }
}

// The cost numbers of a throttled reply parsed on this thread while it exists: the reply's
// broadcast of its points comes from the response, on the thread that read it.
class TThrottledReply final
{
public:
    TThrottledReply() : FThread(std::this_thread::get_id())
    {
        FSubscription = qel::TMessageSubscription::Make<TMessageThrottleSetNewValue>(
            [this](const void *ASender, const TMessageThrottleSetNewValue &) {
                // Broadcasts caused by requests on other threads arrive here too; without the
                // thread test their numbers would set this request's pause.
                if (!ASender || std::this_thread::get_id() != FThread)
                    return;
                // The cast from void relies on the sender of this message being a
                // TGraphQLResponse; another sender type would need its own message or a test
                // before this line.
                auto *response = static_cast<TGraphQLResponse *>(const_cast<void *>(ASender));
                const TShopifyGQLResponseCost &cost = response->GqlResponse().Extensions().Cost();
                FRequested = cost.RequestedQueryCost();
                FAvailable = cost.ThrottleStatus().CurrentlyAvailable();
                FRestoreRate = cost.ThrottleStatus().RestoreRate();
            });
    }
    // Read on the same thread, after the request.
    int WaitMs() const
    {
        return TMutationItem::ThrottledWaitMs(FRequested, FAvailable, FRestoreRate);
    }

private:
    std::thread::id FThread;
    int FRequested = 0;
    int FAvailable = 0;
    int FRestoreRate = 0;
    // Declared last and so destroyed first: the subscription ends before the numbers its handler
    // writes to.
    qel::TMessageSubscription FSubscription;
};

// A main-thread hand-over the waiting side may abandon before it begins.
struct THandOver
{
    // A hand-over goes from Pending to Running to Done, or from Pending to Abandoned. Stage
    // changes only under Lock, so exactly one side wins when the main thread begins just as the
    // waiting side gives up.
    enum TStage
    {
        Pending,
        Running,
        Done,
        Abandoned
    };
    std::mutex Lock;
    std::condition_variable Changed;
    TStage Stage = Pending;
    std::function<void()> Proc;
    // Written without the lock, but before Stage becomes Done under it; the waiting side reads it
    // only after it has seen Done.
    std::exception_ptr Error;
};
} // namespace

// ---- TMutationItem ---------------------------------------------------------------------------

// The queued OnTerminate reaches the item only while it exists.
struct TMutationItem::TTerminateGuard
{
    // Held while Event runs, so the item's destructor cannot get past clearing Item in the middle
    // of the call.
    std::mutex Lock;
    TMutationItem *Item = nullptr;
    TMutationNotifyEvent Event;
};

// Each item starts with a cancel token of its own; Adopt later replaces a child's token with its
// parent's.
TMutationItem::TMutationItem()
    : FCancelToken(std::make_shared<qel::HttpCancelToken>()),
      FTerminate(std::make_shared<TTerminateGuard>())
{
    FTerminate->Item = this;
}

TMutationItem::~TMutationItem()
{
    {
        // Cut off first: a queued OnTerminate that has not begun will find a null Item and do
        // nothing, and one that is running holds this lock until it returns.
        std::lock_guard lock(FTerminate->Lock);
        FTerminate->Item = nullptr;
        FTerminate->Event = nullptr;
    }
    ITask task;
    {
        std::lock_guard lock(FTaskLock);
        task = FTask;
    }
    // Wait for the body itself: a cancelled task reports Canceled before its body returns.
    try {
        while (task && !task->Wait(KTaskWaitStepMs)) {
        }
    } catch (...) {
    }
}

void TMutationItem::SetOnTerminate(TMutationNotifyEvent AValue)
{
    std::lock_guard lock(FTerminate->Lock);
    FTerminate->Event = std::move(AValue);
}

// Starts RunTask as a pool task and returns at once; WaitFor gives the end and the error. A call
// while a task is still held does nothing, so one item never runs twice at the same time.
void TMutationItem::Execute()
{
    ITask task;
    {
        std::lock_guard lock(FTaskLock);
        if (FTask)
            return;
        FRunError = nullptr;
        // The body keeps its own exception in FRunError, so WaitFor can rethrow the original one
        // instead of the task's wrapper. Resetting FTask at the end lets the item be executed
        // again.
        FTask = TTask::Create([this] {
            std::exception_ptr error;
            try {
                RunTask();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard guard(FTaskLock);
            FRunError = error;
            FTask.reset();
        });
        // Started through a local copy and outside the lock: the body takes FTaskLock at its end
        // and may have reset FTask before Start returns.
        task = FTask;
    }
    task->Start();
}

// Waits on a copy of the task without holding FTaskLock, because the body needs that lock to
// finish. If the body has already reset FTask there is nothing to wait for, but its stored error
// is still rethrown.
void TMutationItem::WaitFor()
{
    ITask task;
    {
        std::lock_guard lock(FTaskLock);
        task = FTask;
    }
    if (task) {
        try {
            task->Wait(qel::Infinite);
        } catch (const EOperationCancelled &) {
            // The body's own error, if any, is kept below.
        } catch (const EAggregateException &) {
        }
    }
    std::exception_ptr error;
    {
        std::lock_guard lock(FTaskLock);
        // The error is taken out, so only one WaitFor rethrows it. FTask is cleared only when it
        // is still the task waited for; another Execute may have put a new one there.
        error = std::exchange(FRunError, nullptr);
        if (task && FTask == task)
            FTask.reset();
    }
    if (error)
        std::rethrow_exception(error);
}

// The token ends HTTP transfers that use it, also those of adopted children; the task's own flag
// covers code that asks the current task. The token is cancelled even before a task exists, which
// ExecProc relies on when it cancels an item just before Execute.
void TMutationItem::Cancel()
{
    FCancelToken->Cancel();
    ITask task;
    {
        std::lock_guard lock(FTaskLock);
        task = FTask;
    }
    if (task)
        task->Cancel();
}

// Never returns null: an unregistered mutation name gets a plain user-errors payload, so Send and
// CheckApplied can use the result without a test.
std::unique_ptr<TShopifyPayload> TMutationItem::CreatePayload()
{
    std::unique_ptr<TShopifyPayload> payload = TShopifyPayload::CreatePayload(FMutationName);
    if (payload)
        return payload;
    Log::e(QStringLiteral("No payload registered for mutation ") + FMutationName);
    return std::make_unique<TShopifyUserErrorsPayload>();
}

// Having a check makes the item resendable, because Send asks the store before repeating a change
// whose reply was lost. Setting an empty check later does not take that back.
void TMutationItem::SetAppliedCheck(TAppliedCheck ACheck)
{
    FAppliedCheck = std::move(ACheck);
    FResendable = FResendable || bool(FAppliedCheck);
}

// Wider than Cancelled: it is also true once the HTTP client is shut down, so pauses and resends
// end with the program.
bool TMutationItem::Stopped() const
{
    return Cancelled() || qel::HttpClient::IsShutdown();
}

// Mutations that Send may repeat without an applied check. Most of them write given values, so a
// second sending leaves the same state; add a name only if repeating it does no harm, as a
// mutation that creates something could create it twice.
bool TMutationItem::SetsValues(const QString &AMutationName)
{
    static const QStringList kinds{
        QStringLiteral("productUpdate"), QStringLiteral("productVariantUpdate"),
        QStringLiteral("inventoryItemUpdate"), QStringLiteral("inventoryActivate"),
        QStringLiteral("stagedUploadsCreate")};
    return kinds.contains(AMutationName);
}

// The time until the missing points are restored. With 500 requested, 300 available and 50
// restored per second, 200 are missing: 4000 ms plus the margin gives 4050. If no numbers arrived,
// all three are 0, the default rate is used and only the margin of 50 ms remains.
int TMutationItem::ThrottledWaitMs(int ARequested, int AAvailable, int ARestoreRate)
{
    const int rate = ARestoreRate > 0 ? ARestoreRate : TThrottleManager::RestoreRate;
    const int missing = qMax(ARequested - AAvailable, 0);
    // Rounded up, and a little more so the bucket surely holds them when the request arrives.
    return (missing * 1000 + rate - 1) / rate + KThrottleMarginMs;
}

// True when the whole pause passed, false when a stop cut it short and nothing more may be sent.
bool TMutationItem::WaitBeforeResend(int AMs)
{
    return !TMainThread::WaitFor([this] { return Stopped(); }, AMs);
}

// Lets the applied check ask the store about a change whose reply was lost. Confirmed means it was
// applied, with the payload as the check filled it. Failed covers two cases that FOutcomeUnknown
// tells apart: set, the store could not say and the item must not be resent; clear, the change is
// not there and may be sent again.
TMutationResult TMutationItem::CheckApplied(std::unique_ptr<TShopifyPayload> &APayload,
                                            QString &AError)
{
    APayload = CreatePayload();
    const std::optional<bool> applied = FAppliedCheck(*this, *APayload);
    if (!applied) {
        FOutcomeUnknown = true;
        return TMutationResult::Failed;
    }
    if (*applied) {
        Log::i(FMutationName + QStringLiteral(" of ") + FID +
               QStringLiteral(": the store had applied it; its reply was lost"));
        AError.clear();
        return TMutationResult::Confirmed;
    }
    // The check may have written into the payload, so the next try gets a new one.
    APayload = CreatePayload();
    return TMutationResult::Failed;
}

// Tries the request until it has a final result. Refused means the store answered no, Failed that
// no usable answer came or the tries ran out, Cancelled that the item was stopped. Throttled
// replies and other passing failures have separate counters, so waiting for points uses up none of
// the resends.
TMutationResult TMutationItem::Send(std::unique_ptr<TShopifyPayload> &APayload, QString &AError)
{
    FOutcomeUnknown = false;
    const std::shared_ptr<IShopifyConnection> connection = StoreConnection();
    if (!connection) {
        AError = QStringLiteral("No store connection");
        return TMutationResult::Failed;
    }
    const bool resendable = FResendable || SetsValues(FMutationName);
    int resend = 0;
    int throttled = 0;
    for (;;) {
        qel::TStoreOutcome outcome;
        // Made anew before each request, so it is listening when the reply is parsed and holds the
        // numbers of that reply alone.
        TThrottledReply throttle;
        if (connection->GraphQL(FInputQuery, FMutationName, APayload.get(), FInputVariable, &AError,
                                outcome)) {
            // A readable reply that carries user errors is a final answer: repeating the same
            // input is not tried.
            if (!APayload->HasErrors())
                return TMutationResult::Confirmed;
            AError = APayload->ErrorMesages();
            return TMutationResult::Refused;
        }
        // Tested before the failure is judged, so a transfer broken off by a cancel is not
        // reported as a failure of the store.
        if (Stopped() || outcome.Failure == qel::TStoreFailure::Cancelled)
            return TMutationResult::Cancelled;
        const bool unknown = UnknownOutcome(outcome);
        // The store may have applied a change whose reply was lost: asked, never sent twice.
        if (unknown && FAppliedCheck) {
            const TMutationResult checked = CheckApplied(APayload, AError);
            // Confirmed and unknown both end here. Only a definite "not applied" goes on to the
            // pause and the resend below.
            if (checked == TMutationResult::Confirmed || FOutcomeUnknown || Stopped())
                return Stopped() ? TMutationResult::Cancelled : checked;
        } else if (!outcome.Passing()) {
            return outcome.Failure == qel::TStoreFailure::Status ||
                           outcome.Failure == qel::TStoreFailure::Errors
                       ? TMutationResult::Refused
                       : TMutationResult::Failed;
        }
        int pause = 0;
        if (outcome.Failure == qel::TStoreFailure::Throttled) {
            // Waiting is no failure: the points come back at a known rate.
            if (++throttled > MaxThrottledWaits)
                return TMutationResult::Failed;
            pause = throttle.WaitMs();
        } else {
            // A change that can neither be repeated nor checked ends here after its first passing
            // failure that is not throttling, since another sending might apply it twice.
            if (!(resendable || FAppliedCheck) || resend >= MaxResends)
                return TMutationResult::Failed;
            // The shift uses the old counter value, so the pauses are one, two, four times
            // FirstResendPauseMs and so on.
            pause = FirstResendPauseMs << resend++;
        }
        Log::w(QStringLiteral("%s of %s failed (%s); sent again in %d ms"),
               {FMutationName, FID, AError, pause});
        if (!WaitBeforeResend(pause))
            return TMutationResult::Cancelled;
        // The next reply is loaded into an empty payload, so nothing left by the failed try mixes
        // with it.
        APayload = CreatePayload();
    }
}

// With the failure text "Save failed" and the reason "timeout" this gives "Save failed: timeout".
// With an unknown outcome the reason moves into the brackets, so the reader is not told that the
// change was surely lost.
QString TMutationItem::FailureMessage(const QString &AReason) const
{
    const QString head = FFailureText.isEmpty() ? AReason : FFailureText;
    if (FOutcomeUnknown)
        return head + QStringLiteral(" (it is not known whether the change was saved: ") + AReason +
               QStringLiteral(")");
    return FFailureText.isEmpty() ? AReason : FFailureText + QStringLiteral(": ") + AReason;
}

// Runs on the pool thread in a fixed order: send, report a failure, FOnAnswered, queue
// OnTerminate, DoFinish. An exception from the first three steps still reaches DoFinish before it
// is passed on to the task body in Execute. FOnAnswered is called on this thread, also for a
// cancelled result.
void TMutationItem::RunTask()
{
    std::unique_ptr<TShopifyPayload> payload = CreatePayload();
    try {
        QString error;
        FResult = Send(payload, error);
        // A stop is no failure of the store: the change stays unconfirmed, unreported.
        if (FResult == TMutationResult::Refused || FResult == TMutationResult::Failed)
            DoError(FailureMessage(error));
        if (FOnAnswered)
            FOnAnswered(*this, payload.get());
    } catch (...) {
        DoFinish(payload.get());
        throw;
    }

    if (!Cancelled()) {
        try {
            // The queued call holds the guard only weakly and may run after the item is gone. The
            // event is read again under the lock at that time, as it may have been changed or
            // cleared since it was queued.
            std::weak_ptr<TTerminateGuard> weak = FTerminate;
            bool assigned = false;
            {
                std::lock_guard lock(FTerminate->Lock);
                assigned = bool(FTerminate->Event);
            }
            if (assigned)
                TMainThread::Queue([weak] {
                    const std::shared_ptr<TTerminateGuard> guard = weak.lock();
                    if (!guard)
                        return;
                    std::lock_guard lock(guard->Lock);
                    if (guard->Item && guard->Event)
                        guard->Event(guard->Item);
                });
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(this, E, QStringLiteral("RunTask"));
        }
    }
    DoFinish(payload.get());
}

// Ends an item for which no request was made. FOnAnswered and the finish handler run as after a
// normal run, but with a null payload, so handlers must accept null.
void TMutationItem::EndUnsent(TMutationResult AResult, const QString &AError)
{
    FResult = AResult;
    if (!AError.isEmpty())
        DoError(AError);
    if (FOnAnswered)
        FOnAnswered(*this, nullptr);
    DoFinish(nullptr);
}

// With FAsyncFinish the handler runs on the calling thread, even after a cancel. Otherwise it runs
// on the main thread, and is skipped when the item is cancelled or has no handler.
void TMutationItem::DoFinish(TShopifyPayload *APayload)
{
    if (FAsyncFinish) {
        TShopifyMutation::DoFinish(APayload);
        return;
    }
    if (!FOnFinish || Cancelled())
        return;
    // The raw payload pointer may be captured because this call returns only after the handler has
    // ended or the hand-over was abandoned before it began.
    RunOnMainThread([this, APayload] { TShopifyMutation::DoFinish(APayload); });
}

// The item's own error handler comes first, then one controller: the one that queued or adopted
// the item, or else the application's, for items run outside a queue.
void TMutationItem::DoError(const QString &AMessage)
{
    TShopifyMutation::DoError(AMessage);
    if (FController) {
        FController->DoError(this, AMessage);
        return;
    }
    const std::shared_ptr<ICore> core = AppCore();
    if (const auto controller = std::dynamic_pointer_cast<TMutationController>(
            core ? core->MutationController() : nullptr))
        controller->DoError(this, AMessage);
}

// Runs AProc on the main thread and waits for its end; false only when a cancel came before it
// began. An exception from AProc is rethrown here. On the main thread, or without an application
// object, AProc is called directly, since waiting for a call queued to oneself would never end.
bool TMutationItem::RunOnMainThread(const std::function<void()> &AProc)
{
    if (!QCoreApplication::instance() || TMainThread::IsMainThread()) {
        AProc();
        return true;
    }
    auto handOver = std::make_shared<THandOver>();
    handOver->Proc = AProc;
    // The queued call shares ownership of the hand-over, so the record stays valid even when the
    // waiting side has left.
    TMainThread::Queue([handOver] {
        {
            std::lock_guard lock(handOver->Lock);
            if (handOver->Stage != THandOver::Pending)
                return;
            handOver->Stage = THandOver::Running;
        }
        try {
            handOver->Proc();
        } catch (...) {
            handOver->Error = std::current_exception();
        }
        {
            std::lock_guard lock(handOver->Lock);
            handOver->Stage = THandOver::Done;
            handOver->Proc = nullptr;
        }
        handOver->Changed.notify_all();
    });
    std::unique_lock lock(handOver->Lock);
    while (handOver->Stage != THandOver::Done) {
        // Only a hand-over that has not begun may be abandoned. Once it runs, AProc may be using
        // the caller's pointers, so the wait goes on despite a cancel.
        if (handOver->Stage == THandOver::Pending && Cancelled()) {
            handOver->Stage = THandOver::Abandoned;
            handOver->Proc = nullptr;
            return false;
        }
        // A timed wait, because a cancel does not signal this condition; the loop looks for one
        // about every 50 ms.
        handOver->Changed.wait_for(lock, std::chrono::milliseconds(KPollMs));
    }
    if (handOver->Error)
        std::rethrow_exception(handOver->Error);
    return true;
}

// Makes a child item report to the same controller and stop with its parent. Call it before the
// child runs, as the child's own token is replaced.
void TMutationItem::Adopt(TMutationItem &AChild) const
{
    AChild.FController = FController;
    AChild.FCancelToken = FCancelToken;
}

// One try without resends; the exceptions of the HTTP client go to the caller.
qel::HttpResponse TMutationItem::Download(const QString &AUrl) const
{
    qel::HttpRequest request;
    request.Url = AUrl;
    request.Cancel = FCancelToken;
    return qel::HttpClient::Execute(request);
}

// Posts the form and repeats it after a connection error or a 5xx. A status below 500, a 404 for
// instance, is returned at once. When the resends are used up, a 5xx reply is returned as it is,
// while a connection error is thrown, so callers must handle both.
qel::HttpResponse TMutationItem::PostForm(const QString &AUrl,
                                          std::vector<qel::HttpFormPart> AForm) const
{
    qel::HttpRequest request;
    request.Method = "POST";
    request.Url = AUrl;
    request.Form = std::move(AForm);
    request.Cancel = FCancelToken;
    // A file upload sets the file at its target: sent again after a passing failure.
    for (int resend = 0;; ++resend) {
        // Stays empty when the try threw a connection error that may be repeated; the test below
        // then goes on to the pause.
        std::optional<qel::HttpResponse> response;
        try {
            response = qel::HttpClient::Execute(request);
        } catch (const qel::EHttpCancelled &) {
            // Caught ahead of the general HTTP error, so a cancelled upload is never sent again.
            throw;
        } catch (const qel::EHttpError &) {
            if (resend >= MaxResends || Stopped())
                throw;
        }
        if (response && (response->StatusCode < 500 || resend >= MaxResends))
            return *response;
        const int pause = FirstResendPauseMs << resend;
        Log::w(QStringLiteral("The upload to %s failed; sent again in %d ms"),
               {qel::HttpSafeUrl(AUrl), pause});
        if (TMainThread::WaitFor([this] { return Stopped(); }, pause))
            throw qel::EHttpCancelled(QStringLiteral("Cancelled"));
    }
}

// ---- TMutationStagedUploadsCreate ----------------------------------------------------------

TMutationStagedUploadsCreate::TMutationStagedUploadsCreate()
{
    FMutationName = QStringLiteral("stagedUploadsCreate");
    FInputQuery = StagedUploadsDocument();
}

// Asks for the address and the form parameters of each upload target, which UploadBulk needs to
// post the file.
QString TMutationStagedUploadsCreate::StagedUploadsDocument()
{
    auto root = TGraphQLObject::Mutation(QStringLiteral("stagedUploadsCreate"));
    root->AddVariable(QStringLiteral("input"), QStringLiteral("[StagedUploadInput!]!"));
    // Kept because the next chain goes down into stagedTargets, while the user errors belong
    // beside stagedTargets, on this level.
    TGraphQLObject *field =
        root->EnterField(QStringLiteral("stagedUploadsCreate"))
            ->AddArgument(QStringLiteral("input"), TGQLParam(QStringLiteral("input")));
    field->EnterField(QStringLiteral("stagedTargets"))
        ->AddField({QStringLiteral("resourceUrl"), QStringLiteral("url")})
        ->EnterField(QStringLiteral("parameters"))
        ->AddField({QStringLiteral("name"), QStringLiteral("value")});
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

// ---- TBulkOperationItem ----------------------------------------------------------------------

TBulkOperationItem::~TBulkOperationItem()
{
    // An item freed without having run (still queued at shut-down) leaves the count too.
    BulkEnded();
}

void TBulkOperationItem::DoDone()
{
    if (FOnDone)
        FOnDone(this);
}

void TBulkOperationItem::BulkQueued()
{
    // The exchange lets only the first of repeated calls raise the count and broadcast it.
    if (FCounted.exchange(true))
        return;
    BroadcastBulkCount(this, TBulkController::IncBulkCount());
}

void TBulkOperationItem::BulkEnded()
{
    // The run itself, its TBulkRunEnd and the destructor all call this; the first one lowers the
    // count and the others find FCounted already false.
    if (!FCounted.exchange(false))
        return;
    BroadcastBulkCount(this, TBulkController::DecBulkCount());
}

// ---- TMutationBulkOperationRunMutation -------------------------------------------------------

TMutationBulkOperationRunMutation::TMutationBulkOperationRunMutation()
{
    FMutationName = QStringLiteral("bulkOperationRunMutation");
}

// The inner mutation and the path of the uploaded lines travel as variables. The id asked for here
// is what DoFinish stores and CheckOutcome follows.
QString TMutationBulkOperationRunMutation::BulkDocument()
{
    auto root = TGraphQLObject::Mutation(QStringLiteral("bulkOperationRunMutation"));
    root->AddVariable(QStringLiteral("mutation"), QStringLiteral("String!"))
        ->AddVariable(QStringLiteral("stagedUploadPath"), QStringLiteral("String!"));
    TGraphQLObject *field =
        root->EnterField(QStringLiteral("bulkOperationRunMutation"))
            ->AddArgument(QStringLiteral("mutation"), TGQLParam(QStringLiteral("mutation")))
            ->AddArgument(QStringLiteral("stagedUploadPath"),
                          TGQLParam(QStringLiteral("stagedUploadPath")));
    field->EnterField(QStringLiteral("bulkOperation"))
        ->AddField({QStringLiteral("id"), QStringLiteral("url"), QStringLiteral("status")});
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

// The path is the value of the target's "key" parameter, in any letter case. If several match, the
// last one wins; without one the path is empty.
QString TMutationBulkOperationRunMutation::StagedUploadPath(const TShopifyStagedTargets &ATarget)
{
    QString path;
    for (const auto &parameter : ATarget.Parameters())
        if (parameter && parameter->Name().compare(QLatin1String("key"), Qt::CaseInsensitive) == 0)
            path = parameter->Value();
    return path;
}

QString TMutationBulkOperationRunMutation::BulkVariables(const QString &AMutation,
                                                         const TShopifyStagedTargets &ATarget)
{
    qel::TJson vars = qel::TJson::object();
    vars["mutation"] = AMutation.toStdString();
    vars["stagedUploadPath"] = StagedUploadPath(ATarget).toStdString();
    return qel::JsonToString(vars);
}

// Covers the early returns and the exceptions of a run. Errors are swallowed because an exception
// leaving a destructor would end the program.
TBulkOperationItem::TBulkRunEnd::~TBulkRunEnd()
{
    try {
        Item->BulkEnded();
    } catch (...) {
    }
}

bool TBulkOperationItem::WaitStoreReady()
{
    Log::d(QStringLiteral("1.WaitReady"));
    TBulkController::WaitReady(BulkType(), [this] { return Cancelled(); });
    // WaitReady does not say why it returned, so the cancel state is read after it. False tells
    // the run to send nothing.
    return !Cancelled();
}

// The steps are nested: the staged-upload child runs on this thread, and its finish callback
// uploads the lines and sends the bulk request through StagedUploadFinished. When ExecNoTask
// returns, FOperationID is therefore set if the run was started. Then the run waits, checks the
// outcome, lowers the count and reports that it is done.
void TMutationBulkOperationRunMutation::RunTask()
{
    const TBulkRunEnd end{this};
    const auto stopped = [this] { return Cancelled(); };
    // An empty ID after the upload step means "not started", so one left by an earlier run must
    // not survive.
    FOperationID.clear();
    if (!WaitStoreReady())
        return;

    Log::d(QStringLiteral("2.run"));
    {
        // The child lives in this block only; it uses the callback into this item before the block
        // ends.
        TMutationStagedUploadsCreate staged;
        Adopt(staged);
        TShopifyStagedUploadInput input;
        input.SetFileName(KBulkVarsFileName);
        input.SetHttpMethod(qel::StagedUploadHttpPost);
        input.SetMimeType(KBulkVarsMimeType);
        input.SetResource(qel::StagedUploadBulkMutationVariables);
        qel::TJson vars = qel::TJson::object();
        vars["input"] = input.ToJson();
        staged.SetInputVariable(qel::JsonToString(vars));
        // The upload and the bulk request stay on this pool thread: the main thread is never
        // held up by a file transfer, nor needed while it may itself be waiting.
        staged.SetAsyncFinish(true);
        staged.SetOnFinish([this](TShopifyMutation *, TShopifyPayload *APayload) {
            StagedUploadFinished(APayload);
        });
        staged.ExecNoTask();
    }
    if (Cancelled())
        return;

    Log::d(QStringLiteral("3.wait done"));
    TBulkController::WaitReady(BulkType(), stopped);
    if (!Cancelled())
        CheckOutcome();

    Log::d(QStringLiteral("4.finish"));
    // Lowered before DoDone, so a handler that reads the bulk count no longer finds this item in
    // it. The guard at the end of the run then does nothing.
    BulkEnded();
    if (!Cancelled())
        DoDone();
}

// Reports what became of the uploaded lines. When the operation did not start, did not complete or
// could not be read, all line IDs go to DoRefused; after a completed one, only the IDs of lines
// with errors do. A cancel ends the check without a report.
void TMutationBulkOperationRunMutation::CheckOutcome()
{
    const QList<TShopifyID> ids = LineIDs(FVars);
    // Not started: the reason was reported already, and no line reached the store.
    if (FOperationID.isEmpty()) {
        DoRefused(ids);
        return;
    }
    std::unique_ptr<TShopifyBulkOperation> operation = WaitOperationFinished(FOperationID);
    if (Cancelled())
        return;
    if (!operation) {
        DoError(
            QStringLiteral("The outcome of bulk operation %1 could not be read").arg(FOperationID));
        DoRefused(ids);
        return;
    }
    if (operation->Status() != qel::BulkStatusCompleted) {
        QString text =
            QStringLiteral("Bulk operation %1 ended %2").arg(FOperationID, operation->Status());
        if (!operation->ErrorCode().isEmpty())
            text += QStringLiteral(" (") + operation->ErrorCode() + QStringLiteral(")");
        DoError(text);
        DoRefused(ids);
        return;
    }
    std::vector<TRefusedLine> refused;
    if (!ReadRefusedLines(*operation, ids, refused)) {
        if (!Cancelled())
            DoRefused(ids);
        return;
    }
    if (refused.empty())
        return;
    // Line is zero-based, so the log adds one.
    for (const TRefusedLine &line : refused)
        Log::e(QStringLiteral("Bulk change refused, line %1, %2: %3")
                   .arg(line.Line + 1)
                   .arg(line.ID, line.Messages.join(QStringLiteral("; "))));
    DoError(RefusedText(refused, int(ids.size())));
    // Several refused lines may belong to one ID and some have none; the handler gets each ID once
    // and no empty one.
    QList<TShopifyID> refusedIDs;
    for (const TRefusedLine &line : refused)
        if (!line.ID.isEmpty() && !refusedIDs.contains(line.ID))
            refusedIDs << line.ID;
    DoRefused(refusedIDs);
}

std::unique_ptr<TShopifyBulkOperation>
TMutationBulkOperationRunMutation::WaitOperationFinished(const TShopifyID &AID)
{
    // The store's current operation may already be another one, or a failed poll may have
    // ended the wait early: this operation is followed by its own ID.
    constexpr int KMaxFailedReads = 3;
    // Counts failed reads over the whole wait and is not reset by a good one: the third gives
    // null. A cancel gives null too, which is why CheckOutcome tests Cancelled first.
    int failed = 0;
    while (!Cancelled()) {
        std::unique_ptr<TShopifyBulkOperation> operation = TBulkController::ReadOperation(AID);
        if (operation && IsFinishedStatus(operation->Status()))
            return operation;
        if (!operation && ++failed >= KMaxFailedReads)
            return nullptr;
        TMainThread::Sleep(KPollMs);
    }
    return nullptr;
}

// True means ARefused is complete, even when it is empty. False means the result could not be
// read; the reason has been reported here, except after a cancel.
bool TMutationBulkOperationRunMutation::ReadRefusedLines(const TShopifyBulkOperation &AOperation,
                                                         const QList<TShopifyID> &ALineIDs,
                                                         std::vector<TRefusedLine> &ARefused)
{
    // No result file: no line gave output.
    if (AOperation.Url().isEmpty())
        return true;
    QString problem;
    try {
        const qel::HttpResponse response = Download(AOperation.Url());
        if (response.IsSuccess()) {
            ARefused = RefusedLines(response.Body, ALineIDs);
            return true;
        }
        problem = QStringLiteral("HTTP %1 %2").arg(response.StatusCode).arg(response.StatusText);
    } catch (const qel::EHttpCancelled &) {
        return false;
    } catch (const qel::EHttpError &E) {
        problem = E.Message();
    }
    DoError(QStringLiteral("The result of bulk operation %1 could not be read: %2")
                .arg(FOperationID, problem));
    return false;
}

void TMutationBulkOperationRunMutation::DoRefused(const QList<TShopifyID> &AIDs)
{
    if (AIDs.isEmpty() || !FOnRefused || Cancelled())
        return;
    // An exception from the handler is logged and goes no further, so the run still lowers the
    // count and reaches DoDone.
    try {
        FOnRefused(this, AIDs);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("DoRefused"));
    }
}

// Gives one entry per line that is not blank, so an index into the list matches the line number in
// the result. The ID inside "input" goes before one at the top: {"input":{"id":"A"}}, {"id":"B"}
// and {"x":1} give "A", "B" and an empty ID.
QList<TShopifyID> TMutationBulkOperationRunMutation::LineIDs(const QByteArray &AVars)
{
    QList<TShopifyID> ids;
    for (const QByteArray &raw : AVars.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Parsing without exceptions: a broken line is no object and adds an empty ID, which keeps
        // the later positions right.
        const qel::TJson vars = qel::TJson::parse(line.constData(), nullptr, false);
        TShopifyID id;
        if (vars.is_object()) {
            const auto input = vars.find("input");
            const qel::TJson &owner =
                input != vars.end() && input->is_object() && input->contains("id") ? *input : vars;
            const auto found = owner.find("id");
            if (found != owner.end() && found->is_string())
                id = QString::fromStdString(found->get<std::string>());
        }
        ids << id;
    }
    return ids;
}

namespace {
// The messages of a list of errors or user errors.
void AddMessages(const qel::TJson &AList, QStringList &AMessages)
{
    // An entry without readable text still adds a message. RefusedLines takes a line without
    // messages as accepted, so such an error must not vanish.
    if (!AList.is_array())
        return;
    for (const qel::TJson &error : AList) {
        const auto message = error.is_object() ? error.find("message") : error.end();
        if (error.is_object() && message != error.end() && message->is_string())
            AMessages << QString::fromStdString(message->get<std::string>());
        else
            AMessages << QStringLiteral("(no message)");
    }
}
} // namespace

// Reads the result file, one JSON object per line, and keeps the lines that carry top-level errors
// or user errors in any payload under "data". A user-errors list that is empty adds nothing, so
// its line counts as accepted.
std::vector<TMutationBulkOperationRunMutation::TRefusedLine>
TMutationBulkOperationRunMutation::RefusedLines(const QByteArray &AResult,
                                                const QList<TShopifyID> &ALineIDs)
{
    std::vector<TRefusedLine> refused;
    int index = 0;
    for (const QByteArray &raw : AResult.split('\n')) {
        const QByteArray text = raw.trimmed();
        if (text.isEmpty())
            continue;
        // Counted before the parse, so an unreadable line still takes its place in the numbering.
        const int position = index++;
        const qel::TJson line = qel::TJson::parse(text.constData(), nullptr, false);
        if (!line.is_object())
            continue;
        QStringList messages;
        if (const auto errors = line.find("errors"); errors != line.end())
            AddMessages(*errors, messages);
        if (const auto data = line.find("data"); data != line.end() && data->is_object())
            for (const auto &payload : data->items())
                if (payload.value().is_object())
                    if (const auto user = payload.value().find("userErrors");
                        user != payload.value().end())
                        AddMessages(*user, messages);
        if (messages.isEmpty())
            continue;
        TRefusedLine item;
        const auto number = line.find("__lineNumber");
        // The line number given by the store is preferred, as it holds even when results come in
        // another order than the input; the position in the file is the fallback.
        item.Line =
            number != line.end() && number->is_number_integer() ? number->get<int>() : position;
        // QList::value gives an empty ID for an index outside the list instead of failing.
        item.ID = ALineIDs.value(item.Line);
        item.Messages = messages;
        refused.push_back(std::move(item));
    }
    std::sort(refused.begin(), refused.end(),
              [](const TRefusedLine &A, const TRefusedLine &B) { return A.Line < B.Line; });
    return refused;
}

QString TMutationBulkOperationRunMutation::RefusedText(const std::vector<TRefusedLine> &ARefused,
                                                       int ALines)
{
    QStringList shown;
    for (size_t i = 0; i < ARefused.size() && i < size_t(ShownRefusals); ++i)
        shown << ARefused[i].Messages.join(QStringLiteral(", "));
    // The total is never shown below the number of refusals: with three refused lines and two
    // known ones the text says "3 of 3".
    QString text = QStringLiteral("The store refused %1 of %2 bulk changes: ")
                       .arg(ARefused.size())
                       .arg(qMax(ALines, int(ARefused.size()))) +
                   shown.join(QStringLiteral("; "));
    if (ARefused.size() > size_t(ShownRefusals))
        text += QStringLiteral("; and %1 more (see the log)").arg(ARefused.size() - ShownRefusals);
    return text;
}

// Called from the finish of the staged-upload child, on the pool thread. When the payload is null
// or of another type, or the upload fails, the item finishes without a payload and FOperationID
// stays empty, which CheckOutcome takes as not started.
void TMutationBulkOperationRunMutation::StagedUploadFinished(TShopifyPayload *APayload)
{
    auto *staged = dynamic_cast<TShopifyStagedUploadsCreatePayload *>(APayload);
    if (!staged || !UploadBulk(*staged)) {
        DoFinish(nullptr);
        return;
    }
    FInputQuery = BulkDocument();
    FInputVariable = BulkVariables(FMutation, *staged->StagedTargets().front());
    // A run whose reply was lost is looked for in the store: two runs would apply every line
    // twice.
    SetAppliedCheck([type = BulkType(), lastSeen = TBulkController::LastOperationID(BulkType())](
                        TMutationItem &, TShopifyPayload &APayload) {
        return TBulkController::RunStarted(type, lastSeen, APayload);
    });
    // Named with its class on purpose: this class's own RunTask would begin the staged upload
    // again.
    TMutationItem::RunTask();
}

bool TMutationBulkOperationRunMutation::UploadBulk(
    const TShopifyStagedUploadsCreatePayload &APayload)
{
    if (APayload.StagedTargets().empty() || !APayload.StagedTargets().front()) {
        Log::w(QStringLiteral("UploadBulk: Payload.StagedTargets.Count = 0"));
        return false;
    }
    const TShopifyStagedTargets &target = *APayload.StagedTargets().front();
    if (target.Url().isEmpty())
        return false;
    std::vector<qel::HttpFormPart> form;
    // The parameters that came with the target are passed on unchanged, ahead of the file.
    for (const auto &parameter : target.Parameters())
        if (parameter)
            form.push_back(
                qel::HttpFormPart::Field(parameter->Name().toUtf8(), parameter->Value().toUtf8()));
    // The storage takes the file only as the last part.
    form.push_back(
        qel::HttpFormPart::Bytes("file", FVars, KBulkVarsFileName, KBulkVarsMimeType.toUtf8()));
    try {
        const qel::HttpResponse response = PostForm(target.Url(), std::move(form));
        // Only 201 counts as stored. For any other status, 200 included, the bulk request is not
        // sent.
        if (response.StatusCode == 201)
            return true;
        DoError(QStringLiteral("Bulk file upload failed: HTTP %1 %2")
                    .arg(response.StatusCode)
                    .arg(response.StatusText));
    } catch (const qel::EHttpCancelled &) {
    } catch (const qel::EHttpError &E) {
        DoError(QStringLiteral("Bulk file upload failed: ") + E.Message());
    }
    return false;
}

void TMutationBulkOperationRunMutation::DoFinish(TShopifyPayload *APayload)
{
    // The ID is stored before the base call, which may return without calling a handler. A null
    // payload or one without an operation leaves FOperationID as it was.
    if (auto *payload = dynamic_cast<TShopifyBulkOperationRunMutationPayload *>(APayload))
        if (payload->BulkOperation() && !payload->BulkOperation()->ID().isEmpty()) {
            FOperationID = payload->BulkOperation()->ID();
            Log::d(QStringLiteral("RunBulk finish: ") + FOperationID);
        }
    TMutationItem::DoFinish(APayload);
}

// ---- TMutationBulkOperationRunQuery ----------------------------------------------------------

TMutationBulkOperationRunQuery::TMutationBulkOperationRunQuery()
{
    FMutationName = QStringLiteral("bulkOperationRunQuery");
}

TMutationBulkOperationRunQuery::~TMutationBulkOperationRunQuery() = default;

QString TMutationBulkOperationRunQuery::BulkQueryDocument(const QString &AQuery)
{
    // A block string ends at the first """, so one inside the query is escaped.
    QString block = AQuery;
    block.replace(QLatin1String("\"\"\""), QLatin1String("\\\"\"\""));
    // Here the query is written into the document itself, not passed as a variable, which is why
    // RunTask clears FInputVariable.
    auto root = TGraphQLObject::Mutation(QStringLiteral("bulkOperationRunQuery"));
    TGraphQLObject *field =
        root->EnterField(QStringLiteral("bulkOperationRunQuery"))
            ->AddArgumentVar(QStringLiteral("query"),
                             QStringLiteral("\"\"\"") + block + QStringLiteral("\"\"\""));
    field->EnterField(QStringLiteral("bulkOperation"))
        ->AddField({QStringLiteral("id"), QStringLiteral("status")});
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

// Reads one operation by ID, where CurrentBulkOperationQuery gives whichever is the latest of a
// type. The ID is quoted as a GraphQL string.
QString TMutationBulkOperationRunQuery::OperationQuery(const TShopifyID &AID)
{
    return QStringLiteral("query {  node(id: ") + qel::GraphQLQuoted(AID) + QStringLiteral(") { ") +
           QStringLiteral("   ... on BulkOperation {") + QStringLiteral("    id ") +
           QStringLiteral("    status ") + QStringLiteral("    errorCode ") +
           QStringLiteral("    url ") + QStringLiteral("    partialDataUrl ") +
           QStringLiteral("    objectCount ") + QStringLiteral("    fileSize ") +
           QStringLiteral("   } ") + QStringLiteral(" } ") + QStringLiteral("} ");
}

// Waits for the store, starts the query, waits for its end, then reads the operation for its
// result address. Unless it was cancelled, DoDone is called even when nothing was started or the
// last read failed; FResultOperation is then null and handlers must test it.
void TMutationBulkOperationRunQuery::RunTask()
{
    const TBulkRunEnd end{this};
    const auto stopped = [this] { return Cancelled(); };
    if (!WaitStoreReady())
        return;

    Log::d(QStringLiteral("2.run"));
    FOperationID.clear();
    FInputQuery = BulkQueryDocument(FMutation);
    FInputVariable.clear();
    TMutationItem::RunTask();
    if (Cancelled())
        return;

    Log::d(QStringLiteral("3.wait done"));
    TBulkController::WaitReady(BulkType(), stopped);
    if (Cancelled())
        return;

    Log::d(QStringLiteral("4.finish"));
    // A result from an earlier run must not be handed out again when this one gives none.
    FResultOperation.reset();
    if (!FOperationID.isEmpty()) {
        auto operation = std::make_unique<TShopifyBulkOperation>();
        QString error;
        const std::shared_ptr<IShopifyConnection> connection = StoreConnection();
        if (connection &&
            connection->GraphQL(OperationQuery(FOperationID), QStringLiteral("node"),
                                operation.get(), std::optional<qel::TJson>(), &error) &&
            !operation->ID().isEmpty())
            FResultOperation = std::move(operation);
    }
    if (FResultOperation && !FResultOperation->Url().isEmpty())
        // The address is signed: its query string stays out of the log.
        Log::d(QStringLiteral("load url: ") + qel::HttpSafeUrl(FResultOperation->Url()));
    BulkEnded();
    DoDone();
}

void TMutationBulkOperationRunQuery::DoFinish(TShopifyPayload *APayload)
{
    if (auto *payload = dynamic_cast<TShopifyBulkOperationRunQueryPayload *>(APayload))
        if (payload->BulkOperation())
            FOperationID = payload->BulkOperation()->ID();
    Log::d(QStringLiteral("RunBulkQuery finish: ") + FOperationID);
    TMutationItem::DoFinish(APayload);
}

// ---- TBulkController -------------------------------------------------------------------------

QString TBulkController::CurrentBulkOperationQuery(const QString &AType)
{
    return QStringLiteral("query { currentBulkOperation(type: ") + AType + QStringLiteral(") { ") +
           QStringLiteral("   id ") + QStringLiteral("   type ") + QStringLiteral("   status ") +
           QStringLiteral(" } ") + QStringLiteral("}");
}

// No connection, a failed request and a store without such an operation all give null; callers
// cannot tell them apart.
std::unique_ptr<TShopifyBulkOperation> TBulkController::CurrentBulkOperation(const QString &AType)
{
    const std::shared_ptr<IShopifyConnection> connection = StoreConnection();
    if (!connection)
        return nullptr;
    auto operation = std::make_unique<TShopifyBulkOperation>();
    QString error;
    if (connection->GraphQL(CurrentBulkOperationQuery(AType),
                            QStringLiteral("currentBulkOperation"), operation.get(),
                            std::optional<qel::TJson>(), &error) &&
        !operation->ID().isEmpty())
        return operation;
    return nullptr;
}

std::unique_ptr<TShopifyBulkOperation> TBulkController::ReadOperation(const TShopifyID &AID)
{
    const std::shared_ptr<IShopifyConnection> connection = StoreConnection();
    if (!connection || AID.isEmpty())
        return nullptr;
    auto operation = std::make_unique<TShopifyBulkOperation>();
    QString error;
    if (connection->GraphQL(TMutationBulkOperationRunQuery::OperationQuery(AID),
                            QStringLiteral("node"), operation.get(), std::optional<qel::TJson>(),
                            &error) &&
        !operation->ID().isEmpty())
        return operation;
    return nullptr;
}

// Returns when the current operation of the type has finished, when a poll gives none, or when
// stopped; there is no time limit. With RUNNING, RUNNING, COMPLETED it polls three times and
// returns without a further pause. After an empty poll it sleeps once, then returns.
void TBulkController::WaitReady(const QString &AType, const std::function<bool()> &AStopped)
{
    const auto stopped = [&AStopped] { return AStopped ? AStopped() : CurrentTaskStopped(); };
    while (!stopped()) {
        std::unique_ptr<TShopifyBulkOperation> operation = CurrentBulkOperation(AType);
        const bool none = !operation;
        const bool finished = operation && IsFinishedStatus(operation->Status());
        {
            TLastOperations &last = LastOperations();
            std::lock_guard lock(last.Lock);
            // The move empties operation, so none and finished are worked out before it. A null
            // result is stored as well and replaces the older entry.
            last.Items[AType] = std::move(operation);
        }
        if (finished)
            return;
        TMainThread::Sleep(KPollMs);
        if (none)
            return;
    }
}

TShopifyID TBulkController::LastOperationID(const QString &AType)
{
    TLastOperations &last = LastOperations();
    std::lock_guard lock(last.Lock);
    auto it = last.Items.find(AType);
    return it != last.Items.end() && it->second ? it->second->ID() : TShopifyID();
}

// Tells whether a run whose reply was lost has begun. No value means the store could not be asked;
// false means it has no current operation or still the one last seen; true means a new one is
// there.
std::optional<bool> TBulkController::RunStarted(const QString &AType, const TShopifyID &ALastSeen,
                                                TShopifyPayload &APayload)
{
    const std::shared_ptr<IShopifyConnection> connection = StoreConnection();
    if (!connection)
        return std::nullopt;
    TShopifyBulkOperation operation;
    QString error;
    if (!connection->GraphQL(CurrentBulkOperationQuery(AType),
                             QStringLiteral("currentBulkOperation"), &operation,
                             std::optional<qel::TJson>(), &error))
        return std::nullopt;
    if (operation.ID().isEmpty() || operation.ID() == ALastSeen)
        return false;
    qel::TJson reply = qel::TJson::object();
    // Shaped like the reply of the run mutation, so DoFinish finds the operation ID in the payload
    // as after a normal answer.
    reply["bulkOperation"] = {{"id", operation.ID().toStdString()},
                              {"status", operation.Status().toStdString()}};
    APayload.LoadFromJson(reply);
    return true;
}

QString TBulkController::LastStatus(const QString &AType)
{
    TLastOperations &last = LastOperations();
    std::lock_guard lock(last.Lock);
    auto it = last.Items.find(AType);
    return it != last.Items.end() && it->second ? it->second->Status() : QString();
}

int TBulkController::BulkCount()
{
    return GBulkCount.load();
}

int TBulkController::IncBulkCount()
{
    return ++GBulkCount;
}

int TBulkController::DecBulkCount()
{
    return --GBulkCount;
}

// ---- TMutationController ---------------------------------------------------------------------

TMutationController::TMutationController()
{
    // Each call of ExecProc handles at most one item and then pauses; the thread repeats it until
    // it is told to end.
    TThreadHelper::HCreateLoop(
        QStringLiteral("TMutationController.ExecProc"), [this] { ExecProc(); }, &FExecThread);
}

// The order matters: first no new items are accepted and the running one is cancelled, then the
// backlog is taken, then the thread's end is awaited. Only after that is the queue emptied, since
// until then the thread may still pop from it.
TMutationController::~TMutationController()
{
    RequestStop();
    std::deque<std::unique_ptr<TMutationItem>> backlog;
    {
        std::lock_guard lock(FBacklogLock);
        backlog.swap(FBacklog);
    }
    // The ending thread clears its reference and wakes this wait, so no sleep step is lost.
    try {
        TThreadHelper::HWaitCleared(FExecThread);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("Destroy"));
    }
    // Items that were still waiting are freed without running; the log names them.
    std::vector<std::unique_ptr<TMutationItem>> unsent = FQueue.ExtractAll();
    QStringList names;
    for (const auto &item : backlog)
        if (item)
            names << item->MutationName();
    for (const auto &item : unsent)
        if (item)
            names << item->MutationName();
    if (!names.isEmpty())
        Log::w(QStringLiteral("TMutationController: %d mutations freed unsent: %s"),
               {int(names.size()), names.join(QStringLiteral(", "))});
}

// FStopping is set under FBacklogLock, the lock under which AddItem, ExecProc and its pause read
// it, so none of them can miss the change.
void TMutationController::RequestStop()
{
    FQueue.DoShutDown();
    {
        std::lock_guard lock(FBacklogLock);
        FStopping = true;
    }
    FStopped.notify_all();
    TThreadHelper::HTerminate(FExecThread);
    // ExecProc clears FCurrentItem under this lock before it frees the item, so the pointer stays
    // valid during Cancel.
    std::lock_guard lock(FCurrentLock);
    if (FCurrentItem)
        FCurrentItem->Cancel();
}

std::unique_ptr<TMutationItem> TMutationController::CreateItem(TMutationItemClass AClass)
{
    return AClass ? AClass() : std::make_unique<TMutationItem>();
}

// Takes ownership in every case. False means the item was null or the controller is stopping; a
// refused item is freed on return, and a bulk item leaves the bulk count through its destructor.
bool TMutationController::AddItem(std::unique_ptr<TMutationItem> AItem)
{
    if (!AItem)
        return false;
    // Counted before the worker can see the item; otherwise a quick run could end before it had
    // been counted.
    if (auto *bulk = dynamic_cast<TBulkOperationItem *>(AItem.get()))
        bulk->BulkQueued();
    AItem->SetController(this);
    // Declared before the lock: a refused item is freed after the lock is released.
    std::unique_ptr<TMutationItem> item = std::move(AItem);
    std::lock_guard lock(FBacklogLock);
    if (FStopping)
        return false;
    // Never wait here: the caller is usually the main thread, and a full queue empties only
    // while finish events get to run there.
    ++FPending;
    FBacklog.push_back(std::move(item));
    FeedQueue();
    return true;
}

// Call it with FBacklogLock held. Items move in the order they were added, as far as the queue has
// room; the rest wait until ExecProc has popped one and calls this again.
void TMutationController::FeedQueue()
{
    // Pushes happen only here, under FBacklogLock, so room seen now is room at the push.
    while (!FBacklog.empty() && FQueue.QueueSize() < FQueue.QueueDepth() && !FQueue.ShutDown()) {
        FQueue.PushItem(std::move(FBacklog.front()));
        FBacklog.pop_front();
    }
}

bool TMutationController::IsWorking()
{
    // Covers the backlog, the queue and the item being run, up to the moment that item has been
    // freed.
    return FPending.load() > 0;
}

void TMutationController::SetOnError(TMutationErrorEvent AValue)
{
    std::lock_guard lock(FErrorLock);
    FOnError = std::move(AValue);
}

// The handler is copied and called outside the lock, so it may call SetOnError itself. It runs on
// the thread that reports the error.
void TMutationController::DoError(TShopifyMutation *ASender, const QString &AMessage)
{
    TMutationErrorEvent handler;
    {
        std::lock_guard lock(FErrorLock);
        handler = FOnError;
    }
    if (handler)
        handler(ASender, AMessage);
}

void TMutationController::ExecProc()
{
    std::unique_ptr<TMutationItem> item;
    if (FQueue.PopItem(item) == TWaitResult::wrSignaled && item) {
        {
            // Both locks are taken in this order, backlog before current; code that needs the two
            // together must keep to it or risk a deadlock.
            std::lock_guard backlogLock(FBacklogLock);
            std::lock_guard currentLock(FCurrentLock);
            FCurrentItem = item.get();
            // Covers an item popped while a stop was under way, which RequestStop could not see
            // because it was not yet the current item.
            if (FStopping)
                item->Cancel();
            // The pop has made room, so a waiting item can move up before this one starts.
            FeedQueue();
        }
        try {
            item->Execute();
            item->WaitFor();
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(this, E, QStringLiteral("ExecProc.LItem.Execute"));
        } catch (...) {
            Log::e(QStringLiteral("TMutationController.ExecProc.LItem.Execute: unknown exception"));
        }
        {
            std::lock_guard lock(FCurrentLock);
            FCurrentItem = nullptr;
        }
        try {
            item.reset();
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(this, E, QStringLiteral("ExecProc"));
        }
        // Lowered only after the item is freed, so IsWorking stays true while its destructor runs.
        --FPending;
    }
    // The pause between two items ends at once when the controller stops.
    std::unique_lock lock(FBacklogLock);
    // The predicate is tested before waiting, so a stop that was set earlier is noticed even
    // though its signal has passed.
    FStopped.wait_for(lock, std::chrono::milliseconds(KItemPauseMs), [this] { return FStopping; });
}
