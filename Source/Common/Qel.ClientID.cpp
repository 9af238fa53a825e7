/*
 * Hashes the salt text, trimmed and in lower case, appends those 32 hex digits to the serial
 * number and hashes the result; changing any step changes every identifier.
 */
#include "Qel.ClientID.h"

#include <QCryptographicHash>

namespace qel {
namespace {
const QString KClientSalt = QStringLiteral("TilloraVantrel");

QString Md5Hex(const QString &AText)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(AText.toUtf8(), QCryptographicHash::Md5).toHex());
}
} // namespace

QString ClientIDOf(const QString &ASerialNumber)
{
    const QString salt = Md5Hex(KClientSalt.trimmed().toLower());
    return Md5Hex(ASerialNumber + salt);
}
} // namespace qel
