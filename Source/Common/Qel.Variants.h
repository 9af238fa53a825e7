#pragma once

#include <QString>
#include <QVariant>

#include "Qel.Exceptions.h"

// Failures of the variant arithmetic: an operand that does not convert to a number, a division
// by zero.
QEL_DECLARE_EXCEPTION(EVariantError, EQelException);
QEL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
QEL_DECLARE_EXCEPTION(EZeroDivide, EVariantError);

// Tolerant conversions of variant values with a default, and the rules that compare two values
// and read a text as a Boolean. QVariant stands in for the platform's variant; VarType gives the
// platform's 16-bit type code of a value so that code written against those codes keeps working.

namespace qel {
// Type codes of the platform's variants.
enum TVarTypeCode : quint16
{
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varBoolean = 11,
    varUnknown = 13,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varUString = 0x0102,
    varArrayOfByte = 0x2011
};

// An invalid variant and a typed null (a NULL column of a query) are both Null.
quint16 VarType(const QVariant &V);
bool VarIsNull(const QVariant &V);
// Null, or a text that is null (the store's null read into a text).
bool VarIsNullText(const QVariant &V);

// Values and texts here are those of the store, the cache and files, so numbers read and print
// in the invariant form ("." as decimal point, no thousand separators) whatever the user's locale.

// Text to Boolean: trimmed, "true" or "false" in any case, else an invariant number that is not
// 0. Anything else fails.
bool TryStrToBool(const QString &AText, bool &AValue);

// Whether writing B over A changes nothing. Null equals only Null; numbers (Booleans as 1 and 0,
// texts that read as invariant numbers) compare by value; date-times as moments; anything else
// by its text, case-sensitive.
bool VarSameValue(const QVariant &A, const QVariant &B);

// The value as text: Null empty, Booleans "True"/"False", floats in their shortest invariant
// form, date-times as ISO 8601 texts ("2023-07-15T10:00:00Z").
QString VarToStr(const QVariant &V);
// A float (single or double) in its shortest invariant form: 19.99, 0.1, 1e+20.
QString InvariantFloatText(const QVariant &V);

// The platform's variant arithmetic on values of the store and the cache. Null on either side
// gives Null. Two texts are joined by VarAdd; otherwise both operands are numbers: integers stay
// integers (64-bit, a double once they would overflow), a float or a text makes a double, a text
// reads in the invariant form and a Boolean is -1 or 0. An operand that is no number (a text that
// does not read as one, an empty text, a date-time, bytes) raises EVariantTypeCastError. VarDiv is
// real division and raises EZeroDivide for a zero divisor.
QVariant VarAdd(const QVariant &A, const QVariant &B);
QVariant VarSub(const QVariant &A, const QVariant &B);
QVariant VarMul(const QVariant &A, const QVariant &B);
QVariant VarDiv(const QVariant &A, const QVariant &B);
} // namespace qel

bool VarTypeIsInteger(quint16 AType);
bool VarTypeIsFloat(quint16 AType);
qint32 VarToIntDef(const QVariant &V, qint32 ADefault);
// Numbers directly; a text in the invariant form, else the default.
double VarToFloatDef(const QVariant &V, double ADefault);
bool VarToBoolDef(const QVariant &V, bool ADefault);
