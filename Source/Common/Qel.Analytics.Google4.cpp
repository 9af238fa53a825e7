/*
 * Builds analytics events as JSON and posts them to their address from a background thread. The
 * builder keeps one document and the index of the event that parameters go to, and its methods
 * return the builder so that calls can be chained. The sender takes address and body pairs from a
 * bounded queue, one at a time, so a request that keeps failing delays those behind it. Shut-down
 * closes the queue and cancels the token shared by the requests, which frees the thread from
 * either wait.
 */
#include "Qel.Analytics.Google4.h"

#include "Qel.HttpClient.h"
#include "Qel.Logs.h"
#include "Qel.Net.Types.h"

namespace {
std::string Utf8(const QString &AText)
{
    return AText.toUtf8().toStdString();
}
} // namespace

// --- TGA4EventBuilder ------------------------------------------------------------------------

TGA4EventBuilder::TGA4EventBuilder(const QString &AClientID)
{
    FJSON["client_id"] = Utf8(AClientID);
    FJSON["events"] = qel::TJson::array();
}

TGA4EventBuilder &TGA4EventBuilder::AddEvent(const QString &AName)
{
    qel::TJson event = qel::TJson::object();
    event["name"] = Utf8(AName);
    FJSON["events"].push_back(std::move(event));
    // An index is kept, not a pointer, because push_back may move the array's elements. After the
    // second event the size is 2 and the index 1.
    FCurrentEvent = int(FJSON["events"].size()) - 1;
    return *this;
}

const qel::TJson &TGA4EventBuilder::JSONCurrentEvent() const
{
    static const qel::TJson KEmpty = qel::TJson::object();
    return FCurrentEvent < 0 ? KEmpty : FJSON.at("events").at(size_t(FCurrentEvent));
}

// The pointer is for immediate use: a later AddEvent may move the event it points into. Null means
// no event was added yet, and the AddParam overloads then do nothing.
qel::TJson *TGA4EventBuilder::CurrentParams()
{
    if (FCurrentEvent < 0)
        return nullptr;
    qel::TJson &event = FJSON["events"][size_t(FCurrentEvent)];
    if (!event.contains("params"))
        event["params"] = qel::TJson::object();
    return &event["params"];
}

TGA4EventBuilder &TGA4EventBuilder::AddParam(const QString &AName, const QString &AValue)
{
    if (qel::TJson *params = CurrentParams())
        (*params)[Utf8(AName)] = Utf8(AValue);
    return *this;
}

TGA4EventBuilder &TGA4EventBuilder::AddParam(const QString &AName, const char *AValue)
{
    return AddParam(AName, QString::fromUtf8(AValue));
}

// Without this overload an int argument would be ambiguous, as it converts equally well to qint64
// and to double.
TGA4EventBuilder &TGA4EventBuilder::AddParam(const QString &AName, int AValue)
{
    return AddParam(AName, qint64(AValue));
}

TGA4EventBuilder &TGA4EventBuilder::AddParam(const QString &AName, qint64 AValue)
{
    if (qel::TJson *params = CurrentParams())
        (*params)[Utf8(AName)] = AValue;
    return *this;
}

TGA4EventBuilder &TGA4EventBuilder::AddParam(const QString &AName, double AValue)
{
    if (qel::TJson *params = CurrentParams())
        (*params)[Utf8(AName)] = AValue;
    return *this;
}

// --- TGA4_SendThread -------------------------------------------------------------------------

TGA4_SendThread::TGA4_SendThread(int ARetryDelayMs)
    : FRetryDelayMs(ARetryDelayMs), FUserAgent(BuildBrowserUserAgent().toUtf8()),
      FQueue(KQueueDepth, 0, qel::Infinite), FCancel(std::make_shared<qel::HttpCancelToken>())
{
    SetName(QStringLiteral("TGA4_SendThread"));
    // Started last, when the queue, the token and the user agent that Execute works with already
    // exist.
    Start();
}

TGA4_SendThread::~TGA4_SendThread()
{
    // The thread has to end inside this body: the queue and the token it uses are destroyed right
    // after it. Counting after the wait means the sender no longer takes items.
    Terminate();
    WaitFor();
    const int remains = int(FQueue.ExtractAll().size());
    if (remains > 0)
        qel::HLog(QStringLiteral("TGA4_SendThread"), QString(),
                  QStringLiteral("Application activity records remains in queue: %1").arg(remains));
}

void TGA4_SendThread::TerminatedSet()
{
    // Releases the waiting pop, and a stalled collector never holds up the shut-down.
    FQueue.DoShutDown();
    FCancel->Cancel();
}

bool TGA4_SendThread::AddEvent(const QString &AUrl, const QString &APayload)
{
    return FQueue.PushItem(TGA4_SendData{AUrl, APayload}) == TWaitResult::wrSignaled;
}

void TGA4_SendThread::Execute()
{
    while (!Terminated() && !FQueue.ShutDown()) {
        try {
            TGA4_SendData data;
            if (!FQueue.HPopItem(data))
                continue;
            // An item popped while the queue is shutting down is discarded here, and so is one
            // with a blank address; neither adds to FDropped.
            if (data.Url.trimmed().isEmpty() || FQueue.ShutDown())
                continue;
            Send(data);
        } catch (...) {
            // A round's failure never ends the sender.
        }
    }
}

void TGA4_SendThread::Send(const TGA4_SendData &AData)
{
    // Both an exception and an unsuccessful reply lead to the next attempt. With the defaults, a
    // request that fails throughout spends 5 x 5000 ms = 25 s in pauses alone before it is
    // dropped.
    for (int attempt = 1; attempt <= KAttempts; ++attempt) {
        if (Terminated())
            return;
        try {
            qel::HttpRequest request;
            request.Method = "POST";
            request.Url = AData.Url;
            request.Body = AData.Payload.toUtf8();
            request.Headers.append(qMakePair(QByteArray("User-Agent"), FUserAgent));
            if (!request.Body.isEmpty())
                request.Headers.append(
                    qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            request.Cancel = FCancel;
            // The error texts of the client never carry the query, where the secret is.
            if (qel::HttpClient::Execute(request).IsSuccess())
                return;
        } catch (const qel::EHttpCancelled &) {
            // Cancelling means shut-down, so there is no retry and the request is not counted as
            // dropped.
            return;
        } catch (const std::exception &E) {
            Log::Exception(E, QStringLiteral("SendToGoogleAnalytic"));
        }
        if (FRetryDelayMs > 0 && !HSleep(FRetryDelayMs))
            return;
    }
    FDropped.fetch_add(1);
    qel::HLog(QStringLiteral("TGA4_SendThread"), QString(),
              QStringLiteral("Cant send application activity to Google Analytics: ") +
                  AData.Payload);
}
