#pragma once

#include <QString>

// Checks of a downloaded installer before it may run.
namespace mi {
// "Unable to download installer.": a download that gave no usable installer.
QString UnableToDownloadText();
// The address of the installer's detached signature: ".sig" added to the path, before any query.
QString SignatureUrl(const QString &AUrl);
// When the file's first line holds "error|", the error text of that server reply replaces
// AErrorText; any failure leaves it as it was.
void ReadDownloadError(const QString &AFileName, QString &AErrorText);
// The checks after a download that gave a reply: a program of this platform, then its
// signature (fetched from SignatureUrl, verified against the "Update/SignaturePublicKey" PEM
// file). Sets AErrorText ("Unable to download installer.", or the reply's own error text) and
// returns false when the file must not run; a good file is made executable.
bool CheckDownloadedInstaller(const QString &AFileName, const QString &AUrl, QString &AErrorText);
} // namespace mi
