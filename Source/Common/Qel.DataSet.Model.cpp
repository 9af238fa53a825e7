/*
 * Shows a data set as a Qt table model, one row per record and one column per field or per name in
 * FColumns. Reads go straight to the data set, and edits move its current record and write through
 * its fields. Changes come back as notes to DataSetNotify, which turns them into the begin, end
 * and changed calls Qt expects. FInReset says that a note has begun a reset that is not yet ended,
 * so that begins and ends stay in pairs.
 */
#include "Qel.DataSet.Model.h"

#include "Qel.Logs.h"

TQelDataSetModel::TQelDataSetModel(TQelDataSet *ADataSet, QObject *AParent)
    : QAbstractTableModel(AParent)
{
    SetDataSet(ADataSet);
}

TQelDataSetModel::~TQelDataSetModel()
{
    if (FDataSet)
        FDataSet->RemoveObserver(this);
}

void TQelDataSetModel::SetDataSet(TQelDataSet *ADataSet)
{
    if (ADataSet != FDataSet)
        SetSource(ADataSet, FColumns);
}

void TQelDataSetModel::SetColumns(const QStringList &AFieldNames)
{
    SetSource(FDataSet, AFieldNames);
}

void TQelDataSetModel::SetSource(TQelDataSet *ADataSet, const QStringList &AFieldNames)
{
    // A BeginReset note may have opened a reset already, which is then closed here instead of
    // being opened twice.
    if (!FInReset)
        beginResetModel();
    if (ADataSet != FDataSet) {
        if (FDataSet)
            FDataSet->RemoveObserver(this);
        FDataSet = ADataSet;
        if (FDataSet)
            FDataSet->AddObserver(this);
    }
    FColumns = AFieldNames;
    FInReset = false;
    endResetModel();
}

QStringList TQelDataSetModel::Columns() const
{
    if (!FColumns.isEmpty() || !FDataSet)
        return FColumns;
    return FDataSet->FieldNames();
}

// With FColumns empty the column number is the field index; otherwise the name at that place is
// looked up. A name without a field gives null, and its column stays in place with empty cells and
// the name itself as header.
TQelField *TQelDataSetModel::FieldOfColumn(int AColumn) const
{
    if (!FDataSet || AColumn < 0)
        return nullptr;
    if (FColumns.isEmpty())
        return AColumn < FDataSet->FieldCount() ? FDataSet->Field(AColumn) : nullptr;
    return AColumn < FColumns.size() ? FDataSet->FindField(FColumns[AColumn]) : nullptr;
}

int TQelDataSetModel::ColumnOfField(const QString &AFieldName) const
{
    const QStringList columns = Columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(AFieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TQelDataSetModel::rowCount(const QModelIndex &AParent) const
{
    if (AParent.isValid() || !FDataSet)
        return 0;
    return FDataSet->RowCount();
}

int TQelDataSetModel::columnCount(const QModelIndex &AParent) const
{
    if (AParent.isValid() || !FDataSet)
        return 0;
    return FColumns.isEmpty() ? FDataSet->FieldCount() : static_cast<int>(FColumns.size());
}

QVariant TQelDataSetModel::data(const QModelIndex &AIndex, int ARole) const
{
    TQelField *field = FieldOfColumn(AIndex.column());
    if (!AIndex.isValid() || !field)
        return QVariant();
    // The column can differ from the field's index: with only the data set's fourth field in
    // FColumns, column 0 reads index 3.
    const QVariant value = FDataSet->RowValue(AIndex.row(), field->Index());
    switch (ARole) {
    case Qt::DisplayRole:
        // What the merchant reads; editors take the stored value.
        return field->HasDisplayForm() ? QVariant(field->DisplayText(value)) : value;
    case Qt::EditRole:
        return value;
    case Qt::CheckStateRole:
        if (field->DataType() != TFieldType::ftBoolean)
            return QVariant();
        return value.toBool() ? Qt::Checked : Qt::Unchecked;
    default:
        return QVariant();
    }
}

QVariant TQelDataSetModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    if (TQelField *field = FieldOfColumn(ASection))
        return field->DisplayLabel();
    if (ASection >= 0 && ASection < FColumns.size())
        return FColumns[ASection];
    return QVariant();
}

Qt::ItemFlags TQelDataSetModel::flags(const QModelIndex &AIndex) const
{
    TQelField *field = FieldOfColumn(AIndex.column());
    if (!AIndex.isValid() || !field)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!FDataSet->ReadOnly() && !field->ReadOnly()) {
        f |= Qt::ItemIsEditable;
        if (field->DataType() == TFieldType::ftBoolean)
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

// Calls no post and sends no dataChanged itself; views are told when a RowChanged note arrives.
bool TQelDataSetModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
    TQelField *field = FieldOfColumn(AIndex.column());
    if (!AIndex.isValid() || !field || !(flags(AIndex) & Qt::ItemIsEditable))
        return false;
    QVariant value = AValue;
    if (ARole == Qt::CheckStateRole) {
        if (field->DataType() != TFieldType::ftBoolean)
            return false;
        value = AValue.toInt() == Qt::Checked;
    } else if (ARole != Qt::EditRole) {
        return false;
    }
    try {
        // Record numbers start at 1 and rows at 0, so row 4 is record 5.
        if (FDataSet->CurrentRow() != AIndex.row())
            FDataSet->SetRecNo(AIndex.row() + 1);
        // If the move did not end on the wanted row, writing would change the wrong record.
        if (FDataSet->CurrentRow() != AIndex.row())
            return false;
        FDataSet->Edit();
        field->SetValue(value);
        return true;
    } catch (const EQelException &E) {
        Log::w(QStringLiteral("TQelDataSetModel.setData: %s"), {E.Message()});
        return false;
    }
}

void TQelDataSetModel::DataSetNotify(TQelDataSet *ADataSet, const TDataSetNotification &ANote)
{
    if (ADataSet != FDataSet)
        return;
    using TKind = TDataSetNotification::TKind;
    switch (ANote.Kind) {
    case TKind::BeginReset:
        if (!FInReset) {
            beginResetModel();
            FInReset = true;
        }
        break;
    case TKind::EndReset:
        // If SetSource closed the reset in between, a new one is opened here, so that
        // endResetModel has its begin.
        if (!FInReset)
            beginResetModel();
        FInReset = false;
        endResetModel();
        break;
    case TKind::BeginInsertRow:
        // Qt needs this call before the row count changes, so the note must come before the data
        // set adds the row. First and last are the same because a note stands for one row.
        beginInsertRows(QModelIndex(), ANote.Row, ANote.Row);
        break;
    case TKind::EndInsertRow:
        endInsertRows();
        break;
    case TKind::BeginRemoveRow:
        beginRemoveRows(QModelIndex(), ANote.Row, ANote.Row);
        break;
    case TKind::EndRemoveRow:
        endRemoveRows();
        break;
    case TKind::RowChanged:
        // With no columns the last index would have column -1, which is not valid.
        if (ANote.Row >= 0 && columnCount() > 0)
            emit dataChanged(index(ANote.Row, 0), index(ANote.Row, columnCount() - 1));
        break;
    case TKind::AllRowsChanged:
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        break;
    case TKind::CurrentChanged:
        emit currentRowChanged(ANote.Row);
        break;
    case TKind::Destroyed:
        if (!FInReset)
            beginResetModel();
        FInReset = false;
        // Cleared inside the reset, so views that read again find no rows, and the destructor does
        // not call a data set that is gone.
        FDataSet = nullptr;
        endResetModel();
        break;
    }
}
