#pragma once

#include <memory>

#include "Qel.SysUtils.h"
#include <QByteArray>
#include <QString>
#include <QUuid>

// Encryption of secret texts (AES in CBC mode, Base64 on one line). Texts become bytes in the
// Windows-1252 code page and are lengthened with zero bytes to whole blocks, so the files the
// program wrote elsewhere read back byte for byte. There is no integrity check: a wrong key or
// damaged data give a wrong text, never an error.

// Through this interface the rest of the program encrypts, so that key and vector live in one
// place (the program's cryptor).
class TCrypt final
{
public:
    TCrypt() = delete;
    static QString Encrypt(const QString &AStr, const QString &AKey, const QString &AIV);
    // Trailing zero characters (the block padding) are removed.
    static QString Decrypt(const QString &AStr, const QString &AKey, const QString &AIV);
};

namespace qel {
// Loads the ciphers the cryptor uses, which its first use would otherwise load (any thread).
void LoadCiphers();
// The text as code-page bytes lengthened with zeros to a non-zero multiple of ABlock.
QByteArray CryptBytes(const QString &AText, int ABlock);
// The cipher key of a key text: 16, 24 or 32 bytes by its number of characters (up to 16, up to
// 24, more).
QByteArray CryptKeyBytes(const QString &AKey);

// The key and vector texts of the program's cryptor: settings "Crypt/Key" and "Crypt/Vector".
QString CryptKeyText();
QString CryptVectorText();

// An ICryptor over one key and vector text.
class TTextCryptor final : public ICryptor
{
public:
    TTextCryptor(const QString &AKey, const QString &AIV) : FKey(AKey), FIV(AIV) {}
    // The cryptor of the key and vector settings.
    static std::shared_ptr<ICryptor> FromSettings();

    QString EncryptString(const QString &AStr) override;
    QString DecryptString(const QString &AStr) override;

private:
    QString FKey;
    QString FIV;
};
} // namespace qel
