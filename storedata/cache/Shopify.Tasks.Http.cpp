#include "Shopify.Tasks.Http.h"

#include <QDir>
#include <QTemporaryFile>

#include "Qel.Net.Types.h"

namespace qel {
std::unique_ptr<QTemporaryFile> NewDownloadFile(const QString &AFolder)
{
    if (AFolder.trimmed().isEmpty() || !QDir().mkpath(AFolder.trimmed()))
        return nullptr;
    // Hidden, and a name no address gives: never taken for a finished file.
    auto file = std::make_unique<QTemporaryFile>(
        QDir(AFolder.trimmed()).filePath(QStringLiteral(".download-XXXXXX.part")));
    if (!file->open())
        return nullptr;
    return file;
}

int HttpDownload(const QString &AUrl, QIODevice &AOut, qint64 AMaxBytes,
                 const std::shared_ptr<HttpCancelToken> &ACancel)
{
    HttpRequest request;
    request.Url = AUrl;
    request.OutputDevice = &AOut;
    request.MaxBodyBytes = AMaxBytes;
    request.Cancel = ACancel;
    return HttpClient::Execute(request).StatusCode;
}
} // namespace qel

TTaskHttpDownload::TTaskHttpDownload() = default;

TTaskHttpDownload::~TTaskHttpDownload()
{
    StopBeforeDestroy();
}

std::unique_ptr<QIODevice> TTaskHttpDownload::CreateStream()
{
    if (FStreamFolder.isEmpty())
        return TTaskStream::CreateStream();
    return qel::NewDownloadFile(FStreamFolder);
}

QString TTaskHttpDownload::StreamFileName()
{
    auto *LFile = qobject_cast<QFile *>(Stream());
    return LFile ? LFile->fileName() : QString();
}

bool TTaskHttpDownload::DoExecute()
{
    QIODevice *LStream = Stream();
    if (!LStream)
        throw qel::EHttpError(QStringLiteral("No room for the download in ") + FStreamFolder);
    const int LStatus = qel::HttpDownload(FUrl, *LStream, FMaxBytes, FCancel);
    FStatusCode.store(LStatus);
    return IsHttpSuccess(LStatus);
}

void TTaskHttpDownload::DoAbort()
{
    FCancel->Cancel();
}
