#include "Qel.JSON.Crypt.h"

namespace {
std::shared_ptr<ICryptor> RequiredCryptor(const JSONCryptFieldInterceptor &AInterceptor)
{
    // Without a cryptor the secret would go out in clear or come back as cipher text.
    std::shared_ptr<ICryptor> LCryptor = AInterceptor.Cryptor();
    if (!LCryptor)
        throw EConversionError(QStringLiteral("No cryptor for an encrypted field"));
    return LCryptor;
}
} // namespace

QString JSONCryptFieldInterceptor::StringConverter(const QString &AValue) const
{
    return RequiredCryptor(*this)->EncryptString(AValue);
}

QString JSONCryptFieldInterceptor::StringReverter(const QString &AArg) const
{
    return RequiredCryptor(*this)->DecryptString(AArg);
}
