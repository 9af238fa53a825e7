/*
 * Builds form-encoded hits and posts them from a background thread. AddData puts a hit into a
 * bounded queue on the caller's thread; Execute takes it out and hands it to Send, which tries the
 * POST several times. The worker can be held up by the queue or by a transfer, so TerminatedSet
 * ends both.
 */
#include "MI.Analytics.Google.h"

#include <QUrl>

#include "Qel.HttpClient.h"
#include "Qel.Logs.h"
#include "Qel.Net.Types.h"

TMIHitBuilder::TMIHitBuilder() : FText(QStringLiteral("v=1"))
{
}

TMIHitBuilder &TMIHitBuilder::Add(const QString &AKey, const QString &AValue)
{
    // An empty value drops its key as well. The key goes in unescaped, only the value is encoded:
    // Add("t", "a&b") appends "&t=a%26b".
    if (!AValue.isEmpty())
        FText += QLatin1Char('&') + AKey + QLatin1Char('=') +
                 QString::fromLatin1(QUrl::toPercentEncoding(AValue));
    return *this;
}

TMIAnalyticsSender::TMIAnalyticsSender(const QString &ACollectUrl, int ARetryDelayMs)
    : FCollectUrl(ACollectUrl), FRetryDelayMs(ARetryDelayMs),
      FUserAgent(BuildBrowserUserAgent().toUtf8()),
      FQueue(KQueueDepth, KPushTimeoutMs, KPopTimeoutMs),
      FCancel(std::make_shared<qel::HttpCancelToken>())
{
    SetName(QStringLiteral("TMIAnalyticsSender"));
    // Comes last, because Execute uses the queue and the token from its first round.
    Start();
}

TMIAnalyticsSender::~TMIAnalyticsSender()
{
    Terminate();
    // The join comes before the count, so the worker no longer pops, and before the members it
    // uses are destroyed.
    WaitFor();
    const int remains = int(FQueue.ExtractAll().size());
    if (remains > 0)
        qel::HLog(QStringLiteral("TMIAnalyticsSender"), QString(),
                  QStringLiteral("Application activity records remains in queue: %1").arg(remains));
}

void TMIAnalyticsSender::TerminatedSet()
{
    FQueue.DoShutDown();
    FCancel->Cancel();
}

bool TMIAnalyticsSender::AddData(const QString &AHit)
{
    return FQueue.PushItem(AHit) == TWaitResult::wrSignaled;
}

void TMIAnalyticsSender::Execute()
{
    while (!Terminated() && !FQueue.ShutDown()) {
        try {
            QString hit;
            if (!FQueue.HPopItem(hit) || FQueue.ShutDown())
                continue;
            Send(hit);
        } catch (...) {
            // A round's failure never ends the sender.
        }
    }
}

void TMIAnalyticsSender::Send(const QString &AHit)
{
    for (int attempt = 1; attempt <= KAttempts; ++attempt) {
        if (Terminated())
            return;
        try {
            qel::HttpRequest request;
            request.Method = "POST";
            request.Url = FCollectUrl;
            request.Body = AHit.toUtf8();
            request.Headers.append(qMakePair(QByteArray("User-Agent"), FUserAgent));
            request.Headers.append(qMakePair(QByteArray("Content-Type"),
                                             QByteArray("application/x-www-form-urlencoded")));
            request.Cancel = FCancel;
            // Any other status goes on to the pause below, just as an exception does.
            if (qel::HttpClient::Execute(request).IsSuccess())
                return;
        } catch (const qel::EHttpCancelled &) {
            return;
        } catch (...) {
        }
        if (FRetryDelayMs > 0 && !HSleep(FRetryDelayMs))
            return;
    }
    // Counts hits that used up their attempts, not those AddData turned away.
    FDropped.fetch_add(1);
    qel::HLog(QStringLiteral("TMIAnalyticsSender"), QString(),
              QStringLiteral("Cant send application activity to Google Analytics: ") + AHit);
}
