/*
 * Holds rows of named variant values, tracks which values changed, and keeps such rows in lists
 * under text keys. A changed value marks its field and, through the owner pointer, its entity; a
 * list finds out whether it is modified by asking its entities. Entities own their fields and
 * lists own their entities, so the plain pointers handed out are valid only until the owner drops
 * the object. A deleted entity moves to a second dictionary and lives on there until Clear.
 */
#include "Qel.Entity.h"

#include <cstdio>

#include <QTimeZone>

#include "Qel.SQL.h"
#include "Qel.SysUtils.h"
#include "Qel.Variants.h"

namespace {
// Developer trace: standard error, never the user's log.
void Trace(const QString &AText)
{
    // The temporary UTF-8 array lives until the end of the full statement, so the pointer stays
    // valid during the call.
    std::fprintf(stderr, "%s\n", AText.toUtf8().constData());
}
} // namespace

// --- TEntityField ----------------------------------------------------------------------------

void TEntityField::Assign(const TEntityField &ASource)
{
    // The flag is taken over as it is and the owner is not told, unlike in SetValue.
    FValue = ASource.FValue;
    FIsModified = ASource.FIsModified;
}

TEntityField *TEntityField::SetFieldValue(const QVariant &AValue)
{
    FValue = AValue;
    return this;
}

void TEntityField::SetValue(const QVariant &AValue)
{
    // Writing an equal value leaves the flags alone. The comparison is with the current value, not
    // the first one: 5 changed to 7 and back to 5 still counts as modified.
    if (qel::VarSameValue(FValue, AValue))
        return;
    FValue = AValue;
    FIsModified = true;
    if (FOwner)
        FOwner->FIsModified = true;
}

quint16 TEntityField::ValueType() const
{
    return qel::VarType(FValue);
}

qint32 TEntityField::AsInteger() const
{
    return VarToIntDef(FValue, 0);
}

bool TEntityField::AsBoolean() const
{
    return VarToBoolDef(FValue, false);
}

QString TEntityField::AsString() const
{
    return qel::VarToStr(FValue);
}

double TEntityField::AsFloat() const
{
    return VarToFloatDef(FValue, 0);
}

QDateTime TEntityField::AsDate() const
{
    switch (FValue.metaType().id()) {
    case QMetaType::QDateTime:
        return FValue.toDateTime();
    case QMetaType::QDate:
        // A date without a time becomes midnight UTC of that day.
        return FValue.toDate().startOfDay(Qt::UTC);
    default:
        break;
    }
    // Only texts are parsed from here on; a number, a bare time or Null gives an invalid
    // date-time.
    if (qel::VarType(FValue) != qel::varUString)
        return QDateTime();
    const QString text = FValue.toString().trimmed();
    // Qt reads a text ending in Z as UTC and one without a zone as local time.
    QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!value.isValid())
        value = QDateTime::fromString(text, Qt::ISODate);
    return value;
}

QString TEntityField::AsSQLString() const
{
    const quint16 type = qel::VarType(FValue);
    if (type == qel::varBoolean)
        return FValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (VarTypeIsInteger(type))
        return FValue.toString();
    if (VarTypeIsFloat(type))
        return qel::InvariantFloatText(FValue);
    if (type == qel::varDate) {
        // The cache keeps dates as the store's ISO 8601 texts; a literal must compare equal.
        QString text;
        // A bare date or time is written without any zone shift. A date-time is moved to UTC first
        // and loses its milliseconds: 12:30 at +02:00 on 2024-03-05 gives '2024-03-05T10:30:00Z'.
        if (FValue.metaType().id() == QMetaType::QDate)
            text = FValue.toDate().toString(Qt::ISODate);
        else if (FValue.metaType().id() == QMetaType::QTime)
            text = FValue.toTime().toString(Qt::ISODate);
        else
            text = FValue.toDateTime().toUTC().toString(Qt::ISODate);
        return qel::QuotedWith(text, QLatin1Char('\''));
    }
    return qel::QuotedWith(AsString(), QLatin1Char('\''));
}

// --- TEntityBase -----------------------------------------------------------------------------

TEntityBase::TEntityBase(const TEntityBase &AEntity) : FTableName(AEntity.FTableName)
{
    // Inside a constructor this call reaches TEntityBase::Assign even for a descendant that
    // overrides it. FFields is still empty here, so no name can clash.
    Assign(AEntity);
}

std::unique_ptr<TEntityBase> TEntityBase::NewInstance() const
{
    // The new entity has no table name; whoever copies through it must set one.
    return std::make_unique<TEntityBase>();
}

void TEntityBase::Assign(const TEntityBase &ASource)
{
    for (const QString &name : ASource.FFields.Keys()) {
        // The copy gets this entity as owner, so later changes mark this one and not ASource. Only
        // fields are copied, not the table name. If a duplicate name raises, the fields added
        // before it stay.
        auto field = std::make_unique<TEntityField>(this);
        field->SetFieldValue(ASource.FFields.TryGetValue(name)->Value());
        FFields.Add(name, std::move(field));
    }
}

void TEntityBase::Clear()
{
    // Every field pointer obtained earlier is invalid after this. An exception while clearing is
    // traced and goes no further.
    FIsModified = false;
    try {
        FFields.Clear();
    } catch (const std::exception &e) {
        Trace(QStringLiteral("TFieldsListDic.ValueNotify error: ") + QString::fromUtf8(e.what()));
    }
}

TEntityField *TEntityBase::CreateField(const QString &AFieldName)
{
    // An existing field comes back with its value and flag untouched, so calling this twice is
    // harmless to the data.
    if (TEntityField *field = FFields.TryGetValue(AFieldName))
        return field;
    auto field = std::make_unique<TEntityField>(this);
    // Taken before the move, which leaves the unique pointer empty.
    TEntityField *result = field.get();
    FFields.Add(AFieldName, std::move(field));
    return result;
}

void TEntityBase::CopyField(const QString &AFieldName, const TEntityField &ASource)
{
    CreateField(AFieldName)->Assign(ASource);
}

bool TEntityBase::FindModifiedField(const QString &AFieldName, TEntityField *&AResultField) const
{
    TEntityField *field = FFields.TryGetValue(AFieldName);
    if (!field || !field->IsModified())
        return false;
    // Written only on success; on false the caller's pointer keeps its old content.
    AResultField = field;
    return true;
}

QString TEntityBase::ModifiedValueAsStringDef(const QString &AFieldName,
                                              const QString &ADefault) const
{
    TEntityField *field = nullptr;
    // The default stands for a field that is missing or unmodified, not for a Null value: a field
    // changed to Null gives its empty text.
    return FindModifiedField(AFieldName, field) ? field->AsString() : ADefault;
}

bool TEntityBase::ModifiedValueAsBooleanDef(const QString &AFieldName, bool ADefault) const
{
    TEntityField *field = nullptr;
    return FindModifiedField(AFieldName, field) ? field->AsBoolean() : ADefault;
}

qint32 TEntityBase::GetValueAsInteger(const QString &AFieldName) const
{
    // A missing field and a value that does not convert both give 0; FindField tells them apart.
    // The other getters work the same way with their own empty values.
    const TEntityField *field = FFields.TryGetValue(AFieldName);
    return field ? field->AsInteger() : 0;
}

bool TEntityBase::GetValueAsBoolean(const QString &AFieldName) const
{
    const TEntityField *field = FFields.TryGetValue(AFieldName);
    return field ? field->AsBoolean() : false;
}

QString TEntityBase::GetValueAsString(const QString &AFieldName) const
{
    const TEntityField *field = FFields.TryGetValue(AFieldName);
    return field ? field->AsString() : QString();
}

double TEntityBase::GetValueAsFloat(const QString &AFieldName) const
{
    const TEntityField *field = FFields.TryGetValue(AFieldName);
    return field ? field->AsFloat() : 0;
}

QDateTime TEntityBase::GetValueAsDate(const QString &AFieldName) const
{
    const TEntityField *field = FFields.TryGetValue(AFieldName);
    return field ? field->AsDate() : QDateTime();
}

void TEntityBase::SetValueAsInteger(const QString &AFieldName, qint32 AValue)
{
    if (TEntityField *field = FFields.TryGetValue(AFieldName))
        field->SetValue(QVariant::fromValue<qint32>(AValue));
}

void TEntityBase::SetValueAsBoolean(const QString &AFieldName, bool AValue)
{
    // Stored as the integer 1 or 0, not as a Boolean variant.
    if (TEntityField *field = FFields.TryGetValue(AFieldName))
        field->SetValue(QVariant::fromValue<qint32>(AValue ? 1 : 0));
}

void TEntityBase::SetValueAsString(const QString &AFieldName, const QString &AValue)
{
    if (TEntityField *field = FFields.TryGetValue(AFieldName))
        field->SetValue(AValue);
}

void TEntityBase::SetValueAsFloat(const QString &AFieldName, double AValue)
{
    if (TEntityField *field = FFields.TryGetValue(AFieldName))
        field->SetValue(AValue);
}

void TEntityBase::SetValueAsDate(const QString &AFieldName, const QDateTime &AValue)
{
    // Stores a date-time variant, not a text; AsSQLString makes the UTC text from it.
    if (TEntityField *field = FFields.TryGetValue(AFieldName))
        field->SetValue(AValue);
}

QString TEntityBase::ToString() const
{
    QString text;
    for (const auto &[name, field] : FFields.ToArrayByIndex())
        text += name + QLatin1Char('=') + field->AsString() + QLatin1String("\r\n");
    return text;
}

void TEntityBase::SetIsModified(bool AValue)
{
    // The flag goes down to the fields here, while a field's own SetIsModified never reaches up:
    // clearing the fields one by one leaves the entity marked.
    FIsModified = AValue;
    for (const auto &[name, field] : FFields.ToArrayByIndex())
        field->SetIsModified(AValue);
}

// --- TEntityList -----------------------------------------------------------------------------

TEntityList::TEntityList(const QString &ATableName, const QStringList &AKeyFields)
    : FTableName(ATableName), FKeyFields(AKeyFields)
{
}

QString TEntityList::KeyOf(const QStringList &AKeyValues) const
{
    // Keys are IDs and names of the cache: Unicode's own case mapping, the same under every
    // locale.
    QString key;
    // The key fields set the number of parts: surplus values are ignored and missing ones count as
    // empty. With two key fields, " Ab " and "7" give "ab_7", "Ab" alone gives "ab_", and an empty
    // first value with "7" gives "7", without a leading separator.
    for (qsizetype i = 0; i < FKeyFields.size(); ++i) {
        if (!key.isEmpty())
            key += QLatin1Char('_');
        if (i < AKeyValues.size())
            key += AKeyValues.at(i).trimmed().toLower();
    }
    return key;
}

QString TEntityList::KeyOf(const TEntityBase &AEntity) const
{
    QStringList values;
    for (const QString &name : FKeyFields)
        values.append(AEntity.GetValueAsString(name));
    return KeyOf(values);
}

TEntityBase *TEntityList::AddEntity(std::unique_ptr<TEntityBase> AEntity)
{
    if (!AEntity)
        return nullptr;
    // The key is worked out once, on adding. Changing a key field later does not move the entity
    // to another key. Deleted items are not consulted, so a deleted key can be added again.
    const QString key = KeyOf(*AEntity);
    if (FItemsList.ContainsKey(key))
        return nullptr;
    TEntityBase *result = AEntity.get();
    FItemsList.Add(key, std::move(AEntity));
    return result;
}

TEntityBase *TEntityList::AddEntity(const QStringList &AKeyValues)
{
    const QString key = KeyOf(AKeyValues);
    if (FItemsList.ContainsKey(key))
        return nullptr;
    // The values serve only for the key; the entity has no fields until the caller creates them.
    auto entity = std::make_unique<TEntityBase>(FTableName);
    TEntityBase *result = entity.get();
    FItemsList.Add(key, std::move(entity));
    return result;
}

TEntityBase *TEntityList::Locate(const QStringList &AKeyValues) const
{
    return FItemsList.TryGetValue(KeyOf(AKeyValues));
}

bool TEntityList::Locate(const QStringList &AKeyValues, TEntityBase *&AItem) const
{
    // AItem is overwritten in either case and is null when nothing was found.
    AItem = Locate(AKeyValues);
    return AItem != nullptr;
}

bool TEntityList::MoveToDeleted(const QString &AKey)
{
    if (!FItemsList.ContainsKey(AKey))
        return false;
    // Checked before the move so that the entity is never lost between the two lists.
    if (FDeletedItems.ContainsKey(AKey))
        throw qel::EListError(QStringLiteral("Duplicates not allowed"));
    // Extract hands over ownership, so the entity keeps its address and pointers to it stay valid.
    FDeletedItems.Add(AKey, FItemsList.Extract(AKey));
    return true;
}

bool TEntityList::Delete(const QStringList &AKeyValues)
{
    return MoveToDeleted(KeyOf(AKeyValues));
}

bool TEntityList::DeleteAll()
{
    // The keys are collected first because each move takes an entry out of FItemsList. A duplicate
    // in the deleted items raises midway, and the entities already moved stay deleted.
    const QList<QString> keys = FItemsList.Keys();
    for (const QString &key : keys)
        MoveToDeleted(key);
    return true;
}

void TEntityList::Clear()
{
    FItemsList.Clear();
    FDeletedItems.Clear();
}

void TEntityList::Assign(const TEntityList &AList)
{
    // Clear would otherwise destroy the entities about to be copied.
    if (&AList == this)
        return;
    Clear();
    FTableName = AList.FTableName;
    FKeyFields = AList.FKeyFields;
    try {
        for (const auto &[key, entity] : AList.FItemsList.ToArrayByIndex()) {
            // NewInstance keeps the entity's class. The deleted items of AList are not copied.
            std::unique_ptr<TEntityBase> copy = entity->NewInstance();
            copy->SetTableName(entity->TableName());
            copy->Assign(*entity);
            FItemsList.Add(key, std::move(copy));
        }
    } catch (const std::exception &) {
        // A failed copy ends the copy; what was copied stays.
    }
}

void TEntityList::FieldValueToList(const QString &AFieldName, QList<qint32> *AList) const
{
    if (!AList)
        return;
    try {
        for (const auto &[key, entity] : FItemsList.ToArrayByIndex()) {
            const qint32 value = entity->GetValueAsInteger(AFieldName);
            // Entries already in AList are kept and count as listed: a list holding 3 and items
            // with 3, 0 and 5 end as 3, 5. An item without the field reads as 0 and is skipped.
            if (value > 0 && !AList->contains(value))
                AList->append(value);
        }
    } catch (const std::exception &e) {
        Trace(QStringLiteral("TEntityList.FieldValueToList error: ") + QString::fromUtf8(e.what()));
    }
}

bool TEntityList::IsModified() const
{
    // Only the flags of present items count; adding or deleting an entity does not by itself make
    // the list modified. DeletedItemsCount shows deletions.
    for (const auto &[key, entity] : FItemsList.ToArrayByIndex())
        if (entity->IsModified())
            return true;
    return false;
}
