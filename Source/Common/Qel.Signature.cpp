/*
 * Checks a detached SHA-256 signature of a file with OpenSSL. The public key is read from PEM, the
 * file is fed to the digest in pieces, and the final call compares the outcome with the signature.
 */
#include "Qel.Signature.h"

#include <memory>

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace qel {
namespace {
struct TKeyFree
{
    void operator()(EVP_PKEY *AKey) const { EVP_PKEY_free(AKey); }
};
struct TContextFree
{
    void operator()(EVP_MD_CTX *AContext) const { EVP_MD_CTX_free(AContext); }
};

std::unique_ptr<EVP_PKEY, TKeyFree> ReadPublicKey(const QString &AFile)
{
    QFile file(AFile);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray pem = file.readAll();
    // The BIO reads pem's memory without copying it, so pem must live until BIO_free.
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!bio)
        return nullptr;
    EVP_PKEY *key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return std::unique_ptr<EVP_PKEY, TKeyFree>(key);
}
} // namespace

bool VerifyFileSignature(const QString &AFile, const QString &ASignatureFile,
                         const QString &APublicKeyFile)
{
    const auto key = ReadPublicKey(APublicKeyFile);
    QFile signatureFile(ASignatureFile);
    QFile file(AFile);
    if (!key || !signatureFile.open(QIODevice::ReadOnly) || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray signature = signatureFile.readAll();
    std::unique_ptr<EVP_MD_CTX, TContextFree> context(EVP_MD_CTX_new());
    if (!context || signature.isEmpty() ||
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    while (!file.atEnd()) {
        // Pieces of 1 MiB keep memory use independent of the file size.
        const QByteArray chunk = file.read(1 << 20);
        // A read error ends the check, since the digest would lack data.
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return false;
        if (EVP_DigestVerifyUpdate(context.get(), chunk.constData(), size_t(chunk.size())) != 1)
            return false;
    }
    // Failure can be 0 or negative, so the result is compared with 1 and not used as a bool.
    return EVP_DigestVerifyFinal(context.get(),
                                 reinterpret_cast<const unsigned char *>(signature.constData()),
                                 size_t(signature.size())) == 1;
}
} // namespace qel
