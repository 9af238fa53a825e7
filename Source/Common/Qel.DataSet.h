#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Qel.Exceptions.h"

QEL_DECLARE_EXCEPTION(EQelDataSetError, EQelException);

class TQelDataSet;
class TQelField;

// Kinds of field values. Date and time fields keep what they are given (the store's ISO 8601
// texts stay texts, so equality checks are exact).
enum class TFieldType
{
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,
    ftMemo,
    ftWideString,
    ftLargeint,
    ftVariant,
    ftFMTBcd,
    ftWideMemo
};

enum class TDataSetState
{
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert
};

enum TLocateOption
{
    loCaseInsensitive = 1,
    loPartialKey = 2
};
using TLocateOptions = int;

using TDataSetNotifyEvent = std::function<void(TQelDataSet *DataSet)>;
// Field is the changed field, or nullptr when the record as a whole changed (scroll, post,
// cancel, open, controls enabled again).
using TDataChangeEvent = std::function<void(TQelDataSet *DataSet, TQelField *Field)>;

// What a data set tells the models and links that watch it. Rows are 0-based positions in
// the data set's storage (an inserted row that is not posted yet has a position too).
struct TDataSetNotification
{
    enum class TKind
    {
        BeginReset,
        EndReset,
        BeginInsertRow,
        EndInsertRow,
        BeginRemoveRow,
        EndRemoveRow,
        RowChanged,
        AllRowsChanged,
        CurrentChanged,
        Destroyed
    };
    TKind Kind = TKind::AllRowsChanged;
    int Row = -1;
};

class IQelDataSetObserver
{
public:
    virtual ~IQelDataSetObserver() = default;
    virtual void DataSetNotify(TQelDataSet *ADataSet, const TDataSetNotification &ANote) = 0;
};

namespace qel {
bool IsStringFieldType(TFieldType AType);
bool IsIntegerFieldType(TFieldType AType);
bool IsFloatFieldType(TFieldType AType);
// Converts AValue to the storage form of a field of AType; Null (an invalid or null variant)
// stays Null. False when the value does not convert.
bool CoerceFieldValue(TFieldType AType, const QVariant &AValue, QVariant &AResult);
} // namespace qel

// One column of a data set. Values are read from and written to the current row; writing
// needs the edit or insert state.
class TQelField final
{
public:
    const QString &FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    int Size() const { return FSize; }
    int Index() const { return FIndex; }
    TQelDataSet *DataSet() const { return FDataSet; }
    bool Required() const { return FRequired; }
    void SetRequired(bool AValue) { FRequired = AValue; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue) { FReadOnly = AValue; }
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString &AValue) { FDisplayLabel = AValue; }
    // A FormatFloat pattern ("#0.00") for the number a field shows; empty: shown as it is.
    const QString &DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &AValue) { FDisplayFormat = AValue; }
    // AValue as the merchant reads it: a number by the display format with the user's decimal
    // separator, a date and time (the store's ISO text) in the user's local time and form,
    // anything else as its text; empty for null. The stored value never changes.
    QString DisplayText(const QVariant &AValue) const;
    QString DisplayText() const { return DisplayText(Value()); }
    // Whether DisplayText shows more than the value's own text.
    bool HasDisplayForm() const;

    // Null (an invalid QVariant) when the field holds no value or the data set has no row.
    QVariant Value() const;
    void SetValue(const QVariant &AValue);
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    void SetAsString(const QString &AValue) { SetValue(AValue); }
    int AsInteger() const;
    void SetAsInteger(int AValue) { SetValue(AValue); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 AValue) { SetValue(AValue); }
    double AsFloat() const;
    void SetAsFloat(double AValue) { SetValue(AValue); }
    bool AsBoolean() const;
    void SetAsBoolean(bool AValue) { SetValue(AValue); }

private:
    friend class TQelDataSet;
    TQelField(TQelDataSet *ADataSet, const QString &AName, TFieldType AType, int ASize, int AIndex);

    TQelDataSet *FDataSet = nullptr;
    QString FFieldName;
    TFieldType FDataType = TFieldType::ftUnknown;
    int FSize = 0;
    int FIndex = 0;
    bool FRequired = false;
    bool FReadOnly = false;
    QString FDisplayLabel;
    QString FDisplayFormat;
};

#define QEL_DATASET_EVENT(TType, Name)                                                             \
public:                                                                                            \
    const TType &Name() const                                                                      \
    {                                                                                              \
        return F##Name;                                                                            \
    }                                                                                              \
    void Set##Name(TType AHandler)                                                                 \
    {                                                                                              \
        F##Name = std::move(AHandler);                                                             \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    TType F##Name;

// An in-memory table with a current row: typed fields, a 1-based RecNo, the browse, edit and
// insert states and the events of the original platform's data sets, in the same order:
//   Edit:   BeforeEdit, state edit, AfterEdit (Edit of an empty data set inserts instead)
//   Insert/Append: BeforeInsert, BeforeScroll, new row in insert state, OnNewRecord, AfterInsert,
//           AfterScroll (values set in OnNewRecord do not count as a modification)
//   Post:   BeforePost, required fields checked, row stored, state browse, AfterPost
//   Cancel: BeforeCancel, row restored (an inserted row removed), state browse, AfterCancel
//   Delete: BeforeDelete, BeforeScroll, row removed, AfterDelete, AfterScroll
//   moves (First, Next, RecNo, Locate...): a pending edit is posted when modified, else
//           cancelled; BeforeScroll, move, AfterScroll
//   Open:   rows loaded, state browse on the first row, AfterOpen, AfterScroll
//   Close:  BeforeClose, pending edit dropped, rows released (an in-memory table is empty when
//           opened again), state inactive
// An exception from a Before... handler stops the operation. While controls are disabled the
// data set events still fire, but OnDataChange and the observers wait; EnableControls then tells
// them once. A failing post keeps the edit or insert state, so nothing typed is lost.
// Field names are found without regard to case, as the original platform does.
class TQelDataSet
{
public:
    TQelDataSet();
    virtual ~TQelDataSet();
    TQelDataSet(const TQelDataSet &) = delete;
    TQelDataSet &operator=(const TQelDataSet &) = delete;

    // Fields: defined while the data set is closed.
    TQelField *AddField(const QString &AName, TFieldType AType, int ASize = 0);
    void ClearFields();
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TQelField *Field(int AIndex) const;
    TQelField *FindField(const QString &AName) const;
    TQelField *FieldByName(const QString &AName) const; // raises when missing
    QStringList FieldNames() const;

    void Open();
    void Close();
    bool Active() const { return FState != TDataSetState::dsInactive; }
    void SetActive(bool AValue);
    TDataSetState State() const { return FState; }
    bool IsEditing() const;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue) { FReadOnly = AValue; }

    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    // 1-based; 0 when closed or empty. Setting it moves to that row (clamped to the rows).
    int RecNo() const;
    void SetRecNo(int AValue);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int ADistance);
    // Finds the first row whose fields (names separated by ";") equal the values (one value, or
    // a QVariantList with one value per field) and makes it current.
    bool Locate(const QString &AKeyFields, const QVariant &AKeyValues, TLocateOptions AOptions = 0);

    bool Modified() const { return FModified; }
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Append, the values in field order, Post.
    void AppendRecord(const QVariantList &AValues);
    // Removes every row (an in-memory table stays open).
    void EmptyDataSet();
    // Posts a modified pending edit, cancels an unmodified one.
    void CheckBrowseMode();

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    // A batch of appends or edits: controls are disabled until EndBatch.
    void BeginBatch();
    void EndBatch();

    void AddObserver(IQelDataSetObserver *AObserver);
    void RemoveObserver(IQelDataSetObserver *AObserver);

    // Row storage for models: every stored row, an unposted inserted row included.
    int RowCount() const { return Active() ? static_cast<int>(FRows.size()) : 0; }
    QVariant RowValue(int ARow, int AField) const;
    // Position of the current row in the storage, -1 when none.
    int CurrentRow() const { return FCurrent; }

    QEL_DATASET_EVENT(TDataSetNotifyEvent, BeforeEdit)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, AfterEdit)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, BeforeInsert)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, AfterInsert)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, OnNewRecord)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, BeforePost)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, AfterPost)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, BeforeCancel)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, AfterCancel)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, BeforeDelete)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, AfterDelete)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, BeforeScroll)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, AfterScroll)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, AfterOpen)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, BeforeClose)
    QEL_DATASET_EVENT(TDataSetNotifyEvent, OnStateChange)
    QEL_DATASET_EVENT(TDataChangeEvent, OnDataChange)

protected:
    struct TQelRecord
    {
        std::vector<QVariant> Values;
        qint64 RowId = 0; // the stored row's rowid, for tables without a key
    };
    struct TFieldDef
    {
        QString Name;
        TFieldType Type = TFieldType::ftUnknown;
        int Size = 0;
    };

    // Storage hooks. The base keeps rows in memory only. Open fills ARows (and may redefine
    // the fields through SetFieldDefs); the post and delete hooks run before the row changes
    // in memory and raise to refuse.
    virtual void DoOpenData(std::vector<TQelRecord> &ARows);
    virtual void DoCloseData() {}
    virtual void DoPostRecord(bool AInserted, const TQelRecord *AOld, TQelRecord &ARecord);
    virtual void DoDeleteRecord(const TQelRecord &ARecord);
    virtual void DoBeginBatch() {}
    virtual void DoEndBatch() {}

    void SetFieldDefs(const std::vector<TFieldDef> &ADefs);
    const std::vector<TQelRecord> &Records() const { return FRows; }
    void CheckActive() const;

private:
    friend class TQelField;
    using TKind = TDataSetNotification::TKind;

    QVariant CurrentValue(int AField) const;
    void SetCurrentValue(TQelField *AField, const QVariant &AValue);
    void SetState(TDataSetState AState);
    void DoInsertAppend(bool AAppend);
    void MoveTo(int ARow, bool AFireIfSame);
    void UpdateEdges();
    void Notify(TKind AKind, int ARow = -1);
    void DataChanged(TQelField *AField);
    void Fire(const TDataSetNotifyEvent &AEvent);
    bool RowMatches(int ARow, const std::vector<TQelField *> &AFields, const QVariantList &AValues,
                    TLocateOptions AOptions) const;

    std::vector<std::unique_ptr<TQelField>> FFields;
    QHash<QString, int> FFieldIndex; // lower-cased names
    QHash<QString, int> FFieldNames; // the fields' own names: most lookups, found unfolded
    std::vector<TQelRecord> FRows;
    TDataSetState FState = TDataSetState::dsInactive;
    int FCurrent = -1;
    int FRowBeforeInsert = -1;
    TQelRecord FEditBackup;
    bool FModified = false;
    bool FEof = true;
    bool FBof = true;
    bool FReadOnly = false;
    int FDisableCount = 0;
    int FBatchCount = 0;
    bool FResetPending = false;
    bool FDataPending = false;
    bool FCurrentPending = false;
    bool FChangePending = false;
    std::vector<IQelDataSetObserver *> FObservers;
};

// Keeps a data set's controls disabled for a scope.
class TQelControlsGuard final
{
public:
    explicit TQelControlsGuard(TQelDataSet *ADataSet) : FDataSet(ADataSet)
    {
        FDataSet->DisableControls();
    }
    ~TQelControlsGuard() { FDataSet->EnableControls(); }
    Q_DISABLE_COPY_MOVE(TQelControlsGuard)

private:
    TQelDataSet *FDataSet;
};

// Sets the field of that name when the data set has one.
inline void SetFieldIfPresent(TQelDataSet *AData, const QString &AName, const QVariant &AValue)
{
    if (TQelField *field = AData->FindField(AName))
        field->SetValue(AValue);
}

#undef QEL_DATASET_EVENT
