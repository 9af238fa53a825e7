#include "MI.Downloader.h"

#include <QEventLoop>

namespace {
int GRetryIntervalMs = TDownloader::KRetryIntervalMs;
} // namespace

TDownloader::TDownloader(const QString &AUrl, const QString &AFileName, QObject *AParent)
    : QObject(AParent), FUrl(AUrl), FFileName(AFileName)
{
    FRetryTimer.setInterval(GRetryIntervalMs);
    connect(&FRetryTimer, &QTimer::timeout, this, &TDownloader::RetryTick);
}

TDownloader::~TDownloader()
{
    FRetryTimer.stop();
    if (FDownloadThread && !FDownloadThread->IsKilled())
        FDownloadThread->Kill(false);
}

void TDownloader::SetDefaultRetryIntervalMs(int AMs)
{
    GRetryIntervalMs = AMs > 0 ? AMs : KRetryIntervalMs;
}

TDownloader &TDownloader::SetRetryTimeout(int ARetryTimeout)
{
    FRetryCount = qMax(ARetryTimeout, 1);
    return *this;
}

TDownloader &TDownloader::SetProgressCallback(TOnProgressEvent ACallback)
{
    FProgressCallback = std::move(ACallback);
    return *this;
}

void TDownloader::StartDownload()
{
    FRetryIndex = 0;
    FReceiving = false;
    FReceivingTicks = 0;
    FErrorStr.clear();
    FExceptionClass.clear();
    TDownloadThread worker(FUrl, FFileName);
    worker.SetOnErrorCallback([this] { AttemptFailed(); });
    worker.SetOnResumeCallback([this] { FReceiving = true; });
    worker.SetProgressCallback([this](qint64 ATotal, qint64 AReaded) {
        if (FProgressCallback)
            FProgressCallback(ATotal, AReaded);
    });
    FDownloadThread = &worker;
    if (FCancelled)
        worker.Kill(true);
    // The end comes through the worker's own hand-over rather than QThread::finished, whose
    // emission from the ending thread the thread checker cannot order before the worker is freed.
    QEventLoop loop;
    worker.SetOnDoneCallback([&loop] { loop.quit(); });
    worker.start();
    loop.exec();
    worker.wait();
    FRetryTimer.stop();
    FErrorStr = worker.ErrorStr();
    FExceptionClass = worker.ExceptionClass();
    FDownloadThread = nullptr;
}

void TDownloader::StopDownload()
{
    FRetryTimer.stop();
    if (FDownloadThread)
        FDownloadThread->Kill(true);
}

void TDownloader::Cancel()
{
    FCancelled = true;
    StopDownload();
}

void TDownloader::AttemptFailed()
{
    // Data that came and stopped short are no sign of a working download: their time counts.
    FRetryIndex += FReceivingTicks;
    FReceivingTicks = 0;
    FReceiving = false;
    if (!FRetryTimer.isActive())
        FRetryTimer.start();
}

void TDownloader::RetryTick()
{
    // A download that receives data is not cut off mid-body; whether its time counts is known
    // when its attempt ends.
    if (FReceiving) {
        ++FReceivingTicks;
        return;
    }
    if (FProgressCallback)
        FProgressCallback(-1, -1);
    ++FRetryIndex;
    if (FRetryIndex > FRetryCount) {
        FRetryTimer.stop();
        if (FDownloadThread)
            FDownloadThread->Kill(false);
    }
}
