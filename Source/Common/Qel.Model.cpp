/*
 * Passes both forms of Refresh to DoRefresh, the plain one with empty arguments, and reads typed
 * values out of name/value arguments. Each ParseArgsValue overload hands the shared Parse a
 * converter that accepts only matching variant types, so a value of the wrong type counts as
 * missing. The caller's variable is written only on success and can therefore hold a default
 * beforehand.
 */
#include "Qel.Model.h"

#include <limits>

TModelAbstract::TModelAbstract() = default;
TModelAbstract::~TModelAbstract() = default;

void TModelAbstract::Refresh()
{
    DoRefresh(TModelArgs());
}

void TModelAbstract::Refresh(const TModelArgs &Args)
{
    DoRefresh(Args);
}

namespace {
// The type is checked first because toBool would also convert other types, such as a non-zero
// number to true.
bool AsBool(const QVariant &V, bool &AOut)
{
    if (V.typeId() != QMetaType::Bool)
        return false;
    AOut = V.toBool();
    return true;
}

bool AsInt(const QVariant &V, int &AOut)
{
    qint64 value = 0;
    switch (V.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::LongLong:
    case QMetaType::Long:
        value = V.toLongLong();
        break;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Checked before the cast: the largest 64-bit unsigned value would turn into -1 and pass
        // the range check below.
        if (V.toULongLong() > static_cast<quint64>(std::numeric_limits<int>::max()))
            return false;
        value = static_cast<qint64>(V.toULongLong());
        break;
    default:
        return false;
    }
    // Refuses what int cannot hold, such as 3000000000, instead of wrapping it.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    AOut = static_cast<int>(value);
    return true;
}

bool AsText(const QVariant &V, QString &AOut)
{
    if (V.typeId() != QMetaType::QString)
        return false;
    AOut = V.toString();
    return true;
}

bool AsTextList(const QVariant &V, QStringList &AOut)
{
    if (V.typeId() == QMetaType::QStringList) {
        AOut = V.toStringList();
        return true;
    }
    if (V.typeId() != QMetaType::QVariantList)
        return false;
    // Collected apart, so one item that is not text refuses the whole list and leaves AOut alone.
    // An empty list is accepted.
    QStringList list;
    for (const QVariant &item : V.toList()) {
        if (item.typeId() != QMetaType::QString)
            return false;
        list << item.toString();
    }
    AOut = list;
    return true;
}

// Takes the first pair with this name that converts. A failed conversion does not end the search:
// reading an int from ("Id", "7"), ("Id", 8) skips the text and gives 8.
template <class T, class F>
bool Parse(const TModelArgs &Args, const QString &AKey, T &AValue, F AConvert)
{
    for (const auto &[name, value] : Args) {
        if (name != AKey)
            continue;
        T converted{};
        if (AConvert(value, converted)) {
            AValue = converted;
            return true;
        }
    }
    return false;
}
} // namespace

bool TModelParams::ParseArgsValue(const TModelArgs &Args, const QString &AKey, bool &AValue)
{
    return Parse(Args, AKey, AValue, AsBool);
}

bool TModelParams::ParseArgsValue(const TModelArgs &Args, const QString &AKey, int &AValue)
{
    return Parse(Args, AKey, AValue, AsInt);
}

bool TModelParams::ParseArgsValue(const TModelArgs &Args, const QString &AKey, QString &AValue)
{
    return Parse(Args, AKey, AValue, AsText);
}

bool TModelParams::ParseArgsValue(const TModelArgs &Args, const QString &AKey, QStringList &AValue)
{
    return Parse(Args, AKey, AValue, AsTextList);
}

// Returns an empty string when the key is missing or its value is not text; the overloads that
// return bool tell these cases from a text that is really empty.
QString TModelParams::ParseArgsValue(const TModelArgs &Args, const QString &AKey)
{
    QString value;
    ParseArgsValue(Args, AKey, value);
    return value;
}
