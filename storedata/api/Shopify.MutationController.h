#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "Qel.Classes.h"
#include "Qel.Generics.h"
#include "Qel.HttpClient.h"
#include "Qel.SysUtils.h"
#include "Qel.Task.h"
#include "Shopify.API.Payload.Types.h"
#include "Shopify.Mutations.h"

class TMutationItem;
class TMutationController;

// How an item's run ended, for its finish event.
enum class TMutationResult
{
    Confirmed, // the store took the change
    Refused,   // the store refused it (a 4xx reply, errors, user errors)
    Failed,    // it did not reach the store, or its outcome is not known
    Cancelled  // stopped from this side (a stop, the shut-down); nothing is known
};

// Makes a new item of one class (the item classes' "virtual constructor").
using TMutationItemClass = std::unique_ptr<TMutationItem> (*)();
using TMutationNotifyEvent = std::function<void(TMutationItem *ASender)>;

namespace qel {
template <class T> std::unique_ptr<TMutationItem> NewMutationItem()
{
    return std::make_unique<T>();
}
} // namespace qel

// The one queue through which every change reaches the store: items run one at a time, in the
// order they were added.
class IMutationController : public virtual IInterface
{
    QEL_INTERFACE(IMutationController, "{2C1CFDA8-06C1-4E80-923A-E7C7D70F93B4}")
public:
    // A new item of AClass; a plain TMutationItem when AClass is none. The caller fills it
    // (MutationName, ID, InputQuery, InputVariable, OnFinish, OnError) and adds it.
    virtual std::unique_ptr<TMutationItem> CreateItem(TMutationItemClass AClass = nullptr) = 0;
    // False for none. The controller owns the item from then on, also when it returns false.
    // Never waits: a full queue keeps the item in an unbounded backlog, in order.
    virtual bool AddItem(std::unique_ptr<TMutationItem> AItem) = 0;
    // True while items wait or one runs.
    virtual bool IsWorking() = 0;

    template <class T> std::unique_ptr<T> CreateItemOf()
    {
        return std::unique_ptr<T>(static_cast<T *>(CreateItem(&qel::NewMutationItem<T>).release()));
    }
};

// A queued mutation. Its request runs as a pool task; the error events run on that pool thread,
// the finish event on the main thread (the pool thread waits for it) unless AsyncFinish is set.
class TMutationItem : public TShopifyMutation
{
public:
    TMutationItem();
    // Waits until the run has ended.
    ~TMutationItem() override;

    // Starts the run as a pool task unless one exists.
    void Execute() override;
    // Waits for the run without limit; an exception that ended the run is raised here.
    void WaitFor() override;
    // With AsyncFinish on the calling thread, else on the main thread (waiting for it).
    void DoFinish(TShopifyPayload *APayload) override;
    // The item's OnError, then the controller's, on the calling thread.
    void DoError(const QString &AMessage) override;

    // The request, on the pool thread: send (again, when allowed, after a passing failure),
    // report errors, queue OnTerminate, finish.
    virtual void RunTask();
    // A payload of the class registered for MutationName (user errors only when none is).
    virtual std::unique_ptr<TShopifyPayload> CreatePayload();

    // Stops the run as soon as it can: polls, hand-over waits and transfers end; no further
    // events. Any thread.
    void Cancel();
    bool Cancelled() const { return FCancelToken->IsCancelled(); }

    bool AsyncFinish() const { return FAsyncFinish; }
    void SetAsyncFinish(bool AValue) { FAsyncFinish = AValue; }
    // Queued to the main thread after each run that was not cancelled; never called once the
    // item is gone.
    void SetOnTerminate(TMutationNotifyEvent AValue);
    // The controller that owns the item (set when it is added); not owned.
    TMutationController *Controller() const { return FController; }
    void SetController(TMutationController *AValue) { FController = AValue; }

    // Asks the store whether a change whose reply was lost took effect; fills APayload as the
    // reply would have when it did. True: applied; false: not applied; none: not known.
    using TAppliedCheck =
        std::function<std::optional<bool>(TMutationItem &AItem, TShopifyPayload &APayload)>;
    // A change that sets values may be sent again after a passing failure (a 5xx reply, a lost
    // connection, the point budget): a few times, with a growing pause. The kinds that only
    // set values are resendable from the start (SetsValues).
    void SetResendable(bool AValue) { FResendable = AValue; }
    // A change that may not be made twice (a create, a delete, an adjustment by a delta) is
    // sent again too, but after a failure of unknown outcome (a lost, stalled or cut
    // connection, a 5xx reply, an unreadable 2xx reply) only when ACheck finds the store did
    // not apply it; when ACheck cannot tell, it is not sent again.
    void SetAppliedCheck(TAppliedCheck ACheck);
    // Whether the last run ended without knowing whether the store applied the change.
    bool OutcomeUnknown() const { return FOutcomeUnknown; }
    // What the merchant is told, before the reason, when the change does not reach the store
    // ('Product "Tote": the title was not saved'); empty: the reason alone.
    void SetFailureText(const QString &AValue) { FFailureText = AValue; }
    // How the last run ended; valid from its answer event on.
    TMutationResult Result() const { return FResult; }
    // Raised on the pool thread once the run's outcome is known, before the finish event,
    // with the payload (valid during the call); the cached rows' records settle here.
    using TAnswerEvent = std::function<void(TMutationItem &AItem, TShopifyPayload *APayload)>;
    void SetOnAnswered(TAnswerEvent AValue) { FOnAnswered = std::move(AValue); }

    // Resends after the first failure; each pause doubles the one before.
    static constexpr int MaxResends = 3;
    static constexpr int FirstResendPauseMs = 1000;
    // Throttled replies a change waits through before it gives up.
    static constexpr int MaxThrottledWaits = 10;

    // The kinds of change that only set values: sending one again leaves the store as one
    // send would.
    static bool SetsValues(const QString &AMutationName);
    // How long a throttled request waits until the points it asked for are back, from the
    // reply's requested cost, available points and restore rate.
    static int ThrottledWaitMs(int ARequested, int AAvailable, int ARestoreRate);

protected:
    // Ends a run that sends nothing: AResult (and AError, when not empty, to the error
    // events), the answer event and the finish event without a payload.
    void EndUnsent(TMutationResult AResult, const QString &AError);
    // Runs AProc on the main thread and waits for it; false, without running it, when the item
    // is cancelled first. AProc's exception reaches the caller.
    bool RunOnMainThread(const std::function<void()> &AProc);
    // A nested item shares this item's controller and cancellation.
    void Adopt(TMutationItem &AChild) const;
    // Sends a multipart form with this item's cancellation; EHttpError on transfer failure.
    qel::HttpResponse PostForm(const QString &AUrl, std::vector<qel::HttpFormPart> AForm) const;
    // Fetches an address with this item's cancellation; EHttpError on transfer failure.
    qel::HttpResponse Download(const QString &AUrl) const;

private:
    struct TTerminateGuard;

    // Sends the request until it is answered or may not be sent again; the reason of a
    // failure in AError.
    TMutationResult Send(std::unique_ptr<TShopifyPayload> &APayload, QString &AError);
    // The pause before a resend; false when the item was stopped meanwhile.
    bool WaitBeforeResend(int AMs);
    // Asks the store whether the change took effect after a failure of unknown outcome.
    TMutationResult CheckApplied(std::unique_ptr<TShopifyPayload> &APayload, QString &AError);
    bool Stopped() const;
    // What the merchant is told of a change that did not reach the store for AReason.
    QString FailureMessage(const QString &AReason) const;

    std::mutex FTaskLock;
    ITask FTask;
    std::exception_ptr FRunError;
    bool FAsyncFinish = false;
    TMutationController *FController = nullptr;
    std::shared_ptr<qel::HttpCancelToken> FCancelToken;
    std::shared_ptr<TTerminateGuard> FTerminate;
    bool FResendable = false;
    TAppliedCheck FAppliedCheck;
    QString FFailureText;
    TMutationResult FResult = TMutationResult::Failed;
    bool FOutcomeUnknown = false;
    TAnswerEvent FOnAnswered;
};

// The staged-upload request ("stagedUploadsCreate"); the caller sets the variables.
class TMutationStagedUploadsCreate : public TMutationItem
{
public:
    TMutationStagedUploadsCreate();
    // Runs the request on the calling thread.
    void ExecNoTask() { RunTask(); }
    static QString StagedUploadsDocument();
};

// A bulk operation: waits until the store has none of its kind running, runs its own and
// waits again until the store has finished it. Counted while queued or running.
class TBulkOperationItem : public TMutationItem
{
public:
    ~TBulkOperationItem() override;

    virtual QString BulkType() const = 0;
    // Raises OnDone (on the pool thread).
    virtual void DoDone();

    const TMutationNotifyEvent &OnDone() const { return FOnDone; }
    void SetOnDone(TMutationNotifyEvent AValue) { FOnDone = std::move(AValue); }
    // The document the store runs.
    const QString &Mutation() const { return FMutation; }
    void SetMutation(const QString &AValue) { FMutation = AValue; }

    // Raises the process's bulk counter and broadcasts it (the controller, when queueing).
    void BulkQueued();
    // Lowers it again once; also done when the item goes without having run.
    void BulkEnded();

protected:
    // Leaves the bulk count when the run ends, however it ends.
    struct TBulkRunEnd
    {
        TBulkOperationItem *Item;
        ~TBulkRunEnd();
    };
    // Step 1 of a run: waits until the store has no unfinished operation of this type; false
    // when the item was cancelled meanwhile.
    bool WaitStoreReady();

    QString FMutation;

private:
    TMutationNotifyEvent FOnDone;
    std::atomic<bool> FCounted{false};
};

// A bulk mutation: the store runs Mutation once per line of Vars. Its outcome is read back:
// an operation that did not complete, and every line the store refused, raise the error event,
// and the objects of those lines are handed to OnRefused so their cached rows can be re-read.
class TMutationBulkOperationRunMutation : public TBulkOperationItem
{
public:
    // The changed objects whose lines the store refused, or every line's object when the
    // operation's outcome is not known (it did not start, failed, was cancelled or expired,
    // or its result could not be read). On the pool thread, after the error event.
    using TRefusedEvent = std::function<void(TMutationBulkOperationRunMutation *ASender,
                                             const QList<TShopifyID> &AIDs)>;

    // One refused line of a result file.
    struct TRefusedLine
    {
        int Line = 0; // 0-based, as the store numbers the lines
        TShopifyID ID;
        QStringList Messages;
    };

    // Messages of this many refused lines go into the error text; the log gets all.
    static constexpr int ShownRefusals = 3;

    TMutationBulkOperationRunMutation();
    QString BulkType() const override { return qel::BulkOperationMutation; }
    void RunTask() override;
    void DoFinish(TShopifyPayload *APayload) override;

    // The JSON-lines file of variables, one object a line; filled before queueing.
    QByteArray &Vars() { return FVars; }
    const QByteArray &Vars() const { return FVars; }
    const TRefusedEvent &OnRefused() const { return FOnRefused; }
    void SetOnRefused(TRefusedEvent AValue) { FOnRefused = std::move(AValue); }
    // The store's operation, once it was started.
    const TShopifyID &OperationID() const { return FOperationID; }

    static QString BulkDocument();
    // {"mutation": ..., "stagedUploadPath": ...}
    static QString BulkVariables(const QString &AMutation, const TShopifyStagedTargets &ATarget);
    // The value of the last parameter named "key" (any letter case); empty when none.
    static QString StagedUploadPath(const TShopifyStagedTargets &ATarget);
    // The changed object of each non-blank line of a variables file: its input's "id", else
    // its own "id"; empty for a line without one.
    static QList<TShopifyID> LineIDs(const QByteArray &AVars);
    // The lines of a result file that carry errors or user errors, in line order.
    static std::vector<TRefusedLine> RefusedLines(const QByteArray &AResult,
                                                  const QList<TShopifyID> &ALineIDs);
    // "The store refused 2 of 3 bulk changes: ..." with the first few messages.
    static QString RefusedText(const std::vector<TRefusedLine> &ARefused, int ALines);

private:
    void StagedUploadFinished(TShopifyPayload *APayload);
    bool UploadBulk(const TShopifyStagedUploadsCreatePayload &APayload);
    // After the store finished: reports what did not reach it and raises OnRefused.
    void CheckOutcome();
    // Polls the operation until it has finished; none when it cannot be read.
    std::unique_ptr<TShopifyBulkOperation> WaitOperationFinished(const TShopifyID &AID);
    // The refused lines of a completed operation; false when its result cannot be read.
    bool ReadRefusedLines(const TShopifyBulkOperation &AOperation,
                          const QList<TShopifyID> &ALineIDs, std::vector<TRefusedLine> &ARefused);
    void DoRefused(const QList<TShopifyID> &AIDs);

    QByteArray FVars;
    TShopifyID FOperationID;
    TRefusedEvent FOnRefused;
};

class TMutationBulkOperationRunQuery : public TBulkOperationItem
{
public:
    TMutationBulkOperationRunQuery();
    ~TMutationBulkOperationRunQuery() override;
    QString BulkType() const override { return qel::BulkOperationQuery; }
    void RunTask() override;
    void DoFinish(TShopifyPayload *APayload) override;

    const TShopifyID &OperationID() const { return FOperationID; }
    // The finished operation with its result address; none when it could not be read.
    TShopifyBulkOperation *ResultOperation() const { return FResultOperation.get(); }

    static QString BulkQueryDocument(const QString &AQuery);
    static QString OperationQuery(const TShopifyID &AID);

private:
    TShopifyID FOperationID;
    std::unique_ptr<TShopifyBulkOperation> FResultOperation;
};

// The store's bulk operation state and the process-wide counter of bulk items.
class TBulkController final
{
public:
    TBulkController() = delete;

    // The store's current operation of AType; none when there is none or the request failed.
    static std::unique_ptr<TShopifyBulkOperation> CurrentBulkOperation(const QString &AType);
    // One operation by its ID with its status, errorCode and result address; none when the
    // request failed or the store does not know it.
    static std::unique_ptr<TShopifyBulkOperation> ReadOperation(const TShopifyID &AID);
    // Polls every 50 ms until the store's operation of AType has finished (or there is none).
    // AStopped ends the wait early; by default the calling pool task's cancellation does.
    static void WaitReady(const QString &AType, const std::function<bool()> &AStopped = {});
    static QString CurrentBulkOperationQuery(const QString &AType);
    // The status of the last operation WaitReady saw of AType; empty when none.
    static QString LastStatus(const QString &AType);
    // The ID of that operation; empty when none.
    static TShopifyID LastOperationID(const QString &AType);
    // Whether a bulk run of AType whose reply was lost started: the store's current operation
    // is another than ALastSeen, the one the wait before it saw. Fills APayload as the reply
    // would have; none when the store could not be asked.
    static std::optional<bool> RunStarted(const QString &AType, const TShopifyID &ALastSeen,
                                          TShopifyPayload &APayload);

    static int BulkCount();
    static int IncBulkCount();
    static int DecBulkCount();
};

// Owns the queue of mutations and its one worker thread.
class TMutationController : public IMutationController, public IQelThreadOwner
{
public:
    static constexpr int QueueDepth = 10;

    TMutationController();
    // Stops the worker (a running item is cancelled) and frees the items that did not run.
    ~TMutationController() override;
    Q_DISABLE_COPY_MOVE(TMutationController)

    // The first half of the destructor: no item is taken any more, a running one is cancelled
    // and the worker is told to end; the items that did not run are freed by the destructor.
    void RequestStop() override;

    std::unique_ptr<TMutationItem> CreateItem(TMutationItemClass AClass = nullptr) override;
    bool AddItem(std::unique_ptr<TMutationItem> AItem) override;
    bool IsWorking() override;
    // The items waiting or running.
    int PendingCount() const { return FPending.load(); }

    // Raised on the pool thread of the failing item, the item as sender.
    void SetOnError(TMutationErrorEvent AValue);
    void DoError(TShopifyMutation *ASender, const QString &AMessage);

private:
    void ExecProc();
    // Moves backlog items into the queue while it has room; under FBacklogLock.
    void FeedQueue();

    TQelThreadedQueue<std::unique_ptr<TMutationItem>> FQueue{QueueDepth, qel::Infinite,
                                                             qel::Infinite};
    std::mutex FBacklogLock;
    std::deque<std::unique_ptr<TMutationItem>> FBacklog;
    bool FStopping = false;
    // Signalled under FBacklogLock when FStopping is set.
    std::condition_variable FStopped;
    // Added and not yet freed by the worker.
    std::atomic<int> FPending{0};
    std::mutex FCurrentLock;
    TMutationItem *FCurrentItem = nullptr;
    TThreadSelfPointer FExecThread{nullptr};
    std::mutex FErrorLock;
    TMutationErrorEvent FOnError;
};
