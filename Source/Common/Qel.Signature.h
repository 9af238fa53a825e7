#pragma once

#include <QString>

namespace qel {
// True when ASignatureFile holds a valid RSA-SHA256 signature of AFile made with the private
// key of the PEM public key in APublicKeyFile. Any unreadable file or key gives false.
bool VerifyFileSignature(const QString &AFile, const QString &ASignatureFile,
                         const QString &APublicKeyFile);
} // namespace qel
