/*
 * Gives QVariant values the platform's type codes and builds comparison, text output, tolerant
 * conversion and arithmetic on them. VarType is the hub: it sorts out Null first, and the other
 * functions branch on its code. The four arithmetic functions share one routine, which turns both
 * operands into TNumber before calculating. A Boolean true counts as 1 when compared but as -1 in
 * arithmetic, so the two number readers cannot replace each other.
 */
#include "Qel.Variants.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <QDateTime>
#include <QLocale>

#include "Qel.SysUtils.h"

namespace {
// An integer or float value as a double, or a Boolean as 1 or 0.
bool NumericValue(const QVariant &V, double &AValue)
{
    const quint16 type = qel::VarType(V);
    if (VarTypeIsInteger(type) || VarTypeIsFloat(type) || type == qel::varBoolean) {
        AValue = type == qel::varBoolean ? (V.toBool() ? 1.0 : 0.0) : V.toDouble();
        return true;
    }
    // The whole trimmed text must read as a number: " 7" gives 7, while "7 kg" fails and leaves
    // VarSameValue to compare texts.
    if (type == qel::varUString) {
        bool ok = false;
        AValue = QLocale::c().toDouble(V.toString().trimmed(), &ok);
        return ok;
    }
    return false;
}

bool IsDateType(const QVariant &V)
{
    return qel::VarType(V) == qel::varDate;
}

// Brings the three Qt date types to one form so that they can be compared. A date becomes midnight
// UTC, so 2024-05-01 equals the date-time 2024-05-01T02:00+02:00; a bare time is placed on the
// platform's day zero, 1899-12-30.
QDateTime AsDateTime(const QVariant &V)
{
    switch (V.metaType().id()) {
    case QMetaType::QDate:
        return V.toDate().startOfDay(Qt::UTC);
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), V.toTime(), Qt::UTC);
    default:
        return V.toDateTime();
    }
}
} // namespace

namespace {
// An operand of the arithmetic: an integer or a double.
struct TNumber
{
    // Integer is the value only while this is set; otherwise Float holds it. Read through AsFloat
    // when either may apply.
    bool IsInteger = false;
    qint64 Integer = 0;
    double Float = 0;
    double AsFloat() const { return IsInteger ? double(Integer) : Float; }
};

// Used for the error text only. Null never gets here, as Arithmetic returns before converting its
// operands.
QString VarTypeName(const QVariant &V)
{
    switch (qel::VarType(V)) {
    case qel::varUString:
        return QStringLiteral("UnicodeString");
    case qel::varDate:
        return QStringLiteral("Date");
    case qel::varArrayOfByte:
        return QStringLiteral("Array Byte");
    default:
        return QString::fromLatin1(V.typeName());
    }
}

[[noreturn]] void CastError(const QVariant &V)
{
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type "
                                               "(Double)")
                                    .arg(VarTypeName(V)));
}

TNumber ToNumber(const QVariant &V)
{
    TNumber number;
    const quint16 type = qel::VarType(V);
    if (type == qel::varBoolean) {
        // True has all bits set on the platform, hence -1: True + 5 gives 4.
        number.IsInteger = true;
        number.Integer = V.toBool() ? -1 : 0;
    } else if (type == qel::varUInt64) {
        // This branch must come before the general integer test, which also accepts varUInt64. A
        // value above 9223372036854775807 does not fit qint64 and is carried on as a double.
        const qulonglong value = V.toULongLong();
        number.IsInteger = value <= qulonglong(std::numeric_limits<qint64>::max());
        number.Integer = qint64(value);
        number.Float = double(value);
    } else if (VarTypeIsInteger(type)) {
        number.IsInteger = true;
        number.Integer = V.toLongLong();
    } else if (VarTypeIsFloat(type)) {
        number.Float = V.toDouble();
    } else if (type == qel::varUString) {
        // The invariant form only: no grouping, so "1,5" is no number rather than 15.
        QLocale invariant = QLocale::c();
        invariant.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        number.Float = invariant.toDouble(V.toString().trimmed(), &ok);
        // QLocale also reads "inf" and "nan" as numbers, so the finite test is needed to refuse
        // such texts.
        if (!ok || !std::isfinite(number.Float))
            CastError(V);
    } else {
        CastError(V);
    }
    return number;
}

enum class TOp
{
    Add,
    Sub,
    Mul,
    Div
};

QVariant Arithmetic(const QVariant &A, const QVariant &B, TOp AOp)
{
    // Tested before any conversion, so Null divided by 0 is Null and raises nothing, and Null plus
    // an unreadable text is Null too.
    if (qel::VarIsNull(A) || qel::VarIsNull(B))
        return QVariant();
    // Only addition treats two texts as texts: "2" and "3" add up to "23", but multiplied they
    // give the double 6.
    if (AOp == TOp::Add && qel::VarType(A) == qel::varUString && qel::VarType(B) == qel::varUString)
        return QVariant(A.toString() + B.toString());
    const TNumber a = ToNumber(A);
    const TNumber b = ToNumber(B);
    // Handled before the integer path, so 7 / 2 is 3.5 rather than 3.
    if (AOp == TOp::Div) {
        if (b.AsFloat() == 0)
            throw EZeroDivide(QStringLiteral("Floating point division by zero"));
        return a.AsFloat() / b.AsFloat();
    }
    if (a.IsInteger && b.IsInteger) {
        qint64 result = 0;
        // The built-ins report a result that does not fit 64 bits instead of running into
        // undefined signed overflow. The code then falls through to the double calculation below:
        // 9223372036854775807 + 1 gives about 9.22e18.
        bool overflow = false;
        switch (AOp) {
        case TOp::Add:
            overflow = __builtin_add_overflow(a.Integer, b.Integer, &result);
            break;
        case TOp::Sub:
            overflow = __builtin_sub_overflow(a.Integer, b.Integer, &result);
            break;
        // Only Mul is left here, since Div has already returned.
        default:
            overflow = __builtin_mul_overflow(a.Integer, b.Integer, &result);
            break;
        }
        if (!overflow)
            return QVariant::fromValue<qint64>(result);
    }
    switch (AOp) {
    case TOp::Add:
        return a.AsFloat() + b.AsFloat();
    case TOp::Sub:
        return a.AsFloat() - b.AsFloat();
    default:
        return a.AsFloat() * b.AsFloat();
    }
}
} // namespace

namespace qel {
QVariant VarAdd(const QVariant &A, const QVariant &B)
{
    return Arithmetic(A, B, TOp::Add);
}

QVariant VarSub(const QVariant &A, const QVariant &B)
{
    return Arithmetic(A, B, TOp::Sub);
}

QVariant VarMul(const QVariant &A, const QVariant &B)
{
    return Arithmetic(A, B, TOp::Mul);
}

QVariant VarDiv(const QVariant &A, const QVariant &B)
{
    return Arithmetic(A, B, TOp::Div);
}

QString InvariantFloatText(const QVariant &V)
{
    // A single prints by its own shortest form, or 0.1 would gain digits.
    if (V.metaType().id() == QMetaType::Float) {
        char buffer[32];
        // to_chars writes no terminating zero, so the length is taken from the returned end
        // pointer. As a double, the single 0.1 would print as 0.10000000149011612.
        const auto end = std::to_chars(buffer, buffer + sizeof(buffer), V.toFloat()).ptr;
        return QString::fromLatin1(buffer, end - buffer);
    }
    QLocale invariant = QLocale::c();
    invariant.setNumberOptions(QLocale::OmitGroupSeparator);
    return invariant.toString(V.toDouble(), 'g', QLocale::FloatingPointShortest);
}

bool VarIsNull(const QVariant &V)
{
    return !V.isValid() || V.isNull();
}

bool VarIsNullText(const QVariant &V)
{
    // In Qt 6 a variant holding a null QString is not itself null, so the text has to be asked
    // separately. An empty text that is not null does not count.
    return VarIsNull(V) || (V.typeId() == QMetaType::QString && V.toString().isNull());
}

quint16 VarType(const QVariant &V)
{
    // Must come before the switch, or a typed null such as a NULL integer column would report
    // varInteger and later read as 0.
    if (VarIsNull(V))
        return varNull;
    switch (V.metaType().id()) {
    case QMetaType::Bool:
        return varBoolean;
    case QMetaType::Short:
        return varSmallint;
    case QMetaType::Int:
        return varInteger;
    case QMetaType::Float:
        return varSingle;
    case QMetaType::Double:
        return varDouble;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return varDate;
    case QMetaType::SChar:
    case QMetaType::Char:
        return varShortInt;
    case QMetaType::UChar:
        return varByte;
    case QMetaType::UShort:
        return varWord;
    case QMetaType::UInt:
        return varLongWord;
    case QMetaType::Long:
        // The size of long depends on the platform: 8 bytes on 64-bit Linux, 4 on Windows.
        return sizeof(long) == 8 ? varInt64 : varInteger;
    case QMetaType::LongLong:
        return varInt64;
    case QMetaType::ULong:
        return sizeof(unsigned long) == 8 ? varUInt64 : varLongWord;
    case QMetaType::ULongLong:
        return varUInt64;
    case QMetaType::QString:
    case QMetaType::QChar:
        return varUString;
    case QMetaType::QByteArray:
        return varArrayOfByte;
    default:
        // Types without a code of their own, such as QUuid, end here; VarToStr then uses
        // QVariant's own text for them.
        return varUnknown;
    }
}

bool TryStrToBool(const QString &AText, bool &AValue)
{
    const QString text = AText.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        AValue = true;
        return true;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        AValue = false;
        return true;
    }
    // AValue is left alone when this fails. "0" reads as false, "-1" and "0.5" as true.
    double number = 0;
    if (!TInvariantConvertion::Instance().TryStrToFloat(text, number))
        return false;
    AValue = number != 0;
    return true;
}

bool VarSameValue(const QVariant &A, const QVariant &B)
{
    // Null is settled first because VarToStr gives an empty text for it, which would make Null
    // equal to "".
    const bool nullA = VarIsNull(A);
    const bool nullB = VarIsNull(B);
    if (nullA || nullB)
        return nullA == nullB;

    const quint16 typeA = VarType(A);
    const quint16 typeB = VarType(B);
    // Large integers would lose digits as doubles.
    if (VarTypeIsInteger(typeA) && VarTypeIsInteger(typeB)) {
        if (typeA == varUInt64 || typeB == varUInt64) {
            bool okA = false;
            bool okB = false;
            const qulonglong a = A.toULongLong(&okA);
            const qulonglong b = B.toULongLong(&okB);
            return okA && okB && a == b;
        }
        // Both sides fit qint64 here, so 9007199254740993 and 9007199254740992 stay different; as
        // doubles they would be equal.
        return A.toLongLong() == B.toLongLong();
    }
    // A date against a text is not caught here or by the number test; it is compared by its ISO
    // text, so 2023-07-15 equals "2023-07-15".
    if (IsDateType(A) && IsDateType(B))
        return AsDateTime(A) == AsDateTime(B);

    // Two texts compare as texts; a text against a number compares as a number when it reads
    // as one.
    double a = 0;
    double b = 0;
    // The number 1 equals the text "1.0", but the texts "1" and "1.0" differ.
    if ((typeA != varUString || typeB != varUString) && NumericValue(A, a) && NumericValue(B, b))
        return a == b;
    return VarToStr(A) == VarToStr(B);
}

QString VarToStr(const QVariant &V)
{
    switch (VarType(V)) {
    case varNull:
        return QString();
    case varBoolean:
        return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case varSingle:
    case varDouble:
    case varCurrency:
        return qel::InvariantFloatText(V);
    case varDate:
        // One type code covers three Qt types, so the actual type decides the form: date alone,
        // time alone or both. Qt::ISODate prints whole seconds and leaves out milliseconds.
        if (V.metaType().id() == QMetaType::QDate)
            return V.toDate().toString(Qt::ISODate);
        if (V.metaType().id() == QMetaType::QTime)
            return V.toTime().toString(Qt::ISODate);
        return V.toDateTime().toString(Qt::ISODate);
    default:
        return V.toString();
    }
}
} // namespace qel

bool VarTypeIsInteger(quint16 AType)
{
    // The range test relies on the codes 16 to 21 being integers without a gap. Booleans pass
    // neither this test nor the float one, so callers that accept them check separately.
    return AType == qel::varSmallint || AType == qel::varInteger ||
           (AType >= qel::varShortInt && AType <= qel::varUInt64);
}

bool VarTypeIsFloat(quint16 AType)
{
    return AType == qel::varSingle || AType == qel::varDouble || AType == qel::varCurrency;
}

qint32 VarToIntDef(const QVariant &V, qint32 ADefault)
{
    const quint16 type = qel::VarType(V);
    switch (type) {
    case qel::varNull:
    case qel::varEmpty:
        return ADefault;
    case qel::varSmallint:
    case qel::varInteger:
    case qel::varShortInt:
    case qel::varByte:
    case qel::varWord:
        return V.toInt();
    case qel::varLongWord: {
        // Beyond the 32-bit range the text no longer reads as one.
        const uint value = V.toUInt();
        return value <= uint(INT32_MAX) ? qint32(value) : ADefault;
    }
    default: {
        bool ok = false;
        // Wider integers, floats and texts are read through their text: the double 3.0 prints as
        // "3" and gives 3, while 3.7, a Boolean or a value beyond 32 bits gives the default.
        const qint32 value = qel::VarToStr(V).trimmed().toInt(&ok, 10);
        return ok ? value : ADefault;
    }
    }
}

double VarToFloatDef(const QVariant &V, double ADefault)
{
    const quint16 type = qel::VarType(V);
    if (VarTypeIsInteger(type) || VarTypeIsFloat(type))
        return V.toDouble();
    if (type == qel::varUString) {
        double value = 0;
        return TInvariantConvertion::Instance().TryStrToFloat(V.toString(), value) ? value
                                                                                   : ADefault;
    }
    // Null, Booleans, dates and bytes end here.
    return ADefault;
}

bool VarToBoolDef(const QVariant &V, bool ADefault)
{
    const quint16 type = qel::VarType(V);
    if (type == qel::varBoolean)
        return V.toBool();
    // The default travels as 1 or 0, so a number VarToIntDef cannot read ends as ADefault: the
    // double 0.5 gives the default, while 2 gives true.
    if (VarTypeIsInteger(type) || VarTypeIsFloat(type))
        return VarToIntDef(V, ADefault ? 1 : 0) != 0;
    if (type == qel::varUString) {
        bool value = false;
        return qel::TryStrToBool(V.toString(), value) ? value : ADefault;
    }
    return ADefault;
}
