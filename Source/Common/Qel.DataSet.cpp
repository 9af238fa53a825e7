/*
 * Holds rows in memory with one current row, converts values to each field's storage type on the
 * way in, and reports changes to observers and event handlers. A field object stores no value:
 * reads and writes go through the data set to the current row's slot at the field's index. A
 * change runs from Edit, Insert or Append through SetValue to Post or Cancel, and moving to
 * another row first posts a modified row or cancels an untouched one. The open, post and delete
 * hooks do nothing here, so a class with real storage overrides them. Observer messages pass
 * through Notify, which holds them back while controls are disabled until EnableControls sends a
 * summary.
 */
#include "Qel.DataSet.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDateTime>

#include "Qel.SysUtils.h"

namespace {
// Null means an invalid variant or one marked null; an empty string is a value and does not count
// as null.
bool IsNullValue(const QVariant &V)
{
    return !V.isValid() || V.isNull();
}

// Boolean is deliberately not in the list: the converters below test for it before they ask this.
bool IsNumericVariant(const QVariant &V)
{
    switch (V.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// AOut is meaningful only when the result is true. Text must be a whole decimal number once
// trimmed, so " 12 " gives 12 while "12.5" fails.
bool ToInt64(const QVariant &V, qint64 &AOut)
{
    if (V.typeId() == QMetaType::Bool) {
        AOut = V.toBool() ? 1 : 0;
        return true;
    }
    if (V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Float) {
        const double d = V.toDouble();
        // A fraction is refused rather than rounded: 3.0 gives 3, 3.5 fails. The 9.0e18 bound lies
        // just under the qint64 limit of about 9.22e18, which keeps the cast below defined;
        // infinity and NaN are refused as well.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e18)
            return false;
        AOut = static_cast<qint64>(d);
        return true;
    }
    if (V.typeId() == QMetaType::ULongLong || V.typeId() == QMetaType::ULong) {
        // Without this check an unsigned value above the signed maximum would turn negative in the
        // cast.
        if (V.toULongLong() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return false;
        AOut = static_cast<qint64>(V.toULongLong());
        return true;
    }
    if (IsNumericVariant(V)) {
        AOut = V.toLongLong();
        return true;
    }
    if (V.typeId() == QMetaType::QString || V.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        AOut = V.toString().trimmed().toLongLong(&ok);
        return ok;
    }
    return false;
}

// Accepts the same source kinds as ToInt64 but allows fractions. Integers beyond 2^53 can lose
// their last digits, since a double cannot hold them all.
bool ToDouble(const QVariant &V, double &AOut)
{
    if (V.typeId() == QMetaType::Bool) {
        AOut = V.toBool() ? 1 : 0;
        return true;
    }
    if (IsNumericVariant(V)) {
        AOut = V.toDouble();
        return true;
    }
    if (V.typeId() == QMetaType::QString || V.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        AOut = V.toString().trimmed().toDouble(&ok); // "." as decimal separator
        return ok;
    }
    return false;
}

// Numbers and text follow different rules: any nonzero number is true, but text must be "true",
// "false", "1" or "0". The number 2 therefore gives true while the text "2" fails. Byte arrays are
// refused here, unlike in the two converters above.
bool ToBool(const QVariant &V, bool &AOut)
{
    if (V.typeId() == QMetaType::Bool) {
        AOut = V.toBool();
        return true;
    }
    if (IsNumericVariant(V)) {
        AOut = V.toDouble() != 0;
        return true;
    }
    if (V.typeId() == QMetaType::QString) {
        const QString s = V.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")) {
            AOut = true;
            return true;
        }
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
            s == QLatin1String("0")) {
            AOut = false;
            return true;
        }
    }
    return false;
}

// Supplies the wording for the conversion error in SetCurrentValue; kinds without a phrase of
// their own share "text".
QString TypeText(TFieldType AType)
{
    if (qel::IsIntegerFieldType(AType))
        return QStringLiteral("integer");
    if (qel::IsFloatFieldType(AType))
        return QStringLiteral("floating point");
    if (AType == TFieldType::ftBoolean)
        return QStringLiteral("Boolean");
    return QStringLiteral("text");
}

// Two nulls are equal whatever their types, and a null differs from every value. QVariant compares
// numbers across types, so int 5 equals double 5.0; a caller that cares about the stored type must
// compare typeId as well.
bool SameValue(const QVariant &A, const QVariant &B)
{
    const bool an = IsNullValue(A), bn = IsNullValue(B);
    if (an || bn)
        return an == bn;
    return A == B;
}
} // namespace

namespace qel {
bool IsStringFieldType(TFieldType AType)
{
    switch (AType) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
        return true;
    default:
        return false;
    }
}

bool IsIntegerFieldType(TFieldType AType)
{
    switch (AType) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint:
        return true;
    default:
        return false;
    }
}

bool IsFloatFieldType(TFieldType AType)
{
    switch (AType) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// Brings a value to the one type its field kind stores, so rows hold uniform types: "42" for
// ftInteger becomes the int 42. On false AResult is left untouched. Null is accepted for every
// kind and becomes an invalid variant; whether a field may be null is checked in Post.
bool CoerceFieldValue(TFieldType AType, const QVariant &AValue, QVariant &AResult)
{
    if (IsNullValue(AValue)) {
        AResult = QVariant();
        return true;
    }
    if (IsStringFieldType(AType)) {
        if (AValue.typeId() == QMetaType::QString) {
            AResult = AValue;
            return true;
        }
        if (AValue.typeId() == QMetaType::QByteArray) {
            AResult = QString::fromUtf8(AValue.toByteArray());
            return true;
        }
        if (!AValue.canConvert<QString>())
            return false;
        AResult = AValue.toString();
        return true;
    }
    if (IsIntegerFieldType(AType)) {
        qint64 v = 0;
        if (!ToInt64(AValue, v))
            return false;
        if (AType == TFieldType::ftLargeint) {
            AResult = v;
            return true;
        }
        // The range depends on the field kind although all three are stored as int: 40000 fits
        // ftWord but not ftSmallint, and -1 fits ftSmallint but not ftWord.
        const qint64 lo = AType == TFieldType::ftSmallint ? -32768
                          : AType == TFieldType::ftWord   ? 0
                                                          : std::numeric_limits<int>::min();
        const qint64 hi = AType == TFieldType::ftSmallint ? 32767
                          : AType == TFieldType::ftWord   ? 65535
                                                          : std::numeric_limits<int>::max();
        if (v < lo || v > hi)
            return false;
        AResult = static_cast<int>(v);
        return true;
    }
    if (IsFloatFieldType(AType)) {
        double v = 0;
        if (!ToDouble(AValue, v))
            return false;
        AResult = v;
        return true;
    }
    if (AType == TFieldType::ftBoolean) {
        bool v = false;
        if (!ToBool(AValue, v))
            return false;
        AResult = v;
        return true;
    }
    if (AType == TFieldType::ftBlob) {
        // Bytes are kept as they are and text becomes UTF-8, which is how AsString turns them
        // back. Other types are refused.
        if (AValue.typeId() == QMetaType::QByteArray) {
            AResult = AValue;
            return true;
        }
        if (AValue.typeId() != QMetaType::QString)
            return false;
        AResult = AValue.toString().toUtf8();
        return true;
    }
    AResult = AValue; // date and time kinds, variants
    return true;
}
} // namespace qel

// ---------------------------------------------------------------------------------------------

TQelField::TQelField(TQelDataSet *ADataSet, const QString &AName, TFieldType AType, int ASize,
                     int AIndex)
    : FDataSet(ADataSet), FFieldName(AName), FDataType(AType), FSize(ASize), FIndex(AIndex)
{
}

// The result follows the cursor, so the same field object gives another value after a move. It is
// null when the data set is closed or has no current row.
QVariant TQelField::Value() const
{
    return FDataSet->CurrentValue(FIndex);
}

// Throws unless the data set is in edit or insert state, the field is writable and the value
// converts.
void TQelField::SetValue(const QVariant &AValue)
{
    FDataSet->SetCurrentValue(this, AValue);
}

bool TQelField::IsNull() const
{
    return IsNullValue(Value());
}

// Null and an empty string both come back empty, so use IsNull to tell them apart. "True" and
// "False" are spelt here because QVariant would give lower case; ToBool ignores case, so the text
// can be written back to a Boolean field.
QString TQelField::AsString() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return QString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

bool TQelField::HasDisplayForm() const
{
    return !FDisplayFormat.isEmpty() || FDataType == TFieldType::ftDateTime;
}

// Takes the value as an argument instead of reading the current row, so any row can be formatted
// without moving the cursor. The first form that fits wins: date and time, then the number format,
// then Boolean words, then plain text.
QString TQelField::DisplayText(const QVariant &AValue) const
{
    if (IsNullValue(AValue))
        return QString();
    if (FDataType == TFieldType::ftDateTime) {
        // The value is parsed as ISO text and shown in local time: a stamp ending in "Z" is
        // shifted, one without an offset is taken as local already. Text that does not parse falls
        // through to the steps below.
        const QDateTime moment = QDateTime::fromString(AValue.toString(), Qt::ISODateWithMs);
        if (moment.isValid())
            return TFormatConverter().DateTimeToStr(moment.toLocalTime());
    }
    bool isNumber = false;
    const double number = AValue.toDouble(&isNumber);
    if (!FDisplayFormat.isEmpty() && isNumber)
        return TFormatConverter().FormatCurr(FDisplayFormat, number);
    if (AValue.typeId() == QMetaType::Bool)
        return AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return AValue.toString();
}

int TQelField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    // The value is read at 64 bits first, since a direct cast would silently cut 3000000000 down
    // to a wrong number.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EQelDataSetError(
            QStringLiteral("Value of field '%1' is out of the integer range").arg(FFieldName));
    return static_cast<int>(v);
}

// Null reads as 0, as it does in AsFloat, and as false in AsBoolean; only a value that is present
// but does not convert throws.
qint64 TQelField::AsLargeInt() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return 0;
    qint64 out = 0;
    if (!ToInt64(v, out))
        throw EQelDataSetError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                                   .arg(v.toString(), FFieldName));
    return out;
}

double TQelField::AsFloat() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return 0;
    double out = 0;
    if (!ToDouble(v, out))
        throw EQelDataSetError(
            QStringLiteral("'%1' is not a valid floating point value for field '%2'")
                .arg(v.toString(), FFieldName));
    return out;
}

bool TQelField::AsBoolean() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return false;
    bool out = false;
    if (!ToBool(v, out))
        throw EQelDataSetError(QStringLiteral("'%1' is not a valid Boolean value for field '%2'")
                                   .arg(v.toString(), FFieldName));
    return out;
}

// ---------------------------------------------------------------------------------------------

TQelDataSet::TQelDataSet() = default;

TQelDataSet::~TQelDataSet()
{
    // Observers are called on a copy because one may remove itself in answer, which would change
    // the list under the loop. The call bypasses Notify so that it goes out even while controls
    // are disabled.
    const auto observers = FObservers;
    for (IQelDataSetObserver *o : observers)
        o->DataSetNotify(this, TDataSetNotification{TKind::Destroyed, -1});
}

// Names are unique without regard to case, so "Name" and "NAME" clash. The set must be closed
// because each row holds one value per field, by index. The data set owns the returned field; the
// pointer lasts until ClearFields or a rebuild in SetFieldDefs.
TQelField *TQelDataSet::AddField(const QString &AName, TFieldType AType, int ASize)
{
    if (Active())
        throw EQelDataSetError(
            QStringLiteral("Cannot add field '%1' to an open dataset").arg(AName));
    const QString key = AName.toLower();
    if (AName.isEmpty() || FFieldIndex.contains(key))
        throw EQelDataSetError(QStringLiteral("Duplicate or empty field name '%1'").arg(AName));
    const int index = FieldCount();
    FFields.push_back(std::unique_ptr<TQelField>(new TQelField(this, AName, AType, ASize, index)));
    FFieldIndex.insert(key, index);
    FFieldNames.insert(AName, index);
    return FFields.back().get();
}

// Destroys the field objects, so pointers obtained earlier become invalid.
void TQelDataSet::ClearFields()
{
    if (Active())
        throw EQelDataSetError(QStringLiteral("Cannot change the fields of an open dataset"));
    FFields.clear();
    FFieldIndex.clear();
    FFieldNames.clear();
}

// Name, kind and order must all match, with case, for the fields to survive; a different size is
// just copied over. On a rebuild, properties set on the old field objects, such as a display
// format, go with them. Repeated names are allowed here, unlike in AddField.
void TQelDataSet::SetFieldDefs(const std::vector<TFieldDef> &ADefs)
{
    // Keep field objects whose name and kind are unchanged, so pointers held by callers stay
    // valid across a reopen of the same query.
    bool same = ADefs.size() == FFields.size();
    for (size_t i = 0; same && i < ADefs.size(); ++i)
        same = ADefs[i].Name == FFields[i]->FieldName() && ADefs[i].Type == FFields[i]->DataType();
    if (same) {
        for (size_t i = 0; i < ADefs.size(); ++i)
            FFields[i]->FSize = ADefs[i].Size;
        return;
    }
    FFields.clear();
    FFieldIndex.clear();
    FFieldNames.clear();
    for (const TFieldDef &d : ADefs) {
        const int index = FieldCount();
        FFields.push_back(
            std::unique_ptr<TQelField>(new TQelField(this, d.Name, d.Type, d.Size, index)));
        // Insert replaces an earlier entry with the same key: for columns "id" and "ID" at 0 and
        // 1, the index ends at 1.
        FFieldIndex.insert(d.Name.toLower(), index);
    }
    // A name that comes twice without regard to case finds its last column, spelt either way.
    for (const auto &f : FFields)
        FFieldNames.insert(f->FieldName(), FFieldIndex.value(f->FieldName().toLower()));
}

TQelField *TQelDataSet::Field(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FieldCount())
        throw EQelDataSetError(QStringLiteral("Field index %1 out of range").arg(AIndex));
    return FFields[AIndex].get();
}

// Tries the exact spelling first, which spares the common case a lower-case copy of the name, then
// the case-blind index. Returns null when neither has it; FieldByName throws instead.
TQelField *TQelDataSet::FindField(const QString &AName) const
{
    auto it = FFieldNames.constFind(AName);
    if (it == FFieldNames.constEnd()) {
        it = FFieldIndex.constFind(AName.toLower());
        if (it == FFieldIndex.constEnd())
            return nullptr;
    }
    return FFields[it.value()].get();
}

TQelField *TQelDataSet::FieldByName(const QString &AName) const
{
    TQelField *f = FindField(AName);
    if (!f)
        throw EQelDataSetError(QStringLiteral("Field '%1' not found").arg(AName));
    return f;
}

QStringList TQelDataSet::FieldNames() const
{
    QStringList names;
    for (const auto &f : FFields)
        names << f->FieldName();
    return names;
}

void TQelDataSet::CheckActive() const
{
    if (!Active())
        throw EQelDataSetError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

bool TQelDataSet::IsEditing() const
{
    return FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert;
}

void TQelDataSet::SetState(TDataSetState AState)
{
    if (FState == AState)
        return;
    // The state is stored before the event fires, so a handler sees the new one.
    FState = AState;
    Fire(FOnStateChange);
}

void TQelDataSet::Fire(const TDataSetNotifyEvent &AEvent)
{
    if (AEvent)
        AEvent(this);
}

// Does nothing when already open. Observers get their reset pair around the load, and the current
// row is announced only after the reset has closed and the rows are in place.
void TQelDataSet::Open()
{
    if (Active())
        return;
    Notify(TKind::BeginReset);
    // Loading goes into a local list, so a load that throws leaves FRows as it was.
    std::vector<TQelRecord> rows;
    try {
        DoOpenData(rows);
    } catch (...) {
        // The reset was already announced and must be closed on failure too, or observers would
        // wait in it for good.
        Notify(TKind::EndReset);
        throw;
    }
    FRows = std::move(rows);
    FCurrent = FRows.empty() ? -1 : 0;
    FModified = false;
    SetState(TDataSetState::dsBrowse);
    UpdateEdges();
    // UpdateEdges clears both flags when there are rows; a fresh open stands at the start, so FBof
    // is set again after it.
    FBof = true;
    Notify(TKind::EndReset);
    Notify(TKind::CurrentChanged, FCurrent);
    DataChanged(nullptr);
    Fire(FAfterOpen);
    Fire(FAfterScroll);
}

// An edit in progress is dropped, not posted. FBeforeClose fires while the rows and the edit are
// still there, so a handler can still act on them.
void TQelDataSet::Close()
{
    if (!Active())
        return;
    Fire(FBeforeClose);
    Notify(TKind::BeginReset);
    FRows.clear();
    FCurrent = -1;
    FModified = false;
    FEof = FBof = true;
    DoCloseData();
    SetState(TDataSetState::dsInactive);
    Notify(TKind::EndReset);
    DataChanged(nullptr);
}

void TQelDataSet::SetActive(bool AValue)
{
    AValue ? Open() : Close();
}

// Without an override the data set opens with no rows and works purely in memory.
void TQelDataSet::DoOpenData(std::vector<TQelRecord> &)
{
}

// Post calls this before it leaves edit state, so throwing refuses the post and keeps the edit
// open. The new record can be altered here, and what is written to it stays in the row. The old
// record is null for an insert.
void TQelDataSet::DoPostRecord(bool, const TQelRecord *, TQelRecord &)
{
}

// Called before the row leaves memory, so throwing keeps it.
void TQelDataSet::DoDeleteRecord(const TQelRecord &)
{
}

// A row being inserted is not counted until it is posted: with three stored rows and an insert
// open, FRows holds four and this returns 3.
int TQelDataSet::RecordCount() const
{
    if (!Active())
        return 0;
    return static_cast<int>(FRows.size()) - (FState == TDataSetState::dsInsert ? 1 : 0);
}

// Counts from 1, with 0 for closed or no current row, while FCurrent counts from 0 and uses -1.
int TQelDataSet::RecNo() const
{
    if (!Active() || FCurrent < 0)
        return 0;
    return FCurrent + 1;
}

void TQelDataSet::UpdateEdges()
{
    const bool empty = RecordCount() == 0;
    FEof = empty;
    FBof = empty;
}

// Any open edit is settled before the rows are counted, because cancelling an insert removes a row
// and posting one adds to the count. The target is clamped to the existing rows. The callers set
// FBof and FEof afterwards, since their meaning depends on the kind of move.
void TQelDataSet::MoveTo(int ARow, bool AFireIfSame)
{
    CheckActive();
    CheckBrowseMode();
    const int count = RecordCount();
    if (count == 0) {
        FEof = FBof = true;
        return;
    }
    ARow = std::clamp(ARow, 0, count - 1);
    if (ARow == FCurrent && !AFireIfSame)
        return;
    Fire(FBeforeScroll);
    FCurrent = ARow;
    Notify(TKind::CurrentChanged, FCurrent);
    DataChanged(nullptr);
    Fire(FAfterScroll);
}

// Both edge flags are cleared even when the first or last row is chosen; they tell of an attempt
// to pass an edge, not of the position.
void TQelDataSet::SetRecNo(int AValue)
{
    MoveTo(AValue - 1, false);
    FEof = FBof = RecordCount() == 0;
}

void TQelDataSet::First()
{
    MoveTo(0, true);
    FBof = true;
    FEof = RecordCount() == 0;
}

void TQelDataSet::Last()
{
    MoveTo(RecordCount() - 1, true);
    FEof = true;
    FBof = RecordCount() == 0;
}

// Returns how far the cursor really moved. With five rows and FCurrent at 3, MoveBy(3) stops at
// row 4, returns 1 and sets FEof. MoveBy(1) from there on row 3 lands on row 4 with FEof still
// false; only the next step, which moves 0, sets it. A loop that runs until end of file thus still
// visits the last row.
int TQelDataSet::MoveBy(int ADistance)
{
    CheckActive();
    CheckBrowseMode();
    const int count = RecordCount();
    if (count == 0 || ADistance == 0) {
        if (count == 0)
            FEof = FBof = true;
        return 0;
    }
    const int target = std::clamp(FCurrent + ADistance, 0, count - 1);
    const int moved = target - FCurrent;
    // MoveTo is skipped when the cursor is already at the edge, so no scroll events fire, yet the
    // flags below are still updated.
    if (moved != 0)
        MoveTo(target, false);
    FEof = ADistance > 0 && moved != ADistance;
    FBof = ADistance < 0 && moved != ADistance;
    return moved;
}

void TQelDataSet::Next()
{
    MoveBy(1);
}

void TQelDataSet::Prior()
{
    MoveBy(-1);
}

// All fields must match. A value missing from a short list counts as null, and null matches only
// null.
bool TQelDataSet::RowMatches(int ARow, const std::vector<TQelField *> &AFields,
                             const QVariantList &AValues, TLocateOptions AOptions) const
{
    for (size_t i = 0; i < AFields.size(); ++i) {
        const QVariant &stored = FRows[ARow].Values[AFields[i]->Index()];
        const QVariant wanted = i < static_cast<size_t>(AValues.size()) ? AValues[i] : QVariant();
        if (IsNullValue(wanted) || IsNullValue(stored)) {
            if (IsNullValue(wanted) != IsNullValue(stored))
                return false;
            continue;
        }
        if (qel::IsStringFieldType(AFields[i]->DataType()) ||
            stored.typeId() == QMetaType::QString) {
            const QString s = stored.toString(), w = wanted.toString();
            const Qt::CaseSensitivity cs =
                (AOptions & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // With both options set, stored "Smith" matches wanted "sm"; with neither, the whole
            // text must be equal.
            if ((AOptions & loPartialKey) ? !s.startsWith(w, cs) : s.compare(w, cs) != 0)
                return false;
            continue;
        }
        QVariant coerced;
        // The wanted value takes the field's own type first, so the text "5" finds the integer 5.
        // One that cannot be converted is simply no match, not an error.
        if (!qel::CoerceFieldValue(AFields[i]->DataType(), wanted, coerced) ||
            !SameValue(coerced, stored))
            return false;
    }
    return true;
}

// Scans from the first row and stops at the first match. Without a match the cursor stays where it
// is, but an open edit has already been posted or cancelled. An unknown field name throws.
bool TQelDataSet::Locate(const QString &AKeyFields, const QVariant &AKeyValues,
                         TLocateOptions AOptions)
{
    CheckActive();
    CheckBrowseMode();
    std::vector<TQelField *> fields;
    for (const QString &name : AKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(FieldByName(name.trimmed()));
    if (fields.empty())
        return false;
    // A single field takes the value as it is; several fields, as in "Id;Name", need a list in the
    // same order.
    const QVariantList values = fields.size() == 1 ? QVariantList{AKeyValues} : AKeyValues.toList();
    const int count = RecordCount();
    for (int row = 0; row < count; ++row) {
        if (RowMatches(row, fields, values, AOptions)) {
            MoveTo(row, false);
            FEof = FBof = false;
            return true;
        }
    }
    return false;
}

QVariant TQelDataSet::CurrentValue(int AField) const
{
    if (!Active() || FCurrent < 0 || FCurrent >= static_cast<int>(FRows.size()))
        return QVariant();
    return FRows[FCurrent].Values[AField];
}

// Reads any row without moving the cursor and gives null, not an error, for an index out of range.
QVariant TQelDataSet::RowValue(int ARow, int AField) const
{
    if (ARow < 0 || ARow >= RowCount() || AField < 0 || AField >= FieldCount())
        return QVariant();
    return FRows[ARow].Values[AField];
}

// Every check comes before the slot is touched, so a refused value leaves the row and FModified
// unchanged.
void TQelDataSet::SetCurrentValue(TQelField *AField, const QVariant &AValue)
{
    if (!IsEditing())
        throw EQelDataSetError(QStringLiteral("Dataset not in edit or insert mode"));
    if (AField->ReadOnly())
        throw EQelDataSetError(
            QStringLiteral("Field '%1' cannot be modified").arg(AField->FieldName()));
    QVariant coerced;
    if (!qel::CoerceFieldValue(AField->DataType(), AValue, coerced))
        throw EQelDataSetError(
            QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                .arg(AValue.toString(), TypeText(AField->DataType()), AField->FieldName()));
    QVariant &slot = FRows[FCurrent].Values[AField->Index()];
    // Writing the same value again is not a change: FModified stays as it was, so leaving an
    // otherwise untouched row cancels the edit instead of posting it. The type is compared too
    // because QVariant treats equal numbers of different types as equal.
    if (SameValue(slot, coerced) && slot.typeId() == coerced.typeId())
        return;
    slot = coerced;
    FModified = true;
    Notify(TKind::RowChanged, FCurrent);
    DataChanged(AField);
}

// Every move, Locate and insert passes through here. If Post throws, the exception stops the
// caller before it moves, and the edit stays open on its row.
void TQelDataSet::CheckBrowseMode()
{
    CheckActive();
    if (IsEditing()) {
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TQelDataSet::Edit()
{
    CheckActive();
    if (IsEditing())
        return;
    // With no row to edit, the call starts an insert instead.
    if (RecordCount() == 0) {
        Insert();
        return;
    }
    if (FReadOnly)
        throw EQelDataSetError(QStringLiteral("Cannot modify a read-only dataset"));
    Fire(FBeforeEdit);
    // The copy must be taken before any field changes: Cancel and Delete restore it, and Post
    // hands it to DoPostRecord as the old record.
    FEditBackup = FRows[FCurrent];
    FModified = false;
    SetState(TDataSetState::dsEdit);
    Fire(FAfterEdit);
}

void TQelDataSet::Insert()
{
    DoInsertAppend(false);
}

void TQelDataSet::Append()
{
    DoInsertAppend(true);
}

void TQelDataSet::DoInsertAppend(bool AAppend)
{
    CheckActive();
    CheckBrowseMode();
    if (FReadOnly)
        throw EQelDataSetError(QStringLiteral("Cannot modify a read-only dataset"));
    Fire(FBeforeInsert);
    Fire(FBeforeScroll);
    // Insert puts the new row at the current one and pushes that down; Append, or no current row,
    // puts it at the end. With three rows and FCurrent at 1, Insert gives 1 and Append gives 3.
    const int row = AAppend || FCurrent < 0 ? static_cast<int>(FRows.size()) : FCurrent;
    Notify(TKind::BeginInsertRow, row);
    TQelRecord record;
    // Every field needs a slot, since later code indexes Values by field without a check; new
    // slots start out null.
    record.Values.resize(FFields.size());
    FRows.insert(FRows.begin() + row, std::move(record));
    FRowBeforeInsert = FCurrent;
    FCurrent = row;
    FState = TDataSetState::dsInsert; // state event after the row exists
    Notify(TKind::EndInsertRow, row);
    Notify(TKind::CurrentChanged, FCurrent);
    Fire(FOnStateChange);
    try {
        // The handler can set default values, as the state is already insert. If it throws, the
        // half-made row is taken out again.
        Fire(FOnNewRecord);
    } catch (...) {
        Cancel();
        throw;
    }
    // Defaults set by the handler do not count as a user's change, so a new row left untouched is
    // cancelled rather than posted.
    FModified = false;
    FEof = FBof = false;
    DataChanged(nullptr);
    Fire(FAfterInsert);
    Fire(FAfterScroll);
}

void TQelDataSet::Post()
{
    CheckActive();
    if (!IsEditing())
        throw EQelDataSetError(QStringLiteral("Dataset not in edit or insert mode"));
    // Fires before the check for required fields, which lets a handler fill them in.
    Fire(FBeforePost);
    for (const auto &f : FFields) {
        if (f->Required() && IsNullValue(FRows[FCurrent].Values[f->Index()]))
            throw EQelDataSetError(
                QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
    }
    const bool inserted = FState == TDataSetState::dsInsert;
    // This runs while the state is still edit or insert, so if it throws the typed values remain
    // and can be corrected or cancelled.
    DoPostRecord(inserted, inserted ? nullptr : &FEditBackup, FRows[FCurrent]);
    FEditBackup = TQelRecord();
    FModified = false;
    SetState(TDataSetState::dsBrowse);
    UpdateEdges();
    Notify(TKind::RowChanged, FCurrent);
    DataChanged(nullptr);
    Fire(FAfterPost);
}

// Does nothing when no edit is open, so cleanup paths can call it without asking first.
void TQelDataSet::Cancel()
{
    if (!IsEditing())
        return;
    Fire(FBeforeCancel);
    if (FState == TDataSetState::dsInsert) {
        const int row = FCurrent;
        // The insert ends before anyone hears of the row's removal: an observer that moves the
        // cursor in answer (a grid whose current row goes) must not end it a second time, which
        // would take away the row that was current before the insert.
        FState = TDataSetState::dsBrowse;
        Notify(TKind::BeginRemoveRow, row);
        FRows.erase(FRows.begin() + row);
        const int count = static_cast<int>(FRows.size());
        // After an Append with FCurrent at 1 and the new row at 3, the cursor returns to 1. After
        // an Insert at 1 the saved row is not below the new one, so the cursor stays at 1, where
        // the pushed-down row is back in place.
        int back = FRowBeforeInsert >= 0 && FRowBeforeInsert < row ? FRowBeforeInsert : row;
        FCurrent = count == 0 ? -1 : std::min(back, count - 1);
        Notify(TKind::EndRemoveRow, row);
        Notify(TKind::CurrentChanged, FCurrent);
        Fire(FOnStateChange);
    } else {
        FRows[FCurrent] = FEditBackup;
        FEditBackup = TQelRecord();
        SetState(TDataSetState::dsBrowse);
        Notify(TKind::RowChanged, FCurrent);
    }
    FModified = false;
    UpdateEdges();
    DataChanged(nullptr);
    Fire(FAfterCancel);
}

// During an insert there is no stored row yet, so deleting just cancels it.
void TQelDataSet::Delete()
{
    CheckActive();
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (RecordCount() == 0)
        throw EQelDataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (FReadOnly)
        throw EQelDataSetError(QStringLiteral("Cannot modify a read-only dataset"));
    if (FState == TDataSetState::dsEdit) {
        FRows[FCurrent] = FEditBackup; // the stored row is what gets deleted
        FEditBackup = TQelRecord();
        FModified = false;
        SetState(TDataSetState::dsBrowse);
    }
    Fire(FBeforeDelete);
    Fire(FBeforeScroll);
    const int row = FCurrent;
    // Storage goes first: if this throws, no row has been removed and observers have heard of no
    // removal.
    DoDeleteRecord(FRows[row]);
    Notify(TKind::BeginRemoveRow, row);
    FRows.erase(FRows.begin() + row);
    const int count = static_cast<int>(FRows.size());
    // The following row moves up under the cursor; deleting the last of three rows, at 2, leaves
    // the cursor at 1.
    FCurrent = count == 0 ? -1 : std::min(row, count - 1);
    Notify(TKind::EndRemoveRow, row);
    Notify(TKind::CurrentChanged, FCurrent);
    FEof = FBof = count == 0;
    DataChanged(nullptr);
    Fire(FAfterDelete);
    Fire(FAfterScroll);
}

// Values go to the fields in index order. Surplus values are ignored, and fields without one keep
// null or the default from FOnNewRecord. They pass through SetValue, so a read-only field or an
// unsuitable value throws, and the new row is then withdrawn.
void TQelDataSet::AppendRecord(const QVariantList &AValues)
{
    Append();
    try {
        for (int i = 0; i < AValues.size() && i < FieldCount(); ++i)
            FFields[i]->SetValue(AValues[i]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// Clears the rows in memory only; DoDeleteRecord is not called for them. The data set stays open,
// and an edit is cancelled first so that its state does not outlive its row.
void TQelDataSet::EmptyDataSet()
{
    CheckActive();
    Cancel();
    Notify(TKind::BeginReset);
    FRows.clear();
    FCurrent = -1;
    FEof = FBof = true;
    Notify(TKind::EndReset);
    DataChanged(nullptr);
}

// Calls nest; only the EnableControls that brings the count back to zero sends what was held back.
void TQelDataSet::DisableControls()
{
    ++FDisableCount;
}

void TQelDataSet::EnableControls()
{
    if (FDisableCount == 0)
        return;
    if (--FDisableCount > 0)
        return;
    const bool reset = FResetPending, data = FDataPending, current = FCurrentPending,
               change = FChangePending;
    // The flags are cleared before anything is sent, so changes made by an observer in answer are
    // recorded anew and not wiped out afterwards.
    FResetPending = FDataPending = FCurrentPending = FChangePending = false;
    const auto observers = FObservers;
    auto send = [&](TKind AKind, int ARow) {
        for (IQelDataSetObserver *o : observers)
            if (std::find(FObservers.begin(), FObservers.end(), o) != FObservers.end())
                o->DataSetNotify(this, TDataSetNotification{AKind, ARow});
    };
    // A reset already makes observers read all rows again, so the data message is sent only
    // without one. The current row must follow a reset, even if it did not move.
    if (reset)
        send(TKind::EndReset, -1);
    else if (data)
        send(TKind::AllRowsChanged, -1);
    if (reset || current)
        send(TKind::CurrentChanged, FCurrent);
    if (change && FOnDataChange)
        FOnDataChange(this, nullptr);
}

// Only the outermost batch reaches DoBeginBatch, however deep the calls nest.
void TQelDataSet::BeginBatch()
{
    DisableControls();
    if (FBatchCount++ == 0)
        DoBeginBatch();
}

void TQelDataSet::EndBatch()
{
    if (FBatchCount == 0)
        return;
    // The batch work ends before controls come back on, so observers react to the finished result.
    if (--FBatchCount == 0)
        DoEndBatch();
    EnableControls();
}

// Null and repeated observers are ignored, so one RemoveObserver is enough. Only the pointer is
// kept, so an observer must remove itself before it is destroyed.
void TQelDataSet::AddObserver(IQelDataSetObserver *AObserver)
{
    if (AObserver && std::find(FObservers.begin(), FObservers.end(), AObserver) == FObservers.end())
        FObservers.push_back(AObserver);
}

void TQelDataSet::RemoveObserver(IQelDataSetObserver *AObserver)
{
    FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), AObserver),
                     FObservers.end());
}

// While controls are disabled, messages shrink to flags: fifty field changes become one
// AllRowsChanged, and any insert or removal becomes a single reset.
void TQelDataSet::Notify(TKind AKind, int ARow)
{
    if (FDisableCount > 0) {
        switch (AKind) {
        case TKind::BeginReset:
        case TKind::BeginInsertRow:
        case TKind::BeginRemoveRow:
            // The first change of the row set while controls are off opens one reset that
            // EnableControls closes, so observers never see rows change without notice.
            if (!FResetPending) {
                FResetPending = true;
                const auto observers = FObservers;
                for (IQelDataSetObserver *o : observers)
                    o->DataSetNotify(this, TDataSetNotification{TKind::BeginReset, -1});
            }
            break;
        case TKind::RowChanged:
        case TKind::AllRowsChanged:
            FDataPending = true;
            break;
        case TKind::CurrentChanged:
            FCurrentPending = true;
            break;
        // The End messages are dropped here, because EnableControls closes the one reset with its
        // own EndReset.
        default:
            break;
        }
        return;
    }
    // The loop runs on a copy because observers may add or remove others while being called; the
    // lookup skips one that was removed meanwhile.
    const auto observers = FObservers;
    for (IQelDataSetObserver *o : observers)
        if (std::find(FObservers.begin(), FObservers.end(), o) != FObservers.end())
            o->DataSetNotify(this, TDataSetNotification{AKind, ARow});
}

// A null field means that more than one field may have changed. Which field it was is lost while
// controls are disabled, and EnableControls then fires the event once with null.
void TQelDataSet::DataChanged(TQelField *AField)
{
    if (FDisableCount > 0) {
        FChangePending = true;
        return;
    }
    if (FOnDataChange)
        FOnDataChange(this, AField);
}
