/*
 * Fetches a file in the background, trying again until a reply is complete, the size limit is
 * passed or the worker is killed. The loop in run repeats Attempt, whose result means "stop
 * looping", not "succeeded". Progress from the HTTP client passes through OnReceived and Report,
 * and PostToOwner carries the callbacks to the main thread. The callbacks are stored without a
 * lock, so set them before the thread starts; the error texts are guarded by FLock.
 */
#include "MI.DownloadThread.h"

#include <QDateTime>
#include <QFile>

#include "MI.InstallerCheck.h"
#include "Qel.HttpClient.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"

qint64 TDownloadThread::MaxInstallerBytes()
{
    const int megabytes =
        qel::ProgramSettings::Int(QStringLiteral("Update/MaxInstallerMB"), KDefaultMaxInstallerMB);
    // Zero or a negative setting falls back to the default. The product is computed in 64 bits,
    // since 2048 * 1024 * 1024 would already overflow an int.
    return qint64(megabytes > 0 ? megabytes : KDefaultMaxInstallerMB) * 1024 * 1024;
}

TDownloadThread::TDownloadThread(const QString &AUrl, const QString &AFileName)
    : FUrl(AUrl), FFileName(AFileName), FCancel(std::make_shared<qel::HttpCancelToken>())
{
}

TDownloadThread::~TDownloadThread()
{
    *FAlive = false;
    // Callbacks still queued now do nothing. The cancel cuts a transfer short, and the wait keeps
    // the members alive until run has left them.
    Kill(false);
    wait();
}

TDownloadThread &TDownloadThread::SetOnErrorCallback(std::function<void()> ACallback)
{
    FOnErrorCallback = std::move(ACallback);
    return *this;
}

TDownloadThread &TDownloadThread::SetOnResumeCallback(std::function<void()> ACallback)
{
    FOnResumeCallback = std::move(ACallback);
    return *this;
}

TDownloadThread &TDownloadThread::SetProgressCallback(TOnProgressEvent ACallback)
{
    FProgressCallback = std::move(ACallback);
    return *this;
}

TDownloadThread &TDownloadThread::SetOnDoneCallback(std::function<void()> ACallback)
{
    FOnDoneCallback = std::move(ACallback);
    return *this;
}

void TDownloadThread::Kill(bool AIsNeedDeleteFile)
{
    // Raised before the stop signals, so a worker that leaves its loop because of them also sees
    // the wish to delete. A later Kill(false) does not take it back.
    if (AIsNeedDeleteFile)
        FDeleteFile.store(true);
    // The flag keeps Attempt from reporting an error, the interruption ends the loop in run, and
    // the token aborts the transfer.
    FIsKilled.store(true);
    requestInterruption();
    FCancel->Cancel();
}

QString TDownloadThread::ErrorStr() const
{
    std::lock_guard guard(FLock);
    return FErrorStr;
}

QString TDownloadThread::ExceptionClass() const
{
    std::lock_guard guard(FLock);
    return FExceptionClass;
}

void TDownloadThread::SetError(const QString &AText, const QString &AClass)
{
    std::lock_guard guard(FLock);
    FErrorStr = AText;
    FExceptionClass = AClass;
}

void TDownloadThread::run()
{
    while (!isInterruptionRequested()) {
        if (Attempt())
            break;
        QThread::msleep(KAttemptPauseMs);
    }
    // Attempt has returned and its QFile is closed, so nothing writes to the file any more.
    if (FDeleteFile.load())
        QFile::remove(FFileName);
    if (FOnDoneCallback)
        PostToOwner([this] { FOnDoneCallback(); });
}

bool TDownloadThread::Attempt()
{
    QFile::remove(FFileName);
    QFile file(FFileName);
    // A length announced to an earlier attempt must not count in this one's cut-short test.
    FTotalSize = 0;
    try {
        if (!file.open(QIODevice::WriteOnly))
            throw qel::EHttpError(QStringLiteral("Cannot write the file ") + FFileName);
        qel::HttpRequest request;
        request.Method = "POST";
        request.Url = FUrl;
        request.Headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        request.OutputDevice = &file;
        request.MaxBodyBytes = MaxInstallerBytes();
        request.Cancel = FCancel;
        request.OnProgress = [this](qint64 AReaded, qint64 ATotal) { OnReceived(AReaded, ATotal); };
        qel::HttpClient::Execute(request);
        // Closing flushes the buffered bytes, so the size read below is that of the whole file.
        file.close();
        // A reply of any status ends the loop; the caller judges the file.
        SetError(QString(), QString());
        FLastTickCount = 0;
        const qint64 size = QFile(FFileName).size();
        Report(size, size, true);
        return true;
    } catch (const qel::EHttpCancelled &) {
        return true;
    } catch (const qel::EHttpTooLarge &E) {
        // No installer is that large: what came is no installer, and another attempt would
        // only fetch it again.
        file.remove();
        SetError(mi::UnableToDownloadText(), E.ClassName());
        return true;
    } catch (const EQelException &E) {
        // Lets the first data of the next attempt be reported at once, without waiting out the
        // interval.
        FLastTickCount = 0;
        if (!IsKilled()) {
            // With 1000 bytes announced and 400 in the file the general text is used; with no
            // announced length the exception's own message stays.
            const bool cutShort = FTotalSize > 0 && file.size() < FTotalSize;
            SetError(cutShort ? mi::UnableToDownloadText() : E.Message(), E.ClassName());
            if (FOnErrorCallback)
                PostToOwner([this] { FOnErrorCallback(); });
        }
        return IsKilled();
    }
}

void TDownloadThread::OnReceived(qint64 AReaded, qint64 ATotal)
{
    if (ATotal > 0)
        FTotalSize = ATotal;
    // The client also reports while it connects; only data mean the download goes on.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // After a report at 5000 ms, data at 5999 ms is skipped and data at 6000 ms is reported.
    if (!FProgressCallback || AReaded <= 0 || now - FLastTickCount < KProgressIntervalMs)
        return;
    FLastTickCount = now;
    Report(ATotal, AReaded, true);
}

void TDownloadThread::Report(qint64 ATotalSize, qint64 AReaded, bool AResume)
{
    // The sizes are captured by value, as the work runs later on another thread.
    PostToOwner([this, ATotalSize, AReaded, AResume] {
        if (AResume && FOnResumeCallback)
            FOnResumeCallback();
        if (FProgressCallback)
            FProgressCallback(ATotalSize, AReaded);
    });
}

void TDownloadThread::PostToOwner(std::function<void()> AWork)
{
    // The main thread's own hand-over queue, whose locks every checker of threads can follow;
    // a worker freed first drops the work with it.
    TMainThread::Queue([alive = FAlive, work = std::move(AWork)] {
        // The flag is reached through the lambda's own shared pointer, because the worker and its
        // member may be gone by now.
        if (*alive)
            work();
    });
}
