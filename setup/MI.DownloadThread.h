#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

namespace qel {
class HttpCancelToken;
}

// Progress of a download: the total and the received size; -1 for both on a retry tick.
using TOnProgressEvent = std::function<void(qint64 ATotalSize, qint64 AReaded)>;

// The download worker: POSTs an empty form to the address and streams the reply, whatever its
// status, into the file. A failed attempt reports its error and the next one starts; a whole
// reply ends the loop. A reply that ends short of its announced length is a failed attempt
// whose error is "Unable to download installer.". Every callback runs on the thread that owns
// the worker (the main thread); the resume callback tells that the attempt receives data.
class TDownloadThread final : public QThread
{
    Q_OBJECT

public:
    // How long the worker pauses between failed attempts, so a refused connection does not
    // spin the processor for the whole retry period.
    static constexpr int KAttemptPauseMs = 250;
    static constexpr int KProgressIntervalMs = 1000;
    // The largest installer taken (the "Update/MaxInstallerMB" setting, default 256 MB, far
    // above any real one): a longer reply stops there and fails without another attempt.
    static constexpr int KDefaultMaxInstallerMB = 256;
    static qint64 MaxInstallerBytes();

    TDownloadThread(const QString &AUrl, const QString &AFileName);
    ~TDownloadThread() override;

    TDownloadThread &SetOnErrorCallback(std::function<void()> ACallback);
    TDownloadThread &SetOnResumeCallback(std::function<void()> ACallback);
    TDownloadThread &SetProgressCallback(TOnProgressEvent ACallback);
    // Called after the last attempt, once the file is removed where that was asked for.
    TDownloadThread &SetOnDoneCallback(std::function<void()> ACallback);

    // Stops the worker: the request in flight is aborted; with AIsNeedDeleteFile the file is
    // removed once the worker has ended.
    void Kill(bool AIsNeedDeleteFile);
    bool IsKilled() const { return FIsKilled.load(); }
    // The last attempt's error ("" after a reply) and its exception class.
    QString ErrorStr() const;
    QString ExceptionClass() const;

protected:
    void run() override;

private:
    bool Attempt();
    void OnReceived(qint64 AReaded, qint64 ATotal);
    void Report(qint64 ATotalSize, qint64 AReaded, bool AResume);
    void SetError(const QString &AText, const QString &AClass);
    // Runs AWork on the main thread, unless this worker has been freed by then.
    void PostToOwner(std::function<void()> AWork);

    const QString FUrl;
    const QString FFileName;
    std::function<void()> FOnErrorCallback;
    std::function<void()> FOnResumeCallback;
    TOnProgressEvent FProgressCallback;
    std::function<void()> FOnDoneCallback;
    std::shared_ptr<qel::HttpCancelToken> FCancel;
    std::atomic<bool> FIsKilled{false};
    std::atomic<bool> FDeleteFile{false};
    // Read and cleared on the main thread only.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    qint64 FLastTickCount = 0;
    qint64 FTotalSize = 0; // the attempt's announced length (0: none yet)
    mutable std::mutex FLock;
    QString FErrorStr;
    QString FExceptionClass;
};
