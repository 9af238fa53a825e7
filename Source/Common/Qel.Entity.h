#pragma once

#include <memory>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Qel.Generics.h"

// One row of named values with a modified flag per value, and a keyed list of such rows that
// keeps its deleted rows apart. The cache models build their UPDATE statements from the modified
// fields.

using TTableName = QString;

class TEntityBase;

class TEntityField final
{
public:
    explicit TEntityField(TEntityBase *AOwner) : FOwner(AOwner) {}
    Q_DISABLE_COPY_MOVE(TEntityField)

    // Takes the value and the modified flag of ASource.
    void Assign(const TEntityField &ASource);
    // Stores the value without touching any flag.
    TEntityField *SetFieldValue(const QVariant &AValue);

    TEntityBase *Owner() const { return FOwner; }
    const QVariant &Value() const { return FValue; }
    // A different value (by qel::VarSameValue) is stored and marks the field and its owner.
    void SetValue(const QVariant &AValue);
    quint16 ValueType() const;
    bool IsModified() const { return FIsModified; }
    void SetIsModified(bool AValue) { FIsModified = AValue; }

    // Conversions that never raise; a failed one gives 0, false, an empty text or an invalid
    // date-time.
    qint32 AsInteger() const;
    bool AsBoolean() const;
    QString AsString() const;
    double AsFloat() const;
    QDateTime AsDate() const;

    // The value as an SQL literal, for values the program made (outside values are bound
    // parameters): Booleans 1/0, integers in decimal, floats with ".", date-times as quoted
    // ISO 8601 UTC texts, everything else quoted with single quotes doubled (Null gives '').
    QString AsSQLString() const;

private:
    TEntityBase *FOwner = nullptr; // not owned
    QVariant FValue;               // Null when created
    bool FIsModified = false;
};

// Field name to field, case-sensitive, in the order the fields were made.
using TFieldsListDic = TObjectDictionaryWithIndex<QString, TEntityField>;

class TEntityBase
{
public:
    TEntityBase() = default;
    explicit TEntityBase(const TTableName &ATableName) : FTableName(ATableName) {}
    // A copy with AEntity's table name and values, every flag clear.
    explicit TEntityBase(const TEntityBase &AEntity);
    virtual ~TEntityBase() = default;
    TEntityBase &operator=(const TEntityBase &) = delete;

    // A new empty entity of the same class; descendants override it so that copies keep their
    // class.
    virtual std::unique_ptr<TEntityBase> NewInstance() const;

    // Adds a copy of every field of ASource (flags clear). A field name this entity already
    // holds raises qel::EListError.
    virtual void Assign(const TEntityBase &ASource);
    // Removes every field and clears the flag.
    void Clear();

    TEntityField *CreateField(const QString &AFieldName);
    void CopyField(const QString &AFieldName, const TEntityField &ASource);
    TEntityField *GetFieldValue(const QString &AName) const { return FFields.TryGetValue(AName); }
    bool GetFindField(const QString &AName) const { return FFields.ContainsKey(AName); }
    TEntityField *FieldValue(const QString &AName) const { return GetFieldValue(AName); }
    bool FindField(const QString &AName) const { return GetFindField(AName); }
    bool FindModifiedField(const QString &AFieldName, TEntityField *&AResultField) const;
    QString ModifiedValueAsStringDef(const QString &AFieldName, const QString &ADefault) const;
    bool ModifiedValueAsBooleanDef(const QString &AFieldName, bool ADefault) const;

    qint32 GetValueAsInteger(const QString &AFieldName) const;
    bool GetValueAsBoolean(const QString &AFieldName) const;
    QString GetValueAsString(const QString &AFieldName) const;
    double GetValueAsFloat(const QString &AFieldName) const;
    QDateTime GetValueAsDate(const QString &AFieldName) const;

    // Setters write only into an existing field.
    void SetValueAsInteger(const QString &AFieldName, qint32 AValue);
    void SetValueAsBoolean(const QString &AFieldName, bool AValue);
    void SetValueAsString(const QString &AFieldName, const QString &AValue);
    void SetValueAsFloat(const QString &AFieldName, double AValue);
    void SetValueAsDate(const QString &AFieldName, const QDateTime &AValue);

    // "name=text" and CR LF per field.
    QString ToString() const;

    const TTableName &TableName() const { return FTableName; }
    void SetTableName(const TTableName &AValue) { FTableName = AValue; }
    bool IsModified() const { return FIsModified; }
    // Writes the flag into every field too.
    void SetIsModified(bool AValue);
    const TFieldsListDic &Fields() const { return FFields; }

private:
    friend class TEntityField;

    TTableName FTableName;
    bool FIsModified = false;
    TFieldsListDic FFields;
};

// Entities by key; the key joins the trimmed, lower-cased texts of the key fields with "_".
class TEntityList
{
public:
    TEntityList(const QString &ATableName, const QStringList &AKeyFields);
    Q_DISABLE_COPY_MOVE(TEntityList)

    // Adds the entity under its key and returns it; a key already present releases AEntity and
    // gives none.
    TEntityBase *AddEntity(std::unique_ptr<TEntityBase> AEntity);
    // A new empty entity with the list's table name under the key of the values; none when the
    // key is present.
    TEntityBase *AddEntity(const QStringList &AKeyValues);

    TEntityBase *Locate(const QStringList &AKeyValues) const;
    bool Locate(const QStringList &AKeyValues, TEntityBase *&AItem) const;
    // Moves the entity to the deleted items; false when the key is not present. A key already
    // deleted raises qel::EListError and the entity stays in the items.
    bool Delete(const QStringList &AKeyValues);
    bool DeleteAll();
    void Clear();
    // Copies of every entity of AList under the same keys.
    void Assign(const TEntityList &AList);
    // The first entity in the order the items were added; none when empty.
    TEntityBase *GetFirstItem() const { return FItemsList.GetItemByIndex(0); }
    // The field's integer value of every item, in order, when above 0 and not yet listed.
    void FieldValueToList(const QString &AFieldName, QList<qint32> *AList) const;

    QString KeyOf(const TEntityBase &AEntity) const;
    QString KeyOf(const QStringList &AKeyValues) const;

    const QString &TableName() const { return FTableName; }
    const QStringList &KeyFields() const { return FKeyFields; }
    qsizetype ItemsCount() const { return FItemsList.Count(); }
    const TObjectDictionaryWithIndex<QString, TEntityBase> &ItemsList() const { return FItemsList; }
    qsizetype DeletedItemsCount() const { return FDeletedItems.Count(); }
    const TObjectDictionaryWithIndex<QString, TEntityBase> &DeletedItems() const
    {
        return FDeletedItems;
    }
    bool IsModified() const;

private:
    bool MoveToDeleted(const QString &AKey);

    QString FTableName;
    QStringList FKeyFields;
    TObjectDictionaryWithIndex<QString, TEntityBase> FItemsList;
    TObjectDictionaryWithIndex<QString, TEntityBase> FDeletedItems;
};
