/*
 * Adds alignment, margins, style names and named style parts to plain Qt widgets, together with
 * application style sheets, page slides and modal display. The per-widget state lives in dynamic
 * properties, so these free functions work on a widget of any class, and the style sheet can
 * select on the style name. FindStylePart is the common lookup: style data, border and colour
 * changes and the typed find functions all go through it and see the same parts. A changed style
 * name is stored first and the widget is then polished again. Modal windows pass through one
 * replaceable function held in a static, with ShowFormModalDefault as the fallback.
 */
#include "Qel.FMX.Controls.h"

#include <cmath>
#include <tuple>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QMetaProperty>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>

#include "Qel.FMX.Editor.Conversion.h"
#include "Qel.FMX.Objects.h"
#include "Qel.UITypes.h"

namespace {
const char *const AlignProperty = "align";
const char *const MarginsProperty = "margins";
const char *const DestroyingProperty = "qelDestroying";
const char *const StyleLookupProperty = "styleLookup";

// The meta property of the object that a style-data property path names: the path without
// its dots ("Stroke.Kind" -> StrokeKind) or its first segment ("Data.Data" -> Data),
// compared without regard to case.
QMetaProperty FindMetaProperty(const QObject *AObject, const QString &APath)
{
    const QMetaObject *meta = AObject->metaObject();
    const QStringList segments = APath.split(QLatin1Char('.'));
    const QString joined = segments.join(QString());
    // The joined name is tried against every property before the first segment is, so
    // "Stroke.Kind" finds StrokeKind even on an object that also has a Stroke property.
    for (const QString &candidate : {joined, segments.first()})
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (QString::fromLatin1(property.name()).compare(candidate, Qt::CaseInsensitive) == 0)
                return property;
        }
    // An invalid property means that neither name matched; callers test isValid() before reading
    // or writing.
    return QMetaProperty();
}

QByteArray OwnDataName(const QString &AName)
{
    // The prefix keeps these values apart from real widget properties: style data "visible" is
    // stored as "styleData.visible" and does not show or hide the control. Unlike the property
    // names of parts, these names are case-sensitive.
    return "styleData." + AName.toUtf8();
}

// The first of the named parts that exists and passes the test.
template <typename T>
T *FirstPart(const QWidget *AControl, std::initializer_list<const char *> ANames)
{
    // The order of the names is their priority. A part that exists but has another type is passed
    // over, and the search goes on with the next name.
    for (const char *name : ANames)
        if (auto *part = qobject_cast<T *>(qel::FindStylePart(AControl, QString::fromLatin1(name))))
            return part;
    return nullptr;
}
} // namespace

namespace qel {
TAlignLayout ControlAlign(const QWidget *AControl)
{
    if (!AControl)
        return TAlignLayout::None;
    const QVariant value = AControl->property(AlignProperty);
    return value.isValid() ? TAlignLayout(value.toInt()) : TAlignLayout::None;
}

void SetControlAlign(QWidget *AControl, TAlignLayout AAlign)
{
    if (AControl)
        AControl->setProperty(AlignProperty, int(AAlign));
}

QMarginsF ControlMargins(const QWidget *AControl)
{
    if (!AControl)
        return QMarginsF();
    // Without a stored value this yields a default QMarginsF, which is zero on all four sides.
    return AControl->property(MarginsProperty).value<QMarginsF>();
}

void SetControlMargins(QWidget *AControl, const QMarginsF &AMargins)
{
    if (AControl)
        AControl->setProperty(MarginsProperty, QVariant::fromValue(AMargins));
}

void MarkDestroying(QWidget *AControl)
{
    if (AControl)
        AControl->setProperty(DestroyingProperty, true);
}

bool IsDestroying(const QWidget *AControl)
{
    return AControl && AControl->property(DestroyingProperty).toBool();
}

QString StyleLookup(const QWidget *AControl)
{
    return AControl ? AControl->property(StyleLookupProperty).toString() : QString();
}

// Needs a control that is not null. The control itself comes first, then its descendants at every
// depth, because a rule that selects on the parent's property may also style them.
void Repolish(QWidget *AControl)
{
    // A widget not polished yet takes its style when it is first shown: polishing it now
    // would match the style sheet twice.
    const auto repolish = [](QWidget *AWidget) {
        if (!AWidget->testAttribute(Qt::WA_WState_Polished))
            return;
        AWidget->style()->unpolish(AWidget);
        AWidget->style()->polish(AWidget);
    };
    repolish(AControl);
    for (QWidget *child : AControl->findChildren<QWidget *>())
        repolish(child);
    AControl->update();
}

void SetStyleLookup(QWidget *AControl, const QString &AStyleLookup)
{
    // The same name keeps the same style: matching the sheet again for it would only cost.
    if (!AControl || StyleLookup(AControl) == AStyleLookup)
        return;
    // The property must be set before the repolish, since the style sheet selectors are matched
    // against its present value.
    AControl->setProperty(StyleLookupProperty, AStyleLookup);
    Repolish(AControl);
}

QObject *FindStylePart(const QWidget *AControl, const QString &AName)
{
    if (!AControl || AName.isEmpty())
        return nullptr;
    // Breadth first, so the nearest part wins.
    QList<const QObject *> level{AControl};
    // Each round checks the children of one level and collects them as the next level. The name of
    // the control itself is not compared, and its own style name does not stop the search.
    while (!level.isEmpty()) {
        QList<const QObject *> next;
        for (const QObject *object : std::as_const(level))
            for (QObject *child : object->children()) {
                // The name is compared before the style test, so a part with a style of its own
                // can still be found by name; only its descendants stay hidden from the search.
                if (child->objectName() == AName)
                    return child;
                const auto *widget = qobject_cast<const QWidget *>(child);
                if (widget && !StyleLookup(widget).isEmpty())
                    continue; // a control with a style of its own keeps its parts
                next.append(child);
            }
        level = next;
    }
    return nullptr;
}

bool SetStyleData(QWidget *AControl, const QString &APath, const QVariant &AValue)
{
    if (!AControl || APath.isEmpty())
        return false;
    // Only the first dot separates part from property: "text.margins.left" gives the part "text"
    // and the property path "margins.left".
    const qsizetype dot = APath.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        AControl->setProperty(OwnDataName(APath), AValue);
        return true;
    }
    QObject *part = FindStylePart(AControl, APath.left(dot));
    if (!part)
        return false;
    const QString propertyPath = APath.mid(dot + 1);
    // Margins need their own branch because they are held in a dynamic property, which the meta
    // object searched by FindMetaProperty does not list.
    if (propertyPath.startsWith(QLatin1String("margins."), Qt::CaseInsensitive)) {
        auto *widget = qobject_cast<QWidget *>(part);
        if (!widget)
            return false;
        // The four margins are stored as one value, so they are read, changed on one side and
        // written back; the other three sides keep their values.
        QMarginsF margins = ControlMargins(widget);
        // "margins." has 8 characters, so "margins.Left" leaves "left" after lowering the case.
        // Any other side name returns false before anything is stored.
        const QString side = propertyPath.mid(8).toLower();
        const qreal value = AValue.toReal();
        if (side == QLatin1String("left"))
            margins.setLeft(value);
        else if (side == QLatin1String("top"))
            margins.setTop(value);
        else if (side == QLatin1String("right"))
            margins.setRight(value);
        else if (side == QLatin1String("bottom"))
            margins.setBottom(value);
        else
            return false;
        SetControlMargins(widget, margins);
        // Changing a dynamic property does not tell a layout anything, so the layout is notified
        // here.
        widget->updateGeometry();
        return true;
    }
    const QMetaProperty property = FindMetaProperty(part, propertyPath);
    if (!property.isValid() || !property.isWritable())
        return false;
    // Style data is the program's own value: a shape keeps it against the style sheet. The
    // property's writer is the style's, so it is opened for this one write.
    auto *shape = qobject_cast<qel::TShape *>(part);
    // The earlier mark is remembered because the write needs it cleared. Afterwards the property
    // is kept if the write succeeded or if it was kept before, so a failed write leaves the mark
    // as it was.
    const QByteArray name(property.name());
    const bool wasKept = shape && shape->IsKept(name);
    if (shape)
        shape->SetKept(name, false);
    const bool written = property.write(part, AValue);
    if (shape)
        shape->SetKept(name, written || wasKept);
    return written;
}

QVariant StyleData(const QWidget *AControl, const QString &APath)
{
    if (!AControl || APath.isEmpty())
        return QVariant();
    const qsizetype dot = APath.indexOf(QLatin1Char('.'));
    // A value that was never set comes back as an invalid QVariant, the same answer as for a
    // missing part or property.
    if (dot < 0)
        return AControl->property(OwnDataName(APath));
    const QObject *part = FindStylePart(AControl, APath.left(dot));
    if (!part)
        return QVariant();
    const QMetaProperty property = FindMetaProperty(part, APath.mid(dot + 1));
    return property.isValid() ? property.read(part) : QVariant();
}

QList<TDisplay> ScreenDisplays()
{
    QList<TDisplay> displays;
    const QList<QScreen *> screens = QGuiApplication::screens();
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Index is the position in the application's screen list, and the primary screen is recognised
    // by comparing pointers.
    for (int i = 0; i < screens.size(); ++i)
        displays.append({i, screens.at(i) == primary, screens.at(i)->geometry(),
                         screens.at(i)->availableGeometry()});
    return displays;
}
} // namespace qel

TQelStyleBook::TQelStyleBook(QObject *AParent) : QObject(AParent)
{
}

TQelStyleBook::~TQelStyleBook()
{
    // The application's sheet is cleared only while it still equals this book's current style, so
    // a different sheet set by someone else since then stays. qApp is null once the application
    // object is gone.
    if (FUseStyleManager && qApp && qApp->styleSheet() == CurrentStyle())
        qApp->setStyleSheet(QString());
}

bool TQelStyleBook::LoadFromResource(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    AddStyle(QString::fromUtf8(file.readAll()));
    return true;
}

void TQelStyleBook::AddStyle(const QString &AStyleSheet)
{
    // The new item becomes the current style at once. Earlier items stay in the list and still
    // count in StyleCount().
    FStyles.append(AStyleSheet);
    Apply();
}

QString TQelStyleBook::CurrentStyle() const
{
    return FStyles.isEmpty() ? QString() : FStyles.last();
}

void TQelStyleBook::SetUseStyleManager(bool AValue)
{
    if (FUseStyleManager == AValue)
        return;
    // The flag must change before Apply() runs, because Apply() does nothing while it is false.
    FUseStyleManager = AValue;
    if (FUseStyleManager)
        Apply();
    else if (qApp && qApp->styleSheet() == CurrentStyle())
        qApp->setStyleSheet(QString());
}

void TQelStyleBook::ApplyTo(QWidget *AForm) const
{
    // With no style in the book the current style is empty, so this removes the window's own
    // sheet.
    if (AForm)
        AForm->setStyleSheet(CurrentStyle());
}

std::optional<QStringList> TQelStyleBook::WriteResourceStrings() const
{
    if (FStyles.isEmpty())
        return std::nullopt;
    QString text = CurrentStyle();
    // Line ends are unified first; otherwise each string from a CRLF file would end in a stray
    // carriage return.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final newline makes split() return an extra empty string: "a\nb\n" gives "a", "b" and "".
    // Only that one is dropped, and ReadResourceStrings puts the newline back, so the text
    // survives a round trip.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TQelStyleBook::ReadResourceStrings(const QStringList &ALines)
{
    AddStyle(ALines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TQelStyleBook::Apply() const
{
    if (FUseStyleManager && qApp)
        qApp->setStyleSheet(CurrentStyle());
}

TQelStyledControl::TQelStyledControl(QWidget *AParent) : QWidget(AParent)
{
}

TQelStyledControl::~TQelStyledControl()
{
    // From here on ControlVertMargins and ControlHorzMargins answer 0 for this control, even if
    // margins are still stored on it.
    qel::MarkDestroying(this);
}

void TQelStyledControl::SetStyleLookup(const QString &AValue)
{
    // The handler below runs on every call, also when the name is unchanged and the style was not
    // matched again.
    qel::SetStyleLookup(this, AValue);
    if (FOnApplyStyleLookup)
        FOnApplyStyleLookup(this);
}

void TQelStyledControl::paintEvent(QPaintEvent *)
{
    // Plain widgets draw their style sheet background only through PE_Widget.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Fractional sizes are rounded to whole pixels, halves upwards: an ideal height of 20.5 becomes
// 21. The alignment decides which sides are touched, because the other sides belong to whatever
// places the control.
void ApplyAutoSize(QWidget *AControl, const QSizeF &ASize)
{
    using qel::TAlignLayout;
    if (!AControl)
        return;
    constexpr double Tolerance = 0.001;
    const auto differs = [](double ACurrent, double AIdeal) {
        return std::abs(ACurrent - AIdeal) > Tolerance;
    };
    // There is no default branch, so a new TAlignLayout value must join one of these groups or the
    // control keeps its size.
    switch (qel::ControlAlign(AControl)) {
    case TAlignLayout::None:
    case TAlignLayout::Center:
        // Both sides must match for the early return; if one differs, both are set together in a
        // single resize.
        if (qFuzzyCompare(float(AControl->width()), float(ASize.width())) &&
            qFuzzyCompare(float(AControl->height()), float(ASize.height())))
            return;
        AControl->resize(qRound(ASize.width()), qRound(ASize.height()));
        break;
    case TAlignLayout::Top:
    case TAlignLayout::Bottom:
    case TAlignLayout::MostTop:
    case TAlignLayout::MostBottom:
    case TAlignLayout::VertCenter:
    case TAlignLayout::Horizontal:
        // The present height is a whole number, so an ideal of 20.4 differs from 20 but rounds
        // back to 20, and the resize leaves the size as it is.
        if (differs(AControl->height(), ASize.height()))
            AControl->resize(AControl->width(), qRound(ASize.height()));
        break;
    case TAlignLayout::Left:
    case TAlignLayout::Right:
    case TAlignLayout::MostLeft:
    case TAlignLayout::MostRight:
    case TAlignLayout::HorzCenter:
    case TAlignLayout::Vertical:
    case TAlignLayout::FitLeft:
    case TAlignLayout::FitRight:
        if (differs(AControl->width(), ASize.width()))
            AControl->resize(qRound(ASize.width()), AControl->height());
        break;
    case TAlignLayout::Client:
    case TAlignLayout::Contents:
    case TAlignLayout::Scale:
    case TAlignLayout::Fit:
        break;
    }
}

float ControlVertMargins(const QWidget *AControl)
{
    if (!AControl || qel::IsDestroying(AControl))
        return 0;
    const QMarginsF margins = qel::ControlMargins(AControl);
    return float(margins.top() + margins.bottom());
}

float ControlHorzMargins(const QWidget *AControl)
{
    if (!AControl || qel::IsDestroying(AControl))
        return 0;
    const QMarginsF margins = qel::ControlMargins(AControl);
    return float(margins.left() + margins.right());
}

float ControlWidthWithMargins(const QWidget *AControl)
{
    // A width of 100 with margins of 4 and 6 gives 110. For a control being destroyed the margins
    // count as 0 and the bare width remains.
    return AControl ? float(AControl->width()) + ControlHorzMargins(AControl) : 0;
}

float ControlHeightWithMargins(const QWidget *AControl)
{
    return AControl ? float(AControl->height()) + ControlVertMargins(AControl) : 0;
}

bool TryTurnOffBorder(QWidget *AControl)
{
    if (!AControl)
        return false;
    // Any widget with one of these names ends the search. If it is not a shape, nothing is changed
    // and the answer is still true.
    if (QWidget *part = FirstPart<QWidget>(AControl, {"border", "background", "content"})) {
        if (auto *shape = qobject_cast<qel::TShape *>(part))
            shape->SetStrokeKind(qel::TShape::None);
        return true;
    }
    try {
        // This is reached only when none of the three names led to a widget. The answer stays
        // false whether or not this write succeeds.
        qel::SetStyleData(AControl, QStringLiteral("background.Stroke.Kind"),
                          QVariant::fromValue(qel::TShape::None));
    } catch (...) {
        // The style-data fallback is best effort.
    }
    return false;
}

QColor TrySetBGColor(QWidget *AControl, const QColor &AColor, bool AFill)
{
    // Only shapes count here, so a "background" that is another kind of widget is skipped in
    // favour of "border" and then "content".
    qel::TShape *shape =
        AControl ? FirstPart<qel::TShape>(AControl, {"background", "border", "content"}) : nullptr;
    if (!shape)
        return AColor;
    // The style sheet's colour first, so the old colour is the styled one.
    shape->ensurePolished();
    // The old colour must be read before the new one is set. Passing it to a second call with the
    // same AFill puts it back.
    const QColor old = AFill ? shape->Fill() : shape->Stroke();
    if (AFill)
        shape->SetFill(AColor);
    else
        shape->SetStroke(AColor);
    return old;
}

bool FindStyleControl(const QWidget *AControl, const QString &AName, QWidget *&AResult)
{
    // The result is written in every case: it becomes null when the part is missing or is not a
    // widget, so a pointer from an earlier call never survives.
    AResult = qobject_cast<QWidget *>(qel::FindStylePart(AControl, AName));
    return AResult != nullptr;
}

bool FindStyleShape(const QWidget *AControl, const QString &AName, qel::TShape *&AResult)
{
    AResult = qobject_cast<qel::TShape *>(qel::FindStylePart(AControl, AName));
    return AResult != nullptr;
}

void CaptureMouse(QWidget *AControl)
{
    if (AControl)
        AControl->grabMouse();
}

bool IsMouseCaptured(const QWidget *AControl)
{
    // Null is ruled out first because mouseGrabber() is null when nothing holds the mouse, and the
    // two would compare equal.
    return AControl && AControl->window() && QWidget::mouseGrabber() == AControl;
}

void StopPropertyAnimations(QObject *AObject, const QString &APropertyName)
{
    if (!AObject)
        return;
    // Guarded pointers, because an animation may be deleted between being stopped and being
    // detached below.
    QList<QPointer<QPropertyAnimation>> stopped;
    const QObjectList children = AObject->children(); // stopping may delete an animation later
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        auto *animation = qobject_cast<QPropertyAnimation *>(children.at(i));
        // Only direct children of the object are looked at. One that animates a different object
        // is stopped too, but keeps its target.
        if (!animation || QString::fromLatin1(animation->propertyName())
                                  .compare(APropertyName, Qt::CaseInsensitive) != 0)
            continue;
        // Stopping leaves the property at the value it has reached; it does not jump to the end
        // value.
        animation->stop();
        stopped.append(animation);
    }
    // Detached from the object they animated; their parent still owns them.
    for (const auto &animation : std::as_const(stopped))
        if (animation && animation->targetObject() == AObject)
            animation->setTargetObject(nullptr);
}

namespace {
constexpr int SlideDuration = 200;
// The slide a stack runs, so that a new one can finish it first.
const char *const SlideProperty = "qelSlide";
} // namespace

namespace qel {
void SlideToPage(QStackedWidget *AStack, int AIndex)
{
    if (!AStack || AIndex < 0 || AIndex >= AStack->count() || AIndex == AStack->currentIndex())
        return;
    // This must come before the geometry is read below: a page caught halfway through a slide
    // would otherwise pass on its shifted position as the resting place.
    if (auto *running = AStack->property(SlideProperty).value<QAbstractAnimation *>())
        running->setCurrentTime(running->totalDuration()); // ends it, tidying up the pages
    QWidget *from = AStack->currentWidget();
    QWidget *to = AStack->widget(AIndex);
    const int direction = AIndex > AStack->currentIndex() ? 1 : -1;
    // The index changes before any movement, so code that asks the stack during the slide already
    // gets the new page.
    AStack->setCurrentIndex(AIndex);
    if (!from || !AStack->isVisible())
        return;
    // The stack hid the old page; it stays in sight until it has slid out. The new page takes
    // the old one's place (the stack lays out only its current page, and maybe not yet).
    const QRect place = from->geometry();
    // With a width of 300 and a move from page 0 to page 2, the old page goes from x 0 to -300 and
    // the new one from 300 to 0. Going back, the offset is -300 and both directions turn round.
    const QPoint offset(direction * place.width(), 0);
    to->setGeometry(place);
    from->show();
    // The stack owns the group and the group owns both movements, so destroying the stack during a
    // slide frees them all.
    auto *slide = new QParallelAnimationGroup(AStack);
    for (auto [page, start, end] : {std::tuple{from, place.topLeft(), place.topLeft() - offset},
                                    std::tuple{to, place.topLeft() + offset, place.topLeft()}}) {
        auto *move = new QPropertyAnimation(page, "pos", slide);
        move->setDuration(SlideDuration);
        move->setStartValue(start);
        move->setEndValue(end);
        move->setEasingCurve(QEasingCurve::OutCubic);
        slide->addAnimation(move);
    }
    // The old page may be deleted while it slides out, so the handler holds it through a guarded
    // pointer.
    QPointer<QWidget> leaving(from);
    QObject::connect(slide, &QAbstractAnimation::finished, AStack, [AStack, leaving, place] {
        // The group deletes itself after it stops, so the stored pointer has to be cleared before
        // the next call could read it.
        AStack->setProperty(SlideProperty, QVariant());
        // The old page may have become current again during the slide through a direct index
        // change; it must then stay visible.
        if (leaving && leaving != AStack->currentWidget()) {
            leaving->hide();
            // Moved back only once hidden, so the page is at its resting place the next time it is
            // shown.
            leaving->move(place.topLeft());
        }
    });
    AStack->setProperty(SlideProperty, QVariant::fromValue<QAbstractAnimation *>(slide));
    // Places the new page at its starting point before the slide runs, so it does not appear at
    // its final place first.
    to->move(place.topLeft() + offset);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}
} // namespace qel

void ShowFormKeepActive(QWidget *AForm)
{
    if (!AForm)
        return;
    // Taken before the window is shown, since showing it may change which window is active.
    const QPointer<QWidget> active = QApplication::activeWindow();
    struct TRestore
    {
        // A reference is enough: the pointer is declared before the restore object and so outlives
        // it. It turns null if the earlier window is freed during the show.
        const QPointer<QWidget> &Active;
        QWidget *Form;
        ~TRestore()
        {
            if (Active && Active != Form)
                Active->activateWindow();
        }
    } restore{active, AForm};
    // Has to be set before show(), which is when Qt looks at it.
    AForm->setAttribute(Qt::WA_ShowWithoutActivating);
    AForm->show();
}

namespace {
TFormModalFunction &FormModalFunction()
{
    // A static inside the function is created on first use, so a hook can be installed even during
    // static initialisation of another unit.
    static TFormModalFunction function;
    return function;
}

// Ends the local loop of a modal window when it is hidden, closed or freed.
class TModalLoopFilter final : public QObject
{
public:
    explicit TModalLoopFilter(QEventLoop *ALoop) : FLoop(ALoop) {}

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // The quit is queued because the filter sees the event before the window does, and the
        // window should handle it first. A direct quit made before exec() would also be lost,
        // whereas a queued one is handled once the loop runs.
        if (AEvent->type() == QEvent::Hide || AEvent->type() == QEvent::Close)
            QMetaObject::invokeMethod(FLoop, &QEventLoop::quit, Qt::QueuedConnection);
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QEventLoop *FLoop = nullptr;
};
} // namespace

namespace {
// The entry typed into the focused row editor inside AScope is taken as leaving it would take
// it: a short-cut leaves the focus where it is.
void AcceptFocusedEntry(QWidget *AScope)
{
    // The focus may sit on an inner child of an editor, so the walk goes up through the parents.
    // The nearest editor ends it, and its entry is accepted only when it is AScope or lies inside
    // it.
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (TQelEditorConversion *conversion = TQelEditorConversion::OfEditor(widget)) {
            if (AScope == widget || AScope->isAncestorOf(widget))
                conversion->AcceptEntry(widget);
            return;
        }
        // Tested after the editor check, so that AScope may itself be the editor.
        if (widget == AScope)
            return;
    }
}
} // namespace

void CommitOpenEditors(QWidget *AScope)
{
    if (!AScope)
        return;
    AcceptFocusedEntry(AScope);
    QList<QAbstractItemView *> views = AScope->findChildren<QAbstractItemView *>();
    // findChildren() returns descendants only, so AScope has to be added when it is a view itself.
    if (auto *own = qobject_cast<QAbstractItemView *>(AScope))
        views.prepend(own);
    for (const QPointer<QAbstractItemView> view : views) {
        if (!view)
            continue;
        // The cell being edited is the current one. (The grids here place no index widgets,
        // which would look the same.)
        const QModelIndex index = view->currentIndex();
        // Null when the current cell has no open editor, and also when the view has no current
        // cell.
        QWidget *editor = view->indexWidget(index);
        QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index);
        if (!editor || !delegate)
            continue;
        // The view answers its delegate's signals: the value goes to the model, then the
        // editor closes.
        emit delegate->commitData(editor);
        // The order matters: closing first would drop the value. NoHint keeps the view from
        // opening the editor of a neighbouring cell.
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

TFormModalFunction SetFormModalFunction(TFormModalFunction AFunction)
{
    // The earlier function is returned so that a caller can put it back later by passing it in
    // again.
    TFormModalFunction previous = std::move(FormModalFunction());
    FormModalFunction() = std::move(AFunction);
    return previous;
}

int ShowFormModal(QWidget *AForm)
{
    // A hook receives AForm as it was passed, null included. To pass a window on, it must call
    // ShowFormModalDefault; calling this function would only lead back to the hook.
    if (const TFormModalFunction &function = FormModalFunction())
        return function(AForm);
    return ShowFormModalDefault(AForm);
}

int ShowFormModalDefault(QWidget *AForm)
{
    if (!AForm)
        return QDialog::Rejected;
    if (auto *dialog = qobject_cast<QDialog *>(AForm))
        return dialog->exec();
    // The form may be freed while the loop runs, so it is reached through this guarded pointer
    // afterwards.
    QPointer<QWidget> form = AForm;
    QEventLoop loop;
    TModalLoopFilter filter(&loop);
    AForm->installEventFilter(&filter);
    QObject::connect(AForm, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Set before show(), because changing the modality of a visible window has no effect.
    AForm->setWindowModality(Qt::WindowModal);
    AForm->show();
    // A form that has already hidden itself while being shown is not waited for.
    if (AForm->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!form)
        return mrCancel;
    // The filter is a local object, so it is taken off before the function returns.
    form->removeEventFilter(&filter);
    const QVariant result = form->property("ModalResult");
    // A missing result and mrNone both count as mrCancel, so the caller does not receive mrNone
    // from this path.
    return result.isValid() && result.toInt() != mrNone ? result.toInt() : mrCancel;
}

qel::TDisplay GetPrimaryDisplay(const QList<qel::TDisplay> &ADisplays)
{
    for (const qel::TDisplay &display : ADisplays)
        if (display.Primary)
            return display;
    return qel::TDisplay();
}

qel::TDisplay GetPrimaryDisplay()
{
    return GetPrimaryDisplay(qel::ScreenDisplays());
}

float GetSceneScale(const QObject *AObject)
{
    // A scene's own scale comes before the pixel ratio, even when the object is also a window. A
    // child widget gets 1, not the scale of its window, and so does null.
    if (const auto *scene = dynamic_cast<const qel::IScene *>(AObject))
        return scene->GetSceneScale();
    if (const auto *widget = qobject_cast<const QWidget *>(AObject); widget && widget->isWindow())
        return float(widget->devicePixelRatioF());
    return 1;
}

// At a scale of 1.5 a length of 5 gives 7.5 and becomes 8, while 3 gives 4.5 and becomes 4, where
// qRound would give 5.
int SceneScaled(const QObject *AObject, int ALength)
{
    // rint rounds to the nearest integer, ties to even, in the default rounding mode.
    return int(std::lrint(double(ALength) * double(GetSceneScale(AObject))));
}

QSizeF GetConstraintsMinSize(const QWidget *AControl)
{
    // Without a control the result is an invalid size of -1 by -1, which differs from the 0 by 0
    // of a control with no minimum set.
    return AControl ? QSizeF(AControl->minimumWidth(), AControl->minimumHeight()) : QSizeF();
}

void SetConstraintsMinSize(QWidget *AControl, const QSizeF &ASize)
{
    if (!AControl)
        return;
    AControl->setMinimumWidth(qRound(ASize.width()));
    AControl->setMinimumHeight(qRound(ASize.height()));
}
