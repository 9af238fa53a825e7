/*
 * Checks, converts and compares the text values exchanged with the store. Store names are tested
 * character by character, IDs are told apart by prefix or fixed text, and dates and amounts are
 * parsed on demand. Unparseable input yields an invalid date or zero instead of an exception;
 * CheckedStoreName is the function here that throws. Apart from the credentials, which are plain
 * copies, nothing here keeps state.
 */
#include "Shopify.Types.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include "Qel.SysUtils.h"

namespace qel {
bool IsValidStoreName(const QString &AStoreName)
{
    if (AStoreName.isEmpty() || AStoreName.size() > 63)
        return false;
    if (AStoreName.startsWith(QLatin1Char('-')) || AStoreName.endsWith(QLatin1Char('-')))
        return false;
    // The ranges are spelled out because QChar::isLetter would also accept letters outside ASCII:
    // "my-shop1" passes, "café" fails at its last character.
    for (const QChar c : AStoreName) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

QString CheckedStoreName(const QString &AStoreName)
{
    // The rejected name may be of any length, so the message quotes at most its first 80
    // characters.
    if (!IsValidStoreName(AStoreName))
        throw EInvalidStoreName(
            QStringLiteral("Invalid store name \"%1\": a store name has only letters, digits and "
                           "hyphens")
                .arg(AStoreName.left(80)));
    return AStoreName;
}
} // namespace qel

TShopifyCredentials TShopifyCredentials::Create(const QString &AStoreName, const QString &AApiKey,
                                                const QString &AApiPass)
{
    TShopifyCredentials result;
    result.FStoreName = AStoreName;
    result.FApiKey = AApiKey;
    result.FApiPass = AApiPass;
    return result;
}

void TShopifyCredentials::Empty()
{
    FStoreName.clear();
    FApiKey.clear();
    FApiPass.clear();
}

void TShopifyCredentials::Assign(const TShopifyCredentials &ASrc)
{
    FStoreName = ASrc.FStoreName;
    FApiKey = ASrc.FApiKey;
    FApiPass = ASrc.FApiPass;
}

bool TShopifyCredentials::IsEmpty() const
{
    return FStoreName.trimmed().isEmpty() || FApiKey.trimmed().isEmpty() ||
           FApiPass.trimmed().isEmpty();
}

namespace {
// Blank in the sense of the original trim: every character up to code 32.
bool IsBlank(const QString &AText)
{
    // An empty text passes because the loop has nothing to reject. A no-break space has code 160
    // and counts as content.
    for (const QChar c : AText)
        if (c.unicode() > 32)
            return false;
    return true;
}
} // namespace

bool TShopifyIDHelper::IsEmpty(const TShopifyID &AID)
{
    return IsBlank(AID);
}

bool TShopifyIDHelper::Equals(const TShopifyID &AID, const QString &AText)
{
    return AID == AText;
}

bool TShopifyIDHelper::IsNewID(const TShopifyID &AID)
{
    return AID.startsWith(qel::NewIDPrefix);
}

bool TShopifyIDHelper::IsMassEditor(const TShopifyID &AID)
{
    return AID == qel::MassEditorID;
}

bool TShopifyIDHelper::IsLocal(const TShopifyID &AID)
{
    // A blank ID counts as local too, so one test covers a record that has no ID yet.
    return IsEmpty(AID) || IsMassEditor(AID) || IsNewID(AID);
}

QString TShopifyIDHelper::LegacyID(const TShopifyID &AID)
{
    const QStringList parts = AID.split(QLatin1Char('/'));
    for (auto it = parts.crbegin(); it != parts.crend(); ++it)
        if (!IsBlank(*it))
            return *it;
    return QString();
}

TShopifyID TShopifyIDHelper::NewID()
{
    return qel::NewIDPrefix + QString::number(QDateTime::currentMSecsSinceEpoch());
}

bool TShopifyDateTimeHelper::IsEmpty(const TShopifyDateTime &AValue)
{
    return IsBlank(AValue);
}

QDateTime TShopifyDateTimeHelper::ToDateTime(const TShopifyDateTime &AValue)
{
    const QString text = AValue.trimmed();
    // The form with milliseconds is tried before the plain one. "2024-01-02T10:00:00Z" becomes
    // 12:00 on a machine two hours ahead of UTC; a text without a zone is taken as local time
    // already.
    QDateTime result = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!result.isValid())
        result = QDateTime::fromString(text, Qt::ISODate);
    if (!result.isValid())
        return QDateTime();
    return result.toLocalTime();
}

double TShopifyMoneyHelper::ToFloat(const TShopifyMoney &AValue)
{
    bool ok = false;
    const double result = AValue.trimmed().toDouble(&ok);
    return ok ? result : 0.0;
}

TShopifyMoney TShopifyMoneyHelper::FromFloat(double AValue)
{
    // Writes the fewest digits that read back to the same number, without an exponent: 12.5 gives
    // "12.5", not "12.50", and 10.0 gives "10".
    return QString::number(AValue, 'f', QLocale::FloatingPointShortest);
}

TShopifyProductVariantInventoryPolicy InventoryPolicyFromBoolean(bool AContinue)
{
    return AContinue ? qel::InventoryPolicyContinue : qel::InventoryPolicyDeny;
}

TShopifyProductStatus TShopifyProductStatusHelper::FromText(const QString &AText)
{
    // Only normalises: " draft " becomes "DRAFT", and an unknown word is passed on in capitals,
    // not rejected.
    return qel::AsciiUpper(AText.trimmed());
}

TShopifyWeightUnit TShopifyWeightUnitHelper::FromText(const QString &AText)
{
    return qel::AsciiUpper(AText.trimmed());
}

QString TShopifyProductStatusHelper::DisplayText(const TShopifyProductStatus &AValue)
{
    QString result = qel::AsciiLower(AValue);
    // An empty status has no first character to replace and stays empty.
    if (!result.isEmpty())
        result[0] = qel::AsciiUpper(result.left(1))[0];
    return result;
}

bool TShopifyProductStatusHelper::IsActive(const TShopifyProductStatus &AValue)
{
    // Compared in capitals, so the display form "Active" matches as well; the text is not trimmed.
    return qel::AsciiUpper(AValue) == qel::ProductStatusActive;
}

bool TShopifyProductStatusHelper::IsArchived(const TShopifyProductStatus &AValue)
{
    return qel::AsciiUpper(AValue) == qel::ProductStatusArchived;
}

bool TShopifyProductStatusHelper::IsDraft(const TShopifyProductStatus &AValue)
{
    return qel::AsciiUpper(AValue) == qel::ProductStatusDraft;
}
