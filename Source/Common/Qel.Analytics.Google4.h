#pragma once

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QString>

#include "Qel.Classes.h"
#include "Qel.Generics.h"
#include "Qel.JsonWriter.h"

namespace qel {
class HttpCancelToken;
}

// Builds the JSON body of one measurement-protocol request:
// {"client_id": ..., "events": [{"name": ..., "params": {...}}, ...]}.
class TGA4EventBuilder final
{
public:
    explicit TGA4EventBuilder(const QString &AClientID);

    // Appends {"name": AName} and makes it the current event.
    TGA4EventBuilder &AddEvent(const QString &AName);
    // Adds to the current event's "params" (made on first use); ignored before any event.
    TGA4EventBuilder &AddParam(const QString &AName, const QString &AValue);
    TGA4EventBuilder &AddParam(const QString &AName, const char *AValue);
    TGA4EventBuilder &AddParam(const QString &AName, int AValue);
    TGA4EventBuilder &AddParam(const QString &AName, qint64 AValue);
    TGA4EventBuilder &AddParam(const QString &AName, double AValue);

    const qel::TJson &JSON() const { return FJSON; }
    const qel::TJson &JSONEvents() const { return FJSON.at("events"); }
    // The last added event; an empty object before the first.
    const qel::TJson &JSONCurrentEvent() const;
    // The body as sent: pure ASCII, every character below 32 and above 127 as a \u escape.
    QByteArray Text() const { return qel::JsonToText(FJSON); }

private:
    qel::TJson *CurrentParams();

    qel::TJson FJSON;
    int FCurrentEvent = -1;
};

// One queued request: the address and the body (empty for a page-view hit).
struct TGA4_SendData
{
    QString Url;
    QString Payload;
};

// Posts the queued requests one at a time on its own thread. A request is tried up to five
// times, with a pause after each failed attempt; then it is dropped. Destroying the thread
// stops it at once (a transfer in flight is aborted) and drops what is still queued.
class TGA4_SendThread final : public TQelThread
{
public:
    static constexpr int KQueueDepth = 1000;
    static constexpr int KAttempts = 5;
    static constexpr int KRetryDelayMs = 5000;

    // Starts at once.
    explicit TGA4_SendThread(int ARetryDelayMs = KRetryDelayMs);
    ~TGA4_SendThread() override;

    // Queues a request without waiting; false (the request dropped) when the queue is full
    // or shut down, so a caller on the main thread is never held up.
    bool AddEvent(const QString &AUrl, const QString &APayload);
    int QueueSize() const { return FQueue.QueueSize(); }
    // Requests ever queued.
    quint64 PushedCount() const { return FQueue.TotalItemsPushed(); }
    // Requests given up after their last attempt.
    int DroppedCount() const { return FDropped.load(); }

protected:
    void Execute() override;
    void TerminatedSet() override;

private:
    void Send(const TGA4_SendData &AData);

    const int FRetryDelayMs;
    QByteArray FUserAgent;
    TQelThreadedQueue<TGA4_SendData> FQueue;
    std::shared_ptr<qel::HttpCancelToken> FCancel;
    std::atomic<int> FDropped{0};
};
