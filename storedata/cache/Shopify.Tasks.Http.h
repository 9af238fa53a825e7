#pragma once

#include <memory>

#include <QString>

#include "Qel.HttpClient.h"
#include "Shopify.Tasks.h"

class QTemporaryFile;

namespace qel {
// A new temporary file in AFolder (made when missing), open, for a download on its way to its
// place there; it is removed with the object unless moved away first. Null when the folder
// cannot hold one.
std::unique_ptr<QTemporaryFile> NewDownloadFile(const QString &AFolder);
// A GET of AUrl streamed into AOut, stopped with EHttpTooLarge once the reply passes AMaxBytes
// (0: no limit); the reply's status. Raises EHttpError as HttpClient does.
int HttpDownload(const QString &AUrl, QIODevice &AOut, qint64 AMaxBytes,
                 const std::shared_ptr<HttpCancelToken> &ACancel = nullptr);
} // namespace qel

// Downloads Url with a GET into the job's stream. Complete for a status from 200 to 299, Error
// otherwise; the stream holds the reply's body in both cases. Cancelling the job (or clearing
// it) aborts the transfer at once.
class TTaskHttpDownload : public TTaskStream
{
public:
    TTaskHttpDownload();
    ~TTaskHttpDownload() override;

    QString GetName() const override { return QStringLiteral("TTaskHttpDownload"); }
    QString Url() const { return FUrl; }
    void SetUrl(const QString &AUrl) { FUrl = AUrl; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &AFileName) { FFileName = AFileName; }
    // The status code of the reply; 0 when none came.
    int StatusCode() const { return FStatusCode.load(); }
    // Set before the start: the stream is a temporary file in this folder instead of memory,
    // so the body never sits in memory whole; it is removed with the job unless moved first.
    void SetStreamFolder(const QString &AFolder) { FStreamFolder = AFolder; }
    // The stream's file; empty for a stream in memory.
    QString StreamFileName();
    // Set before the start: a reply past this many bytes ends the job in Error at once, its
    // stream dropped (0: no limit).
    void SetMaxBytes(qint64 AValue) { FMaxBytes = AValue; }

protected:
    std::unique_ptr<QIODevice> CreateStream() override;
    bool DoExecute() override;
    void DoAbort() override;

private:
    QString FUrl;
    QString FFileName;
    QString FStreamFolder;
    qint64 FMaxBytes = 0;
    std::atomic<int> FStatusCode{0};
    std::shared_ptr<qel::HttpCancelToken> FCancel = std::make_shared<qel::HttpCancelToken>();
};
