/*
 * Standard controls built on Qt widgets: a button that grows to fit its text, a check box with an
 * optional empty state, a container with a label column, helpers for tabs and a default button for
 * Enter. Style sheets see a control's state through properties that RunTrigger sets before it
 * repolishes the control. In the check box, mouse and Space go through UserToggle, which asks the
 * edit link first and then changes the state; program code uses the setters, which bypass the
 * link.
 */
#include "Qel.FMX.StdCtrls.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Objects.h"
#include "Qel.PathIcons.h"

namespace {
// Compared with the Manhattan length in pixels, and must be exceeded: a move of 3 right and 2 down
// gives 5 and is no pan, 3 right and 3 down gives 6 and is one.
constexpr int PanDistance = 5;

// Runs a style trigger: the property the style sheet selects on, and a repolish so the
// selectors see it.
void RunTrigger(QWidget *AControl, const char *AName, bool AValue)
{
    // A property that was never set also reads as false. The isValid test makes the first false
    // get stored all the same, so that a selector on "false" has something to match.
    if (AControl->property(AName).toBool() == AValue && AControl->property(AName).isValid())
        return;
    AControl->setProperty(AName, AValue);
    qel::Repolish(AControl);
}

// A plain QWidget paints its style sheet background only with WA_StyledBackground. Mouse events
// pass through the part, so presses and moves reach the control itself.
QWidget *StyledPart(QWidget *AParent, const QString &AName)
{
    auto *part = new QWidget(AParent);
    part->setObjectName(AName);
    part->setAttribute(Qt::WA_StyledBackground);
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    return part;
}

// Accepts "true" in either case and whole numbers other than 0, with blanks around them: " TRUE "
// and "2" give true, while "0" and "yes" give false.
bool ReadBoolean(const QString &AText)
{
    const QString text = AText.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok && number != 0;
}
} // namespace

// --- TQelButton -------------------------------------------------------------------------------

TQelButton::TQelButton(QWidget *AParent) : QPushButton(AParent)
{
}

TQelButton::~TQelButton()
{
    qel::MarkDestroying(this);
}

void TQelButton::SetAutoSize(bool AValue)
{
    if (FAutoSize == AValue)
        return;
    FAutoSize = AValue;
    ApplyIdealSize();
}

void TQelButton::SetText(const QString &AText)
{
    setText(AText);
    ApplyIdealSize();
}

// Adds up the text, the text part's margins, a glyph that stands beside the text, and the
// control's own margins plus 8. For a text part 40 wide with margins of 4 on each side, a glyph 16
// wide and no other margins, the width is 40 + 8 + 16 + 8 = 72.
void TQelButton::CalcIdealSize(QSizeF &ASize)
{
    ASize = QSizeF(0, 0);
    const QFontMetricsF metrics(font());
    if (auto *part = qobject_cast<QWidget *>(qel::FindStylePart(this, QStringLiteral("text")))) {
        if (auto *autoSize = dynamic_cast<IControlAutoSize *>(part)) {
            QSizeF partSize;
            autoSize->CalcIdealSize(partSize);
            ASize = partSize;
        } else
            ASize = QSizeF(metrics.horizontalAdvance(text()), metrics.height());
        const QMarginsF margins = qel::ControlMargins(part);
        ASize += QSizeF(margins.left() + margins.right(), margins.top() + margins.bottom());
    } else {
        // Without a text part the style sheet's padding and border play its margins.
        const QSizeF textSize =
            metrics
                .boundingRect(QRectF(0, 0, 10000, 10000), Qt::AlignLeft | Qt::TextWordWrap, text())
                .size();
        QStyleOptionButton option;
        initStyleOption(&option);
        option.icon = QIcon();
        // QSizeF::toSize rounds to the nearest integer, so a text 40.4 wide becomes 40; the extra
        // pixel keeps the width from falling below what the text needs.
        ASize = style()->sizeFromContents(QStyle::CT_PushButton, &option,
                                          textSize.toSize() + QSize(1, 0), this);
    }

    auto *glyph = qobject_cast<QWidget *>(qel::FindStylePart(this, QStringLiteral("glyphstyle")));
    // isHidden, unlike isVisible, is false for a glyph whose window has not been shown yet, so the
    // glyph counts in a size worked out before the first show.
    if (glyph && !glyph->isHidden()) {
        using qel::TAlignLayout;
        const TAlignLayout align = qel::ControlAlign(glyph);
        if (align == TAlignLayout::Left || align == TAlignLayout::MostLeft ||
            align == TAlignLayout::Center || align == TAlignLayout::HorzCenter)
            ASize.rwidth() += glyph->width() + ControlHorzMargins(glyph);
    }
    ASize.rwidth() += 8 + ControlHorzMargins(this);
    ASize.rheight() += ControlVertMargins(this);
}

void TQelButton::ApplyIdealSize()
{
    // FApplying stops the recursion: applying a size can trigger resizeEvent, which calls this
    // method again.
    if (!FAutoSize || FApplying)
        return;
    FApplying = true;
    QSizeF ideal;
    CalcIdealSize(ideal);
    // Grows to fit, never shrinks.
    if (ideal.width() <= 0 || ideal.width() <= width())
        ideal.setWidth(width());
    // Width and height are decided separately: a button of 100 by 30 with an ideal size of 72 by
    // 34 asks for 100 by 34.
    if (ideal.height() <= 0 || ideal.height() <= height())
        ideal.setHeight(height());
    ApplyAutoSize(this, ideal);
    FApplying = false;
}

bool TQelButton::event(QEvent *AEvent)
{
    // The base class handles the event first, so the size is measured after Qt has dealt with the
    // new font or style.
    const bool result = QPushButton::event(AEvent);
    switch (AEvent->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::Polish:
        ApplyIdealSize();
        break;
    default:
        break;
    }
    return result;
}

void TQelButton::resizeEvent(QResizeEvent *AEvent)
{
    QPushButton::resizeEvent(AEvent);
    ApplyIdealSize();
}

// --- TQelCheckBox -----------------------------------------------------------------------------

TQelCheckBox::TQelCheckBox(QWidget *AParent) : QWidget(AParent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    FBox = StyledPart(this, QStringLiteral("box"));
    FBox->setFixedSize(18, 18);
    FBackground = StyledPart(FBox, QStringLiteral("background"));
    FBackground->setGeometry(0, 0, 18, 18);
    auto *check = new qel::TPath(FBackground, QStringLiteral("checkmark"));
    check->setAttribute(Qt::WA_TransparentForMouseEvents);
    check->SetData(TPathIcons::Instance().GetPathData(QStringLiteral("PATH_APPLY")));
    // The mark is 14 wide and sits at 2 in a box of 18, which leaves 2 on each side. The dash
    // below is centred the same way: 4 + 10 + 4 across and 8 + 2 + 8 down.
    check->setGeometry(2, 2, 14, 14);
    FBackgroundGrayed = StyledPart(FBox, QStringLiteral("background_grayed"));
    FBackgroundGrayed->setGeometry(0, 0, 18, 18);
    auto *dash = StyledPart(FBackgroundGrayed, QStringLiteral("dash"));
    dash->setGeometry(4, 8, 10, 2);
    FText = new QLabel(this);
    FText->setObjectName(QStringLiteral("text"));
    // Captions may be the store's or the merchant's: shown as they are, never as markup.
    FText->setTextFormat(Qt::PlainText);
    FText->setAttribute(Qt::WA_TransparentForMouseEvents);
    FText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FText->setWordWrap(false);
    layout->addWidget(FBox, 0, Qt::AlignVCenter);
    layout->addWidget(FText, 1);
    RunTrigger(this, "IsChecked", false);
    // Both backgrounds fill the whole box, so one of them has to be hidden from the start. This
    // needs both parts to exist already.
    UpdateBackgrounds();
    resize(120, 19);
}

TQelCheckBox::~TQelCheckBox()
{
    qel::MarkDestroying(this);
}

QString TQelCheckBox::Text() const
{
    return FText->text();
}

void TQelCheckBox::SetText(const QString &AText)
{
    FText->setText(AText);
}

QSize TQelCheckBox::sizeHint() const
{
    const QSize text = FText->sizeHint();
    // The 6 repeats the layout's spacing and has to change with it. A text 150 wide gives 18 + 6 +
    // 150 = 174; one of 60 gives 84, and the minimum of 120 applies.
    return QSize(std::max(120, FBox->width() + 6 + text.width()), std::max(19, text.height()));
}

void TQelCheckBox::UpdateBackgrounds()
{
    const bool empty = FAllowGrayed && FIsEmpty;
    // The normal background should be hidden exactly when the box is empty, and the grayed one
    // exactly when it is not. A repaint is requested only if either was out of step.
    const bool changed = FBackground->isHidden() != empty || FBackgroundGrayed->isHidden() == empty;
    FBackground->setVisible(!empty);
    FBackgroundGrayed->setVisible(empty);
    if (changed)
        update();
}

// Leaves FIsEmpty alone, so code that moves from empty to a definite value must clear that flag
// first, as SetData and ToggleState do. The change handler runs last, when the field and the style
// property already hold the new value.
void TQelCheckBox::SetIsChecked(bool AValue)
{
    UpdateBackgrounds();
    if (FIsChecked == AValue)
        return;
    FIsChecked = AValue;
    RunTrigger(this, "IsChecked", FIsChecked);
    if (FOnChange)
        FOnChange(this);
}

// Ignored unless grayed is allowed. Becoming empty also checks the box; FIsEmpty is set before
// that, so a change handler that calls Data() already gets the null value.
void TQelCheckBox::SetIsEmpty(bool AValue)
{
    if (!FAllowGrayed || FIsEmpty == AValue)
        return;
    FIsEmpty = AValue;
    UpdateBackgrounds();
    if (FIsEmpty)
        SetIsChecked(true);
}

void TQelCheckBox::SetAllowGrayed(bool AValue)
{
    if (FAllowGrayed == AValue)
        return;
    FAllowGrayed = AValue;
    if (!FAllowGrayed)
        FIsEmpty = false;
    UpdateBackgrounds();
}

// Starting from empty, successive toggles give checked, unchecked, checked and so on. Toggling
// never leads back to empty; that takes SetIsEmpty or a null passed to SetData.
void TQelCheckBox::ToggleState()
{
    if (FAllowGrayed && FIsEmpty) {
        FIsEmpty = false;
        UpdateBackgrounds();
        if (FIsChecked) {
            // Leaving the empty state is a change even when the box stays checked.
            RunTrigger(this, "IsChecked", true);
            if (FOnChange)
                FOnChange(this);
        } else
            SetIsChecked(true);
        return;
    }
    SetIsChecked(!FIsChecked);
}

QVariant TQelCheckBox::Data() const
{
    if (FAllowGrayed && FIsEmpty)
        return QVariant();
    return FIsChecked;
}

void TQelCheckBox::SetData(const QVariant &AValue)
{
    if (!AValue.isValid() || AValue.isNull()) {
        if (FAllowGrayed)
            SetIsEmpty(true);
        else
            SetIsChecked(false);
        return;
    }
    // A notify event passed as data installs the change handler instead of a value. It is dealt
    // with before the empty state is cleared, so the box keeps its state.
    if (AValue.canConvert<qel::TNotifyEvent>() &&
        AValue.metaType() == QMetaType::fromType<qel::TNotifyEvent>()) {
        FOnChange = AValue.value<qel::TNotifyEvent>();
        return;
    }
    SetIsEmpty(false);
    switch (AValue.metaType().id()) {
    case QMetaType::Bool:
        SetIsChecked(AValue.toBool());
        break;
    case QMetaType::QString:
        SetIsChecked(ReadBoolean(AValue.toString()));
        break;
    // Only a bool or a string can check the box here: the string "1" checks it, an integer 1
    // unchecks it.
    default:
        SetIsChecked(false);
        break;
    }
}

bool TQelCheckBox::LinkReadOnly() const
{
    return FEditLink && FEditLink->ReadOnly();
}

void TQelCheckBox::SetPressed(bool AValue)
{
    FIsPressed = AValue;
    RunTrigger(this, "IsPressed", AValue);
}

void TQelCheckBox::UserToggle()
{
    // The link must agree before anything changes. On a refusal it is reset and the box stays as
    // it was, with no signal. Otherwise Modified comes before the toggle and UpdateRecord after
    // it, when the new state is in place.
    if (FEditLink) {
        if (!FEditLink->Edit()) {
            FEditLink->Reset();
            return;
        }
        FEditLink->Modified();
    }
    ToggleState();
    if (FEditLink)
        FEditLink->UpdateRecord();
    emit UserToggled();
}

void TQelCheckBox::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() != Qt::LeftButton || LinkReadOnly()) {
        QWidget::mousePressEvent(AEvent);
        return;
    }
    // FPressing lasts from press to release, while FIsPressed follows the cursor: dragging out of
    // the control drops the pressed look and dragging back restores it.
    FPressing = true;
    FIsPan = false;
    FPressPoint = AEvent->globalPosition().toPoint();
    SetPressed(true);
    AEvent->accept();
}

void TQelCheckBox::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (FPressing) {
        const bool inside = rect().contains(AEvent->position().toPoint());
        if (inside != FIsPressed)
            SetPressed(inside);
        if ((AEvent->globalPosition().toPoint() - FPressPoint).manhattanLength() > PanDistance)
            FIsPan = true;
    }
    QWidget::mouseMoveEvent(AEvent);
}

void TQelCheckBox::mouseReleaseEvent(QMouseEvent *AEvent)
{
    // Letting go outside the control ends the press without a toggle. A release with no press of
    // its own, such as after a press refused for a read-only link, goes to the base class.
    if (!FPressing || AEvent->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(AEvent);
        return;
    }
    FPressing = false;
    SetPressed(false);
    // A pan only cancels the toggle on touch platforms.
    if (rect().contains(AEvent->position().toPoint()))
        UserToggle();
    AEvent->accept();
}

void TQelCheckBox::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Space && AEvent->modifiers() == Qt::NoModifier) {
        // With a read-only link the key is still accepted, so Space does not travel on to the
        // parent.
        if (!LinkReadOnly())
            UserToggle();
        AEvent->accept();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TQelCheckBox::focusOutEvent(QFocusEvent *AEvent)
{
    if (FEditLink)
        FEditLink->UpdateRecord();
    QWidget::focusOutEvent(AEvent);
}

void TQelCheckBox::paintEvent(QPaintEvent *)
{
    // The parts draw themselves; the control has no background of its own.
}

// --- TCustomLabeledContainer ------------------------------------------------------------------

TCustomLabeledContainer::TCustomLabeledContainer(QWidget *AParent) : QWidget(AParent)
{
    FLabelRect = new QLabel(this);
    FLabelRect->setObjectName(QStringLiteral("LabelRect"));
    FLabelRect->setTextFormat(Qt::PlainText);
    FLabelRect->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label is not in this layout. The widget's left contents margin is as wide as the label
    // column, so with a column of 100 the label covers x from 0 to 100 and the layout's content
    // starts at 100.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ApplyPadding();
    resize(250, 38);
}

TCustomLabeledContainer::~TCustomLabeledContainer()
{
    qel::MarkDestroying(this);
}

QString TCustomLabeledContainer::Text() const
{
    return FLabelRect->text();
}

void TCustomLabeledContainer::SetText(const QString &AText)
{
    FLabelRect->setText(AText);
}

void TCustomLabeledContainer::SetLabelColumnLength(float AValue)
{
    if (qFuzzyCompare(FLabelColumnLength, AValue))
        return;
    FLabelColumnLength = AValue;
    ApplyPadding();
}

// With a label column of 100, a padding of (8, 2, 2, 2) saves the 8, though the content still
// starts at 100. Setting (100, 4, 4, 4) afterwards takes over the other three sides and keeps the
// saved 8, so margins read back from the widget can be set again without losing it.
void TCustomLabeledContainer::SetPadding(const QMargins &APadding)
{
    // A left side other than the label column is the user's own; it is kept for later.
    if (APadding.left() != qRound(FLabelColumnLength))
        FSavedPadding = APadding;
    else
        FSavedPadding =
            QMargins(FSavedPadding.left(), APadding.top(), APadding.right(), APadding.bottom());
    ApplyPadding();
}

void TCustomLabeledContainer::ApplyPadding()
{
    QMargins padding = FSavedPadding;
    padding.setLeft(qRound(FLabelColumnLength));
    setContentsMargins(padding);
    SizeLabelRect();
}

void TCustomLabeledContainer::SizeLabelRect()
{
    FLabelRect->setGeometry(0, 0, qRound(FLabelColumnLength), height());
}

void TCustomLabeledContainer::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // No layout manages the label, so its height has to follow the container's by hand.
    SizeLabelRect();
}

// --- Tab helpers ------------------------------------------------------------------------------

int CountVisibleTabs(const QTabWidget *ATabControl)
{
    if (!ATabControl)
        return 0;
    int count = 0;
    for (int i = 0; i < ATabControl->count(); ++i)
        if (ATabControl->isTabVisible(i))
            ++count;
    return count;
}

// Visible means not hidden with setTabVisible; the page found need not be the current one. The
// result is null when there is no tab control or when its tabs are all hidden.
QWidget *FirstVisibleTab(const QTabWidget *ATabControl)
{
    if (!ATabControl)
        return nullptr;
    for (int i = 0; i < ATabControl->count(); ++i)
        if (ATabControl->isTabVisible(i))
            return ATabControl->widget(i);
    return nullptr;
}

namespace {
// Watches a scope widget for Enter and clicks either the focused button or the default one. It is
// a child of the default button and so goes away with it; Qt then removes the event filter by
// itself.
class TDefaultButtonKey final : public QObject
{
public:
    TDefaultButtonKey(QWidget *AScope, QAbstractButton *AButton)
        : QObject(AButton), FScope(AScope), FButton(AButton)
    {
        AScope->installEventFilter(this);
    }

protected:
    // The scope sees the key only after the focused control left it unhandled.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AWatched != FScope || AEvent->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(AEvent);
        // Enter on the numeric keypad carries KeypadModifier, which is dropped so that it counts
        // as a plain Enter. With Shift, Ctrl or Alt held, the key is left alone.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || mods != Qt::NoModifier)
            return false;
        // The cast gives null when the focus is not on a Qt button. TQelCheckBox derives from
        // QWidget, so Enter pressed on it goes to the default button.
        auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        // A radio or check box keeps Space for its state and passes Enter on, as in a desktop
        // dialog; a push or tool button takes Enter itself.
        if (qobject_cast<QRadioButton *>(focused) || qobject_cast<QCheckBox *>(focused))
            focused = nullptr;
        QAbstractButton *target =
            focused && FScope->isAncestorOf(focused) ? focused : FButton.data();
        // A target that is hidden or disabled leaves the key unhandled, so other filters and the
        // scope itself still get it.
        if (!target || !target->isVisible() || !target->isEnabled())
            return false;
        // No member is read after the click, because its handler may delete the button and this
        // object with it.
        target->click();
        return true;
    }

private:
    QPointer<QWidget> FScope;
    QPointer<QAbstractButton> FButton;
};
} // namespace

namespace qel {
// A second call on the same scope adds a filter and does not replace the first. Qt runs the filter
// installed last first, so the newer button gets Enter, and the older one gets its turn when the
// newer is hidden or disabled.
void SetDefaultButton(QWidget *AScope, QAbstractButton *AButton)
{
    if (AScope && AButton)
        new TDefaultButtonKey(AScope, AButton);
}

void RegisterStdCtrlsClasses()
{
    TClassRegistry &registry = TClassRegistry::Instance();
    registry.Register<TCustomLabeledContainer>(QStringLiteral("TCustomLabeledContainer"));
    registry.Register<TLabeledContainer>(QStringLiteral("TLabeledContainer"));
    registry.Register<TQelButton>(QStringLiteral("TQelButton"));
    registry.Register<TQelCheckBox>(QStringLiteral("TQelCheckBox"));
    registry.Register<TQelSplitter>(QStringLiteral("TQelSplitter"));
}
} // namespace qel
