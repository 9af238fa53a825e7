#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QTimer>

#include "MI.DownloadThread.h"

// Drives one download: runs the worker to its end while the window keeps handling events, and
// gives a failing connection a retry period (30 one-second ticks by default) before it gives
// up. The period holds while an attempt receives data; an attempt that then fails (a reply cut
// short of its announced length above all) counts the ticks it took, so a server that keeps
// breaking off mid-body is given up like one that never answers. The last error text is
// ErrorStr() afterwards ("" when a reply came).
class TDownloader final : public QObject
{
    Q_OBJECT

public:
    static constexpr int KRetryIntervalMs = 1000;

    TDownloader(const QString &AUrl, const QString &AFileName, QObject *AParent = nullptr);
    ~TDownloader() override;

    TDownloader &SetRetryTimeout(int ARetryTimeout);
    TDownloader &SetProgressCallback(TOnProgressEvent ACallback);
    int GetRetryTimeout() const { return FRetryCount; }
    int GetRetryIndex() const { return FRetryIndex; }
    // The retry tick's length (tests shorten it), of this downloader and of those made later.
    void SetRetryIntervalMs(int AMs) { FRetryTimer.setInterval(AMs); }
    static void SetDefaultRetryIntervalMs(int AMs);

    // Runs one download to its end and returns.
    void StartDownload();
    // Stops the retry timer and the worker, removing the file.
    void StopDownload();
    // The merchant's confirmed Cancel: the worker stops and the file is removed.
    void Cancel();
    bool IsCancelled() const { return FCancelled; }

    QString ErrorStr() const { return FErrorStr; }
    QString ExceptionClass() const { return FExceptionClass; }

private:
    void RetryTick();
    void AttemptFailed();

    const QString FUrl;
    const QString FFileName;
    TOnProgressEvent FProgressCallback;
    int FRetryCount = 1;
    int FRetryIndex = 0;
    // The attempt in flight receives data: its ticks wait here until it ends.
    bool FReceiving = false;
    int FReceivingTicks = 0;
    QTimer FRetryTimer;
    TDownloadThread *FDownloadThread = nullptr;
    bool FCancelled = false;
    QString FErrorStr;
    QString FExceptionClass;
};
