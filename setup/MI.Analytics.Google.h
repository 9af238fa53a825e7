#pragma once

#include <atomic>
#include <memory>

#include <QString>

#include "Qel.Classes.h"
#include "Qel.Generics.h"

namespace qel {
class HttpCancelToken;
}

// One hit of the older analytics protocol: "v=1" and then "&key=value" for every pair whose
// value is not empty, values percent-encoded.
class TMIHitBuilder final
{
public:
    TMIHitBuilder();
    TMIHitBuilder &Add(const QString &AKey, const QString &AValue);
    QString Text() const { return FText; }

private:
    QString FText;
};

// Posts the queued hits one at a time on its own thread to the collection address, each up to
// five times with a pause after a failed attempt. Destroying it stops it at once (a transfer in
// flight is aborted) and only traces what is still queued.
class TMIAnalyticsSender final : public TQelThread
{
public:
    static constexpr int KQueueDepth = 500;
    static constexpr int KPopTimeoutMs = 100;
    static constexpr int KPushTimeoutMs = 3000;
    static constexpr int KAttempts = 5;
    static constexpr int KRetryDelayMs = 5000;

    // Starts at once.
    explicit TMIAnalyticsSender(const QString &ACollectUrl, int ARetryDelayMs = KRetryDelayMs);
    ~TMIAnalyticsSender() override;

    // Queues a hit, waiting up to 3 s while the queue is full; false when it was dropped.
    bool AddData(const QString &AHit);
    int DroppedCount() const { return FDropped.load(); }

protected:
    void Execute() override;
    void TerminatedSet() override;

private:
    void Send(const QString &AHit);

    const QString FCollectUrl;
    const int FRetryDelayMs;
    QByteArray FUserAgent;
    TQelThreadedQueue<QString> FQueue;
    std::shared_ptr<qel::HttpCancelToken> FCancel;
    std::atomic<int> FDropped{0};
};
