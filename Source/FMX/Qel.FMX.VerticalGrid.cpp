/*
 * Builds a scrollable grid of rows with a caption on the left and an editor on the right. A row
 * asks its properties object to create the editor, and from then on values pass through that
 * object, which translates between a QVariant and the widget. The grid owns what the rows share,
 * such as the width of the names column, the read-only state and the handlers, and rows find it by
 * walking up their parents. Size changes run from the grid through the rows and back to
 * RealignContent, which places the background and the selection bar. The keyed grid adds lookup by
 * key.
 */
#include "Qel.FMX.VerticalGrid.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>
#include <QValidator>
#include <QtMath>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.TokenEdit.h"
#include "Qel.Logs.h"

namespace qel {
// Returns a reference, so callers assign the alignment through it. It is read when an editor is
// set up, so a change does not reach editors that already exist unless TextSettingsChanged runs
// for them again.
Nullable<Qt::Alignment> &DefaultEditTextAlign()
{
    static Nullable<Qt::Alignment> align;
    return align;
}
} // namespace qel

namespace {
// Lets only the given characters into an edit.
class TCharFilter final : public QValidator
{
public:
    TCharFilter(const QString &AChars, QObject *AParent) : QValidator(AParent), FChars(AChars) {}
    // Returns Invalid or Acceptable and no Intermediate: "12a" is refused at the "a", while an
    // empty or half-typed entry such as "12+" counts as acceptable. QLineEdit holds back
    // editingFinished for text that is not acceptable, and AcceptEntry depends on that signal.
    State validate(QString &AInput, int &) const override
    {
        for (const QChar c : AInput)
            if (!FChars.contains(c))
                return Invalid;
        return Acceptable;
    }

private:
    QString FChars;
};

// A default-constructed QLocale follows the application's default locale, so the separator is
// asked for anew at each use and not stored.
QString DecimalSeparator()
{
    return QLocale().decimalPoint();
}

// Name of the dynamic property that marks a line edit whose editingFinished is already connected.
constexpr char CalcConnection[] = "qelCalcConnected";
} // namespace

// --- TVerticalGridRowProperties ---------------------------------------------------------------

TVerticalGridRowProperties::TVerticalGridRowProperties(QObject *AParent)
    : TQelEditProperties(AParent)
{
}

// Without an editor of its own the object falls back to its parent, so properties placed directly
// under a widget work on that widget. The result is null when the parent is no widget either.
QWidget *TVerticalGridRowProperties::Editor() const
{
    if (FEditor)
        return FEditor;
    return qobject_cast<QWidget *>(parent());
}

void TVerticalGridRowProperties::SetEditor(QWidget *AEditor)
{
    FEditor = AEditor;
    AttachEditor(AEditor);
}

QVariant TVerticalGridRowProperties::Value() const
{
    QWidget *editor = Editor();
    return editor ? GetEditorData(editor) : QVariant();
}

// The handler gets the first chance to fill the editor; the default path through SetEditorData
// runs only when it reports the value as not handled. Painting is off meanwhile, so the
// intermediate states are not shown.
void TVerticalGridRowProperties::SetValue(const QVariant &AValue)
{
    QWidget *editor = Editor();
    if (!editor)
        return;
    // Only what this call held off is let go again: updates an ancestor holds off (a tab page
    // being switched in) must not stay off for good in the editor.
    const bool heldOff = editor->testAttribute(Qt::WA_ForceUpdatesDisabled);
    editor->setUpdatesEnabled(false);
    if (!DoSetRowControlValue(AValue))
        SetEditorValue(AValue);
    if (!heldOff)
        editor->setUpdatesEnabled(true);
}

// False means that the caller has to set the value itself, which is also the answer when there is
// no handler or no editor.
bool TVerticalGridRowProperties::DoSetRowControlValue(const QVariant &AValue)
{
    QWidget *editor = Editor();
    return FOnSetRowControlValue && editor && FOnSetRowControlValue(editor, AValue);
}

void TVerticalGridRowProperties::SetEditorValue(const QVariant &AValue)
{
    SetEditorData(Editor(), AValue);
}

// --- edit -------------------------------------------------------------------------------------

QWidget *TVerticalGridRowEditProperties::CreateEditor(QWidget *AOwner)
{
    return new QLineEdit(AOwner);
}

void TVerticalGridRowEditProperties::InitEditor(QWidget *AEditor)
{
    if (auto *edit = qobject_cast<QLineEdit *>(AEditor))
        TextSettingsChanged(edit);
}

// Leaves the alignment of the edit alone as long as no default has been set.
void TVerticalGridRowEditProperties::TextSettingsChanged(QLineEdit *AEdit)
{
    if (AEdit && qel::DefaultEditTextAlign().HasValue())
        AEdit->setAlignment(qel::DefaultEditTextAlign().Value());
}

QVariant TVerticalGridRowEditProperties::GetEditorData(QWidget *AEditor) const
{
    auto *edit = qobject_cast<QLineEdit *>(AEditor);
    return edit ? QVariant(edit->text()) : TVerticalGridRowProperties::GetEditorData(AEditor);
}

void TVerticalGridRowEditProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    if (auto *edit = qobject_cast<QLineEdit *>(AEditor))
        edit->setText(AData.isNull() ? QString() : AData.toString());
    else
        TVerticalGridRowProperties::SetEditorData(AEditor, AData);
}

// --- memo -------------------------------------------------------------------------------------

QWidget *TVerticalGridRowMemoProperties::CreateEditor(QWidget *AOwner)
{
    auto *memo = new QPlainTextEdit(AOwner);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Equal minimum and maximum height is the sign by which RecalcHeight recognises an editor that
    // keeps its own height.
    memo->setFixedHeight(90);
    return memo;
}

QVariant TVerticalGridRowMemoProperties::GetEditorData(QWidget *AEditor) const
{
    auto *memo = qobject_cast<QPlainTextEdit *>(AEditor);
    return memo ? QVariant(memo->toPlainText()) : QVariant();
}

void TVerticalGridRowMemoProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(AEditor))
        memo->setPlainText(AData.isNull() ? QString() : AData.toString());
}

// --- check box --------------------------------------------------------------------------------

QWidget *TVerticalGridRowCheckBoxProperties::CreateEditor(QWidget *AOwner)
{
    return new TQelCheckBox(AOwner);
}

QVariant TVerticalGridRowCheckBoxProperties::GetEditorData(QWidget *AEditor) const
{
    auto *box = qobject_cast<TQelCheckBox *>(AEditor);
    return box ? QVariant(box->IsChecked()) : QVariant();
}

// Checked are "true" in any case and any non-zero whole number, with surrounding spaces ignored: "
// TRUE ", "1" and "-1" check the box, while "0", "yes", "1.5" and a null value uncheck it. A bool
// arrives here as "true" or "false".
void TVerticalGridRowCheckBoxProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    auto *box = qobject_cast<TQelCheckBox *>(AEditor);
    if (!box)
        return;
    const QString text = AData.toString().trimmed();
    bool number = false;
    const int asNumber = text.toInt(&number);
    box->SetIsChecked(text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                      (number && asNumber != 0));
}

// --- numbers ----------------------------------------------------------------------------------

void TVerticalGridRowNumEditProperties::SetAllowCalc(bool AValue)
{
    FAllowCalc = AValue;
    if (auto *edit = qobject_cast<QLineEdit *>(Editor()))
        ApplyFilter(edit);
}

// Subclasses extend this set. ApplyFilter copies the result into the validator, so a change in
// what it returns takes effect only when ApplyFilter runs again.
QString TVerticalGridRowNumEditProperties::GetFilterChars() const
{
    QString chars = QStringLiteral("1234567890");
    if (FAllowCalc)
        chars += QStringLiteral("+-*/");
    return chars;
}

void TVerticalGridRowNumEditProperties::ApplyFilter(QLineEdit *AEdit)
{
    // setValidator does not delete the validator it replaces, so without this line each call would
    // leave one more behind as a child of the edit. Deleting null is fine on the first call.
    delete AEdit->validator();
    AEdit->setValidator(new TCharFilter(GetFilterChars(), AEdit));
}

void TVerticalGridRowNumEditProperties::InitEditor(QWidget *AEditor)
{
    TVerticalGridRowEditProperties::InitEditor(AEditor);
    auto *edit = qobject_cast<QLineEdit *>(AEditor);
    if (!edit)
        return;
    ApplyFilter(edit);
    // InitEditor may run more than once for the same edit. A second connection would accept each
    // entry twice, so the mark on the edit stops it here, after the filter has been renewed.
    if (edit->property(CalcConnection).toBool())
        return;
    edit->setProperty(CalcConnection, true);
    // The lambda lives as long as this object, and the guarded pointer turns null if the edit goes
    // first.
    QPointer<QLineEdit> guard(edit);
    connect(edit, &QLineEdit::editingFinished, this, [this, guard] {
        if (guard)
            AcceptEntry(guard);
    });
}

void TVerticalGridRowNumEditProperties::AcceptEntry(QWidget *AEditor)
{
    // The sum is worked out when the entry is accepted, and only while AllowCalc.
    auto *edit = qobject_cast<QLineEdit *>(AEditor);
    if (!edit || !FAllowCalc)
        return;
    QString text = edit->text();
    ValidateExpression(edit, text);
    // Equal text means there was no operator, the expression failed or the result reads the same
    // as the entry; no edit is announced then.
    if (text == edit->text())
        return;
    edit->setText(text);
    // setText is no edit of the merchant's: the result is announced as one.
    emit EditorDataEdited(edit);
}

// An empty edit gives an invalid QVariant and not zero. Text that cannot be read as a number is
// returned as text, so the entry is not lost, and EditorDataError reports it.
QVariant TVerticalGridRowNumEditProperties::GetEditorData(QWidget *AEditor) const
{
    auto *edit = qobject_cast<QLineEdit *>(AEditor);
    if (!edit)
        return TVerticalGridRowEditProperties::GetEditorData(AEditor);
    const QString text = edit->text();
    if (text.isEmpty())
        return {};
    QVariant number;
    return qel::ReadLocaleNumber(text, number) ? number : QVariant(text);
}

// The value is turned into text by the locale's rules first, the counterpart of ReadLocaleNumber
// in GetEditorData.
void TVerticalGridRowNumEditProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    TVerticalGridRowEditProperties::SetEditorData(AEditor, qel::LocaleNumberText(AData));
}

// An empty string means no error. An empty field passes, since whether a value is required is not
// decided here.
QString TVerticalGridRowNumEditProperties::EditorDataError(QWidget *AEditor) const
{
    auto *edit = qobject_cast<QLineEdit *>(AEditor);
    QVariant number;
    if (!edit || edit->text().isEmpty() || qel::ReadLocaleNumber(edit->text(), number))
        return QString();
    return QStringLiteral("Please enter a valid number in this field.");
}

// Replaces AText by the result of the sum and leaves it as it is when it holds no operator or
// cannot be evaluated. With a comma as separator "1,5+2" is evaluated as "1.5+2", and the result
// 3.5 comes back as "3,5".
void TVerticalGridRowNumEditProperties::ValidateExpression(QObject *, QString &AText)
{
    static const QString operators = QStringLiteral("+-*/");
    if (std::none_of(AText.begin(), AText.end(), [](QChar c) { return operators.contains(c); }))
        return;
    const QString separator = DecimalSeparator();
    QString expression = AText;
    if (separator != QLatin1String("."))
        expression.replace(separator, QStringLiteral("."));
    double result = 0;
    QString error;
    if (!qel::EvaluateArithmetic(expression, result, &error)) {
        // A failed sum is only logged. The text stays in the edit, where the user can correct it.
        qel::HLog(QStringLiteral("EEvaluatorError"), QString(),
                  QStringLiteral("[%1] - %2").arg(AText, error));
        return;
    }
    // Fifteen significant digits hide the rounding noise of binary fractions: 0.1+0.2 is shown as
    // 0.3 and not as 0.30000000000000004.
    QString text = QString::number(result, 'g', 15);
    if (separator != QLatin1String("."))
        text.replace(QStringLiteral("."), separator);
    AText = text;
}

QString TVerticalGridRowFloatEditProperties::GetFilterChars() const
{
    return TVerticalGridRowNumEditProperties::GetFilterChars() + DecimalSeparator();
}

// --- drop-downs -------------------------------------------------------------------------------

QWidget *TVerticalGridRowComboBoxProperties::CreateEditor(QWidget *AOwner)
{
    auto *box = new TQelComboBox(AOwner);
    // The list view is set explicitly so that the item rule in the style sheet below has an
    // ordinary item view to act on. The box is its parent and deletes it.
    box->setView(new QListView(box));
    box->setStyleSheet(
        QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(FItemHeight));
    return box;
}

void TVerticalGridRowComboBoxProperties::SetItemHeight(int AValue)
{
    FItemHeight = AValue;
    if (auto *box = qobject_cast<QComboBox *>(Editor()))
        box->setStyleSheet(
            QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(FItemHeight));
}

// Without a selection the result is an empty string and not an invalid QVariant.
QVariant TVerticalGridRowComboBoxProperties::GetEditorData(QWidget *AEditor) const
{
    auto *box = qobject_cast<QComboBox *>(AEditor);
    if (!box || box->currentIndex() < 0)
        return QString();
    return box->itemText(box->currentIndex());
}

void TVerticalGridRowComboBoxProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    // findText gives -1 for a text that is not in the list, and that index clears the selection.
    // Such a value is therefore not kept: reading it back gives an empty string.
    if (auto *box = qobject_cast<QComboBox *>(AEditor))
        box->setCurrentIndex(box->findText(AData.toString(), Qt::MatchExactly));
}

QWidget *TVerticalGridRowComboEditProperties::CreateEditor(QWidget *AOwner)
{
    auto *box = new TQelStyledComboEdit(AOwner);
    box->setView(new QListView(box));
    box->setStyleSheet(
        QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(FItemHeight));
    return box;
}

// Returns the text in the edit part, so an entry that is not in the list counts as a value too,
// unlike in the plain combo box.
QVariant TVerticalGridRowComboEditProperties::GetEditorData(QWidget *AEditor) const
{
    auto *box = qobject_cast<QComboBox *>(AEditor);
    return box ? QVariant(box->currentText()) : QVariant();
}

void TVerticalGridRowComboEditProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    if (auto *box = qobject_cast<TQelStyledComboEdit *>(AEditor))
        box->SetData(AData);
}

// --- TVerticalGridRowParams -------------------------------------------------------------------

TVerticalGridRowParams TVerticalGridRowParams::Create(TRowPropertiesClass APropertiesClass)
{
    TVerticalGridRowParams params;
    params.FPropertiesClass = std::move(APropertiesClass);
    return params;
}

TVerticalGridRowParams TVerticalGridRowParams::Default()
{
    return Create(RowPropertiesClass<TVerticalGridRowEditProperties>());
}

// Like the other setters, this changes the object and returns a copy of it. A chain has to be used
// through its final result: after params.SetCaption(a).SetDetails(b), params itself holds the
// caption but not the details.
TVerticalGridRowParams TVerticalGridRowParams::SetCaption(const QString &AValue)
{
    FCaption = AValue;
    return *this;
}

TVerticalGridRowParams TVerticalGridRowParams::SetDetails(const QString &AValue)
{
    FDetails = AValue;
    return *this;
}

TVerticalGridRowParams TVerticalGridRowParams::SetValue(const QVariant &AValue)
{
    FValue = AValue;
    return *this;
}

TVerticalGridRowParams TVerticalGridRowParams::SetReadOnly()
{
    FReadOnly = true;
    return *this;
}

TVerticalGridRowParams TVerticalGridRowParams::SetRequired()
{
    FRequired = true;
    return *this;
}

// --- TQelVerticalGridRow ----------------------------------------------------------------------

namespace {
constexpr int DefaultRowHeight = 28;
// Pixels the divider reaches to each side of the column border, so it can be grabbed without
// hitting the border exactly.
constexpr int DividerGrip = 5;
// While dragging, the column follows only after more than this many pixels, because each change
// lays out all rows again.
constexpr int DividerMinStep = 15;
// Largest share of the row's width the names column can be dragged to: 280 of 400 pixels.
constexpr double DividerMaxShare = 0.7;
constexpr int RowTextLeft = 8;
// The vertical margins of the "cell_text" part around caption and detail.
constexpr int CellTextTop = 2;
constexpr int CellTextBottom = 2;

// A detail of nothing but spaces counts as none, and a row outside a grid shows no detail.
bool DetailsShown(const TCustomVerticalGrid *AGrid, const QLabel *ADetail)
{
    return AGrid && AGrid->ShowDetails() && !ADetail->text().trimmed().isEmpty();
}
} // namespace

TQelVerticalGridRow::TQelVerticalGridRow(QWidget *AParent) : QWidget(AParent)
{
    setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(this, QStringLiteral("verticalgridrowstyle"));
    auto *cellName = new QWidget(this);
    cellName->setObjectName(QStringLiteral("cell_name"));
    FText = new QLabel(cellName);
    FText->setObjectName(QStringLiteral("text"));
    // Plain text keeps a caption with characters such as "<" from being read as markup.
    FText->setTextFormat(Qt::PlainText);
    FDetail = new QLabel(cellName);
    FDetail->setObjectName(QStringLiteral("detail"));
    FDetail->setTextFormat(Qt::PlainText);
    FDetail->hide();
    FDivider = new QWidget(this);
    FDivider->setObjectName(QStringLiteral("devider"));
    FDivider->setCursor(Qt::SizeHorCursor);
    // The divider has no class of its own, so the row handles its mouse events in eventFilter.
    FDivider->installEventFilter(this);
    resize(200, DefaultRowHeight);
    setFixedHeight(DefaultRowHeight);
}

TQelVerticalGridRow::~TQelVerticalGridRow()
{
    qel::MarkDestroying(this);
}

// The content widget and the scroll area's viewport lie between row and grid, so the whole parent
// chain is searched. The result is null for a row outside a grid, and callers have to allow for
// that.
TCustomVerticalGrid *TQelVerticalGridRow::Grid() const
{
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget())
        if (auto *grid = qobject_cast<TCustomVerticalGrid *>(parent))
            return grid;
    return nullptr;
}

void TQelVerticalGridRow::SetDetail(const QString &AText)
{
    FDetail->setText(AText);
    Realign();
}

void TQelVerticalGridRow::SetIsRequired(bool AValue)
{
    if (FIsRequired == AValue)
        return;
    FIsRequired = AValue;
    emit IsRequiredChanged();
}

void TQelVerticalGridRow::SetReadOnly(bool AValue)
{
    if (FReadOnly == AValue)
        return;
    FReadOnly = AValue;
    UpdateReadOnly();
}

bool TQelVerticalGridRow::AbsoluteReadOnly() const
{
    const TCustomVerticalGrid *grid = Grid();
    return FReadOnly || (grid && grid->ReadOnly());
}

// Invalid as long as no properties exist, and also when the properties are not of the vertical
// grid kind.
QVariant TQelVerticalGridRow::Value() const
{
    if (auto *properties = qobject_cast<TVerticalGridRowProperties *>(FProperties.data()))
        return properties->Value();
    return {};
}

// The grid's handler is asked first, then the row's own class is used. A row with neither stays
// without an editor and has only its caption and detail.
void TQelVerticalGridRow::CreateRowProperties()
{
    if (TCustomVerticalGrid *grid = Grid(); grid && grid->OnGetRowProperties()) {
        TQelEditProperties *supplied = nullptr;
        grid->OnGetRowProperties()(grid, this, supplied);
        if (supplied) {
            // Taken as it is: no editor is made for it.
            FProperties = supplied;
            return;
        }
    }
    if (!FPropertiesClass)
        return;
    TVerticalGridRowProperties *properties = FPropertiesClass(this);
    FProperties = properties;
    delete FEditor.data();
    FEditor = properties->CreateEditor(this);
    properties->SetEditor(FEditor);
    // Carries the call on to the grid's handler, which is looked up at each call, so one assigned
    // after the row was made works as well. The handler is given the editor and the row but not
    // the value.
    properties->SetOnSetRowControlValue([this](QWidget *AEditor, const QVariant &) {
        TCustomVerticalGrid *grid = Grid();
        bool handled = false;
        if (grid && grid->OnSetRowControlValue())
            grid->OnSetRowControlValue()(grid, this, AEditor, handled);
        return handled;
    });
    SetUpEditor();
}

// The order matters. The grid's handler runs after the default setup, so it can override margins
// and style; the read-only state comes after the handler and so has the last word; the height is
// computed last, when nothing changes the editor any more.
void TQelVerticalGridRow::SetUpEditor()
{
    if (!FEditor)
        return;
    FProperties->InitEditor(FEditor);
    FProperties->EditorApplyStyleLookup(FEditor);
    if (auto *properties = qobject_cast<TVerticalGridRowProperties *>(FProperties.data()))
        qel::SetControlMargins(FEditor, QMarginsF(properties->GetEditorMargins()));
    // Realign sets the geometry of the editor itself, so no other alignment may act on it.
    qel::SetControlAlign(FEditor, qel::TAlignLayout::None);
    // A child created after its parent has been shown stays hidden until it is shown explicitly.
    FEditor->show();
    if (TCustomVerticalGrid *grid = Grid(); grid && grid->OnConfigRowControl())
        grid->OnConfigRowControl()(grid, this, FEditor);
    UpdateReadOnly();
    RecalcHeight();
}

// Creates the properties on first use and then passes the value on, so the editor exists before it
// gets a value. Later calls keep the same editor and only set the value again.
void TQelVerticalGridRow::ReInit(const QVariant &AValue)
{
    if (!FProperties)
        CreateRowProperties();
    if (auto *properties = qobject_cast<TVerticalGridRowProperties *>(FProperties.data()))
        properties->SetValue(AValue);
    if (TCustomVerticalGrid *grid = Grid(); grid && grid->OnNeedItemStyleLookup()) {
        QString style = qel::StyleLookup(this);
        grid->OnNeedItemStyleLookup()(this, style);
        // A blank answer, or one that differs from the current style only in case, changes
        // nothing, which saves applying the style again.
        if (!style.trimmed().isEmpty() &&
            style.compare(qel::StyleLookup(this), Qt::CaseInsensitive) != 0)
            qel::SetStyleLookup(this, style);
    }
    Realign();
}

void TQelVerticalGridRow::ApplyReadOnlyTo(QWidget *AEditor, bool AReadOnly)
{
    // The property is looked up first because setProperty with an unknown name would only create a
    // dynamic property and leave the editor editable. Disabling is the last resort, for editors
    // without any read-only state.
    if (auto *tokens = qobject_cast<TCustomTokenEdit *>(AEditor))
        tokens->SetReadOnly(AReadOnly);
    else if (AEditor->metaObject()->indexOfProperty("readOnly") >= 0)
        AEditor->setProperty("readOnly", AReadOnly);
    else
        AEditor->setEnabled(!AReadOnly);
}

// Has to run whenever the flag of the row or of the grid changes, because selectability, focus
// policy and the look of the editor are all derived from AbsoluteReadOnly and stored. A read-only
// row takes no focus and is not selected by FocusMoved.
void TQelVerticalGridRow::UpdateReadOnly()
{
    if (!FProperties)
        return;
    const bool readOnly = AbsoluteReadOnly();
    FSelectable = !readOnly;
    setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    if (!FEditor)
        return;
    FEditor->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    // The style sheet gives read-only editors the read-only background.
    FEditor->setProperty("rowReadOnly", readOnly);
    // Style sheet rules that test a property are not evaluated again when it changes; unpolish and
    // polish force that.
    FEditor->style()->unpolish(FEditor);
    FEditor->style()->polish(FEditor);
    ApplyReadOnlyTo(FEditor, readOnly);
}

// The height is the largest of the default 28, the grid's minimum, the editor with its vertical
// margins and, with automatic height, the wrapped texts. A memo of 90 with margins of 2 above and
// below gives 94. This method also decides whether the detail is visible, which PlaceTexts relies
// on.
void TQelVerticalGridRow::RecalcHeight()
{
    const TCustomVerticalGrid *grid = Grid();
    const int minHeight = grid ? qCeil(grid->RowMinHeight()) : 0;
    int h = std::max(DefaultRowHeight, minHeight);
    if (FEditor) {
        const QMarginsF m = qel::ControlMargins(FEditor);
        // An editor of fixed height (the memo) keeps it; others take their natural height.
        const bool fixed = FEditor->minimumHeight() == FEditor->maximumHeight();
        const int editorHeight = fixed ? FEditor->height() : FEditor->sizeHint().height();
        h = std::max(h, editorHeight + qRound(m.top() + m.bottom()));
    }
    const bool details = DetailsShown(grid, FDetail);
    const bool autoSize = details && grid->RowAutoHeight();
    FDetail->setVisible(details);
    // A long caption wraps instead of being cut (a row is at least two lines high).
    FText->setWordWrap(true);
    // The wrap flags must be set before CalcRowSize, because MeasureTextHeight reads them from the
    // labels.
    FDetail->setWordWrap(autoSize);
    if (autoSize)
        h = std::max(h, CalcRowSize());
    // The grid is told only about a real change, as its selection bar and its automatic height
    // depend on the row heights.
    if (h != height()) {
        setFixedHeight(h);
        if (TCustomVerticalGrid *owner = Grid())
            owner->RealignContent();
    }
}

// Needs a grid: RecalcHeight calls it only when the detail is shown, and that is never so without
// one. A caption of 15 and a detail of 30 pixels need 15 + 30 + 2 + 2 = 49.
int TQelVerticalGridRow::CalcRowSize() const
{
    const TCustomVerticalGrid *grid = Grid();
    const float width = grid->NamesColumnWidth() - RowTextLeft;
    const float needed = MeasureTextHeight(FText, width) + MeasureTextHeight(FDetail, width) +
                         CellTextTop + CellTextBottom;
    return std::max(qCeil(needed), qCeil(grid->RowMinHeight()));
}

// Knows three layouts: the caption alone over the full height, both texts as a centred block when
// rows size themselves, or one detail line at the bottom with the caption above it.
void TQelVerticalGridRow::PlaceTexts(int ANamesWidth)
{
    const TCustomVerticalGrid *grid = Grid();
    const int width = std::max(0, ANamesWidth - RowTextLeft);
    // Whether the detail is shown in its cell, also while the row itself is still hidden.
    if (!FDetail->isVisibleTo(FDetail->parentWidget())) {
        FText->setGeometry(RowTextLeft, 0, width, height());
        return;
    }
    if (grid && grid->RowAutoHeight()) {
        // Caption and detail as one block in the middle of the row.
        const int captionHeight = qCeil(MeasureTextHeight(FText, width));
        const int detailHeight = qCeil(MeasureTextHeight(FDetail, width));
        // In a row of 60 with texts of 15 and 30 this is (60 - 15 - 30 - 2) / 2 = 6.5, rounded
        // down to 6, so the detail starts at 21.
        const int y = qFloor((height() - captionHeight - detailHeight - CellTextTop) / 2.0);
        FText->setGeometry(RowTextLeft, y, width, captionHeight);
        FDetail->setGeometry(RowTextLeft, y + captionHeight, width, detailHeight);
        return;
    }
    // One detail line at the bottom, cut to the column; the caption takes the rest.
    const int detailHeight = FDetail->fontMetrics().height();
    FDetail->setGeometry(RowTextLeft, height() - detailHeight - CellTextBottom, width,
                         detailHeight);
    FText->setGeometry(RowTextLeft, 0, width, height() - detailHeight - CellTextBottom);
}

// Places the parts by hand from the current height, so RecalcHeight has to run first when both are
// needed. Outside a grid the names column is taken as 200 wide.
void TQelVerticalGridRow::Realign()
{
    const TCustomVerticalGrid *grid = Grid();
    const int names = grid ? qRound(grid->NamesColumnWidth()) : 200;
    auto *cellName = FText->parentWidget();
    cellName->setGeometry(0, 0, names, height());
    PlaceTexts(names);
    // Centred on the column border: at 200 it covers 195 to 205, which is 11 pixels.
    FDivider->setGeometry(names - DividerGrip, 0, 1 + 2 * DividerGrip, height());
    if (FEditor) {
        const QMarginsF m = qel::ControlMargins(FEditor);
        // The editor area starts one pixel after the border. The width is kept from going negative
        // when the names column is wider than the row.
        const QRect space(names + 1, 0, std::max(0, width() - names - 1), height());
        FEditor->setGeometry(space.adjusted(qRound(m.left()), qRound(m.top()), -qRound(m.right()),
                                            -qRound(m.bottom())));
    }
}

void TQelVerticalGridRow::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    Realign();
}

// Applies the upper limit last, so in a narrow row it wins over the minimum: at a width of 100 and
// a minimum of 90 the result is 70. SetNamesColumnWidth then raises such a value to the minimum
// again.
int TQelVerticalGridRow::WantedNamesWidth(int AX) const
{
    const TCustomVerticalGrid *grid = Grid();
    const int minimum = grid ? grid->NamesColumnMinWidth() : 0;
    return std::min(std::max(AX, minimum), static_cast<int>(DividerMaxShare * width()));
}

// Drags the column border: a left press starts, moves change the width in coarse steps, and the
// release sets the exact position. Handled events return true and do not reach the divider.
bool TQelVerticalGridRow::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched != FDivider)
        return QWidget::eventFilter(AWatched, AEvent);
    TCustomVerticalGrid *grid = Grid();
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton) {
            FResizing = true;
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (FResizing && grid) {
            // The divider moves along with the column, so a position relative to it would shift
            // during the drag; the row's coordinates stay put.
            const QPoint p =
                FDivider->mapTo(this, static_cast<QMouseEvent *>(AEvent)->position().toPoint());
            const int wanted = WantedNamesWidth(p.x());
            if (std::abs(wanted - grid->NamesColumnWidth()) > DividerMinStep)
                grid->SetNamesColumnWidth(wanted);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (FResizing) {
            FResizing = false;
            if (grid) {
                const QPoint p =
                    FDivider->mapTo(this, static_cast<QMouseEvent *>(AEvent)->position().toPoint());
                // Without this last call the border could stop up to 15 pixels away from the
                // mouse.
                grid->SetNamesColumnWidth(WantedNamesWidth(p.x()));
            }
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// --- TVerticalGridSelection -------------------------------------------------------------------

TVerticalGridSelection::TVerticalGridSelection(QWidget *AParent) : QWidget(AParent)
{
    // The bar lies among the rows' siblings and must not take clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FNames = new QWidget(this);
    FNames->setObjectName(QStringLiteral("names"));
    FNames->setAttribute(Qt::WA_StyledBackground);
    FNames->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Both calls below use FNames, so they have to follow its creation.
    SetSelectionColor(FSelectionColor);
    FindGrid();
}

// Takes the nearest grid above. Without one the names part covers the whole width of the bar.
void TVerticalGridSelection::FindGrid()
{
    FGrid = nullptr;
    for (QWidget *parent = parentWidget(); parent && !FGrid; parent = parent->parentWidget())
        FGrid = qobject_cast<TCustomVerticalGrid *>(parent);
    UpdateNamesWidth();
}

void TVerticalGridSelection::SetSelectionColor(const QColor &AValue)
{
    FSelectionColor = AValue;
    // HexArgb keeps the alpha value, so a translucent colour stays translucent. The single
    // argument fills both places marked %1.
    FNames->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %1;")
                              .arg(AValue.name(QColor::HexArgb)));
}

void TVerticalGridSelection::SetHeight(int AValue)
{
    // One pixel less than the row, so 28 becomes 27, and never negative.
    resize(width(), std::max(0, AValue - 1));
}

void TVerticalGridSelection::UpdateNamesWidth()
{
    const int names = FGrid ? qRound(FGrid->NamesColumnWidth()) : width();
    FNames->setGeometry(0, 0, names, height());
}

bool TVerticalGridSelection::event(QEvent *AEvent)
{
    // The grid is found through the parents, so a new parent means searching again.
    if (AEvent->type() == QEvent::ParentChange)
        FindGrid();
    return QWidget::event(AEvent);
}

void TVerticalGridSelection::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    UpdateNamesWidth();
}

// --- TCustomVerticalGrid ----------------------------------------------------------------------

TCustomVerticalGrid::TCustomVerticalGrid(QWidget *AParent) : QScrollArea(AParent)
{
    qel::SetStyleLookup(this, QStringLiteral("QelVerticalGridStyle"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FContent = new QWidget;
    FContent->setObjectName(QStringLiteral("content"));
    FLayout = new QVBoxLayout(FContent);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(1);
    // The stretch stays the last item and pushes the rows to the top. New rows are inserted at
    // count() - 1 for this reason: with two rows the layout has three items, and the next row goes
    // to index 2.
    FLayout->addStretch(1);
    setWidget(FContent);
    // Background and selection are children of the content but not in its layout; RealignContent
    // places them.
    FNamesBackground = new QWidget(FContent);
    FNamesBackground->setObjectName(QStringLiteral("names_background"));
    FNamesBackground->setAttribute(Qt::WA_StyledBackground);
    FNamesBackground->setAttribute(Qt::WA_TransparentForMouseEvents);
    FSelection = new TVerticalGridSelection(FContent);
    FSelection->hide();
    // Lowering the selection first and the background second puts the background at the very
    // bottom, the selection above it and the rows over both.
    FSelection->lower();
    FNamesBackground->lower();
    FContent->installEventFilter(this);
    // A row gets no focus event of its own when the focus goes to an editor inside it, so the
    // change is followed for the whole application.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *ANow) { FocusMoved(ANow); });
}

TCustomVerticalGrid::~TCustomVerticalGrid()
{
    qel::MarkDestroying(this);
    // The base destructors move the focus out of the rows; that must not call back into a
    // grid that is no longer one.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

TQelVerticalGridRow *TCustomVerticalGrid::AddRow(const QString &ACaption, const QString &ADetail,
                                                 const QVariant &AValue, TRowPropertiesClass AClass)
{
    return AddRow(TVerticalGridRowParams::Create(std::move(AClass))
                      .SetCaption(ACaption)
                      .SetDetails(ADetail)
                      .SetValue(AValue));
}

TQelVerticalGridRow *TCustomVerticalGrid::AddRow(const TVerticalGridRowParams &AParams)
{
    // A row with neither caption nor detail is not created, so callers have to expect null.
    if (AParams.FCaption.isEmpty() && AParams.FDetails.isEmpty())
        return nullptr;
    // The row becomes a child of the content right away, because it can find its grid only through
    // its parents.
    auto *row = new TQelVerticalGridRow(FContent);
    FLayout->insertWidget(FLayout->count() - 1, row);
    row->SetText(AParams.FRequired ? AParams.FCaption + RequiredMarker : AParams.FCaption);
    row->SetDetail(AParams.FDetails);
    row->SetPropertiesClass(AParams.FPropertiesClass);
    row->SetValue(AParams.FValue);
    row->SetReadOnly(AParams.FReadOnly);
    row->SetIsRequired(AParams.FRequired);
    row->show();
    return row;
}

// Makes a row without a properties class and without a value. Unlike AddRow it accepts empty texts
// and always returns a row.
TQelVerticalGridRow *TCustomVerticalGrid::HAddItem(const QString &AText, const QString &ADetail,
                                                   const QString &ATag)
{
    auto *row = new TQelVerticalGridRow(FContent);
    FLayout->insertWidget(FLayout->count() - 1, row);
    row->SetText(AText);
    row->SetDetail(ADetail);
    row->SetTagString(ATag);
    row->show();
    return row;
}

// Collects the rows from the layout in display order. The stretch has no widget, so the cast gives
// null and it is skipped.
QList<TQelVerticalGridRow *> TCustomVerticalGrid::Rows() const
{
    QList<TQelVerticalGridRow *> rows;
    for (int i = 0; i < FLayout->count(); ++i)
        if (auto *row = qobject_cast<TQelVerticalGridRow *>(FLayout->itemAt(i)->widget()))
            rows << row;
    return rows;
}

void TCustomVerticalGrid::SetReadOnly(bool AValue)
{
    if (FReadOnly == AValue)
        return;
    FReadOnly = AValue;
    // Rows keep their own flag. UpdateReadOnly combines it with the grid's, so a row that is
    // read-only by itself stays so when the grid becomes editable.
    for (TQelVerticalGridRow *row : Rows())
        row->UpdateReadOnly();
}

void TCustomVerticalGrid::SetShowDetails(bool AValue)
{
    if (FShowDetails == AValue)
        return;
    FShowDetails = AValue;
    RealignRows();
}

void TCustomVerticalGrid::SetRowMinHeight(float AValue)
{
    // qFuzzyCompare compares relative to the size of the values and does not work against zero,
    // which is why both sides are shifted by one.
    if (qFuzzyCompare(FRowMinHeight + 1, AValue + 1))
        return;
    FRowMinHeight = AValue;
    RealignRows();
}

// Raising the minimum above the stored width moves the column at once. Lowering it leaves the
// width as it is.
void TCustomVerticalGrid::SetNamesColumnMinWidth(int AValue)
{
    FNamesColumnMinWidth = AValue;
    if (FNamesColumnWidth < AValue)
        SetNamesColumnWidth(AValue);
}

float TCustomVerticalGrid::NamesColumnWidth() const
{
    return std::max(FNamesColumnWidth, static_cast<float>(FNamesColumnMinWidth));
}

void TCustomVerticalGrid::SetNamesColumnWidth(float AValue)
{
    if (qFuzzyCompare(FNamesColumnWidth, AValue))
        return;
    FNamesColumnWidth = std::max(AValue, static_cast<float>(FNamesColumnMinWidth));
    RealignRows();
}

void TCustomVerticalGrid::SetRowAutoHeight(bool AValue)
{
    if (FRowAutoHeight == AValue)
        return;
    FRowAutoHeight = AValue;
    RealignRows();
}

void TCustomVerticalGrid::SetAutoHeigth(bool AValue)
{
    if (FAutoHeigth == AValue)
        return;
    FAutoHeigth = AValue;
    setVerticalScrollBarPolicy(AValue ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // setFixedHeight has set both limits, so both must be released again or the grid would keep
    // its last height.
    if (!AValue) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    RealignContent();
}

// Heights come first because Realign places the parts by them. The content is realigned even if no
// height changed, since the names column may have a new width.
void TCustomVerticalGrid::RealignRows()
{
    for (TQelVerticalGridRow *row : Rows()) {
        row->RecalcHeight();
        row->Realign();
    }
    RealignContent();
}

// Adds up what the grid needs to show all rows without scrolling. Three rows of 28 with a spacing
// of 1, no margins and a frame of 1 give 84 + 2 + 2 = 88.
int TCustomVerticalGrid::RowsHeight() const
{
    int height = 0;
    int visible = 0;
    for (TQelVerticalGridRow *row : Rows())
        if (!row->isHidden()) {
            height += row->height();
            ++visible;
        }
    // The layout's spacing lies between visible rows.
    height += std::max(0, visible - 1) * FLayout->spacing();
    const QMargins content = FLayout->contentsMargins();
    return height + content.top() + content.bottom() + 2 * frameWidth();
}

// Brings everything outside the layout in line with the rows: the background, the selection bar
// and, with automatic height, the grid itself. It reads the rows' positions and heights, so it has
// to run after the layout has moved them.
void TCustomVerticalGrid::RealignContent()
{
    const int names = qRound(NamesColumnWidth());
    FNamesBackground->setGeometry(0, 0, names, FContent->height());
    FSelection->UpdateNamesWidth();
    if (FSelectedRow) {
        FSelection->setGeometry(0, FSelectedRow->y(), FContent->width(), FSelection->height());
        FSelection->SetHeight(FSelectedRow->height());
    }
    if (FAutoHeigth)
        setFixedHeight(RowsHeight());
}

bool TCustomVerticalGrid::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    const bool relayout = AWatched == FContent && (AEvent->type() == QEvent::Resize ||
                                                   AEvent->type() == QEvent::LayoutRequest);
    // The filter sees the event before the content and its layout have handled it, so the row
    // positions are still the old ones here. The queued call runs later; with the grid as its
    // context it is dropped if the grid is destroyed first.
    if (relayout && !FRealignQueued) {
        // A burst of resizes and layout requests is laid out once.
        FRealignQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the work, so that a resize caused by RealignContent itself can
                // queue another pass.
                FRealignQueued = false;
                RealignContent();
            },
            Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(AWatched, AEvent);
}

// Moves the selection to the row that holds the focused widget. When the focus leaves the grid or
// goes to a row that is not selectable, the previous row stays selected.
void TCustomVerticalGrid::FocusMoved(QWidget *ANow)
{
    TQelVerticalGridRow *row = nullptr;
    // Climbs as far as the content and accepts only rows lying directly in it, so with a grid
    // nested inside a row the outer row is found and not the inner one.
    for (QWidget *w = ANow; w && w != FContent; w = w->parentWidget())
        if (auto *candidate = qobject_cast<TQelVerticalGridRow *>(w);
            candidate && candidate->parentWidget() == FContent)
            row = candidate;
    if (!row || !row->Selectable() || row == FSelectedRow)
        return;
    // The property alone would not change the look; polishing again makes the style sheet read it.
    auto mark = [](QWidget *ARow, bool ASelected) {
        ARow->setProperty("rowSelected", ASelected);
        ARow->style()->unpolish(ARow);
        ARow->style()->polish(ARow);
    };
    if (FSelectedRow)
        mark(FSelectedRow, false);
    FSelectedRow = row;
    mark(row, true);
    FSelection->show();
    RealignContent();
}

// --- TCustomKeyVerticalGrid -------------------------------------------------------------------

TQelVerticalGridRow *TCustomKeyVerticalGrid::AddRow(const QString &ARowKey,
                                                    const TVerticalGridRowParams &AParams)
{
    if (ARowKey.trimmed().isEmpty())
        return nullptr;
    if (TQelVerticalGridRow *existing = GetRow(ARowKey))
        return existing;
    TQelVerticalGridRow *row = TCustomVerticalGrid::AddRow(AParams);
    if (!row)
        return nullptr;
    // The tag and the map entry are set only once the row exists, so a refused row leaves no entry
    // behind.
    row->SetTagString(ARowKey);
    FRows[ARowKey] = row;
    return row;
}

TQelVerticalGridRow *TCustomKeyVerticalGrid::GetRow(const QString &ARowKey) const
{
    const auto it = FRows.find(ARowKey);
    return it == FRows.end() ? nullptr : it->second.data();
}

// An unknown key gives an empty string, whereas a row without properties gives an invalid
// QVariant.
QVariant TCustomKeyVerticalGrid::GetRowValue(const QString &ARowKey) const
{
    TQelVerticalGridRow *row = GetRow(ARowKey);
    return row ? row->Value() : QVariant(QString());
}

// An unknown key is ignored; no row is created for it.
void TCustomKeyVerticalGrid::SetRowValue(const QString &ARowKey, const QVariant &AValue)
{
    if (TQelVerticalGridRow *row = GetRow(ARowKey))
        row->SetValue(AValue);
}

void TCustomKeyVerticalGrid::RemoveRow(const QString &ARowKey)
{
    const auto it = FRows.find(ARowKey);
    if (it == FRows.end())
        return;
    // Deleting the widget also takes it out of the layout, so only the map entry remains to be
    // removed.
    delete it->second.data();
    FRows.erase(it);
}

// Deletes only the rows that have an entry in the map; rows added through HAddItem stay. Painting
// is off during the loop, so the grid is not redrawn after each row.
void TCustomKeyVerticalGrid::ClearRows()
{
    setUpdatesEnabled(false);
    for (auto &entry : FRows)
        delete entry.second.data();
    FRows.clear();
    setUpdatesEnabled(true);
}

// --- measuring --------------------------------------------------------------------------------

float MeasureTextWidth(const QLabel *AText, float AHeight)
{
    if (!AText)
        return 0;
    const int flags = AText->wordWrap() ? Qt::TextWordWrap : 0;
    const QRect bounds = AText->fontMetrics().boundingRect(
        QRect(0, 0, QWIDGETSIZE_MAX, qMax(1, qRound(AHeight))), flags, AText->text());
    return bounds.width();
}

// The height depends on AWidth only while the label wraps its words, so setWordWrap has to come
// before measuring. A width of zero or less is measured as 1.
float MeasureTextHeight(const QLabel *AText, float AWidth)
{
    if (!AText)
        return 0;
    const int flags = AText->wordWrap() ? Qt::TextWordWrap : 0;
    const QRect bounds = AText->fontMetrics().boundingRect(
        QRect(0, 0, qMax(1, qRound(AWidth)), QWIDGETSIZE_MAX), flags, AText->text());
    return bounds.height();
}

namespace qel {
// Registers the grids, the row and the selection bar under their class names. The properties
// classes are not included; rows get those through TRowPropertiesClass.
void RegisterVerticalGridClasses()
{
    TClassRegistry &registry = TClassRegistry::Instance();
    registry.Register<TVerticalGridSelection>(QStringLiteral("TVerticalGridSelection"));
    registry.Register<TQelVerticalGrid>(QStringLiteral("TQelVerticalGrid"));
    registry.Register<TQelKeyVerticalGrid>(QStringLiteral("TQelKeyVerticalGrid"));
    registry.Register<TQelVerticalGridRow>(QStringLiteral("TQelVerticalGridRow"));
}
} // namespace qel
