/*
 * Repeats one store read until it succeeds, is stopped or may not be tried again. Every try waits
 * for the points its kind is expected to cost, runs the caller's attempt and stores the cost the
 * reply reported, so the next wait for that kind uses the newer number. OutcomeOf sorts a GraphQL
 * reply into the failure kinds that tell a passing failure from a final one.
 */
#include "Shopify.MerchantRead.h"

#include <memory>

#include "Qel.FMX.Platform.h"
#include "Qel.HttpClient.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Task.h"
#include "Shopify.ThrottleManager.h"

namespace {
// Null when the platform has no such service; the read then runs without waiting for points or
// storing costs.
std::shared_ptr<IThrottleManager> Throttle()
{
    std::shared_ptr<IThrottleManager> service;
    PlatformServiceSupports(service);
    return service;
}

// Holds the interactive count for the read's whole life, every way out included.
class TInteractiveHold final
{
public:
    explicit TInteractiveHold(std::shared_ptr<IThrottleManager> AThrottle)
        : FThrottle(std::move(AThrottle))
    {
        if (FThrottle)
            FThrottle->BeginInteractive();
    }
    ~TInteractiveHold()
    {
        if (FThrottle)
            FThrottle->EndInteractive();
    }
    Q_DISABLE_COPY_MOVE(TInteractiveHold)

private:
    std::shared_ptr<IThrottleManager> FThrottle;
};
} // namespace

qel::TStoreOutcome qel::OutcomeOf(TGraphQLResponse &AResponse)
{
    // The checks run from the outside in: HTTP status, throttling, then missing data. A reply with
    // both data and errors therefore keeps the default Failure.
    TStoreOutcome outcome;
    outcome.StatusCode = AResponse.StatusCode();
    outcome.RequestedCost = AResponse.GqlResponse().Extensions().Cost().RequestedQueryCost();
    if (!AResponse.IsSuccessful())
        outcome.Failure = TStoreFailure::Status;
    else if (AResponse.IsThrottled())
        outcome.Failure = TStoreFailure::Throttled;
    else if (!AResponse.DataJson())
        outcome.Failure = AResponse.HasErrors() ? TStoreFailure::Errors : TStoreFailure::Malformed;
    return outcome;
}

bool qel::ReadForMerchant(const QString &AKind, const TReadAttempt &AAttempt, QString &AError,
                          const std::function<bool()> &AStopped)
{
    const std::shared_ptr<IThrottleManager> throttle = Throttle();
    const TInteractiveHold hold(throttle);
    const auto stopped = [&AStopped] {
        const TTask *task = TTask::CurrentTask();
        return (task && task->CancelRequested()) || qel::HttpClient::IsShutdown() ||
               (AStopped && AStopped());
    };
    for (int resend = 0;; ++resend) {
        if (throttle && !throttle->WaitForPoints(throttle->InteractiveCost(AKind), stopped))
            return false;
        TStoreOutcome outcome;
        AError.clear();
        const bool done = AAttempt(AError, outcome);
        if (throttle && outcome.RequestedCost > 0)
            throttle->SetInteractiveCost(AKind, outcome.RequestedCost);
        if (done)
            return true;
        // Indexes 0 to 2 may be followed by another try, with pauses of 1000, 2000 and 4000 ms;
        // index 3 is the last.
        if (!outcome.Passing() || resend >= KMerchantReadResends || stopped())
            return false;
        Log::w(QStringLiteral("%s failed (%s); sent again"), {AKind, AError});
        // A throttled read waits for its points alone (at the top of the loop).
        if (outcome.Failure != TStoreFailure::Throttled &&
            TMainThread::WaitFor(stopped, KMerchantReadPauseMs << resend))
            return false;
    }
}
