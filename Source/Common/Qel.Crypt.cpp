/*
 * Encrypts text to Base64 and back with AES in CBC mode through OpenSSL. Text, key and vector are
 * first turned into ANSI bytes and filled with zero bytes to the needed length. TCrypt does the
 * work in both directions through Run, and TTextCryptor binds it to one key and vector. Stored
 * texts can be read back only while the filling, the key sizes and the code page stay as they are.
 */
#include "Qel.Crypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "Qel.Ansi.h"
#include "Qel.ProgramSettings.h"

namespace {
// The AES block size in bytes, which is also the length of the initialisation vector.
constexpr int KBlock = 16;

// Overwrites a secret's bytes before they are released.
struct TWipe
{
    QByteArray &Bytes;
    ~TWipe()
    {
        if (!Bytes.isEmpty())
            OPENSSL_cleanse(Bytes.data(), size_t(Bytes.size()));
    }
};

// Expects a size from CryptKeyBytes, which yields 16, 24 or 32; the default case stands for 32.
const EVP_CIPHER *CipherOf(qsizetype AKeySize)
{
    switch (AKeySize) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    default:
        return EVP_aes_256_cbc();
    }
}

// Runs whole blocks through AES-CBC without padding; an empty result when the cipher fails.
QByteArray Run(const QByteArray &AData, const QString &AKey, const QString &AIV, bool AEncrypt)
{
    QByteArray key = qel::CryptKeyBytes(AKey);
    // Declared after the key, so it is destroyed first and wipes the bytes while they still exist.
    TWipe wipeKey{key};
    const QByteArray iv = qel::CryptBytes(AIV, KBlock).left(KBlock);

    QByteArray out(AData.size() + KBlock, '\0');
    int length = 0;
    int finalLength = 0;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // The chain stops at the first failing call. With padding off, the final call fails unless the
    // input was whole blocks, which both callers ensure.
    bool ok = ctx != nullptr &&
              EVP_CipherInit_ex(ctx, CipherOf(key.size()), nullptr,
                                reinterpret_cast<const unsigned char *>(key.constData()),
                                reinterpret_cast<const unsigned char *>(iv.constData()),
                                AEncrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
              EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &length,
                               reinterpret_cast<const unsigned char *>(AData.constData()),
                               int(AData.size())) == 1 &&
              EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + length,
                                 &finalLength) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return QByteArray();
    out.truncate(length + finalLength);
    return out;
}
} // namespace

namespace qel {
void LoadCiphers()
{
    // Each fetch makes OpenSSL load the cipher; freeing the result gives back only the reference
    // taken here.
    for (const char *name : {"AES-128-CBC", "AES-192-CBC", "AES-256-CBC"})
        EVP_CIPHER_free(EVP_CIPHER_fetch(nullptr, name, nullptr));
}

// Fills the text's bytes up to a multiple of ABlock: 20 bytes with a block of 16 get 12 more and
// become 32. A text that fits exactly is left alone, and an empty one still yields one block.
QByteArray CryptBytes(const QString &AText, int ABlock)
{
    QByteArray bytes = ToAnsi(AText);
    const qsizetype rest = bytes.size() % ABlock;
    if (bytes.isEmpty())
        bytes.fill('\0', ABlock);
    else if (rest != 0)
        bytes.append(QByteArray(ABlock - rest, '\0'));
    return bytes;
}

QByteArray CryptKeyBytes(const QString &AKey)
{
    // The size follows the number of characters: 10 give 16 bytes, 20 give 24, and 25 or more give
    // 32, with anything beyond that cut off.
    const qsizetype size = AKey.size() <= 16 ? 16 : AKey.size() <= 24 ? 24 : 32;
    QByteArray bytes = CryptBytes(AKey, 32);
    QByteArray key = bytes.left(size);
    OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    return key;
}

QString CryptKeyText()
{
    return ProgramSettings::Text(QStringLiteral("Crypt/Key"), QStringLiteral("lk_Dovre"));
}

QString CryptVectorText()
{
    return ProgramSettings::Text(QStringLiteral("Crypt/Vector"),
                                 QStringLiteral("HARBOR_WILLOWS7Q"));
}

std::shared_ptr<ICryptor> TTextCryptor::FromSettings()
{
    return std::make_shared<TTextCryptor>(CryptKeyText(), CryptVectorText());
}

QString TTextCryptor::EncryptString(const QString &AStr)
{
    return TCrypt::Encrypt(AStr, FKey, FIV);
}

QString TTextCryptor::DecryptString(const QString &AStr)
{
    return TCrypt::Decrypt(AStr, FKey, FIV);
}
} // namespace qel

QString TCrypt::Encrypt(const QString &AStr, const QString &AKey, const QString &AIV)
{
    // An empty text becomes one block as well, so it encrypts to 24 Base64 characters and not to
    // an empty string.
    QByteArray data = qel::CryptBytes(AStr, KBlock);
    TWipe wipeData{data};
    return QString::fromLatin1(Run(data, AKey, AIV, true).toBase64());
}

QString TCrypt::Decrypt(const QString &AStr, const QString &AKey, const QString &AIV)
{
    // Base64 that is damaged or not whole blocks decodes to what it holds; the rest is dropped
    // so that the cipher always sees whole blocks.
    QByteArray data = QByteArray::fromBase64(AStr.toLatin1());
    // For example, 20 decoded bytes are cut to 16.
    data.truncate(data.size() - data.size() % KBlock);
    if (data.isEmpty())
        return QString();
    QByteArray plain = Run(data, AKey, AIV, false);
    TWipe wipePlain{plain};
    qsizetype end = plain.size();
    // Takes off the zero bytes Encrypt filled in; zero characters at the end of the original text
    // are lost with them.
    while (end > 0 && plain.at(end - 1) == '\0')
        --end;
    return qel::FromAnsi(plain.left(end));
}
