/*
 * Provides the text, number formatting, path, file and version helpers that the rest of the
 * program calls, on top of Qt. Format walks a format string, takes arguments from a variant list
 * and hands each one to a small number-to-text function; TVersion uses it to print, and StrSplit
 * to parse. Many of the file functions pass names through ExtendedLengthPath before touching the
 * disk. Two pieces of state are shared, the interface caster map and the data root override, each
 * guarded by its own mutex. Conversion problems are raised as EConvertError and failed copies as
 * EInOutError, while most other helpers report through their return value.
 */
#include "Qel.SysUtils.h"

#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>

// ---------------------------------------------------------------------------------------------
// Interfaces
namespace qel {
namespace {
// Guards the map returned by Casters(). std::mutex has a constexpr constructor, so it is ready
// before any static initialiser runs.
std::mutex GCastersLock;
// The map is a function-local static, built on first use, so code that registers a caster during
// static initialisation finds it constructed whatever the link order. Callers must hold
// GCastersLock for as long as they use the returned reference.
std::map<QUuid, TInterfaceCaster> &Casters()
{
    static std::map<QUuid, TInterfaceCaster> casters;
    return casters;
}
} // namespace

// Registering the same GUID again replaces the earlier caster. Text that QUuid cannot parse yields
// the null id, which is then also the key and the return value.
QUuid RegisterInterfaceCaster(const QString &AGuidText, TInterfaceCaster ACaster)
{
    const QUuid id = QUuid::fromString(AGuidText);
    std::lock_guard lock(GCastersLock);
    Casters()[id] = std::move(ACaster);
    return id;
}

// Answers false both for a null object and for a GUID nobody has registered; otherwise the
// registered caster decides.
bool QueryInterface(const QUuid &AGuid, const IInterface *AObject)
{
    if (!AObject)
        return false;
    // The caster is copied out so that it runs with the lock released. std::mutex is not
    // recursive, so a caster that called QueryInterface or RegisterInterfaceCaster itself would
    // otherwise deadlock.
    TInterfaceCaster caster;
    {
        std::lock_guard lock(GCastersLock);
        const auto it = Casters().find(AGuid);
        if (it == Casters().end())
            return false;
        caster = it->second;
    }
    return caster(AObject);
}

// QUuid writes its hex digits in lower case, hence the conversion.
QString GuidToString(const QUuid &AGuid)
{
    return AGuid.toString(QUuid::WithBraces).toUpper();
}

// Falls back to the raw type_info name when demangling fails, so the result is still usable as a
// label.
QString ClassNameOf(const std::type_info &AType)
{
    int status = 0;
    char *name = abi::__cxa_demangle(AType.name(), nullptr, nullptr, &status);
    const QString result = QString::fromUtf8(status == 0 && name ? name : AType.name());
    // __cxa_demangle allocates its result with malloc and leaves it to the caller to free. The
    // text has been copied into the QString by now, and freeing null after a failure does nothing.
    std::free(name);
    return result;
}
} // namespace qel

// ---------------------------------------------------------------------------------------------
// Format
namespace {
// The noreturn attribute matters to Format: its default case and its final else branches rely on
// control not coming back from here.
[[noreturn]] void FormatError(const QString &AFormat)
{
    throw EConvertError(QStringLiteral("Format '") + AFormat +
                        QStringLiteral("' invalid or incompatible with argument"));
}

[[noreturn]] void ArgumentMissing(const QString &AFormat)
{
    throw EConvertError(QStringLiteral("No argument for format '") + AFormat + QStringLiteral("'"));
}

// Bool, plain char and QChar are missing from the list, so Format rejects them for integer
// specifiers instead of converting them.
bool IsIntegerType(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Lets HexText keep unsigned values away from the signed conversion, which cannot hold the upper
// half of the 64-bit range.
bool IsUnsignedType(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Decides how many bits a negative number shows when it is printed as unsigned or hex. Long counts
// as 64-bit here.
bool Is64BitType(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Integers do not qualify, so Format with "%f" and an int argument raises an error; callers must
// pass a double or float.
bool IsFloatType(const QVariant &AValue)
{
    return AValue.typeId() == QMetaType::Double || AValue.typeId() == QMetaType::Float;
}

bool IsStringType(const QVariant &AValue)
{
    return AValue.typeId() == QMetaType::QString || AValue.typeId() == QMetaType::QByteArray ||
           AValue.typeId() == QMetaType::QChar;
}

// "d.ddd" with APrecision significant digits and the exponent "E+ddd".
QString ExponentText(double AValue, int APrecision, int AMinExpDigits)
{
    // The 'e' format counts digits after the point, so one is subtracted for the digit before it.
    // With 12345.678, precision 4 and three exponent digits, this gives "1.235e+04" and the
    // function ends with "1.235E+004".
    QString text = QString::number(AValue, 'e', qMax(0, APrecision - 1));
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text; // inf, nan
    const QString mantissa = text.left(e);
    QString exp = text.mid(e + 1);
    const QChar sign = exp[0];
    exp = exp.mid(1);
    // Extra leading zeros are dropped first, then the exponent is padded up to the minimum. It can
    // therefore grow past AMinExpDigits but is not cut below its real value.
    while (exp.size() > AMinExpDigits && exp.startsWith(QLatin1Char('0')))
        exp.remove(0, 1);
    while (exp.size() < AMinExpDigits)
        exp.prepend(QLatin1Char('0'));
    return mantissa + QLatin1Char('E') + sign + exp;
}

// Works on the magnitude and puts the sign back at the end, so the grouping code sees digits only.
// With two decimals and thousands, -1234567.891 becomes "-1,234,567.89".
QString FixedText(double AValue, int ADecimals, bool AThousands)
{
    QString text = QString::number(std::fabs(AValue), 'f', ADecimals);
    if (AThousands) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        const QString intPart = dot < 0 ? text : text.left(dot);
        const QString rest = dot < 0 ? QString() : text.mid(dot);
        text = qel::InsertThousandsSeparator(intPart, QLatin1Char(',')) + rest;
    }
    // The minus is kept only if a non-zero digit survived rounding: -0.001 with two decimals gives
    // "0.00", not "-0.00".
    const bool negative = AValue < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QStringLiteral("-") + text : text;
}

// Unsigned 64-bit values are printed directly because they may not fit into qint64.
QString IntegerText(const QVariant &AValue, bool AUnsigned)
{
    if (AValue.typeId() == QMetaType::ULongLong || AValue.typeId() == QMetaType::ULong)
        return QString::number(AValue.toULongLong());
    const qint64 v = AValue.toLongLong();
    // A negative value printed as unsigned shows its two's complement at the argument's width: an
    // int of -1 gives 4294967295, a 64-bit -1 gives 18446744073709551615. Types narrower than int
    // are widened to 32 bits.
    if (AUnsigned && v < 0)
        return QString::number(Is64BitType(AValue) ? quint64(v) : quint64(quint32(qint32(v))));
    return QString::number(v);
}

QString HexText(const QVariant &AValue)
{
    if (IsUnsignedType(AValue))
        return QString::number(AValue.toULongLong(), 16).toUpper();
    const qint64 v = AValue.toLongLong();
    if (v >= 0)
        return QString::number(v, 16).toUpper();
    // Same width rule as IntegerText: an int of -1 becomes FFFFFFFF, a 64-bit -1 becomes sixteen F
    // digits.
    const quint64 bits = Is64BitType(AValue) ? quint64(v) : quint64(quint32(qint32(v)));
    return QString::number(bits, 16).toUpper();
}
} // namespace

namespace qel {
// Expects bare digits, since a sign or decimal point would be counted as a digit and shift the
// groups. A null separator switches grouping off.
QString InsertThousandsSeparator(const QString &ADigits, QChar ASeparator)
{
    if (ASeparator.isNull())
        return ADigits;
    QString out;
    const int n = int(ADigits.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes in wherever the number of digits still to come is a multiple of three.
        // For "1234567" that is at i = 1 and i = 4, giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            out += ASeparator;
        out += ADigits[i];
    }
    return out;
}

// Shortest of fixed and scientific with APrecision significant digits, trailing zeros dropped.
QString GeneralFloatText(double AValue, int APrecision, QChar ADecimal, int AMinExpDigits)
{
    if (std::isnan(AValue))
        return QStringLiteral("NAN");
    if (std::isinf(AValue))
        return AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Zero has to leave here because log10(0) is minus infinity, which cannot be converted to int
    // below.
    if (AValue == 0)
        return QStringLiteral("0");
    // For values of 1 and above this is the count of digits before the point: 1234.5 gives 4.
    // Small values give zero or less, for example -1 for 0.05.
    const int exponent = int(std::floor(std::log10(std::fabs(AValue)))) + 1;
    QString text;
    // Scientific form is used when the integer part needs more digits than the precision allows,
    // or when the value is tiny. 123456 at precision 4 has exponent 6 and becomes 1.235E+005 with
    // three exponent digits.
    if (exponent > APrecision || std::fabs(AValue) < 0.00001) {
        text = ExponentText(AValue, APrecision, AMinExpDigits);
        const qsizetype e = text.indexOf(QLatin1Char('E'));
        QString mantissa = text.left(e);
        if (mantissa.contains(QLatin1Char('.'))) {
            while (mantissa.endsWith(QLatin1Char('0')))
                mantissa.chop(1);
            if (mantissa.endsWith(QLatin1Char('.')))
                mantissa.chop(1);
        }
        text = mantissa + text.mid(e);
    } else {
        text = QString::number(AValue, 'g', APrecision);
        // The 'g' format switches to an exponent earlier than the rule above, for example at
        // 0.00002. Such values are printed again in fixed form: with precision 15 the exponent is
        // -4, so 19 decimals keep all 15 significant digits and the zeros are trimmed afterwards.
        if (text.contains(QLatin1Char('e')))
            text = QString::number(AValue, 'f', qMax(0, APrecision - exponent));
        // Trimming is allowed only after a decimal point; without this check 100 would shrink to
        // 1.
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    // Done last, because the trimming above looks for '.' and not for the caller's decimal
    // character.
    text.replace(QLatin1Char('.'), ADecimal);
    return text;
}

} // namespace qel

// Each specifier has the form %[index:][-][width][.precision]type, with the type letter in either
// case and %% standing for a percent sign. A malformed specifier, an argument of the wrong type or
// a missing argument raises EConvertError. Surplus arguments are ignored.
QString Format(const QString &AFormat, const QVariantList &AArgs)
{
    QString out;
    out.reserve(AFormat.size() + 16);
    int argIndex = 0;
    const qsizetype n = AFormat.size();
    qsizetype i = 0;

    // Arguments are consumed in order through argIndex. An explicit index moves that position for
    // the following specifiers too, so "%1:s %s" takes arguments 1 and 2, counted from zero.
    auto nextArg = [&]() -> const QVariant & {
        if (argIndex < 0 || argIndex >= AArgs.size())
            ArgumentMissing(AFormat);
        return AArgs[argIndex++];
    };
    // Reads a width, index or precision, either as digits or as '*', which takes the number from
    // the argument list. "%*d" therefore uses two arguments, the width first and then the value.
    // Returns false without moving i when neither is present.
    auto readNumber = [&](int &AValue) -> bool {
        if (i < n && AFormat[i] == QLatin1Char('*')) {
            ++i;
            const QVariant &arg = nextArg();
            if (!IsIntegerType(arg))
                FormatError(AFormat);
            AValue = arg.toInt();
            return true;
        }
        if (i < n && AFormat[i].isDigit()) {
            qint64 value = 0;
            while (i < n && AFormat[i].isDigit()) {
                value = value * 10 + AFormat[i].digitValue();
                // Checked after each digit, so a long run of digits is rejected before it can
                // overflow and the cast to int stays in range.
                if (value > 1000000)
                    FormatError(AFormat);
                ++i;
            }
            AValue = int(value);
            return true;
        }
        return false;
    };

    while (i < n) {
        const QChar c = AFormat[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < n && AFormat[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // A leading number can be an argument index or a width, and only a following ':' tells
        // which. After an index, haveNumber is cleared so that a minus sign and a width can still
        // be read.
        int number = 0;
        bool haveNumber = readNumber(number);
        if (haveNumber && i < n && AFormat[i] == QLatin1Char(':')) {
            argIndex = number;
            ++i;
            haveNumber = false;
        }
        bool left = false;
        if (!haveNumber && i < n && AFormat[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = 0;
        if (haveNumber)
            width = number;
        else if (readNumber(number))
            width = number;
        // Only '*' can deliver a negative width, and it means left alignment: -8 pads on the right
        // up to eight characters.
        if (width < 0) {
            left = true;
            width = -width;
        }
        // -1 means no precision was given, and each type then applies its own default. A bare '.'
        // means 0, so "%f" prints two decimals and "%.f" none. A negative precision from '*' acts
        // like a missing one.
        int precision = -1;
        if (i < n && AFormat[i] == QLatin1Char('.')) {
            ++i;
            if (!readNumber(precision))
                precision = 0;
        }
        // The text ended inside a specifier, as in "50%", so there is no type letter to read.
        if (i >= n)
            FormatError(AFormat);
        const QChar type = AFormat[i].toLower();
        ++i;

        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            const QVariant &arg = nextArg();
            if (!IsIntegerType(arg))
                FormatError(AFormat);
            text = IntegerText(arg, type == QLatin1Char('u'));
            // The sign is taken off while padding so that the zeros land between it and the
            // digits: "%.5d" with -42 gives "-00042".
            const bool negative = text.startsWith(QLatin1Char('-'));
            if (negative)
                text.remove(0, 1);
            while (text.size() < precision)
                text.prepend(QLatin1Char('0'));
            if (negative)
                text.prepend(QLatin1Char('-'));
            break;
        }
        case 'x': {
            const QVariant &arg = nextArg();
            if (!IsIntegerType(arg))
                FormatError(AFormat);
            text = HexText(arg);
            while (text.size() < precision)
                text.prepend(QLatin1Char('0'));
            break;
        }
        case 'e': {
            const QVariant &arg = nextArg();
            if (!IsFloatType(arg))
                FormatError(AFormat);
            // Precision here is the total number of significant digits, not the decimals, and is
            // held between 1 and 18.
            text = ExponentText(arg.toDouble(), precision < 0 ? 15 : qBound(1, precision, 18), 3);
            break;
        }
        case 'f':
        case 'n': {
            const QVariant &arg = nextArg();
            if (!IsFloatType(arg))
                FormatError(AFormat);
            // Here precision is the number of decimals, at most 18. 'n' differs from 'f' only in
            // the thousands separators.
            text = FixedText(arg.toDouble(), precision < 0 ? 2 : qMin(precision, 18),
                             type == QLatin1Char('n'));
            break;
        }
        case 'g': {
            const QVariant &arg = nextArg();
            if (!IsFloatType(arg))
                FormatError(AFormat);
            text = qel::GeneralFloatText(
                arg.toDouble(), precision < 0 ? 15 : qBound(1, precision, 18), QLatin1Char('.'), 3);
            break;
        }
        case 'm': {
            const QVariant &arg = nextArg();
            if (!IsFloatType(arg))
                FormatError(AFormat);
            const double v = arg.toDouble();
            const QString amount =
                FixedText(std::fabs(v), precision < 0 ? 2 : qMin(precision, 18), true);
            // The sign goes before the currency symbol, which is why FixedText is given the
            // magnitude: -1234.5 becomes "-$1,234.50".
            text = (v < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + amount;
            break;
        }
        case 'p': {
            const QVariant &arg = nextArg();
            // Accepts a void pointer or an integer and pads to 16 hex digits, the full width of a
            // 64-bit address.
            quint64 address = 0;
            if (arg.typeId() == QMetaType::VoidStar)
                address = quint64(reinterpret_cast<quintptr>(arg.value<void *>()));
            else if (IsIntegerType(arg))
                address = arg.toULongLong();
            else
                FormatError(AFormat);
            text = QString::number(address, 16).toUpper().rightJustified(16, QLatin1Char('0'));
            break;
        }
        case 's': {
            const QVariant &arg = nextArg();
            // Numbers are not converted to text; passing one to "%s" raises the format error.
            if (!IsStringType(arg))
                FormatError(AFormat);
            text = arg.typeId() == QMetaType::QByteArray ? QString::fromUtf8(arg.toByteArray())
                                                         : arg.toString();
            // For strings, precision is a maximum length: "%.3s" with "abcdef" gives "abc".
            if (precision >= 0 && text.size() > precision)
                text.truncate(precision);
            break;
        }
        default:
            FormatError(AFormat);
        }
        // Width is a minimum, applied after precision. Longer text passes through uncut.
        if (text.size() < width)
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        out += text;
    }
    return out;
}

// For callers such as message output that prefer an unformatted text to an exception: when Format
// throws a std::exception, AFormat comes back with its placeholders still in it.
QString SafeFormat(const QString &AFormat, const QVariantList &AArgs)
{
    try {
        return Format(AFormat, AArgs);
    } catch (const std::exception &) {
        return AFormat;
    }
}

// ---------------------------------------------------------------------------------------------
// Text helpers
QString StrTrim(const QString &AText)
{
    qsizetype b = 0, e = AText.size();
    while (b < e && AText[b].unicode() <= 32)
        ++b;
    while (e > b && AText[e - 1].unicode() <= 32)
        --e;
    return AText.mid(b, e - b);
}

QString StrTrimChar(const QString &AText, QChar AChar)
{
    qsizetype b = 0, e = AText.size();
    while (b < e && AText[b] == AChar)
        ++b;
    while (e > b && AText[e - 1] == AChar)
        --e;
    return AText.mid(b, e - b);
}

// AChars is a set, not a prefix: "//./a" with "/." leaves "a".
QString StrTrimStartChars(const QString &AText, const QString &AChars)
{
    qsizetype b = 0;
    while (b < AText.size() && AChars.contains(AText[b]))
        ++b;
    return AText.mid(b);
}

bool StrIsEmpty(const QString &AText)
{
    return AText.isEmpty();
}
QString StrIfEmpty(const QString &AText, const QString &ADefault)
{
    return AText.isEmpty() ? ADefault : AText;
}
bool StrEquals(const QString &A, const QString &B)
{
    return A == B;
}

// Uses the collation rules of the current locale, so the order can differ between systems. Only
// the sign of the result has a meaning.
int StrCompare(const QString &A, const QString &B, bool AIgnoreCase)
{
    if (AIgnoreCase)
        return QString::localeAwareCompare(StrLower(A), StrLower(B));
    return QString::localeAwareCompare(A, B);
}

// Compares the spelling alone and does not look at the disk: "Data" and "data" match, while
// "a/../b" and "b" do not.
bool SamePath(const QString &A, const QString &B)
{
    return StrCompare(StrTrim(A), StrTrim(B), true) == 0;
}

bool StrContains(const QString &AText, const QString &ASubText)
{
    return AText.contains(ASubText, Qt::CaseSensitive);
}

// An empty prefix matches any text. Ignoring case goes through StrCompare and so follows the
// locale, while the exact mode compares code units.
bool StrStartsWith(const QString &AText, const QString &APrefix, bool AIgnoreCase)
{
    if (!AIgnoreCase)
        return AText.startsWith(APrefix);
    return AText.size() >= APrefix.size() &&
           StrCompare(AText.left(APrefix.size()), APrefix, true) == 0;
}

bool StrEndsWith(const QString &AText, const QString &ASuffix, bool AIgnoreCase)
{
    if (!AIgnoreCase)
        return AText.endsWith(ASuffix);
    return AText.size() >= ASuffix.size() &&
           StrCompare(AText.right(ASuffix.size()), ASuffix, true) == 0;
}

// The case-sensitive search uses plain equality instead of StrCompare, so collation rules play no
// part in it.
bool StrInArray(const QString &AText, const QStringList &AArray, bool AIgnoreCase)
{
    for (const QString &item : AArray)
        if (AIgnoreCase ? StrCompare(AText, item, true) == 0 : AText == item)
            return true;
    return false;
}

QString StrLower(const QString &AText)
{
    return QLocale().toLower(AText);
}
QString StrUpper(const QString &AText)
{
    return QLocale().toUpper(AText);
}

namespace qel {
// Changes A to Z only and leaves accented and other letters as they are, so the result does not
// depend on the locale.
QString AsciiLower(const QString &AText)
{
    QString result = AText;
    for (QChar &c : result)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return result;
}

QString AsciiUpper(const QString &AText)
{
    QString result = AText;
    for (QChar &c : result)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return result;
}
} // namespace qel

QString StrLowerUnderscore(const QString &AText)
{
    return qel::AsciiLower(AText).replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Only the first code unit is changed; the rest keeps its case.
QString StrCapitalize(const QString &AText)
{
    if (AText.isEmpty())
        return AText;
    return StrUpper(AText.left(1)) + AText.mid(1);
}

// Removes a single occurrence at most, whereas StrTrimChar strips whole runs from both ends.
QString StrRemoveLeadingChar(const QString &AText, QChar AChar)
{
    return AText.startsWith(AChar) ? AText.mid(1) : AText;
}

QString StrRemovePrefix(const QString &AText, const QString &APrefix, bool AIgnoreCase)
{
    return StrStartsWith(AText, APrefix, AIgnoreCase) ? AText.mid(APrefix.size()) : AText;
}

// With AIgnoreCase an existing suffix keeps its own case: "A.TXT" with ".txt" is returned
// unchanged.
QString StrEnsureSuffix(const QString &AText, const QString &ASuffix, bool AIgnoreCase)
{
    return StrEndsWith(AText, ASuffix, AIgnoreCase) ? AText : AText + ASuffix;
}

// Loops because joined texts can begin with more than one byte order mark.
QString StrRemoveBOM(const QString &AText)
{
    qsizetype b = 0;
    while (b < AText.size() && AText[b] == QChar(0xFEFF))
        ++b;
    return AText.mid(b);
}

// Text already longer than ALength is returned whole, not cut.
QString StrPadLeft(const QString &AText, int ALength, QChar AChar)
{
    return AText.rightJustified(ALength, AChar, false);
}

QString StrJoin(const QStringList &AArray, const QString &ASeparator)
{
    return AArray.join(ASeparator);
}

// The separator appears only between two non-empty texts, so building up a list from an empty
// start leaves no stray separator.
QString StrJoinNonEmpty(const QString &A, const QString &ASeparator, const QString &B)
{
    if (!A.isEmpty() && !B.isEmpty())
        return A + ASeparator + B;
    return A.isEmpty() ? B : A;
}

// The line break is CR LF on every platform.
QString StrAddLine(const QString &A, const QString &B)
{
    return StrJoinNonEmpty(A, QStringLiteral("\r\n"), B);
}

// Each character of ASeparators splits on its own. Empty parts are kept, so positions stay
// meaningful: "a,,b" gives "a", "" and "b". The result has at least one element, even for empty
// text.
QStringList StrSplit(const QString &AText, const QString &ASeparators)
{
    QStringList parts;
    QString current;
    for (const QChar c : AText) {
        if (ASeparators.contains(c)) {
            parts << current;
            current.clear();
        } else
            current += c;
    }
    parts << current;
    return parts;
}

QList<QChar> StrToChars(const QString &AText)
{
    return QList<QChar>(AText.begin(), AText.end());
}

QString ReplaceChar(const QString &AText, QChar AOld, QChar ANew)
{
    QString s = AText;
    return s.replace(AOld, ANew);
}

QString ReplaceAll(const QString &AText, const QString &AOld, const QString &ANew)
{
    // An empty search text would match at every position in QString::replace, so it is treated as
    // nothing to do.
    if (AOld.isEmpty())
        return AText;
    QString s = AText;
    return s.replace(AOld, ANew, Qt::CaseSensitive);
}

// AFlags is a bit mask of TReplaceFlag values. Without ReplaceAll only the first match is
// replaced.
QString StrReplace(const QString &AText, const QString &AOld, const QString &ANew, int AFlags)
{
    if (AOld.isEmpty())
        return AText;
    const Qt::CaseSensitivity cs =
        (AFlags & int(TReplaceFlag::IgnoreCase)) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (AFlags & int(TReplaceFlag::ReplaceAll)) {
        QString s = AText;
        return s.replace(AOld, ANew, cs);
    }
    const qsizetype pos = AText.indexOf(AOld, 0, cs);
    if (pos < 0)
        return AText;
    QString s = AText;
    return s.replace(pos, AOld.size(), ANew);
}

// Quote characters inside the text are doubled before the outer pair is added, so it's in single
// quotes becomes 'it''s'.
QString QuoteWith(const QString &AText, QChar AQuote)
{
    QString doubled = AText;
    doubled.replace(AQuote, QString(2, AQuote));
    return AQuote + doubled + AQuote;
}

QString QuotedText(const QString &AText)
{
    return QuoteWith(AText, QLatin1Char('\''));
}

QString RandomLetters(int ALength)
{
    QString s;
    for (int i = 0; i < ALength; ++i)
        s += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    return s;
}

// Each code unit outside ASCII letters, digits and underscore becomes one underscore, and a
// leading digit gets one in front: "2nd try" turns into "_2nd_try". Different inputs can give the
// same result, as "a-b" and "a b" do.
QString ToIdentifier(const QString &AText)
{
    if (AText.isEmpty())
        return QStringLiteral("_");
    QString s;
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
        s += ok ? c : QLatin1Char('_');
    }
    if (s[0].unicode() >= '0' && s[0].unicode() <= '9')
        s.prepend(QLatin1Char('_'));
    return s;
}

// Replaces %NAME% tokens in a single pass, so percent signs inside an inserted value are not
// expanded again. Tokens whose variable is unset or empty stay as written, as do "%%" and a
// percent sign without a partner.
QString ExpandEnvironmentTokens(const QString &AText)
{
    QString out;
    qsizetype i = 0;
    while (i < AText.size()) {
        if (AText[i] == QLatin1Char('%')) {
            const qsizetype end = AText.indexOf(QLatin1Char('%'), i + 1);
            // A missing partner gives end = -1, which fails this test and the one for "%%", so the
            // percent sign is copied like any other character.
            if (end > i + 1) {
                const QString name = AText.mid(i + 1, end - i - 1);
                // Variable names are matched without regard to case, as on Windows.
                QString value;
                for (const QString &entry : QProcessEnvironment::systemEnvironment().keys())
                    if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                        // The lookup uses the spelling found in the environment, because reading a
                        // variable is case-sensitive on Unix.
                        value = qEnvironmentVariable(entry.toLocal8Bit().constData());
                        break;
                    }
                if (!value.isEmpty()) {
                    out += value;
                    i = end + 1;
                    continue;
                }
                out += AText.mid(i, end - i + 1);
                i = end + 1;
                continue;
            }
            if (end == i + 1) {
                out += QStringLiteral("%%");
                i = end + 1;
                continue;
            }
        }
        out += AText[i];
        ++i;
    }
    return out;
}

// Text with an offset keeps its instant, so 10:00+02:00 is 08:00 UTC. Text without one is taken as
// UTC. AReturnUTC selects only the zone of the result, not the instant.
QDateTime IsoTextToDateTime(const QString &AText, bool AReturnUTC)
{
    QDateTime dt = QDateTime::fromString(StrTrim(AText), Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // Text that can be read only as a date becomes midnight UTC; anything else raises
        // EConvertError.
        const QDate date = QDate::fromString(StrTrim(AText), Qt::ISODate);
        if (!date.isValid())
            throw EConvertError(QStringLiteral("'") + AText +
                                QStringLiteral("' is not a valid ISO 8601 date and time"));
        dt = QDateTime(date, QTime(0, 0), QTimeZone::utc());
    }
    // Qt marks a time without offset as local. setTimeZone relabels it and keeps the clock
    // reading, whereas toUTC here would shift it by the local offset.
    if (dt.timeSpec() == Qt::LocalTime)
        dt.setTimeZone(QTimeZone::utc());
    return AReturnUTC ? dt.toUTC() : dt.toLocalTime();
}

// Stores and returns the value in one expression, so a condition can test a result and keep it.
bool AssignResult(bool &AVar, bool AValue)
{
    AVar = AValue;
    return AValue;
}

// Turns Qt's "en_US" into "en-US". The C locale names no language and gives an empty string.
QString UserDefaultLocaleName()
{
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        return QString();
    return locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QRectF RectFromOriginSize(const QPointF &AOrigin, const QSizeF &ASize)
{
    return QRectF(AOrigin, ASize);
}

QSizeF GrowSize(const QSizeF &ASize, qreal ADeltaWidth, qreal ADeltaHeight)
{
    return QSizeF(ASize.width() + ADeltaWidth, ASize.height() + ADeltaHeight);
}

void DebugOutput(const QString &AText)
{
    // Text and line break go out in one fwrite call, so output from another thread does not land
    // between them.
    const QByteArray line = AText.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

// ---------------------------------------------------------------------------------------------
// Files and paths
namespace qel {
// 260 is the Windows MAX_PATH limit. Shorter paths stay as they are, and a path that already has
// the prefix is not given a second one, so repeated calls do no harm.
QString AddExtendedLengthPrefix(const QString &APath)
{
    static const QString prefix = QStringLiteral("\\\\?\\");
    if (APath.size() >= 260 && !APath.startsWith(prefix))
        return prefix + APath;
    return APath;
}
} // namespace qel

// Does nothing outside Windows, which lets the file functions below call it unconditionally.
QString ExtendedLengthPath(const QString &APath)
{
#ifdef Q_OS_WIN
    return qel::AddExtendedLengthPrefix(APath);
#else
    return APath;
#endif
}

// A folder of that name does not count as a file.
bool FileExistsLong(const QString &AFileName)
{
    const QFileInfo info(ExtendedLengthPath(AFileName));
    return info.exists() && !info.isDir();
}

// Tests the folder that would hold the file; the file itself need not exist.
bool FileFolderExists(const QString &AFileName)
{
    return QFileInfo(ExtendedLengthPath(AFileName)).absoluteDir().exists();
}

// Creates all missing parent folders of the file and also returns true when they already exist.
bool ForceFileFolder(const QString &AFileName)
{
    return QDir().mkpath(QFileInfo(ExtendedLengthPath(AFileName)).absolutePath());
}

bool DeleteFileLong(const QString &AFileName)
{
    return QFile::remove(ExtendedLengthPath(AFileName));
}

void CopyFileLong(const QString &ASource, const QString &ADest, bool AOverwrite)
{
    const QString source = ExtendedLengthPath(ASource);
    const QString dest = ExtendedLengthPath(ADest);
    // QFile::copy refuses to write over an existing file, so the destination has to be removed
    // first. Error messages use the caller's names, not the prefixed ones.
    if (QFileInfo::exists(dest)) {
        if (!AOverwrite)
            throw EInOutError(QStringLiteral("File exists: ") + ADest);
        if (!QFile::remove(dest))
            throw EInOutError(QStringLiteral("Cannot overwrite file: ") + ADest);
    }
    QFile file(source);
    if (!file.copy(dest))
        throw EInOutError(QStringLiteral("Cannot copy file ") + ASource + QStringLiteral(" to ") +
                          ADest + QStringLiteral(": ") + file.errorString());
}

// -1 stands for a missing file or a folder, which keeps it apart from 0 for an empty file.
qint64 FileSizeOf(const QString &AFileName)
{
    const QFileInfo info(ExtendedLengthPath(AFileName));
    return info.exists() && !info.isDir() ? info.size() : -1;
}

// Tries name.bad, then name.1.bad up to name.N.bad with N = AMaxCopies, and returns an empty
// string when all are taken. With AMaxCopies = 2 that makes three candidates. The name is only
// looked up, not reserved.
QString FreeDamagedName(const QString &AFileName, int AMaxCopies, const QStringList &ACompanions)
{
    // A candidate is free only if it also exists with none of the companion suffixes, so a file
    // and its companions can be renamed together under one name.
    const auto taken = [&ACompanions](const QString &AName) {
        if (QFileInfo::exists(AName))
            return true;
        for (const QString &suffix : ACompanions)
            if (QFileInfo::exists(AName + suffix))
                return true;
        return false;
    };
    QString name = AFileName + QStringLiteral(".bad");
    for (int number = 1; taken(name); ++number) {
        if (number > AMaxCopies)
            return QString();
        name = AFileName + QLatin1Char('.') + QString::number(number) + QStringLiteral(".bad");
    }
    return name;
}

// ATime is overwritten in every case and becomes invalid when the file is missing or the file
// system reports no creation time.
bool TryFileCreationTime(const QString &AFileName, QDateTime &ATime)
{
    const QFileInfo info(ExtendedLengthPath(AFileName));
    ATime = info.exists() ? info.birthTime() : QDateTime();
    return ATime.isValid();
}

QDateTime FileCreationTime(const QString &AFileName)
{
    QDateTime time;
    TryFileCreationTime(AFileName, time);
    return time;
}

// ADays may be fractional: 0.5 means twelve hours. A missing file is not fresh, while one with a
// modification time in the future has a negative age and passes for any ADays of zero or more.
bool IsFileFresh(const QString &AFileName, double ADays)
{
    const QFileInfo info(ExtendedLengthPath(AFileName));
    if (!info.exists())
        return false;
    const double age =
        double(info.lastModified().msecsTo(QDateTime::currentDateTime())) / 86400000.0;
    return age <= ADays;
}

// An empty folder gives the bare name, not "/name", which would point to the root.
QString PathJoin(const QString &AFolder, const QString &AName)
{
    if (AFolder.isEmpty())
        return AName;
    if (AFolder.endsWith(QLatin1Char('/')) || AFolder.endsWith(QDir::separator()))
        return AFolder + AName;
    return AFolder + QLatin1Char('/') + AName;
}

QString FileNameWithoutExt(const QString &APath)
{
    const QString name = QFileInfo(APath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes, so "a.tar.gz" gives "a.tar". A dot in first place does not
    // start an extension, which keeps ".profile" whole.
    return dot > 0 ? name.left(dot) : name;
}

// " TXT " becomes ".txt"; an empty extension stays empty instead of turning into a lone dot.
QString NormalizeExtension(const QString &AExt)
{
    const QString ext = StrLower(StrTrim(AExt));
    if (ext.isEmpty() || ext.startsWith(QLatin1Char('.')))
        return ext;
    return QLatin1Char('.') + ext;
}

// Expects the extension with its dot, as NormalizeExtension returns it: ".txt" gives "*.txt".
QString ExtensionMask(const QString &AExt)
{
    return QLatin1Char('*') + AExt;
}

// Tokens are expanded first because a variable may hold an absolute path. A path still relative
// after that is resolved against the current working directory.
QString ExpandPath(const QString &APath)
{
    return QFileInfo(ExpandEnvironmentTokens(APath)).absoluteFilePath();
}

// ---------------------------------------------------------------------------------------------
// TQelPath
namespace {
std::mutex GDataRootLock;
// Empty means no override. Read and written only under GDataRootLock.
QString GDataRootOverride;

QString WithDelimiter(const QString &APath)
{
    return APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/');
}
} // namespace

// Qt can tell the program's path only once a QCoreApplication exists. Before that, the Linux link
// /proc/self/exe is resolved instead, so the path functions also work early in startup.
QString TQelPath::AppFileName()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString TQelPath::AppFileNameOnly()
{
    return QFileInfo(AppFileName()).fileName();
}
QString TQelPath::AppDir()
{
    return WithDelimiter(QFileInfo(AppFileName()).absolutePath());
}

QString TQelPath::TempDir()
{
    // Resolves symbolic links. canonicalFilePath is empty for a folder that does not exist, in
    // which case the plain path is used.
    const QString dir = QFileInfo(QDir::tempPath()).canonicalFilePath();
    return WithDelimiter(dir.isEmpty() ? QDir::tempPath() : dir);
}

QString TQelPath::UserDocumentDir()
{
    return WithDelimiter(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// An existing AppData folder beside the program selects portable mode and wins over the user's
// data folder: for "/opt/app" that is "/opt/app/AppData/". Otherwise the result is user folder,
// company and product, with a trailing slash. Nothing is created here.
QString TQelPath::DataRootIn(const QString &AAppDir, const QString &AUserDataDir,
                             const QString &ACompanyName, const QString &AProductName)
{
    const QString portable = WithDelimiter(AAppDir) + QStringLiteral("AppData/");
    if (QFileInfo(portable).isDir())
        return portable;
    return WithDelimiter(AUserDataDir) + ACompanyName + QLatin1Char('/') + AProductName +
           QLatin1Char('/');
}

// An override replaces the whole path, company and product included. The folder is created on each
// call if it is missing, so callers can write to it straight away.
QString TQelPath::DataRoot(const QString &ACompanyName, const QString &AProductName)
{
    QString root;
    {
        std::lock_guard lock(GDataRootLock);
        root = GDataRootOverride;
    }
    if (root.isEmpty())
        root = DataRootIn(AppDir(),
                          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                          ACompanyName, AProductName);
    root = WithDelimiter(root);
    QDir().mkpath(root);
    return root;
}

// Affects later DataRoot calls only; paths already handed out do not change. An empty folder
// brings back the default.
void TQelPath::SetDataRootOverride(const QString &AFolder)
{
    std::lock_guard lock(GDataRootLock);
    GDataRootOverride = AFolder;
}

// ---------------------------------------------------------------------------------------------
// TVersion
TVersion TVersion::Create(int AMajor, int AMinor, int ARelease, int ABuild)
{
    return TVersion{AMajor, AMinor, ARelease, ABuild};
}

// Takes the first four parts and ignores the rest; missing parts are 0. Within a part all
// non-digits are dropped and the remaining digits joined, so "v1.2-beta3" is read as 1.23.0.0.
TVersion TVersion::Create(const QString &AVersion)
{
    const QStringList parts = StrSplit(AVersion, QStringLiteral(".,:"));
    int values[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        QString digits;
        for (const QChar c : parts[i])
            if (c.unicode() >= '0' && c.unicode() <= '9')
                digits += c;
        bool ok = false;
        // toInt fails both for a part without digits and for a number too large for int; either
        // one counts as 0.
        const int value = digits.toInt(&ok);
        values[i] = ok ? value : 0;
    }
    return Create(values[0], values[1], values[2], values[3]);
}

// A double cannot tell 1.10 from 1.1, so both give minor version 1. Use the text form for minor
// numbers that end in zero.
TVersion TVersion::CreateFromFloat(double AVersion)
{
    return Create(QString::number(AVersion, 'g', 15));
}

bool TVersion::IsEmpty() const
{
    return Major == 0 && Minor == 0 && Release == 0 && Build == 0;
}

// The first differing field decides, compared as a number, so 1.10 ranks above 1.9. Returns -1, 0
// or 1.
int TVersion::Compare(const TVersion &A, const TVersion &B)
{
    const int a[4] = {A.Major, A.Minor, A.Release, A.Build};
    const int b[4] = {B.Major, B.Minor, B.Release, B.Build};
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

QString TVersion::ToString() const
{
    if (Build != 0)
        return Format(QStringLiteral("%d.%d.%d.%d"), {Major, Minor, Release, Build});
    if (Release != 0)
        return Format(QStringLiteral("%d.%d.%d"), {Major, Minor, Release});
    return Format(QStringLiteral("%d.%d"), {Major, Minor});
}

// Only the running program's own file yields a real version; any other file, present or missing,
// gives Empty(). Canonical paths are compared so that a symbolic link to the program is recognised
// too.
TVersion TVersion::OfFile(const QString &AFileName)
{
    const QFileInfo info(ExtendedLengthPath(AFileName));
    if (!info.exists())
        return Empty();
    if (info.canonicalFilePath() == QFileInfo(TQelPath::AppFileName()).canonicalFilePath())
        return OfApp();
    return Empty();
}

TVersion TVersion::OfApp()
{
    // QEL_APP_VERSION must be defined as a string literal at build time, because QStringLiteral
    // accepts nothing else.
    return Create(QStringLiteral(QEL_APP_VERSION));
}
