/*
 * Keeps grids and single controls in step with data sets. A grid link turns its link columns into
 * grid columns when it is activated, hands them to the grid's model together with the data set,
 * and from then on lets the grid's current row move the data set. A control link works through an
 * adapter chosen by the control's class: data set notifications are written to the control, and
 * the user's changes go back to the field, with a flag that keeps the store from echoing into the
 * control. The width helpers work on link columns whether or not a grid column exists.
 */
#include "Qel.Data.Bind.h"

#include <cmath>

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

#include "Qel.DataSet.Model.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Editor.Conversion.h"
#include "Qel.FMX.Grid.h"
#include "Qel.Logs.h"
#include "Qel.Variants.h"

// ---- column parameters ----

TColumnParams TColumnParams::Create(const QString &AName)
{
    TColumnParams params;
    params.FName = AName;
    // The name serves as the caption until SetCaption replaces it.
    params.FCaption = AName;
    return params;
}

// Each setter writes to the object it is called on and then returns a copy. In
// Create(a).SetWidth(90).SetReadOnly(true) each call works on the copy the previous one returned,
// so only the final result holds all the settings.
#define QEL_PARAMS_SETTER(Name, Type, Field)                                                       \
    TColumnParams TColumnParams::Set##Name(Type AValue)                                            \
    {                                                                                              \
        Field = AValue;                                                                            \
        return *this;                                                                              \
    }
QEL_PARAMS_SETTER(Caption, const QString &, FCaption)
QEL_PARAMS_SETTER(Width, int, FWidth)
QEL_PARAMS_SETTER(ColumnStyle, const TColumnStyle &, FColumnStyle)
QEL_PARAMS_SETTER(ReadOnly, bool, FReadOnly)
QEL_PARAMS_SETTER(MinWidth, int, FMinWidth)
QEL_PARAMS_SETTER(MaxWidth, int, FMaxWidth)
#undef QEL_PARAMS_SETTER

TColumnParams TColumnParams::SetFixedWidth(int AWidth)
{
    // With both bounds equal to the width, clamping gives the same answer for every request: after
    // SetFixedWidth(60), asking for 100 or for 20 gives 60.
    FWidth = FMinWidth = FMaxWidth = AWidth;
    return *this;
}

// ---- link columns ----

void TLinkGridToDataSourceColumn::SetWidth(float AValue)
{
    // Stored even while a grid column exists, so the last width set here outlives that column. The
    // grid column gets whole pixels: 80 for 80.7.
    FWidth = AValue;
    if (FGridColumn)
        FGridColumn->SetWidth(static_cast<int>(AValue));
}

float TLinkGridToDataSourceColumn::Width() const
{
    return FGridColumn ? float(FGridColumn->Width()) : FWidth;
}

void TLinkGridToDataSourceColumn::SetGridColumn(TQelGridColumn *AColumn)
{
    FGridColumn = AColumn;
}

int TQelLinkGridToDataSourceColumn::DefWidth() const
{
    return FDefWidth > 0 ? FDefWidth : static_cast<int>(Width());
}

void TQelLinkGridToDataSourceColumn::SetDefWidth(int AValue)
{
    if (FDefWidth != AValue)
        FDefWidth = AValue;
}

// Only answers what the width would become; unlike HInflateWidth it leaves the column as it is.
float TQelLinkGridToDataSourceColumn::HCheckWidth(float ANewWidth) const
{
    return ClampColumnWidth(this, ANewWidth);
}

bool TQelLinkGridToDataSourceColumn::HInflateWidth(float AValue)
{
    return InflateColumnWidth(this, AValue);
}

namespace {
// The clamp of a library column; true when the width needed no change.
bool ClampWidth(const TQelLinkGridToDataSourceColumn *AColumn, float &AWidth)
{
    float w = AWidth;
    // The upper bound is applied last, so it wins when the bounds cross: with MinWidth 200 and
    // MaxWidth 100, a width of 150 becomes 200 and then 100.
    if (w < float(AColumn->MinWidth))
        w = float(AColumn->MinWidth);
    if (w > float(AColumn->MaxWidth))
        w = float(AColumn->MaxWidth);
    // Written as a negation so that NaN, which fails every comparison above, also ends as 20, like
    // the zero or negative widths that bounds of 0 or less let through.
    if (!(w > 0))
        w = 20;
    // qFuzzyCompare does not work against zero, hence the 1 added to both sides. A width of 850
    // with MaxWidth 800 is changed to 800 and gives false.
    const bool same = qFuzzyCompare(1.0f + w, 1.0f + AWidth);
    if (!same)
        AWidth = w;
    return same;
}

float ColumnDefWidth(const TLinkGridToDataSourceColumn *AColumn)
{
    // A column of another class has no declared width, so its current width stands in.
    if (auto *own = dynamic_cast<const TQelLinkGridToDataSourceColumn *>(AColumn))
        return float(own->DefWidth());
    return AColumn->Width();
}
} // namespace

TQelLinkGridToDataSourceColumn *AddLinkGridColumn(TLinkGridToDataSource *ALink,
                                                  const TColumnParams &AParams)
{
    auto column = std::make_unique<TQelLinkGridToDataSourceColumn>();
    column->MemberName = AParams.FName;
    column->Header = AParams.FCaption;
    // FWidth is -1 unless the view declared a width. The column then keeps DefaultWidth, and its
    // DefWidth follows the current width.
    if (AParams.FWidth > 0) {
        column->SetWidth(float(AParams.FWidth));
        column->SetDefWidth(AParams.FWidth);
    }
    column->ColumnStyle = AParams.FColumnStyle;
    column->ReadOnly = AParams.FReadOnly;
    column->MinWidth = AParams.FMinWidth;
    column->MaxWidth = AParams.FMaxWidth;
    // Comes last because an active link builds the grid columns inside AddColumn and needs the
    // style, header and width by then. The link owns the column from here on; the pointer that
    // comes back is the object just handed over, so the cast matches its real type.
    return static_cast<TQelLinkGridToDataSourceColumn *>(ALink->AddColumn(std::move(column)));
}

int SumColumnDefWidths(const TLinkGridToDataSource *ALink)
{
    float sum = 0;
    for (const auto &column : ALink->Columns())
        sum += ColumnDefWidth(column.get());
    // Fractions are summed before the single cut to int: two columns without a declared width,
    // each 50.5 wide, give 101 and not 100.
    return static_cast<int>(sum);
}

double ColumnWidthPercent(const TLinkGridToDataSourceColumn *AColumn, float ATotalWidth)
{
    // A declared width of 120 in a total of 480 gives 25. ATotalWidth must not be 0.
    return double(ColumnDefWidth(AColumn)) * 100.0 / double(ATotalWidth);
}

float ClampColumnWidth(const TLinkGridToDataSourceColumn *AColumn, float AWidth)
{
    // AWidth is this function's own copy, so the column itself is not touched. A column without
    // bounds gets the width back unchanged.
    if (auto *own = dynamic_cast<const TQelLinkGridToDataSourceColumn *>(AColumn))
        ClampWidth(own, AWidth);
    return AWidth;
}

// Tells whether the new width stayed within the bounds. A column at 790 with MaxWidth 800 and a
// delta of 30 asks for 820, is set to 800 and answers false; with a delta of 5 it becomes 795 and
// answers true. A column without bounds is resized too, but answers false.
bool InflateColumnWidth(TLinkGridToDataSourceColumn *AColumn, float ADelta)
{
    float width = AColumn->Width() + ADelta;
    auto *own = dynamic_cast<TQelLinkGridToDataSourceColumn *>(AColumn);
    const bool within = own && ClampWidth(own, width);
    AColumn->SetWidth(std::floor(width));
    return within;
}

void SetClampedColumnWidth(TLinkGridToDataSourceColumn *AColumn, float AWidth)
{
    // Rounding down keeps the sum of several columns from exceeding the sum of their clamped
    // widths.
    AColumn->SetWidth(std::floor(ClampColumnWidth(AColumn, AWidth)));
}

// ---- grid link ----

TLinkGridToDataSource::TLinkGridToDataSource(TQelGrid *AGrid, TQelDataSet *ADataSource)
    : FGrid(AGrid), FDataSource(ADataSource)
{
}

TLinkGridToDataSource::~TLinkGridToDataSource()
{
    // Takes the data set out of the grid's model while the link's members still exist. Inside a
    // destructor the virtual call resolves to this class's SetActive.
    SetActive(false);
}

TLinkGridToDataSourceColumn *
TLinkGridToDataSource::AddColumn(std::unique_ptr<TLinkGridToDataSourceColumn> AColumn)
{
    FColumns.push_back(std::move(AColumn));
    // While the link is off, columns only collect, and SetActive builds them in one go. An active
    // link rebuilds the whole set for each column added.
    if (FActive)
        BuildGridColumns();
    return FColumns.back().get();
}

void TLinkGridToDataSource::BuildGridColumns()
{
    std::vector<TQelGridColumn *> columns;
    for (const auto &link : FColumns) {
        // The style name selects the column class. A name that yields no TQelGridColumn falls back
        // to a text column, so a link column is not dropped.
        auto *column = qel::TClassRegistry::Instance().CreateAs<TQelGridColumn>(link->ColumnStyle);
        if (!column)
            column = new TStringColumn;
        column->SetFieldName(link->MemberName);
        column->SetHeader(link->Header);
        // Must be read before SetGridColumn below replaces the previous grid column: while that
        // one exists, Width answers with its current width, so a rebuild keeps a width changed in
        // the grid.
        column->SetWidth(static_cast<int>(link->Width()));
        column->SetReadOnly(link->ReadOnly);
        link->SetGridColumn(column);
        columns.push_back(column);
    }
    // The data set comes with its columns: the grid never shows it with every field first.
    FGrid->Model()->SetSource(FDataSource, columns);
}

void TLinkGridToDataSource::SetActive(bool AValue)
{
    if (AValue == FActive || !FGrid)
        return;
    FActive = AValue;
    TQelGridModel *model = FGrid->Model();
    if (!FActive) {
        // Disconnected before the model loses its data set, so that a row change this causes in
        // the grid cannot move the data set.
        QObject::disconnect(FCurrentConnection);
        model->SetDataSet(nullptr);
        return;
    }
    BuildGridColumns();
    // The grid takes over the data set's row before the connection below is made, so this
    // selection does not travel back.
    if (FDataSource && FDataSource->CurrentRow() >= 0)
        FGrid->setCurrentIndex(model->index(FDataSource->CurrentRow(), 0));
    // The merchant's move in the grid moves the data set.
    FCurrentConnection = connect(
        FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &ACurrent) {
            // An invalid index has row -1 and would ask for record 0 below. A data set that
            // already stands on the row is not moved again.
            if (!FDataSource || !ACurrent.isValid() || FDataSource->CurrentRow() == ACurrent.row())
                return;
            // Qt does not support exceptions that leave a slot, so an EQelException from the move
            // is logged and ends here.
            try {
                // Grid rows count from 0 and record numbers from 1: row 4 is record 5.
                FDataSource->SetRecNo(ACurrent.row() + 1);
            } catch (const EQelException &E) {
                Log::w(QStringLiteral("TLinkGridToDataSource: %s"), {E.Message()});
            }
        });
}

// ---- control adapters ----

bool TQelControlAdapter::Fill(const QStringList &, const QVariantList &)
{
    return false;
}

namespace {
// Relies on textEdited being emitted for the user's edits but not for setText, so SetValue does
// not look like a user's change.
class TLineEditAdapter final : public TQelControlAdapter
{
public:
    explicit TLineEditAdapter(QLineEdit *AEdit) : TQelControlAdapter(AEdit), FEdit(AEdit) {}
    QVariant Value() const override { return FEdit ? FEdit->text() : QVariant(); }
    void SetValue(const QVariant &AValue) override
    {
        // Equal text is not written again: setText would move the cursor to the end and drop the
        // selection and the undo history. An invalid value reads as empty text and clears the
        // edit.
        if (FEdit && FEdit->text() != AValue.toString())
            FEdit->setText(AValue.toString());
    }
    QMetaObject::Connection ConnectUserChange(QObject *AContext,
                                              std::function<void()> AHandler) override
    {
        return QObject::connect(FEdit, &QLineEdit::textEdited, AContext,
                                [AHandler](const QString &) { AHandler(); });
    }

private:
    QPointer<QLineEdit> FEdit;
};

class TComboBoxAdapter final : public TQelControlAdapter
{
public:
    explicit TComboBoxAdapter(QComboBox *ABox) : TQelControlAdapter(ABox), FBox(ABox) {}
    QVariant Value() const override
    {
        if (!FBox || FBox->currentIndex() < 0)
            return QVariant();
        // An item added without data answers with its text, so a box of plain strings still yields
        // a value.
        const QVariant data = FBox->currentData();
        return data.isValid() ? data : QVariant(FBox->currentText());
    }
    void SetValue(const QVariant &AValue) override
    {
        if (!FBox)
            return;
        // The value is looked up in the item data first and then among the display texts. If
        // neither matches, the index stays -1 and no item is selected.
        int index = FBox->findData(AValue);
        if (index < 0 && AValue.isValid())
            index = FBox->findText(AValue.toString());
        FBox->setCurrentIndex(index);
    }
    QMetaObject::Connection ConnectUserChange(QObject *AContext,
                                              std::function<void()> AHandler) override
    {
        // activated comes only from the user's choice, not from setCurrentIndex, and it comes even
        // when the same item is chosen again.
        return QObject::connect(FBox, &QComboBox::activated, AContext,
                                [AHandler](int) { AHandler(); });
    }
    bool Fill(const QStringList &ADisplays, const QVariantList &AValues) override
    {
        if (!FBox)
            return false;
        // Adding the first item to an empty box selects it, and clear changes the index too;
        // neither may be reported as a change. The old choice is lost, so the caller has to set it
        // again, as FillList does.
        const QSignalBlocker blocker(FBox);
        FBox->clear();
        // value(i) gives an invalid QVariant past the end of AValues, so items without a partner
        // there use their text as value.
        for (int i = 0; i < ADisplays.size(); ++i)
            FBox->addItem(ADisplays[i], AValues.value(i));
        return true;
    }

private:
    QPointer<QComboBox> FBox;
};

// A row editor read and written through its properties object; the merchant's changes are
// those of the editor's own adapter and the ones the object makes for the merchant.
class TEditorDataAdapter final : public TQelControlAdapter
{
public:
    TEditorDataAdapter(QWidget *AEditor, TQelEditorConversion *AConversion,
                       std::unique_ptr<TQelControlAdapter> APlain)
        : TQelControlAdapter(AEditor), FConversion(AConversion), FPlain(std::move(APlain))
    {
    }
    QVariant Value() const override
    {
        return FConversion ? FConversion->GetEditorData(Control()) : QVariant();
    }
    bool HasValue() const override
    {
        return !FConversion || FConversion->EditorDataError(Control()).isEmpty();
    }
    // HasValue is asked before the values are compared, so text that does not convert is replaced
    // whatever Value returns for it.
    void SetValue(const QVariant &AValue) override
    {
        // The merchant's text stays while it already reads as this value (24,50 for 24.5).
        if (!FConversion || (HasValue() && qel::VarSameValue(Value(), AValue)))
            return;
        FConversion->SetEditorData(Control(), AValue);
    }
    QMetaObject::Connection ConnectUserChange(QObject *AContext,
                                              std::function<void()> AHandler) override
    {
        QPointer<QWidget> editor = Control();
        // The caller receives only the plain adapter's connection, so this one stays when a link
        // is turned off; UserChanged then returns early because the link is inactive. Dropping the
        // old one here keeps a link that is turned on again from running the handler twice.
        QObject::disconnect(FEdited);
        if (FConversion)
            FEdited = QObject::connect(FConversion, &TQelEditorConversion::EditorDataEdited,
                                       AContext, [editor, AHandler](QWidget *AEditor) {
                                           // The signal names the editor it is about, and changes
                                           // in other editors are passed over. The QPointer turns
                                           // null when the editor is destroyed.
                                           if (editor && AEditor == editor)
                                               AHandler();
                                       });
        return FPlain ? FPlain->ConnectUserChange(AContext, std::move(AHandler))
                      : QMetaObject::Connection();
    }

private:
    QPointer<TQelEditorConversion> FConversion;
    std::unique_ptr<TQelControlAdapter> FPlain;
    QMetaObject::Connection FEdited;
};

// The adapter a link uses for AControl.
std::unique_ptr<TQelControlAdapter> LinkAdapter(QWidget *AControl)
{
    std::unique_ptr<TQelControlAdapter> plain = qel::TControlAdapters::Instance().Create(AControl);
    TQelEditorConversion *conversion = TQelEditorConversion::OfEditor(AControl);
    // The conversion adapter takes its change signal from the plain one, so a control without a
    // plain adapter gets no adapter, even if it has a conversion object.
    if (!plain || !conversion || !conversion->LinksThroughEditorData())
        return plain;
    return std::make_unique<TEditorDataAdapter>(AControl, conversion, std::move(plain));
}
} // namespace

namespace qel {
TControlAdapters::TControlAdapters()
{
    // The instance registers these two itself, so Create finds them without a call to
    // RegisterDataBindClasses; such a call replaces the same two entries.
    Register<QLineEdit, TLineEditAdapter>();
    Register<QComboBox, TComboBoxAdapter>();
}

TControlAdapters &TControlAdapters::Instance()
{
    static TControlAdapters adapters;
    return adapters;
}

void TControlAdapters::Register(const QMetaObject *AClass, TControlAdapterFactory AFactory)
{
    // One entry per class: registering a class again replaces its factory, so the last
    // registration wins.
    for (auto &entry : FFactories)
        if (entry.first == AClass) {
            entry.second = std::move(AFactory);
            return;
        }
    FFactories.emplace_back(AClass, std::move(AFactory));
}

std::unique_ptr<TQelControlAdapter> TControlAdapters::Create(QWidget *AControl) const
{
    if (!AControl)
        return nullptr;
    // The outer loop climbs the class chain and the inner one searches the entries, so the order
    // of registration does not matter. A class derived from QComboBox with its own entry is found
    // before the QComboBox entry, and without one it gets the QComboBox adapter.
    for (const QMetaObject *meta = AControl->metaObject(); meta; meta = meta->superClass())
        for (const auto &entry : FFactories)
            if (entry.first == meta)
                return entry.second(AControl);
    return nullptr;
}

void RegisterDataBindClasses()
{
    TControlAdapters::Instance().Register<QLineEdit, TLineEditAdapter>();
    TControlAdapters::Instance().Register<QComboBox, TComboBoxAdapter>();
}
} // namespace qel

// ---- control links ----

namespace {
// Swallows what the merchant types, pastes, drops or scrolls into the watched widgets.
class TInputBlocker final : public QObject
{
public:
    explicit TInputBlocker(QWidget *AControl)
    {
        FWidgets << AControl;
        // Key events go to the widget with the focus, which can be an inner one, such as the line
        // edit of an editable combo box. Widgets created after this point are not watched.
        for (QWidget *inner : AControl->findChildren<QWidget *>())
            FWidgets << inner;
        for (const QPointer<QWidget> &widget : FWidgets)
            widget->installEventFilter(this);
    }
    ~TInputBlocker() override
    {
        // A watched widget may be destroyed before the blocker, which leaves its QPointer null.
        for (const QPointer<QWidget> &widget : FWidgets)
            if (widget)
                widget->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        switch (AEvent->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Wheel:
        case QEvent::Drop:
            // True ends the event before the widget handles it. Other types go to the base class,
            // which lets them through, so painting and focus keep working.
            return true;
        default:
            return QObject::eventFilter(AWatched, AEvent);
        }
    }

private:
    QList<QPointer<QWidget>> FWidgets;
};
} // namespace

// A new link is off but does not block input: the block first comes when an active link is turned
// off. For a control without an adapter FAdapter is null, and SetActive(true) has no effect.
TLinkControlToField::TLinkControlToField(QWidget *AControl, TQelDataSet *ADataSource,
                                         const QString &AFieldName)
    : FControl(AControl), FDataSource(ADataSource), FFieldName(AFieldName),
      FAdapter(LinkAdapter(AControl))
{
}

TLinkControlToField::~TLinkControlToField()
{
    // Has to run before the block is lifted, because turning off an active link puts a new block
    // on the control.
    SetActive(false);
    // A control without its link is no longer this link's business.
    BlockInput(false);
}

void TLinkControlToField::SetActive(bool AValue)
{
    if (AValue == FActive)
        return;
    // Checked only for turning on, since turning off has to work after the control or the data set
    // has gone.
    if (AValue && (!FAdapter || !FControl || !FDataSource))
        return;
    // Set before the steps below, because FieldToControl does nothing while the link is off.
    FActive = AValue;
    BlockInput(!FActive);
    if (!FActive) {
        QObject::disconnect(FUserConnection);
        if (FDataSource)
            FDataSource->RemoveObserver(this);
        return;
    }
    FDataSource->AddObserver(this);
    FUserConnection = FAdapter->ConnectUserChange(this, [this] { UserChanged(); });
    // A fill link loads its list here, and it needs that list before FieldToControl can find the
    // field's value in it.
    Activated();
    FieldToControl();
}

void TLinkControlToField::BlockInput(bool ABlock)
{
    // The old blocker goes first, so repeated calls do not stack event filters.
    FInputBlock.reset();
    if (ABlock && FControl)
        FInputBlock = std::make_unique<TInputBlocker>(FControl);
}

void TLinkControlToField::FieldToControl()
{
    // FWriting is set while UserChanged stores a value. A notification raised meanwhile must not
    // rewrite the text under the user's cursor, for instance turn a typed 5 into 5.00.
    if (!FActive || FWriting || !FAdapter || !FControl)
        return;
    TQelField *field = FDataSource ? FDataSource->FindField(FFieldName) : nullptr;
    // Without the field or a current row the control gets an invalid value, so it does not go on
    // showing the previous row.
    if (!field || FDataSource->CurrentRow() < 0)
        FAdapter->SetValue(QVariant());
    else // a display form (money's two decimals) is what the control shows
        FAdapter->SetValue(field->HasDisplayForm() ? QVariant(field->DisplayText())
                                                   : field->Value());
}

void TLinkControlToField::UserChanged()
{
    TQelField *field = FDataSource ? FDataSource->FindField(FFieldName) : nullptr;
    // A text that is no value is not applied: the field keeps what it held, and the control
    // its text (the row's validator marks it).
    if (!FActive || !field || !FDataSource->Active() || !FAdapter->HasValue())
        return;
    // Only here, on the merchant's own change, does the data set go into edit state.
    FWriting = true;
    try {
        // The first change opens the edit, and later ones continue in it.
        if (!FDataSource->IsEditing())
            FDataSource->Edit();
        field->SetValue(FAdapter->Value());
    } catch (const EQelException &E) {
        Log::w(QStringLiteral("TLinkControlToField: %s"), {E.Message()});
    }
    // Also reached after a logged EQelException. If the flag stayed set, FieldToControl would skip
    // every later update.
    FWriting = false;
}

void TLinkControlToField::DataSetNotify(TQelDataSet *ADataSet, const TDataSetNotification &ANote)
{
    using TKind = TDataSetNotification::TKind;
    if (ADataSet != FDataSource)
        return;
    switch (ANote.Kind) {
    case TKind::Destroyed:
        // The data set is going away, so the link only forgets it and does not call
        // RemoveObserver. Setting FActive directly, not through SetActive, also means that no
        // input block is put on the control.
        QObject::disconnect(FUserConnection);
        FDataSource = nullptr;
        FActive = false;
        break;
    case TKind::RowChanged:
        // The control shows the current row only, so changes in other rows do not concern it.
        if (ANote.Row == FDataSource->CurrentRow())
            FieldToControl();
        break;
    case TKind::EndReset:
    case TKind::AllRowsChanged:
    case TKind::CurrentChanged:
    case TKind::EndRemoveRow:
    case TKind::EndInsertRow:
        // After each of these, another row may be current or the current one may hold other
        // values, so the control is written anew.
        FieldToControl();
        break;
    default:
        break;
    }
}

TLinkFillControlToField::TLinkFillControlToField(QWidget *AControl, TQelDataSet *ADataSource,
                                                 const QString &AFieldName,
                                                 TQelDataSetModel *AFillDataSource,
                                                 const QString &AFillValueFieldName,
                                                 const QString &AFillDisplayFieldName)
    : TLinkControlToField(AControl, ADataSource, AFieldName), FFillDataSource(AFillDataSource),
      FFillValueFieldName(AFillValueFieldName), FFillDisplayFieldName(AFillDisplayFieldName)
{
    // Changes of the source while the link is off are not followed. Activated reads the source
    // afresh when the link is turned on, provided AutoFill is set.
    if (FFillDataSource) {
        // A changed fill source refills the list.
        auto refill = [this] {
            if (Active() && FAutoFill)
                FillList();
        };
        connect(FFillDataSource, &QAbstractItemModel::modelReset, this, refill);
        connect(FFillDataSource, &QAbstractItemModel::rowsInserted, this, refill);
        connect(FFillDataSource, &QAbstractItemModel::rowsRemoved, this, refill);
        connect(FFillDataSource, &QAbstractItemModel::dataChanged, this, refill);
    }
}

void TLinkFillControlToField::Activated()
{
    if (FAutoFill)
        FillList();
}

void TLinkFillControlToField::FillList()
{
    if (!Adapter() || !FFillDataSource)
        return;
    const int valueColumn = FFillDataSource->ColumnOfField(FFillValueFieldName);
    int displayColumn = FFillDataSource->ColumnOfField(FFillDisplayFieldName);
    // Without a usable display field the choices show their values.
    if (displayColumn < 0)
        displayColumn = valueColumn;
    QStringList displays;
    QVariantList values;
    for (int row = 0; row < FFillDataSource->rowCount(); ++row) {
        displays.append(
            FFillDataSource->index(row, displayColumn).data(Qt::DisplayRole).toString());
        // DisplayRole supplies the text to show and EditRole the value to store. Both lists grow
        // by one per row, so Fill can pair them by position.
        values.append(FFillDataSource->index(row, valueColumn).data(Qt::EditRole));
    }
    Adapter()->Fill(displays, values);
    // Filling loses the choice, so the field's value is selected again in the new list. It does
    // nothing while the link is off.
    FieldToControl();
}

// ---- bindings list ----

TBindingsList::~TBindingsList()
{
    // Links go first, while their controls and data sets still exist.
    FLinks.clear();
}

// The link comes back inactive, unlike the control links below, so the caller can add its columns
// first and have the grid built once on activation.
TLinkGridToDataSource *CreateLinkGridToDataSource(TBindingsList *AList, TQelGrid *AGrid,
                                                  TQelDataSet *ADataSource)
{
    return AList->Add(std::make_unique<TLinkGridToDataSource>(AGrid, ADataSource));
}

TLinkControlToField *CreateLinkControlToField(TBindingsList *AList, const QString &AFieldName,
                                              QWidget *AControl, TQelDataSet *ADataSource)
{
    auto *link =
        AList->Add(std::make_unique<TLinkControlToField>(AControl, ADataSource, AFieldName));
    // Has no effect without an adapter, a control and a data set. The link is returned either way,
    // so a caller who needs to know asks Active.
    link->SetActive(true);
    return link;
}

TLinkFillControlToField *CreateLinkFillControlToField(TBindingsList *AList,
                                                      const QString &AFieldName,
                                                      const QString &AFillValueFieldName,
                                                      TQelDataSetModel *AFillDataSource,
                                                      TQelDataSet *ADataSource, QWidget *AControl,
                                                      const QString &AFillDisplayFieldName)
{
    auto *link = AList->Add(std::make_unique<TLinkFillControlToField>(
        AControl, ADataSource, AFieldName, AFillDataSource, AFillValueFieldName,
        AFillDisplayFieldName));
    link->SetAutoActivate(true);
    // Has to precede SetActive, because Activated reads it to decide whether to fill the list.
    link->SetAutoFill(true);
    link->SetActive(true);
    return link;
}

// Links switch in the order they were added, and one already in the wanted state returns at once.
// Turning control links off and on again also refreshes them, since activation shows the field of
// the current row.
void SetBindingsActive(TBindingsList *AList, bool AActive)
{
    for (const auto &link : AList->Links())
        link->SetActive(AActive);
}
