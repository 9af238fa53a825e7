#pragma once

#include <functional>
#include <map>

#include <QColor>
#include <QLabel>
#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QVariant>

#include "Qel.FMX.Editor.h"
#include "Qel.Nullable.h"

class QLineEdit;

namespace qel {
// The text alignment every edit row gets; absent in the library, set by the program at
// start-up.
Nullable<Qt::Alignment> &DefaultEditTextAlign();
} // namespace qel

// The editor knowledge of one row (or of a control that is its own editor): the editor is the
// row's inline editor, else the parent control itself.
class TVerticalGridRowProperties : public TQelEditProperties
{
    Q_OBJECT

public:
    // Given a value to write, true when the handler showed it itself.
    using TSetRowControlValue = std::function<bool(QWidget *AEditor, const QVariant &AValue)>;

    explicit TVerticalGridRowProperties(QObject *AParent = nullptr);

    QWidget *Editor() const;
    void SetEditor(QWidget *AEditor);
    void SetOnSetRowControlValue(TSetRowControlValue AHandler)
    {
        FOnSetRowControlValue = std::move(AHandler);
    }

    // The editor's data; empty without an editor.
    virtual QVariant Value() const;
    void SetValue(const QVariant &AValue);
    virtual QMargins GetEditorMargins() const { return {1, 1, 1, 1}; }

protected:
    virtual bool DoSetRowControlValue(const QVariant &AValue);
    virtual void SetEditorValue(const QVariant &AValue);

private:
    QPointer<QWidget> FEditor;
    TSetRowControlValue FOnSetRowControlValue;
};

// A single-line edit.
class TVerticalGridRowEditProperties : public TVerticalGridRowProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowProperties::TVerticalGridRowProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    void InitEditor(QWidget *AEditor) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
    virtual void TextSettingsChanged(QLineEdit *AEdit);
};

// A word-wrapping memo 90 high.
class TVerticalGridRowMemoProperties : public TVerticalGridRowProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowProperties::TVerticalGridRowProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
};

class TVerticalGridRowCheckBoxProperties : public TVerticalGridRowProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowProperties::TVerticalGridRowProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    // The value's text read as a Boolean; anything else is false.
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
    QMargins GetEditorMargins() const override { return {8, 1, 1, 1}; }
};

// An edit for numbers that takes a sum such as 12*3 while AllowCalc: it is worked out when
// the entry is accepted (Enter). Numbers are shown and read in the user's locale, without
// group separators: reads an Integer or a Double, empty for an empty text, and the text itself
// when it is no number (EditorDataError then says so, and bind links leave the field alone).
class TVerticalGridRowNumEditProperties : public TVerticalGridRowEditProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowEditProperties::TVerticalGridRowEditProperties;
    bool AllowCalc() const { return FAllowCalc; }
    void SetAllowCalc(bool AValue);
    void InitEditor(QWidget *AEditor) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
    bool LinksThroughEditorData() const override { return true; }
    QString EditorDataError(QWidget *AEditor) const override;
    // Works out a typed sum, as Enter does.
    void AcceptEntry(QWidget *AEditor) override;
    virtual QString GetFilterChars() const;
    // Replaces an arithmetic text by its result; an incomplete one stays as typed.
    virtual void ValidateExpression(QObject *ASender, QString &AText);

private:
    void ApplyFilter(QLineEdit *AEdit);
    bool FAllowCalc = true;
};

class TVerticalGridRowIntEditProperties : public TVerticalGridRowNumEditProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowNumEditProperties::TVerticalGridRowNumEditProperties;
};

class TVerticalGridRowFloatEditProperties : public TVerticalGridRowNumEditProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowNumEditProperties::TVerticalGridRowNumEditProperties;
    QString GetFilterChars() const override;
};

// A drop-down list; the value is the selected item's text.
class TVerticalGridRowComboBoxProperties : public TVerticalGridRowProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowProperties::TVerticalGridRowProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int AValue);

protected:
    int FItemHeight = 32;
};

// An editable drop-down; the value is its text.
class TVerticalGridRowComboEditProperties : public TVerticalGridRowComboBoxProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowComboBoxProperties::TVerticalGridRowComboBoxProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
};

// ---- the vertical record-editor grid ----

class TCustomVerticalGrid;
class TQelVerticalGridRow;
class QVBoxLayout;

// The selection highlight of a vertical grid: a rectangle in the selection colour over the
// names column (or over the whole control when it belongs to no grid).
class TVerticalGridSelection : public QWidget
{
    Q_OBJECT

public:
    explicit TVerticalGridSelection(QWidget *AParent = nullptr);

    QColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(const QColor &AValue);
    // The nearest vertical grid up the parent chain, found when the control gets a parent.
    TCustomVerticalGrid *Grid() const { return FGrid; }
    QWidget *NamesRect() const { return FNames; }
    // Set one less than asked, never below 0.
    void SetHeight(int AValue);
    void UpdateNamesWidth();

protected:
    bool event(QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void FindGrid();

    QColor FSelectionColor = QColor(0xB7, 0xB7, 0xB7);
    QWidget *FNames = nullptr;
    QPointer<TCustomVerticalGrid> FGrid;
};

// Makes the properties object of a row (its "class").
using TRowPropertiesClass = std::function<TVerticalGridRowProperties *(QObject *AParent)>;

template <typename T> TRowPropertiesClass RowPropertiesClass()
{
    return [](QObject *AParent) -> TVerticalGridRowProperties * { return new T(AParent); };
}

// How a view declares one row. Each setter changes this record and returns a copy.
struct TVerticalGridRowParams
{
    QString FCaption;
    QString FDetails;
    QVariant FValue = QString();
    bool FReadOnly = false;
    bool FRequired = false;
    TRowPropertiesClass FPropertiesClass;

    static TVerticalGridRowParams Create(TRowPropertiesClass APropertiesClass);
    static TVerticalGridRowParams Default();
    TVerticalGridRowParams SetCaption(const QString &AValue);
    TVerticalGridRowParams SetDetails(const QString &AValue);
    TVerticalGridRowParams SetValue(const QVariant &AValue);
    TVerticalGridRowParams SetReadOnly();
    TVerticalGridRowParams SetRequired();
};

// The marker AddRow puts after a required row's caption: two spaces and a combining asterisk.
inline const QString RequiredMarker = QStringLiteral("  \u20F0");

// One row: the caption in the names column, the divider, the inline editor on the right.
class TQelVerticalGridRow : public QWidget
{
    Q_OBJECT

public:
    explicit TQelVerticalGridRow(QWidget *AParent = nullptr);
    ~TQelVerticalGridRow() override;

    TCustomVerticalGrid *Grid() const;
    QString Text() const { return FText->text(); }
    void SetText(const QString &AText) { FText->setText(AText); }
    QString Detail() const { return FDetail->text(); }
    void SetDetail(const QString &AText);
    QString TagString() const { return FTagString; }
    void SetTagString(const QString &AValue) { FTagString = AValue; }

    bool IsRequired() const { return FIsRequired; }
    // Only the flag: the caption keeps the marker AddRow gave it.
    void SetIsRequired(bool AValue);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue);
    bool AbsoluteReadOnly() const;
    bool Selectable() const { return FSelectable; }

    void SetPropertiesClass(TRowPropertiesClass AClass) { FPropertiesClass = std::move(AClass); }
    TQelEditProperties *RowProperties() const { return FProperties; }
    QWidget *InlineEditor() const { return FEditor; }
    QVariant Value() const;
    void SetValue(const QVariant &AValue) { ReInit(AValue); }

    virtual void UpdateReadOnly();
    virtual void ReInit(const QVariant &AValue);
    // Lays caption, divider and editor out again.
    void Realign();
    void RecalcHeight();

signals:
    void IsRequiredChanged();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CreateRowProperties();
    void SetUpEditor();
    // Places caption and detail in the names column; the height the two need with AutoSize.
    int CalcRowSize() const;
    void PlaceTexts(int ANamesWidth);
    void ApplyReadOnlyTo(QWidget *AEditor, bool AReadOnly);
    int WantedNamesWidth(int AX) const;

    QLabel *FText = nullptr;
    QLabel *FDetail = nullptr;
    QWidget *FDivider = nullptr;
    QPointer<TQelEditProperties> FProperties;
    QPointer<QWidget> FEditor;
    TRowPropertiesClass FPropertiesClass;
    QString FTagString;
    bool FIsRequired = false;
    bool FReadOnly = false;
    bool FSelectable = true;
    bool FResizing = false;
};

// A record edited as a list of rows. The grid binds nothing: views link each row's editor.
class TCustomVerticalGrid : public QScrollArea
{
    Q_OBJECT

public:
    using TOnGetRowProperties =
        std::function<void(TCustomVerticalGrid *, TQelVerticalGridRow *, TQelEditProperties *&)>;
    using TOnConfigRowControl =
        std::function<void(TCustomVerticalGrid *, TQelVerticalGridRow *, QWidget *)>;
    using TOnSetRowControlValue =
        std::function<void(TCustomVerticalGrid *, TQelVerticalGridRow *, QWidget *, bool &)>;
    using TOnNeedItemStyleLookup = std::function<void(QObject *, QString &)>;

    explicit TCustomVerticalGrid(QWidget *AParent = nullptr);
    ~TCustomVerticalGrid() override;

    // A new row, or nullptr when caption and details are both empty.
    TQelVerticalGridRow *AddRow(const QString &ACaption, const QString &ADetail,
                                const QVariant &AValue, TRowPropertiesClass AClass);
    virtual TQelVerticalGridRow *AddRow(const TVerticalGridRowParams &AParams);
    // A plain row with no editor.
    TQelVerticalGridRow *HAddItem(const QString &AText, const QString &ADetail,
                                  const QString &ATag = QString());
    QList<TQelVerticalGridRow *> Rows() const;

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue);
    bool ShowDetails() const { return FShowDetails; }
    void SetShowDetails(bool AValue);
    bool RowAutoHeight() const { return FRowAutoHeight; }
    void SetRowAutoHeight(bool AValue);
    // The grid's own height follows its rows (spelled so in the published interface).
    bool AutoHeigth() const { return FAutoHeigth; }
    void SetAutoHeigth(bool AValue);
    float RowMinHeight() const { return FRowMinHeight; }
    void SetRowMinHeight(float AValue);
    int NamesColumnMinWidth() const { return FNamesColumnMinWidth; }
    void SetNamesColumnMinWidth(int AValue);
    float NamesColumnWidth() const;
    void SetNamesColumnWidth(float AValue);

    void SetOnGetRowProperties(TOnGetRowProperties A) { FOnGetRowProperties = std::move(A); }
    const TOnGetRowProperties &OnGetRowProperties() const { return FOnGetRowProperties; }
    void SetOnConfigRowControl(TOnConfigRowControl A) { FOnConfigRowControl = std::move(A); }
    const TOnConfigRowControl &OnConfigRowControl() const { return FOnConfigRowControl; }
    void SetOnSetRowControlValue(TOnSetRowControlValue A) { FOnSetRowControlValue = std::move(A); }
    const TOnSetRowControlValue &OnSetRowControlValue() const { return FOnSetRowControlValue; }
    void SetOnNeedItemStyleLookup(TOnNeedItemStyleLookup A)
    {
        FOnNeedItemStyleLookup = std::move(A);
    }
    const TOnNeedItemStyleLookup &OnNeedItemStyleLookup() const { return FOnNeedItemStyleLookup; }
    // Published for views; the grid itself never raises it.
    void SetOnRowControlChanged(TOnSetRowControlValue A) { FOnRowControlChanged = std::move(A); }
    const TOnSetRowControlValue &OnRowControlChanged() const { return FOnRowControlChanged; }

    // The highlight of the row that holds the focus.
    TVerticalGridSelection *Selection() const { return FSelection; }
    // Lays the names background, the selection and (with AutoHeigth) the grid's height out
    // again; rows call it when their height changes.
    void RealignContent();

protected:
    QVBoxLayout *RowsLayout() const { return FLayout; }
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void RealignRows();
    void FocusMoved(QWidget *ANow);
    int RowsHeight() const;

    QWidget *FContent = nullptr;
    QVBoxLayout *FLayout = nullptr;
    TOnGetRowProperties FOnGetRowProperties;
    TOnConfigRowControl FOnConfigRowControl;
    TOnSetRowControlValue FOnSetRowControlValue;
    TOnNeedItemStyleLookup FOnNeedItemStyleLookup;
    TOnSetRowControlValue FOnRowControlChanged;
    QWidget *FNamesBackground = nullptr;
    TVerticalGridSelection *FSelection = nullptr;
    QPointer<TQelVerticalGridRow> FSelectedRow;
    float FNamesColumnWidth = 200;
    float FRowMinHeight = 0;
    int FNamesColumnMinWidth = 50;
    bool FReadOnly = false;
    bool FShowDetails = false;
    bool FRowAutoHeight = false;
    bool FAutoHeigth = false;
    bool FRealignQueued = false;
};

class TQelVerticalGrid : public TCustomVerticalGrid
{
    Q_OBJECT

public:
    using TCustomVerticalGrid::TCustomVerticalGrid;
};

// Rows found by a string key; the grid owns them.
class TCustomKeyVerticalGrid : public TQelVerticalGrid
{
    Q_OBJECT

public:
    using TCustomVerticalGrid::AddRow;
    using TQelVerticalGrid::TQelVerticalGrid;

    // The existing row for a known key, nullptr for a blank one.
    virtual TQelVerticalGridRow *AddRow(const QString &ARowKey,
                                        const TVerticalGridRowParams &AParams);
    TQelVerticalGridRow *GetRow(const QString &ARowKey) const;
    // "" for an unknown key.
    QVariant GetRowValue(const QString &ARowKey) const;
    // Ignored for an unknown key.
    void SetRowValue(const QString &ARowKey, const QVariant &AValue);
    void RemoveRow(const QString &ARowKey);
    void ClearRows();

private:
    std::map<QString, QPointer<TQelVerticalGridRow>> FRows;
};

class TQelKeyVerticalGrid : public TCustomKeyVerticalGrid
{
    Q_OBJECT

public:
    using TCustomKeyVerticalGrid::TCustomKeyVerticalGrid;
};

// The size a label's text needs with its font and word wrap: its width at that height, its
// height at that width.
float MeasureTextWidth(const QLabel *AText, float AHeight);
float MeasureTextHeight(const QLabel *AText, float AWidth);

namespace qel {
// Registers the grids and the row.
void RegisterVerticalGridClasses();
} // namespace qel
