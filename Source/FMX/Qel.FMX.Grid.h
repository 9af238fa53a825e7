#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QIdentityProxyModel>
#include <QMarginsF>
#include <QPointer>
#include <QRegion>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariant>

class QKeyEvent;
class QPainter;
class TQelDataSet;
class TQelDataSetModel;
class TQelGridModel;
class TStyledGrid;
class TQelValidator;

// One column of a grid: which field it shows, its header, width and state. The concrete class
// is the column type; it decides the cell class (drawing and in-place editor).
class TQelGridColumn : public QObject
{
    Q_OBJECT

public:
    explicit TQelGridColumn(QObject *AParent = nullptr);

    const QString &Header() const { return FHeader; }
    void SetHeader(const QString &AValue);
    // The data set field the column shows.
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &AValue);
    const QString &TagString() const { return FTagString; }
    void SetTagString(const QString &AValue);
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue);
    int Width() const { return FWidth; }
    void SetWidth(int AValue);
    Qt::Alignment HorzAlign() const { return FHorzAlign; }
    void SetHorzAlign(Qt::Alignment AValue);
    // Space kept around the cell text; its top and bottom take part in the default row height.
    const QMarginsF &CellMargins() const { return FCellMargins; }
    void SetCellMargins(const QMarginsF &AValue);

    TQelGridModel *Model() const { return FModel; }
    // Position in the model's columns, -1 when the column belongs to no model.
    int Index() const;

    // The cell class of the column: by default the class registered by name under the column's
    // class name with every "Column" replaced by "Cell"; nullptr draws the default way.
    virtual QAbstractItemDelegate *CreateCell(QObject *AParent) const;
    static QString CellClassName(const QString &AColumnClassName);

signals:
    void changed(TQelGridColumn *AColumn);

protected:
    void Changed();

private:
    friend class TQelGridModel;
    QPointer<TQelGridModel> FModel;
    QString FHeader;
    QString FFieldName;
    QString FTagString;
    bool FVisible = true;
    bool FEnabled = true;
    bool FReadOnly = false;
    int FWidth = 80;
    Qt::Alignment FHorzAlign = Qt::AlignLeft;
    QMarginsF FCellMargins{4, 2, 4, 2};
};

class TStringColumn : public TQelGridColumn
{
    Q_OBJECT

public:
    using TQelGridColumn::TQelGridColumn;
    QAbstractItemDelegate *CreateCell(QObject *AParent) const override;
};

class TCheckColumn : public TQelGridColumn
{
    Q_OBJECT

public:
    explicit TCheckColumn(QObject *AParent = nullptr);
    QAbstractItemDelegate *CreateCell(QObject *AParent) const override;
};

class TIntegerColumn : public TQelGridColumn
{
    Q_OBJECT

public:
    explicit TIntegerColumn(QObject *AParent = nullptr);
    QAbstractItemDelegate *CreateCell(QObject *AParent) const override;
};

class TFloatColumn : public TQelGridColumn
{
    Q_OBJECT

public:
    explicit TFloatColumn(QObject *AParent = nullptr);
    QAbstractItemDelegate *CreateCell(QObject *AParent) const override;
};

class TCurrencyColumn : public TQelGridColumn
{
    Q_OBJECT

public:
    explicit TCurrencyColumn(QObject *AParent = nullptr);
    QAbstractItemDelegate *CreateCell(QObject *AParent) const override;
};

// A cell value that carries its own check state (any other value is a row key).
struct TSelectColumnValue
{
    QVariant Value;
    bool IsSelected = false;
};
Q_DECLARE_METATYPE(TSelectColumnValue)

// The ticks of a grid: the key values (the column's cell values) of the rows the merchant
// selected. Ticking never writes the bound field nor puts the data set into edit state.
// Views hand Selected() to their view model as a raw pointer; OnEnd runs from the destructor so
// that holder clears it before the list is gone.
class TSelectColumn : public TCheckColumn
{
    Q_OBJECT

public:
    using TEvent = std::function<void(TSelectColumn *AColumn)>;

    explicit TSelectColumn(QObject *AParent = nullptr);
    ~TSelectColumn() override;

    QVariantList &Selected() { return FSelected; }
    const QVariantList &Selected() const { return FSelected; }
    // Tells the grid and OnChange after Selected was changed directly.
    void SelectedChanged();

    bool IsSelectedValue(const QVariant &AValue) const;
    void SelecteValue(const QVariant &AValue);
    void UnSelecteValue(const QVariant &AValue);
    void ToggleValue(const QVariant &AValue);
    void SelectAll();
    void UnSelectAll();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    const TEvent &OnChange() const { return FOnChange; }
    void SetOnChange(TEvent AHandler) { FOnChange = std::move(AHandler); }
    const TEvent &OnEnd() const { return FOnEnd; }
    void SetOnEnd(TEvent AHandler) { FOnEnd = std::move(AHandler); }

    QAbstractItemDelegate *CreateCell(QObject *AParent) const override;

private:
    void SetAllRows(bool ASelect);

    QVariantList FSelected;
    TEvent FOnChange;
    TEvent FOnEnd;
    int FUpdateCount = 0;
    bool FChangePending = false;
};

// Notified with the column and its new width when the merchant resizes a column.
using TColumnResizeEvent = std::function<void(TQelGridColumn *AColumn, float ANewWidth)>;
Q_DECLARE_METATYPE(TColumnResizeEvent)

// The grid's model: the rows of a data set model, one column per grid column. Selection columns
// show ticks from their Selected list; a tick goes to Selected only, never to the data set.
class TQelGridModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    // The raw cell value (the row key of a selection column).
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit TQelGridModel(QObject *AParent = nullptr);
    ~TQelGridModel() override;

    TQelDataSetModel *DataModel() const { return FDataModel; }
    void SetDataSet(TQelDataSet *ADataSet);
    TQelDataSet *DataSet() const;

    // Columns are owned by the model.
    const std::vector<TQelGridColumn *> &Columns() const { return FColumns; }
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    TQelGridColumn *Column(int AIndex) const;
    void AddColumn(TQelGridColumn *AColumn);
    void ClearColumns();
    // The data set and every column at once (the old columns freed), in one reset, so that the
    // grid builds its header once.
    void SetSource(TQelDataSet *ADataSet, const std::vector<TQelGridColumn *> &AColumns);
    void MoveColumn(int AFrom, int ATo);
    TSelectColumn *SelectColumn() const;

    // A value above 0 is the row height as it is; 0 lets the grid compute it.
    float RowHeight() const { return FRowHeight; }
    void SetRowHeight(float AValue);

    void SelectRange(int ARowFrom, int ARowTo);
    void UnSelectRange(int ARowFrom, int ARowTo);
    void InvertRange(int ARowFrom, int ARowTo);
    bool IsRowSelected(int ARow) const;
    QVariant RowKey(int ARow, const TQelGridColumn *AColumn) const;
    void RepaintColumn(const TQelGridColumn *AColumn);

    // Model data by key ("autowidth", "on_column_resize"), handled by the grid's presentation.
    void SetModelData(const QString &AKey, const QVariant &AValue);

    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &AIndex, const QVariant &AValue,
                 int ARole = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;

signals:
    void columnsChanged();
    void columnChanged(TQelGridColumn *AColumn);
    void modelDataChanged(const QString &AKey, const QVariant &AValue);
    void rowHeightChanged();

private:
    enum class TRangeAction
    {
        Select,
        UnSelect,
        Invert
    };
    void ActOnRange(int ARowFrom, int ARowTo, TRangeAction AAction);
    void TakeColumn(TQelGridColumn *AColumn);
    void FreeColumns();
    void SyncSourceColumns(TQelDataSet *ADataSet);

    TQelDataSetModel *FDataModel = nullptr;
    std::vector<TQelGridColumn *> FColumns;
    float FRowHeight = 0;
};

// The styled grid of every list: ticks rows by mouse and keys, shows sort marks, a filter row
// and the column menu (through its presentation, TStyledGrid).
class TQelGrid : public QTableView
{
    Q_OBJECT
    // Set from the style sheet on grids whose frame has a solid background.
    Q_PROPERTY(bool OpaqueRows READ OpaqueRows WRITE SetOpaqueRows)

public:
    // AHandled true stops the grid's own handling of the key.
    using TKeyEvent = std::function<void(TQelGrid *AGrid, QKeyEvent *AEvent, bool &AHandled)>;

    explicit TQelGrid(QWidget *AParent = nullptr);
    ~TQelGrid() override;

    TQelGridModel *Model() const { return FModel; }
    TStyledGrid *Presentation() const { return FPresentation; }

    const TKeyEvent &OnKeyDown() const { return FOnKeyDown; }
    void SetOnKeyDown(TKeyEvent AHandler) { FOnKeyDown = std::move(AHandler); }
    const TKeyEvent &OnKeyUp() const { return FOnKeyUp; }
    void SetOnKeyUp(TKeyEvent AHandler) { FOnKeyUp = std::move(AHandler); }

    // The height rows are drawn with.
    int RowHeight() const;

    // The rows are drawn over the grid's base colour, filled by the grid itself, instead of
    // over whatever shows through: a move of the rows then shifts pixels and repaints the
    // rows that changed, not the whole list and every widget behind it.
    bool OpaqueRows() const { return FOpaqueRows; }
    void SetOpaqueRows(bool AValue);
    // Updates off while a reload runs: meanwhile the grid paints nothing, so what lies behind
    // it shows, never the unpainted pixels its opaque rows would leave.
    void HoldPaints(bool AHeld);
    // Column changes between these two reach the view at once, but the header follows them
    // once, at the end: a list that sets up all its columns measures its header once, not
    // twice for every change of every column.
    void BeginColumnChanges();
    void EndColumnChanges();

protected:
    bool event(QEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void keyReleaseEvent(QKeyEvent *AEvent) override;
    void closeEditor(QWidget *AEditor, QAbstractItemDelegate::EndEditHint AHint) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    bool SelectByMouse(QMouseEvent *AEvent);
    bool ToggleByShiftArrow(QKeyEvent *AEvent);
    void RebuildColumns();
    void ApplyColumn(TQelGridColumn *AColumn);
    void ApplyRowHeight();
    // The parts of the viewport near the frame's corners, where a rounded frame and what lies
    // behind the grid show through; empty when the viewport keeps clear of the corners.
    QRegion FrameCornerParts() const;
    // Draws into APainter (on the viewport) what lies under AParts: the backgrounds of the
    // window and of every widget down to the grid, then the grid's own background and frame.
    void PaintBehindRows(QPainter &APainter, const QRegion &AParts);

    TQelGridModel *FModel = nullptr;
    TStyledGrid *FPresentation = nullptr;
    TKeyEvent FOnKeyDown;
    TKeyEvent FOnKeyUp;
    bool FRebuilding = false;
    int FColumnChangesHeld = 0;
    bool FHeaderBehind = false;
    bool FOpaqueRows = false;
    bool FPaintsHeld = false;
};

namespace qel {
// The grid's cells. A check cell draws the cell's check state; a select cell the tick of its
// row; number cells edit within their bounds.
class TCheckCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TCheckCell(QObject *AParent = nullptr) : QStyledItemDelegate(AParent) {}
    // The tick centred in the cell.
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
               const QModelIndex &AIndex) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override;
};

class TSelectCell : public TCheckCell
{
    Q_OBJECT

public:
    explicit TSelectCell(QObject *AParent = nullptr) : TCheckCell(AParent) {}
};

// A number cell edited as text in the user's locale. What is written is exactly the number
// typed: a text with group separators, more decimals than the cell has or a value out of range
// is refused (Enter keeps the editor open, leaving it writes nothing), never read another way.
class TNumberCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TNumberCell(QObject *AParent, double AMinimum, double AMaximum, int ADecimals);
    ~TNumberCell() override;
    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption,
                          const QModelIndex &AIndex) const override;
    void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override;
    void setModelData(QWidget *AEditor, QAbstractItemModel *AModel,
                      const QModelIndex &AIndex) const override;
    // The cell's number of the editor's text; false when the text is refused.
    bool ReadValue(const QWidget *AEditor, QVariant &AValue) const;
    // What a refused text is told: the form a number of this cell takes in the user's locale.
    QString RefusalHint() const;
    // Marks the editors of refused texts and shows the hint beside them.
    TQelValidator *Validator() const { return FValidator.get(); }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    double FMinimum = 0;
    double FMaximum = 0;
    int FDecimals = 0;
    // Not a child: a frame's own validator is found among its children, and must stay the one.
    std::unique_ptr<TQelValidator> FValidator;
};

// Currency cells edit floating values within this range.
inline constexpr double CurrencyCellLimit = 2147483647.0;

// Registers TQelGrid, the column classes by their style names ("StringColumn", "CheckColumn",
// "SelectColumn", "IntegerColumn", "FloatColumn", "CurrencyColumn") and the cell classes by
// their class names.
void RegisterGridClasses();
} // namespace qel
