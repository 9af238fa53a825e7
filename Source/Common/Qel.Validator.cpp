/*
 * Accepts every value by default, and stores a changed enabled state before calling
 * EnabledChanged.
 */
#include "Qel.Validator.h"

bool TQelValueValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    Q_UNUSED(AValue);
    Q_UNUSED(AMessage);
    return true;
}

void TQelCustomValidator::SetEnabled(bool AValue)
{
    if (FEnabled == AValue)
        return;
    FEnabled = AValue;
    EnabledChanged();
}
