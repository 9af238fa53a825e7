#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QWidget>

#include <functional>

class QDialog;
class QStackedWidget;

namespace qel {
// A plain notify event: the sender. Carried as a style data value too.
using TNotifyEvent = std::function<void(QObject *ASender)>;
} // namespace qel
Q_DECLARE_METATYPE(qel::TNotifyEvent)

namespace qel {
class TShape;

// How a control is placed in its parent, kept as the widget's dynamic property "align".
enum class TAlignLayout
{
    None,
    Top,
    Left,
    Right,
    Bottom,
    MostTop,
    MostBottom,
    MostLeft,
    MostRight,
    Client,
    Contents,
    Center,
    VertCenter,
    HorzCenter,
    Horizontal,
    Vertical,
    Scale,
    Fit,
    FitLeft,
    FitRight
};

TAlignLayout ControlAlign(const QWidget *AControl);
void SetControlAlign(QWidget *AControl, TAlignLayout AAlign);

// The space kept free around a control (the dynamic property "margins", a QMarginsF).
QMarginsF ControlMargins(const QWidget *AControl);
void SetControlMargins(QWidget *AControl, const QMarginsF &AMargins);

// A control being destroyed answers 0 to the margin helpers; our controls mark themselves in
// their destructors.
void MarkDestroying(QWidget *AControl);
bool IsDestroying(const QWidget *AControl);

// The style name of a control is its dynamic property "styleLookup"; the style sheet selects
// on it (*[styleLookup="button.green"]). Setting another name repolishes the control and its
// children; setting the one it has does nothing.
QString StyleLookup(const QWidget *AControl);
void SetStyleLookup(QWidget *AControl, const QString &AStyleLookup);
// Matches the style sheet again for a control and its children after a property it selects on
// has changed; a widget not polished yet takes the property when it is first shown.
void Repolish(QWidget *AControl);

// A style part: the nearest descendant with that object name, not looking inside descendants
// that carry a style of their own. Nothing for a missing part.
QObject *FindStylePart(const QWidget *AControl, const QString &AName);

// Style data by path "part.Property" ("background.Stroke.Kind", "ImgPath.Data.Data",
// "text.margins.left", "glyph_expand.visible"); a name without a dot is a value kept on the
// control itself. False when the part or property does not exist.
bool SetStyleData(QWidget *AControl, const QString &APath, const QVariant &AValue);
QVariant StyleData(const QWidget *AControl, const QString &APath);

// A display of the screen.
struct TDisplay
{
    int Index = -1;
    bool Primary = false;
    QRect Bounds;
    QRect WorkArea;
};
// The displays of the running application, the primary one flagged.
QList<TDisplay> ScreenDisplays();

// An object that is a scene (a window) and has a scale of its own.
class IScene
{
public:
    virtual ~IScene() = default;
    virtual float GetSceneScale() const = 0;
};
} // namespace qel

// A style book: one Qt style sheet per style item, the last one added being the current one.
// With UseStyleManager the current style applies to every window of the program.
class TQelStyleBook : public QObject
{
    Q_OBJECT

public:
    // The program's style sheet resource.
    static QString DefaultResource() { return QStringLiteral(":/style/tillora.qss"); }

    explicit TQelStyleBook(QObject *AParent = nullptr);
    ~TQelStyleBook() override;

    // Adds a style item read from the style sheet file or resource; false when it cannot be
    // read (nothing is added).
    bool LoadFromResource(const QString &AFileName = DefaultResource());
    void AddStyle(const QString &AStyleSheet);
    int StyleCount() const { return int(FStyles.size()); }
    // The current style sheet; empty without a style.
    QString CurrentStyle() const;

    bool UseStyleManager() const { return FUseStyleManager; }
    void SetUseStyleManager(bool AValue);
    // Gives one window the current style (when the style manager is not used).
    void ApplyTo(QWidget *AForm) const;

    // The readable text form ("Resource.Strings"): one string per line of the current style;
    // nothing without a style.
    std::optional<QStringList> WriteResourceStrings() const;
    // Adds exactly one style item made from the lines.
    void ReadResourceStrings(const QStringList &ALines);

private:
    void Apply() const;

    QStringList FStyles;
    bool FUseStyleManager = false;
};

// A plain styled control: draws what the style sheet gives its style name. Windows use it as
// an icon holder.
class TQelStyledControl : public QWidget
{
    Q_OBJECT

public:
    explicit TQelStyledControl(QWidget *AParent = nullptr);
    ~TQelStyledControl() override;

    QString StyleLookup() const { return qel::StyleLookup(this); }
    void SetStyleLookup(const QString &AValue);

    // Runs after a new style name has been applied.
    const std::function<void(TQelStyledControl *)> &OnApplyStyleLookup() const
    {
        return FOnApplyStyleLookup;
    }
    void SetOnApplyStyleLookup(std::function<void(TQelStyledControl *)> AHandler)
    {
        FOnApplyStyleLookup = std::move(AHandler);
    }

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    std::function<void(TQelStyledControl *)> FOnApplyStyleLookup;
};

// A control that can size itself to its content.
class IControlAutoSize
{
public:
    static inline const QUuid GUID{QStringLiteral("{C38B1F95-4DA2-4653-ABEE-F2D6A6D664CF}")};
    virtual ~IControlAutoSize() = default;
    virtual bool GetAutoSize() = 0;
    virtual void CalcIdealSize(QSizeF &ASize) = 0;
};

// Applies the ideal size by the control's alignment: both sides for None and Center, the
// height alone for the top/bottom kinds, the width alone for the left/right kinds, nothing for
// the filling kinds.
void ApplyAutoSize(QWidget *AControl, const QSizeF &ASize);

float ControlVertMargins(const QWidget *AControl);
float ControlHorzMargins(const QWidget *AControl);
float ControlWidthWithMargins(const QWidget *AControl);
float ControlHeightWithMargins(const QWidget *AControl);

// Removes the stroke of the first of the parts "border", "background", "content" that is a
// control (when it is a shape); true when such a part was found.
bool TryTurnOffBorder(QWidget *AControl);
// Sets the fill (AFill) or stroke colour of the first of "background", "border", "content"
// that is a shape and returns its old colour; without one returns AColor.
QColor TrySetBGColor(QWidget *AControl, const QColor &AColor, bool AFill);

bool FindStyleControl(const QWidget *AControl, const QString &AName, QWidget *&AResult);
bool FindStyleShape(const QWidget *AControl, const QString &AName, qel::TShape *&AResult);

void CaptureMouse(QWidget *AControl);
bool IsMouseCaptured(const QWidget *AControl);

// Stops the object's property animations of that property (QPropertyAnimation children,
// name compared without regard to case) and detaches them from the object; they stay owned by
// their parent.
void StopPropertyAnimations(QObject *AObject, const QString &APropertyName);

// Commits the open cell editor of every item view inside AScope (its own included) to the model,
// then closes it, as leaving the cell would, and takes the entry of the focused row editor
// (a typed sum worked out): typed values are never left behind in an editor.
void CommitOpenEditors(QWidget *AScope);

// Makes page AIndex of AStack the current page at once and slides it in: it comes from the
// right (from the left when it lies before the old page) while the old page leaves. A slide
// still running is finished first; a hidden stack just switches.
namespace qel {
void SlideToPage(QStackedWidget *AStack, int AIndex);
} // namespace qel

// Shows the window without modality and gives the activation back to the window that had it.
void ShowFormKeepActive(QWidget *AForm);
// Shows the window modally and returns its modal result: a QDialog runs exec(); any other
// window is shown window-modal and waited on in a local loop until it closes, its result read
// from the "ModalResult" property (mrCancel when unset). Every modal window goes through one
// replaceable function, so tests answer it and never block.
using TFormModalFunction = std::function<int(QWidget *AForm)>;
// Replaces the function and returns the one before; an empty function restores the default.
TFormModalFunction SetFormModalFunction(TFormModalFunction AFunction);
int ShowFormModal(QWidget *AForm);
// The default behaviour, for hooks that pass a window on.
int ShowFormModalDefault(QWidget *AForm);

// The display flagged primary; an empty display (index -1) when none is.
qel::TDisplay GetPrimaryDisplay(const QList<qel::TDisplay> &ADisplays);
qel::TDisplay GetPrimaryDisplay();

// The scale of a scene (a window, or an IScene); 1 for any other object.
float GetSceneScale(const QObject *AObject);
// ALength times the scene scale, rounded to the nearest integer, ties to even.
int SceneScaled(const QObject *AObject, int ALength);

QSizeF GetConstraintsMinSize(const QWidget *AControl);
void SetConstraintsMinSize(QWidget *AControl, const QSizeF &ASize);
