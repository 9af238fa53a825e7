#pragma once

#include <QString>

#include "Qel.Exceptions.h"

// A broken precondition or an unexpected wait result. It derives from the library's exception
// base, so loop threads drop it like any other failure of their work.
QEL_DECLARE_EXCEPTION(EAssertionFailed, EQelException);

namespace qel {

// Raises EAssertionFailed with AMessage unless ACondition holds.
inline void Assert(bool ACondition, const QString &AMessage = QStringLiteral("Assertion failure"))
{
    if (!ACondition)
        throw EAssertionFailed(AMessage);
}

} // namespace qel
