#pragma once

#include <memory>

#include <QString>

#include "Qel.HttpClient.h"
#include "Shopify.Tasks.h"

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

protected:
    bool DoExecute() override;
    void DoAbort() override;

private:
    QString FUrl;
    QString FFileName;
    std::atomic<int> FStatusCode{0};
    std::shared_ptr<qel::HttpCancelToken> FCancel = std::make_shared<qel::HttpCancelToken>();
};
