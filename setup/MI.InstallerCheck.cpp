/*
 * Decides whether a downloaded file may be run as the installer. CheckDownloadedInstaller looks at
 * the file's format first; a file that is no executable is read as a possible server reply, whose
 * error text can replace the general one. An executable must then pass a signature check, with a
 * signature fetched from an address derived from the installer's own, before it gets its execute
 * permission.
 */
#include "MI.InstallerCheck.h"

#include <QFile>
#include <QUrl>

#include "MI.InstallThread.h"
#include "MI.ResponseData.h"
#include "Qel.HttpClient.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Signature.h"

namespace mi {
namespace {
const QString CUnableToDownload = QStringLiteral("Unable to download installer.");

// Fetched the same way as the installer; false when no signature came.
bool DownloadSignature(const QString &AUrl, const QString &AFileName)
{
    try {
        qel::HttpRequest request;
        request.Method = "POST";
        request.Url = SignatureUrl(AUrl);
        request.Headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        request.OutputFile = AFileName;
        const qel::HttpResponse response = qel::HttpClient::Execute(request);
        // A success status alone is not enough: the verification needs the signature as a file on
        // disk.
        return response.IsSuccess() && QFile::exists(AFileName);
    } catch (const std::exception &) {
        return false;
    }
}
} // namespace

QString UnableToDownloadText()
{
    return CUnableToDownload;
}

QString SignatureUrl(const QString &AUrl)
{
    QUrl url(AUrl);
    // Only the path changes, so "/get/setup?a=1" becomes "/get/setup.sig?a=1".
    url.setPath(url.path() + QStringLiteral(".sig"));
    return url.toString();
}

void ReadDownloadError(const QString &AFileName, QString &AErrorText)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QString firstLine = QString::fromUtf8(file.readLine()).trimmed();
    if (!firstLine.contains(QLatin1String("error|")))
        return;
    const TResponseData reply(firstLine);
    if (reply.IsError() && !reply.ErrorText().isEmpty())
        AErrorText = reply.ErrorText();
}

bool CheckDownloadedInstaller(const QString &AFileName, const QString &AUrl, QString &AErrorText)
{
    if (!IsExecutableFile(AFileName)) {
        AErrorText = CUnableToDownload;
        // The general text is set first, since this call leaves it alone unless it finds a usable
        // reply.
        ReadDownloadError(AFileName, AErrorText);
        return false;
    }
    const QString signature = AFileName + QStringLiteral(".sig");
    const QString publicKey =
        qel::ProgramSettings::Text(QStringLiteral("Update/SignaturePublicKey"));
    const bool trusted = DownloadSignature(AUrl, signature) &&
                         qel::VerifyFileSignature(AFileName, signature, publicKey);
    // Removed on both outcomes, before the result is looked at.
    QFile::remove(signature);
    if (!trusted) {
        AErrorText = CUnableToDownload;
        return false;
    }
    // This replaces the whole permission set, so group and others end up with no access.
    QFile::setPermissions(AFileName, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}
} // namespace mi
