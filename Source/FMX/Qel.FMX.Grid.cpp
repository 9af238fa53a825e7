/*
 * Shows a data set as an editable table: column objects describe what appears, a proxy model
 * answers for them over the data set model, the view lays them out and delegates draw and edit the
 * cells. A change to the column list ends in SyncSourceColumns, which hands the field names to the
 * source model and then emits columnsChanged, and the grid makes new delegates and rebuilds its
 * header. A change to one column takes the shorter path through columnChanged to ApplyColumn.
 * Ticks live in the selection column's own list of key values, so the model reads and writes them
 * there and never in the data set. Mouse and key handlers tick rows through the model's range
 * methods, which batch the notifications.
 */
#include "Qel.FMX.Grid.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyleOption>

#include "Qel.DataSet.Model.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Editor.Conversion.h"
#include "Qel.FMX.Grid.Style.h"
#include "Qel.FMX.Validator.h"
#include "Qel.Logs.h"

// ---- columns ----

TQelGridColumn::TQelGridColumn(QObject *AParent) : QObject(AParent)
{
}

// TakeColumn connects this signal to the model's columnChanged, which leads to the grid's
// ApplyColumn. Until a model has taken the column, setters change the value without any grid
// reacting.
void TQelGridColumn::Changed()
{
    emit changed(this);
}

// Each setter returns on an equal value, so setting Width to 80 twice emits changed once. That
// matters because a single changed signal can rebuild the whole header.
#define QEL_COLUMN_SETTER(Name, Type)                                                              \
    void TQelGridColumn::Set##Name(Type AValue)                                                    \
    {                                                                                              \
        if (F##Name == AValue)                                                                     \
            return;                                                                                \
        F##Name = AValue;                                                                          \
        Changed();                                                                                 \
    }
QEL_COLUMN_SETTER(Header, const QString &)
QEL_COLUMN_SETTER(FieldName, const QString &)
QEL_COLUMN_SETTER(TagString, const QString &)
QEL_COLUMN_SETTER(Visible, bool)
QEL_COLUMN_SETTER(Enabled, bool)
QEL_COLUMN_SETTER(ReadOnly, bool)
QEL_COLUMN_SETTER(Width, int)
QEL_COLUMN_SETTER(HorzAlign, Qt::Alignment)
QEL_COLUMN_SETTER(CellMargins, const QMarginsF &)
#undef QEL_COLUMN_SETTER

int TQelGridColumn::Index() const
{
    // The position is searched for on each call and not stored, so it stays right after
    // MoveColumn. A column in no model, or already taken off the list, gives -1, which RowKey,
    // RepaintColumn and ApplyColumn treat as nothing to do.
    if (!FModel)
        return -1;
    const auto &columns = FModel->Columns();
    const auto found = std::find(columns.begin(), columns.end(), this);
    return found == columns.end() ? -1 : static_cast<int>(found - columns.begin());
}

// Turns a column class name into the name its cell is registered under: TIntegerColumn becomes
// TIntegerCell. The names in RegisterGridClasses must keep to this pattern for the lookup in
// CreateCell to find them.
QString TQelGridColumn::CellClassName(const QString &AColumnClassName)
{
    QString name = AColumnClassName;
    return name.replace(QStringLiteral("Column"), QStringLiteral("Cell"));
}

QAbstractItemDelegate *TQelGridColumn::CreateCell(QObject *AParent) const
{
    // The name comes from the meta object, so it is that of the actual class, even when a derived
    // column inherits this method.
    const QString name = CellClassName(QString::fromLatin1(metaObject()->className()));
    return qel::TClassRegistry::Instance().CreateAs<QAbstractItemDelegate>(name, AParent);
}

QAbstractItemDelegate *TStringColumn::CreateCell(QObject *) const
{
    // Without a cell of its own the column gets no delegate in RebuildColumns, and the view's
    // general delegate draws and edits it.
    return nullptr;
}

TCheckColumn::TCheckColumn(QObject *AParent) : TQelGridColumn(AParent)
{
    SetHorzAlign(Qt::AlignHCenter);
}

QAbstractItemDelegate *TCheckColumn::CreateCell(QObject *AParent) const
{
    return new qel::TCheckCell(AParent);
}

TIntegerColumn::TIntegerColumn(QObject *AParent) : TQelGridColumn(AParent)
{
    SetHorzAlign(Qt::AlignRight);
}

QAbstractItemDelegate *TIntegerColumn::CreateCell(QObject *AParent) const
{
    // Zero decimals make the cell refuse 1.5 and store its value as a 64-bit integer. The range is
    // repeated in the TIntegerCell registration at the end of the file; change both together.
    return new qel::TNumberCell(AParent, -2147483647.0, 2147483647.0, 0);
}

TFloatColumn::TFloatColumn(QObject *AParent) : TQelGridColumn(AParent)
{
    SetHorzAlign(Qt::AlignRight);
}

QAbstractItemDelegate *TFloatColumn::CreateCell(QObject *AParent) const
{
    // Four decimals at most: 1.2345 is taken, 1.23456 is refused.
    return new qel::TNumberCell(AParent, -1e15, 1e15, 4);
}

TCurrencyColumn::TCurrencyColumn(QObject *AParent) : TQelGridColumn(AParent)
{
    SetHorzAlign(Qt::AlignRight);
}

QAbstractItemDelegate *TCurrencyColumn::CreateCell(QObject *AParent) const
{
    return new qel::TNumberCell(AParent, -qel::CurrencyCellLimit, qel::CurrencyCellLimit, 2);
}

// ---- selection column ----

TSelectColumn::TSelectColumn(QObject *AParent) : TCheckColumn(AParent)
{
}

TSelectColumn::~TSelectColumn()
{
    // Holders of Selected() drop their pointer before the list goes.
    if (FOnEnd)
        FOnEnd(this);
}

QAbstractItemDelegate *TSelectColumn::CreateCell(QObject *AParent) const
{
    return new qel::TSelectCell(AParent);
}

// Announces a changed selection: repaint of the ticks, then the changed signal, then the OnChange
// handler. Inside a batch it only notes that a change is due, and EndUpdate calls it again.
void TSelectColumn::SelectedChanged()
{
    if (FUpdateCount > 0) {
        FChangePending = true;
        return;
    }
    // Cleared before anyone is told. A handler that opens and closes a batch of its own would
    // otherwise find the old mark in EndUpdate and be called again without a new change.
    FChangePending = false;
    if (Model())
        Model()->RepaintColumn(this);
    Changed();
    if (FOnChange)
        FOnChange(this);
}

// Only the outermost call announces, and only when something changed. If a caller's batch
// surrounds SetAllRows, the inner call takes the count from 2 to 1 in silence and the caller's own
// takes it from 1 to 0 and notifies once. A call without an open batch does nothing.
void TSelectColumn::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangePending)
        SelectedChanged();
}

// Takes two kinds of value: a TSelectColumnValue, which carries its own answer, and a plain key,
// which is looked up in the list. A null key is never selected, so rows without a key show no
// tick.
bool TSelectColumn::IsSelectedValue(const QVariant &AValue) const
{
    if (AValue.metaType() == QMetaType::fromType<TSelectColumnValue>())
        return AValue.value<TSelectColumnValue>().IsSelected;
    if (!AValue.isValid() || AValue.isNull())
        return false;
    return FSelected.contains(AValue);
}

// A null key, or one that already counts as selected, is dropped without a notification, so
// repeated calls cause no repaint and no OnChange.
void TSelectColumn::SelecteValue(const QVariant &AValue)
{
    if (!AValue.isValid() || AValue.isNull() || IsSelectedValue(AValue))
        return;
    FSelected.append(AValue);
    SelectedChanged();
}

void TSelectColumn::UnSelecteValue(const QVariant &AValue)
{
    // removeAll returns how many entries went; a key that was not in the list gives 0 and nobody
    // is notified.
    if (FSelected.removeAll(AValue) > 0)
        SelectedChanged();
}

void TSelectColumn::ToggleValue(const QVariant &AValue)
{
    if (IsSelectedValue(AValue))
        UnSelecteValue(AValue);
    else
        SelecteValue(AValue);
}

// Works through the rows the model holds now, key by key. Unselecting therefore removes the keys
// of those rows only: a key whose row is no longer in the data stays in the list. The batch turns
// any number of rows into one notification.
void TSelectColumn::SetAllRows(bool ASelect)
{
    if (!Model())
        return;
    BeginUpdate();
    const int rows = Model()->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QVariant key = Model()->RowKey(row, this);
        if (ASelect)
            SelecteValue(key);
        else
            UnSelecteValue(key);
    }
    EndUpdate();
}

void TSelectColumn::SelectAll()
{
    SetAllRows(true);
}

void TSelectColumn::UnSelectAll()
{
    SetAllRows(false);
}

// ---- grid model ----

TQelGridModel::TQelGridModel(QObject *AParent)
    : QIdentityProxyModel(AParent), FDataModel(new TQelDataSetModel(nullptr, this))
{
    // The proxy is one to one: row and column numbers here are the same in the data model. RowKey
    // relies on this when it uses a column's index directly on FDataModel.
    setSourceModel(FDataModel);
}

TQelGridModel::~TQelGridModel()
{
    // Columns go first, while the model still answers them (a selection column's end).
    ClearColumns();
}

void TQelGridModel::SetDataSet(TQelDataSet *ADataSet)
{
    FDataModel->SetDataSet(ADataSet);
}

TQelDataSet *TQelGridModel::DataSet() const
{
    return FDataModel->DataSet();
}

// Gives null outside the list, including for the column -1 of an invalid index. data, flags,
// setData and headerData pass their index in unchecked and test the result.
TQelGridColumn *TQelGridModel::Column(int AIndex) const
{
    return AIndex >= 0 && AIndex < ColumnCount() ? FColumns[AIndex] : nullptr;
}

// Makes the model the owner of the column and its listener. It leaves the source model alone, so
// callers must finish with SyncSourceColumns or the fields no longer match the columns.
void TQelGridModel::TakeColumn(TQelGridColumn *AColumn)
{
    AColumn->setParent(this);
    AColumn->FModel = this;
    FColumns.push_back(AColumn);
    connect(AColumn, &TQelGridColumn::changed, this, &TQelGridModel::columnChanged);
}

void TQelGridModel::AddColumn(TQelGridColumn *AColumn)
{
    // A null column or one already in the list is ignored; a second entry would be deleted twice
    // by FreeColumns.
    if (!AColumn || std::find(FColumns.begin(), FColumns.end(), AColumn) != FColumns.end())
        return;
    TakeColumn(AColumn);
    SyncSourceColumns(DataSet());
}

// Empties the list before deleting, so code run by a column's end, such as the handler of a
// selection column, finds no half-deleted columns and gets -1 from Index. The source model still
// has the old fields afterwards: the caller has to sync.
void TQelGridModel::FreeColumns()
{
    std::vector<TQelGridColumn *> columns;
    columns.swap(FColumns);
    for (TQelGridColumn *column : columns) {
        disconnect(column, nullptr, this, nullptr);
        delete column;
    }
}

void TQelGridModel::ClearColumns()
{
    // An empty list needs no new source and no columnsChanged. The grid's destructor clears the
    // columns before deleting the model, so the call from the model's own destructor stops here.
    if (FColumns.empty())
        return;
    FreeColumns();
    SyncSourceColumns(DataSet());
}

// Replaces data set and columns with a single sync. Five columns added through AddColumn would set
// the source and rebuild the grid's cells five times; here it happens once. The present columns
// are deleted first, so AColumns must hold new ones, which the model then owns.
void TQelGridModel::SetSource(TQelDataSet *ADataSet, const std::vector<TQelGridColumn *> &AColumns)
{
    FreeColumns();
    for (TQelGridColumn *column : AColumns)
        if (column && std::find(FColumns.begin(), FColumns.end(), column) == FColumns.end())
            TakeColumn(column);
    SyncSourceColumns(ADataSet);
}

void TQelGridModel::MoveColumn(int AFrom, int ATo)
{
    if (!Column(AFrom) || !Column(ATo) || AFrom == ATo)
        return;
    TQelGridColumn *column = FColumns[AFrom];
    FColumns.erase(FColumns.begin() + AFrom);
    // ATo is the final position, counted after the removal. Moving 0 to 2 in A, B, C, D leaves B,
    // C, D and then gives B, C, A, D.
    FColumns.insert(FColumns.begin() + ATo, column);
    SyncSourceColumns(DataSet());
}

// Field number i belongs to column number i, so a column without a field name still adds its empty
// entry; leaving it out would shift the columns after it. The signal comes after the source is
// set, because its listeners read the new column count.
void TQelGridModel::SyncSourceColumns(TQelDataSet *ADataSet)
{
    QStringList fields;
    for (const TQelGridColumn *column : FColumns)
        fields.append(column->FieldName());
    FDataModel->SetSource(ADataSet, fields);
    emit columnsChanged();
}

TSelectColumn *TQelGridModel::SelectColumn() const
{
    for (TQelGridColumn *column : FColumns)
        if (auto *select = qobject_cast<TSelectColumn *>(column))
            return select;
    return nullptr;
}

void TQelGridModel::SetRowHeight(float AValue)
{
    if (FRowHeight == AValue)
        return;
    FRowHeight = AValue;
    emit rowHeightChanged();
}

QVariant TQelGridModel::RowKey(int ARow, const TQelGridColumn *AColumn) const
{
    const int column = AColumn ? AColumn->Index() : -1;
    if (column < 0 || ARow < 0 || ARow >= rowCount())
        return QVariant();
    // Reads the data model and not this model's data(), which answers the edit role of a selection
    // column with an empty value and would make each key null.
    return FDataModel->data(FDataModel->index(ARow, column), Qt::EditRole);
}

bool TQelGridModel::IsRowSelected(int ARow) const
{
    TSelectColumn *select = SelectColumn();
    return select && select->IsSelectedValue(RowKey(ARow, select));
}

// The two ends may come in either order and may lie outside the data. With 6 rows, a call from 7
// to 3 is turned round to 3 to 7 and acts on rows 3, 4 and 5. Without a selection column nothing
// happens, so key and mouse handlers need not check for one.
void TQelGridModel::ActOnRange(int ARowFrom, int ARowTo, TRangeAction AAction)
{
    TSelectColumn *select = SelectColumn();
    if (!select)
        return;
    if (ARowFrom > ARowTo)
        std::swap(ARowFrom, ARowTo);
    select->BeginUpdate();
    for (int row = std::max(ARowFrom, 0); row <= ARowTo && row < rowCount(); ++row) {
        const QVariant key = RowKey(row, select);
        switch (AAction) {
        case TRangeAction::Select:
            select->SelecteValue(key);
            break;
        case TRangeAction::UnSelect:
            select->UnSelecteValue(key);
            break;
        case TRangeAction::Invert:
            select->ToggleValue(key);
            break;
        }
    }
    select->EndUpdate();
}

void TQelGridModel::SelectRange(int ARowFrom, int ARowTo)
{
    ActOnRange(ARowFrom, ARowTo, TRangeAction::Select);
}

void TQelGridModel::UnSelectRange(int ARowFrom, int ARowTo)
{
    ActOnRange(ARowFrom, ARowTo, TRangeAction::UnSelect);
}

void TQelGridModel::InvertRange(int ARowFrom, int ARowTo)
{
    ActOnRange(ARowFrom, ARowTo, TRangeAction::Invert);
}

// Ticks are not part of the data set, so a change to them brings no data signal from the source.
// This one makes the views read the check state of the whole column again.
void TQelGridModel::RepaintColumn(const TQelGridColumn *AColumn)
{
    const int column = AColumn ? AColumn->Index() : -1;
    if (column >= 0 && rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::CheckStateRole});
}

void TQelGridModel::SetModelData(const QString &AKey, const QVariant &AValue)
{
    emit modelDataChanged(AKey, AValue);
}

QVariant TQelGridModel::data(const QModelIndex &AIndex, int ARole) const
{
    const TQelGridColumn *column = Column(AIndex.column());
    // Stands before the selection column's branch, so the key can be read through this role even
    // where the edit role is answered with an empty value.
    if (ARole == KeyRole)
        return QIdentityProxyModel::data(AIndex, Qt::EditRole);
    if (column && ARole == Qt::TextAlignmentRole)
        return QVariant::fromValue(column->HorzAlign() | Qt::AlignVCenter);
    if (auto *select = qobject_cast<const TSelectColumn *>(column)) {
        if (ARole == Qt::CheckStateRole) {
            const QVariant key = QIdentityProxyModel::data(AIndex, Qt::EditRole);
            return select->IsSelectedValue(key) ? Qt::Checked : Qt::Unchecked;
        }
        // The cell shows its tick only.
        if (ARole == Qt::DisplayRole || ARole == Qt::EditRole)
            return QVariant();
    }
    return QIdentityProxyModel::data(AIndex, ARole);
}

// Ticks go to the selection column, other values through the proxy to the data set. Read-only is
// tested here as well as in flags, because setData can be called without asking for the flags
// first.
bool TQelGridModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
    if (auto *select = qobject_cast<TSelectColumn *>(Column(AIndex.column()))) {
        // A tick changes Selected only: the data set stays as it is.
        if (ARole != Qt::CheckStateRole || select->ReadOnly())
            return false;
        const QVariant key = RowKey(AIndex.row(), select);
        if (AValue.toInt() == Qt::Checked)
            select->SelecteValue(key);
        else
            select->UnSelecteValue(key);
        return true;
    }
    const TQelGridColumn *column = Column(AIndex.column());
    if (column && column->ReadOnly())
        return false;
    return QIdentityProxyModel::setData(AIndex, AValue, ARole);
}

Qt::ItemFlags TQelGridModel::flags(const QModelIndex &AIndex) const
{
    const TQelGridColumn *column = Column(AIndex.column());
    if (!AIndex.isValid())
        return Qt::NoItemFlags;
    // The tick cell is not marked as checkable by the user, so Qt's stock delegate does not toggle
    // it on a click. The grid does that in SelectByMouse, and a second toggle would undo the
    // first.
    if (qobject_cast<const TSelectColumn *>(column))
        return column->Enabled() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    Qt::ItemFlags result = QIdentityProxyModel::flags(AIndex);
    if (column && column->ReadOnly())
        result &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    if (column && !column->Enabled())
        result &= ~Qt::ItemIsEnabled;
    return result;
}

QVariant TQelGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    const TQelGridColumn *column = Column(ASection);
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && column)
        return column->Header();
    return QIdentityProxyModel::headerData(ASection, AOrientation, ARole);
}

// ---- grid ----

TQelGrid::TQelGrid(QWidget *AParent) : QTableView(AParent), FModel(new TQelGridModel(this))
{
    setObjectName(QStringLiteral("QelGrid"));
    FPresentation = new TStyledGrid(this);
    setModel(FModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    setWordWrap(false);
    // Tab moves between cells only in grids given the "tabs" option; elsewhere it passes
    // along the focus chain.
    setTabKeyNavigation(false);
    // A changed column list renews delegates, header and row height; one changed column is applied
    // alone. A plain model reset keeps the delegates, since the columns are the same, and renews
    // only the header and the row height.
    connect(FModel, &TQelGridModel::columnsChanged, this, &TQelGrid::RebuildColumns);
    connect(FModel, &TQelGridModel::columnChanged, this, &TQelGrid::ApplyColumn);
    connect(FModel, &TQelGridModel::rowHeightChanged, this, &TQelGrid::ApplyRowHeight);
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        FPresentation->RebuildHeader();
        ApplyRowHeight();
    });
    connect(FModel, &TQelGridModel::modelDataChanged, FPresentation,
            &TStyledGrid::ModelDataChanged);
    // The data set's current row is the grid's current row.
    connect(FModel->DataModel(), &TQelDataSetModel::currentRowChanged, this, [this](int ARow) {
        // Without a current cell the column is -1, so max picks column 0; otherwise the user stays
        // in the same column. A row of -1 is ignored, and a row that is already current is not set
        // again.
        if (ARow >= 0 && ARow != currentIndex().row())
            setCurrentIndex(FModel->index(ARow, std::max(currentIndex().column(), 0)));
    });
    ApplyRowHeight();
}

TQelGrid::~TQelGrid()
{
    qel::MarkDestroying(this);
    // Columns and the model go while the view still exists: the children of a widget are freed
    // after its own parts, and the model's last signals would reach a half-destroyed view. The
    // grid's own handlers go first, so the columns' end rebuilds no cells and no header items
    // that would be freed at once.
    disconnect(FModel, nullptr, this, nullptr);
    disconnect(FModel, nullptr, FPresentation, nullptr);
    disconnect(FModel->DataModel(), nullptr, this, nullptr);
    FModel->ClearColumns();
    TQelGridModel *model = FModel;
    FModel = nullptr;
    delete model;
}

int TQelGrid::RowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

// A height set on the model wins over the computed default. The minimum section size goes down to
// 1 so that a small height is not held up by the style's minimum, and the fixed mode keeps users
// from dragging rows to another size.
void TQelGrid::ApplyRowHeight()
{
    const int height = qel::GridRowHeight(FModel->RowHeight(), FPresentation->DefaultRowHeight());
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void TQelGrid::RebuildColumns()
{
    if (FRebuilding)
        return;
    // While this is set, ApplyColumn skips its own header rebuild and a nested call returns at
    // once. Ten columns thus cost one header rebuild at the end instead of ten.
    FRebuilding = true;
    // Old cells go later: an open editor of theirs may still be in its own event handler.
    for (int i = 0; i < FModel->columnCount(); ++i) {
        if (QAbstractItemDelegate *old = itemDelegateForColumn(i)) {
            setItemDelegateForColumn(i, nullptr);
            old->deleteLater();
        }
    }
    for (TQelGridColumn *column : FModel->Columns()) {
        const int index = column->Index();
        if (QAbstractItemDelegate *cell = column->CreateCell(this))
            setItemDelegateForColumn(index, cell);
        ApplyColumn(column);
    }
    FRebuilding = false;
    FPresentation->RebuildHeader();
    ApplyRowHeight();
}

void TQelGrid::ApplyColumn(TQelGridColumn *AColumn)
{
    const int index = AColumn ? AColumn->Index() : -1;
    if (index < 0)
        return;
    // Visibility comes before the width, because a hidden section reports size 0. Setting the
    // width of a hidden column is still useful: Qt keeps it for when the section is shown. A width
    // of 0 or less leaves the section as it is.
    setColumnHidden(index, !AColumn->Visible());
    if (horizontalHeader()->sectionSize(index) != AColumn->Width() && AColumn->Width() > 0)
        setColumnWidth(index, AColumn->Width());
    // Inside BeginColumnChanges the section itself is already up to date; only the header's
    // captions and items wait, and EndColumnChanges catches up on them.
    if (FColumnChangesHeld > 0) {
        FHeaderBehind = true;
        return;
    }
    FModel->headerDataChanged(Qt::Horizontal, index, index);
    if (!FRebuilding)
        FPresentation->RebuildHeader();
}

void TQelGrid::BeginColumnChanges()
{
    ++FColumnChangesHeld;
}

void TQelGrid::EndColumnChanges()
{
    // Calls nest: only the one that brings the count to 0 goes on, and only if some column changed
    // meanwhile. A call without a matching BeginColumnChanges is ignored.
    if (FColumnChangesHeld == 0 || --FColumnChangesHeld > 0 || !FHeaderBehind)
        return;
    FHeaderBehind = false;
    // With no columns the range would run from 0 to -1, which is no valid section range.
    if (const int count = FModel->columnCount(); count > 0)
        FModel->headerDataChanged(Qt::Horizontal, 0, count - 1);
    FPresentation->RebuildHeader();
}

bool TQelGrid::event(QEvent *AEvent)
{
    // Style settings arrive as dynamic properties: setting "styleData.sort_column" calls
    // StyleDataChanged with the key "sort_column". Removing a property sends the same event, and
    // the value is then invalid.
    if (AEvent->type() == QEvent::DynamicPropertyChange) {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(AEvent)->propertyName();
        static const QByteArray prefix = QByteArrayLiteral("styleData.");
        if (name.startsWith(prefix)) {
            const QString key = QString::fromUtf8(name.mid(prefix.size()));
            FPresentation->StyleDataChanged(key, property(name.constData()));
        }
    }
    return QTableView::event(AEvent);
}

void TQelGrid::SetOpaqueRows(bool AValue)
{
    if (FOpaqueRows == AValue)
        return;
    FOpaqueRows = AValue;
    // The style sheet turns the viewport's own fill off; this attribute tells Qt the grid
    // paints every pixel of it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, FOpaqueRows && !FPaintsHeld);
    viewport()->update();
}

// While paints are held the grid fills nothing, so it must not claim an opaque viewport.
// FOpaqueRows keeps the setting, and releasing the hold brings the attribute back.
void TQelGrid::HoldPaints(bool AHeld)
{
    FPaintsHeld = AHeld;
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, FOpaqueRows && !FPaintsHeld);
    setUpdatesEnabled(!AHeld);
}

// Cuts a square of 17 by 17 pixels around each corner of the frame down to the viewport and
// returns the parts in viewport coordinates. With a frame 1 pixel wide, the bottom left square
// covers x from -8 to 8, keeps 1 to 8 and becomes 0 to 7. Corners lying further than the reach
// from the viewport, as the top ones do above a tall header, add nothing.
QRegion TQelGrid::FrameCornerParts() const
{
    // Wider than any corner radius the style sheet gives a grid.
    constexpr int reach = 8;
    const QRect area = viewport()->geometry();
    const QRect frame = rect();
    QRegion parts;
    for (const QPoint &corner :
         {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
        parts += QRect(corner - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1)) & area;
    return parts.translated(-area.topLeft());
}

// Repaints what would show through at the rounded corners: the backgrounds from the window inwards
// to the grid, then the grid's frame. The walk ends at the window, since nothing outside it shows
// through.
void TQelGrid::PaintBehindRows(QPainter &APainter, const QRegion &AParts)
{
    std::vector<QWidget *> chain;
    for (QWidget *widget = this; widget;
         widget = widget->isWindow() ? nullptr : widget->parentWidget())
        chain.insert(chain.begin(), widget);
    APainter.save();
    APainter.setClipRegion(AParts);
    // The order Qt paints them in when the rows let them show.
    for (QWidget *widget : chain) {
        APainter.save();
        // Moves the painter's origin to that of the widget being drawn. If the viewport lies at
        // (1, 25) in the grid, the grid is drawn from (-1, -25), so its frame falls in the right
        // place.
        APainter.translate(-viewport()->mapTo(widget, QPoint(0, 0)));
        if (widget->isWindow())
            APainter.fillRect(widget->rect(), widget->palette().brush(QPalette::Window));
        else if (widget->autoFillBackground())
            APainter.fillRect(widget->rect(), widget->palette().brush(widget->backgroundRole()));
        if (widget->testAttribute(Qt::WA_StyledBackground)) {
            QStyleOption option;
            option.initFrom(widget);
            widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &APainter, widget);
        }
        if (widget == this)
            drawFrame(&APainter);
        APainter.restore();
    }
    APainter.restore();
}

void TQelGrid::paintEvent(QPaintEvent *AEvent)
{
    // The painter lives in this block only: it must end before the base class opens its own on the
    // same viewport. The plain fill covers most of the area cheaply, and the walk through the
    // parent widgets is made only when a corner needs repainting.
    if (FOpaqueRows) {
        // The frame's background, which the rows lie on, except near its corners.
        QPainter painter(viewport());
        const QRegion corners = FrameCornerParts() & AEvent->region();
        const QBrush &base = palette().brush(QPalette::Base);
        for (const QRect &rect : AEvent->region() - corners)
            painter.fillRect(rect, base);
        if (!corners.isEmpty())
            PaintBehindRows(painter, corners);
    }
    QTableView::paintEvent(AEvent);
}

void TQelGrid::resizeEvent(QResizeEvent *AEvent)
{
    QTableView::resizeEvent(AEvent);
    if (FPresentation)
        FPresentation->RebuildHeader();
}

// Returns true when the click is fully dealt with, and the base class then never sees it. Other
// buttons, clicks beside the cells and grids without a selection column go the normal way.
bool TQelGrid::SelectByMouse(QMouseEvent *AEvent)
{
    const QModelIndex index = indexAt(AEvent->position().toPoint());
    TSelectColumn *select = FModel->SelectColumn();
    if (AEvent->button() != Qt::LeftButton || !index.isValid() || !select ||
        selectionBehavior() != QAbstractItemView::SelectRows)
        return false;
    const int row = index.row();
    if (AEvent->modifiers() & Qt::ShiftModifier) {
        // The current cell stays where it is.
        const int current = currentIndex().isValid() ? currentIndex().row() : row;
        // The clicked row decides for the whole range. With the current row 2 and a click on row
        // 5, rows 2 to 5 are all ticked if row 5 was not, and all cleared if it was.
        if (FModel->IsRowSelected(row))
            FModel->UnSelectRange(current, row);
        else
            FModel->SelectRange(current, row);
        return true;
    }
    const bool inTickCell = index.column() == select->Index();
    if ((AEvent->modifiers() & Qt::ControlModifier) || inTickCell) {
        // A single click toggles a tick cell; the tick never reaches the data set.
        setCurrentIndex(index);
        // With a read-only or disabled selection column the click still makes the cell current and
        // counts as handled; only the tick stays.
        if (!select->ReadOnly() && select->Enabled())
            FModel->InvertRange(row, row);
        return true;
    }
    return false;
}

void TQelGrid::mousePressEvent(QMouseEvent *AEvent)
{
    if (SelectByMouse(AEvent)) {
        AEvent->accept();
        return;
    }
    QTableView::mousePressEvent(AEvent);
}

void TQelGrid::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    // The second click of a double click toggles again, as two single clicks would.
    if (SelectByMouse(AEvent)) {
        AEvent->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(AEvent);
}

// Toggles the row being left, not the one entered: Shift+Down on row 3 moves to row 4 and inverts
// row 3. The result is false only without a current cell, and the key then goes to the base class.
bool TQelGrid::ToggleByShiftArrow(QKeyEvent *AEvent)
{
    const bool up = AEvent->key() == Qt::Key_Up;
    const QModelIndex before = currentIndex();
    if (!before.isValid())
        return false;
    const QModelIndex after =
        moveCursor(up ? QAbstractItemView::MoveUp : QAbstractItemView::MoveDown, Qt::NoModifier);
    if (!after.isValid() || after.row() == before.row())
        return true; // first or last row: nothing happens
    setCurrentIndex(after);
    FModel->InvertRange(before.row(), before.row());
    return true;
}

void TQelGrid::keyPressEvent(QKeyEvent *AEvent)
{
    bool handled = false;
    // The owner's handler runs first and can stop everything after it, the grid's own keys
    // included.
    if (FOnKeyDown)
        FOnKeyDown(this, AEvent, handled);
    if (handled)
        return;
    // Arrow and Enter keys of the number pad carry the keypad modifier; without it they compare
    // equal to the plain keys.
    const Qt::KeyboardModifiers mods = AEvent->modifiers() & ~Qt::KeypadModifier;
    if (state() != QAbstractItemView::EditingState) {
        if (AEvent->key() == Qt::Key_Space && mods == Qt::NoModifier) {
            const QModelIndex current = currentIndex();
            // The cell gets the key first, to toggle a check box or open an editor. Only when it
            // declines is the row's tick inverted, so Space in an editable cell starts editing and
            // leaves the selection alone.
            if (current.isValid() && !edit(current, QAbstractItemView::AnyKeyPressed, AEvent))
                FModel->InvertRange(current.row(), current.row());
            AEvent->accept();
            return;
        }
        if ((AEvent->key() == Qt::Key_Up || AEvent->key() == Qt::Key_Down) &&
            mods == Qt::ShiftModifier && ToggleByShiftArrow(AEvent)) {
            AEvent->accept();
            return;
        }
        if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
            if (currentIndex().isValid() &&
                edit(currentIndex(), QAbstractItemView::EditKeyPressed, AEvent)) {
                AEvent->accept();
                return;
            }
        }
    }
    QTableView::keyPressEvent(AEvent);
    // Enter is the grid's own key: it never falls through to a window's default button.
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter)
        AEvent->accept();
}

void TQelGrid::closeEditor(QWidget *AEditor, QAbstractItemDelegate::EndEditHint AHint)
{
    // An editor left with Tab in a grid without "tabs" hands the focus on, not to the next cell.
    const bool tabbed = AHint == QAbstractItemDelegate::EditNextItem ||
                        AHint == QAbstractItemDelegate::EditPreviousItem;
    if (!tabbed || tabKeyNavigation()) {
        QTableView::closeEditor(AEditor, AHint);
        return;
    }
    // The editor closes first without a move to another cell, and the focus then passes on from
    // the grid itself, forwards for Tab and backwards for Shift+Tab.
    QTableView::closeEditor(AEditor, QAbstractItemDelegate::NoHint);
    focusNextPrevChild(AHint == QAbstractItemDelegate::EditNextItem);
}

void TQelGrid::keyReleaseEvent(QKeyEvent *AEvent)
{
    bool handled = false;
    if (FOnKeyUp)
        FOnKeyUp(this, AEvent, handled);
    if (!handled)
        QTableView::keyReleaseEvent(AEvent);
}

// ---- cells ----

namespace qel {
void TCheckCell::initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const
{
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    // The tick alone, centred.
    AOption->text.clear();
    AOption->displayAlignment = Qt::AlignCenter;
    AOption->decorationAlignment = Qt::AlignCenter;
}

// Draws in two steps, because the style would put the tick at the edge of the cell: first the item
// without its check indicator, with background and selection, then the indicator alone in the
// middle.
void TCheckCell::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                       const QModelIndex &AIndex) const
{
    QStyleOptionViewItem option = AOption;
    initStyleOption(&option, AIndex);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const bool hasCheck = option.features & QStyleOptionViewItem::HasCheckIndicator;
    // Has to be asked while the option still has its check indicator; its size is used below, its
    // position is not.
    const QRect indicator =
        style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
    QStyleOptionViewItem cell = option;
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawControl(QStyle::CE_ItemViewItem, &cell, APainter, widget);
    if (!hasCheck)
        return;
    QStyleOptionViewItem check = option;
    // In a cell of 60 by 20 an indicator of 14 by 14 starts 23 pixels from the left and 3 from the
    // top.
    check.rect =
        QStyle::alignedRect(option.direction, Qt::AlignCenter, indicator.size(), option.rect);
    // The item drawn above already shows the focus; the tick must not show it a second time.
    check.state &= ~QStyle::State_HasFocus;
    check.state |= option.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, APainter, widget);
}

namespace {
// The editor's text read as the cell reads it.
class TCellTextValidator final : public TQelBaseValidator
{
public:
    TCellTextValidator(const TNumberCell *ACell, QWidget *AEditor) : FCell(ACell), FEditor(AEditor)
    {
    }
    bool Validate(const QVariant &AValue, QString &AMessage) override
    {
        QVariant number;
        if (!TQelBaseValidator::Validate(AValue, AMessage))
            return false;
        // With the cell or the editor already gone there is nothing left to read, so the text
        // passes.
        if (!FCell || !FEditor || FCell->ReadValue(FEditor, number))
            return true;
        AMessage = FCell->RefusalHint();
        return false;
    }

private:
    // Guarded pointers, because the validator is held through a shared pointer and the view can
    // delete the editor before it.
    QPointer<const TNumberCell> FCell;
    QPointer<QWidget> FEditor;
};
} // namespace

TNumberCell::TNumberCell(QObject *AParent, double AMinimum, double AMaximum, int ADecimals)
    : QStyledItemDelegate(AParent), FMinimum(AMinimum), FMaximum(AMaximum), FDecimals(ADecimals),
      FValidator(std::make_unique<TQelValidator>())
{
}

TNumberCell::~TNumberCell() = default;

// The example uses the decimal point of the current locale, so it can be typed as shown: 1234,56
// where the comma is used, and 1234 for a cell without decimals.
QString TNumberCell::RefusalHint() const
{
    const QString example =
        FDecimals == 0 ? QStringLiteral("1234")
                       : QStringLiteral("1234") + QLocale().decimalPoint() + QStringLiteral("56");
    return QStringLiteral("Please enter a valid number in this field (Ex: %1).").arg(example);
}

QWidget *TNumberCell::createEditor(QWidget *AParent, const QStyleOptionViewItem &,
                                   const QModelIndex &) const
{
    auto *editor = new QLineEdit(AParent);
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Both separators get in, so that a text with the wrong one is refused whole rather than
    // losing the separator and becoming another number.
    static const QRegularExpression chars(QStringLiteral("[0-9+\\-.,]*"));
    // Judges single characters only, so text that is no number can still be typed. Whether it is
    // one is decided by ReadValue.
    editor->setValidator(new QRegularExpressionValidator(chars, editor));
    // The mark follows the typing; the hint comes with a refused Enter.
    FValidator->AddControl(editor, {std::make_shared<TCellTextValidator>(this, editor)}, QString(),
                           nullptr, TPlacement::Top, QStringLiteral("ValidatorImage"),
                           TValidationTypes(vtOnChange));
    return editor;
}

void TNumberCell::setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(AEditor))
        edit->setText(qel::LocaleNumberText(AIndex.data(Qt::EditRole)));
}

// The one place that decides what the cell accepts; the typing mark, the Enter key and the commit
// all ask it. Empty text is accepted and gives an invalid value, which clears the cell. On refusal
// AValue is left untouched.
bool TNumberCell::ReadValue(const QWidget *AEditor, QVariant &AValue) const
{
    const auto *edit = qobject_cast<const QLineEdit *>(AEditor);
    if (!edit)
        return false;
    if (edit->text().trimmed().isEmpty()) {
        AValue = QVariant();
        return true;
    }
    QVariant number;
    if (!qel::ReadLocaleNumber(edit->text(), number))
        return false;
    const double value = number.toDouble();
    // Checks the number of decimals by shifting them before the point. With two decimals, 12.34
    // gives 1234 and passes, while 12.345 gives 1234.5, half away from a whole number, and is
    // refused. The small tolerance is needed because 0.29 times 100 comes out just below 29 in
    // binary.
    const double scaled = value * std::pow(10.0, FDecimals);
    if (value < FMinimum || value > FMaximum || std::abs(scaled - std::round(scaled)) > 1e-6)
        return false;
    AValue = FDecimals == 0 ? QVariant(qint64(std::llround(value))) : QVariant(value);
    return true;
}

// The last check before the model. Enter is already stopped in eventFilter, but an editor can also
// commit when it loses the focus or is left with Tab; refused text then goes to the log and the
// model is not touched.
void TNumberCell::setModelData(QWidget *AEditor, QAbstractItemModel *AModel,
                               const QModelIndex &AIndex) const
{
    QVariant value;
    if (ReadValue(AEditor, value))
        AModel->setData(AIndex, value, Qt::EditRole);
    else if (const auto *edit = qobject_cast<const QLineEdit *>(AEditor))
        Log::w(QStringLiteral("TNumberCell: \"%s\" is no number of this cell; the cell keeps "
                              "its value"),
               {edit->text()});
}

// Swallows Enter on text the cell refuses: the editor stays open with the text in it and the hint
// appears. Other keys, and Enter on accepted text, get Qt's usual handling, which commits and
// closes.
bool TNumberCell::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        QVariant value;
        auto *editor = qobject_cast<QWidget *>(AWatched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !ReadValue(editor, value)) {
            FValidator->ValidateControl(editor, true);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(AWatched, AEvent);
}

namespace {
// Serves cells whose constructor needs only a parent. A number cell also needs its range and
// decimals, so those are registered with functions of their own.
template <typename T> void RegisterCell(TClassRegistry &ARegistry, const QString &AName)
{
    ARegistry.Register(AName, [](QObject *AParent) -> QObject * { return new T(AParent); });
}
} // namespace

// Has to run before a column looks up its cell by name. Cells are registered with the leading T,
// because CellClassName builds their names from the C++ class names, while the columns go by names
// without it.
void RegisterGridClasses()
{
    TClassRegistry &registry = TClassRegistry::Instance();
    registry.Register<TQelGrid>(QStringLiteral("TQelGrid"));
    registry.Register<TStringColumn>(QStringLiteral("StringColumn"));
    registry.Register<TCheckColumn>(QStringLiteral("CheckColumn"));
    registry.Register<TSelectColumn>(QStringLiteral("SelectColumn"));
    registry.Register<TIntegerColumn>(QStringLiteral("IntegerColumn"));
    registry.Register<TFloatColumn>(QStringLiteral("FloatColumn"));
    registry.Register<TCurrencyColumn>(QStringLiteral("CurrencyColumn"));
    RegisterCell<TCheckCell>(registry, QStringLiteral("TCheckCell"));
    RegisterCell<TSelectCell>(registry, QStringLiteral("TSelectCell"));
    registry.Register(QStringLiteral("TIntegerCell"), [](QObject *AParent) -> QObject * {
        return new TNumberCell(AParent, -2147483647.0, 2147483647.0, 0);
    });
    registry.Register(QStringLiteral("TCurrencyCell"), [](QObject *AParent) -> QObject * {
        return new TNumberCell(AParent, -CurrencyCellLimit, CurrencyCellLimit, 2);
    });
}
} // namespace qel
