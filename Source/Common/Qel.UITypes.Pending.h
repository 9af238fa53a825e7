#pragma once

// TEMPORARY: stands in for the message kinds and default titles of Qel.UITypes until that unit
// is in main; delete this file and include "Qel.UITypes.h" instead.

#include <QString>

enum class TMsgDlgType
{
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom
};

inline QString MsgDlgTypeCaption(TMsgDlgType AType)
{
    switch (AType) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Warning");
    case TMsgDlgType::mtError:
        return QStringLiteral("Error");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Confirmation");
    default:
        return QString();
    }
}
