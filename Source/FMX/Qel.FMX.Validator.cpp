/*
 * Checks the contents of registered widgets and marks the ones that fail. AddControl stores one
 * record per control and hooks its change signal and its loss of focus; both routes end in
 * ValidateEntry, which runs DoValidate, composes the message and shows or hides an effect laid
 * over the control. Losing the focus, or calling ValidateControl with information wanted, also
 * opens a single shared hint popup beside the control. The records sit in one vector that a
 * callback may grow, so pointers into it must not be kept across such a call. The second half
 * holds the value validators, which receive the control's value as a variant; the first failure in
 * a control's list decides the outcome.
 */
#include "Qel.FMX.Validator.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextEdit>
#include <QThread>
#include <QtMath>

#include "Qel.Assert.h"
#include "Qel.Data.Bind.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Editor.Conversion.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Qel.SysUtils.h"
#include "Qel.Variants.h"

namespace {
const QString KEffectStyle = QStringLiteral("ValidatorEffectStyle");
const QString KLabelStyle = QStringLiteral("ValidatorLabelStyle");
// Width at which the hint's text is wrapped for measuring; the popup is then sized to what the
// text really takes.
constexpr int KHintMeasureWidth = 300;
constexpr int KHintMinWidth = 110;
constexpr int KHintMinHeight = 27;
// Fraction of the control's width by which the hint is shifted to the right.
constexpr double KHintOffset = 0.9;

// The validator's handler in a control's single-handler event (the check box's OnChange): it
// is recognised by its type, so that a control is chained only once.
struct TChainedChange
{
    // Guarded, because the check box can outlive the validator: once that is gone, the call goes
    // straight to the old handler.
    QPointer<TQelValidator> Validator;
    QWidget *Control = nullptr;
    qel::TNotifyEvent Old;
    std::function<void(QWidget *)> Run;
    void operator()(QObject *ASender) const
    {
        // Validation comes first, so the old handler already sees the new message and effect.
        if (Validator && Run)
            Run(Control);
        if (Old)
            Old(ASender);
    }
};

// The target lookup gives null for an empty handler or one of another type. The validator is
// compared as well, so two validators can chain the same check box without taking each other's
// handler for their own.
bool IsChainedBy(const qel::TNotifyEvent &AHandler, const TQelValidator *AValidator)
{
    const auto *chained = AHandler.target<TChainedChange>();
    return chained && chained->Validator == AValidator;
}

// Whether the style sheets that apply to the control name a style.
bool ActiveStyleHas(const QWidget *AControl, const QString &AStyleName)
{
    // The search is textual: for ValidatorEffectStyle the sheet must contain exactly
    // [styleLookup="ValidatorEffectStyle"], without extra spaces or other quotes.
    const QString selector = QStringLiteral("[styleLookup=\"%1\"]").arg(AStyleName);
    for (const QWidget *w = AControl; w; w = w->parentWidget())
        if (w->styleSheet().contains(selector))
            return true;
    // Style sheets cascade from the application through the parents, so the application's own
    // sheet is the last place to look.
    return qApp && qApp->styleSheet().contains(selector);
}

// ChainChange asks this once, at registration: the list needs its checkable items by then for a
// toggled check mark to trigger validation.
bool ShowsCheckBoxes(const QListWidget *AList)
{
    for (int i = 0; i < AList->count(); ++i)
        if (AList->item(i)->flags() & Qt::ItemIsUserCheckable)
            return true;
    return false;
}

// Follows the chain of focus proxies to the widget that really receives the focus events; a
// control without a proxy is its own target.
QWidget *FocusTarget(QWidget *AControl)
{
    QWidget *target = AControl;
    while (target->focusProxy())
        target = target->focusProxy();
    return target;
}
} // namespace

// ---- TQelValidator ----------------------------------------------------------------------------

TQelValidator::TQelValidator(QObject *AOwner) : TQelCustomValidator(AOwner)
{
}

// Gives the controls back as they were: signals cut, filters removed, a check box's former handler
// restored and the effects deleted, since those are children of the controls and would otherwise
// stay on them.
TQelValidator::~TQelValidator()
{
    Q_ASSERT_X(!qApp || QThread::currentThread() == qApp->thread(), "TQelValidator",
               "destroyed outside the main thread");
    for (TEntry &entry : FControlValidators) {
        disconnect(entry.Control, nullptr, this, nullptr);
        Unchain(entry.Control, entry.Info);
        delete entry.Info.Effect.data();
    }
    FControlValidators.clear();
    // Takes the popup out of the form and the filter off it before the popup is deleted.
    CloseHint();
    delete FValidationHintPopup.data();
}

// A linear search by address. Null is never registered, so looking it up gives null, which callers
// rely on instead of testing their argument. The result is valid until the vector next grows or
// shrinks.
TQelValidator::TEntry *TQelValidator::Find(const QWidget *AControl)
{
    const auto found = std::find_if(FControlValidators.begin(), FControlValidators.end(),
                                    [AControl](const TEntry &e) { return e.Control == AControl; });
    return found == FControlValidators.end() ? nullptr : &*found;
}

const TQelValidator::TEntry *TQelValidator::Find(const QWidget *AControl) const
{
    return const_cast<TQelValidator *>(this)->Find(AControl);
}

// Builds the new record completely, hooks the control and only then stores it. Registering a
// control again replaces its validators, texts and options rather than adding to them, and keeps
// its position in the validation order.
bool TQelValidator::AddControl(QWidget *AControl, const TValueValidators &AValidators,
                               const QString &AInfoPopupText, TAfterValidateProc AAfterValidateProc,
                               TPlacement AMessagePlacement, const QString &AMessageImageLink,
                               TValidationTypes AValidationTypes)
{
    if (!AControl || AValidators.isEmpty())
        return false;
    TMMControlValidationInfo info;
    info.Validators = AValidators;
    info.ValidationMessage = AInfoPopupText;
    info.AfterValidateProc = std::move(AAfterValidateProc);
    info.MessagePlacement = AMessagePlacement;
    info.MessageImageName = AMessageImageLink;
    info.ValidationTypes = AValidationTypes;
    for (const auto &validator : AValidators)
        if (auto *base = dynamic_cast<TQelBaseValidator *>(validator.get()))
            base->SetValidatorOwner(this);

    TEntry *entry = Find(AControl);
    if (entry) {
        // A second registration keeps the chaining of the first (and the handlers it kept).
        info.OldOnChangeProc = entry->Info.OldOnChangeProc;
        info.OldOnExitProc = entry->Info.OldOnExitProc;
        info.ChangeChained = entry->Info.ChangeChained;
        info.ExitChained = entry->Info.ExitChained;
        // Keeping the effect avoids a second one being stacked over the control at the next
        // failure.
        info.Effect = entry->Info.Effect;
    }
    if (AValidationTypes.testFlag(vtOnChange))
        ChainChange(AControl, info);
    if (AValidationTypes.testFlag(vtOnExit))
        ChainExit(AControl, info);

    if (entry) {
        entry->Info = std::move(info);
        return true;
    }
    // May reallocate the vector, which invalidates any TEntry pointer or Info reference held at
    // that time.
    FControlValidators.push_back({AControl, std::move(info)});
    // Resizes keep the effect over the control.
    AControl->installEventFilter(this);
    // Connected on the first registration only, so the record is removed once when the control
    // dies.
    connect(AControl, &QObject::destroyed, this, &TQelValidator::ControlDestroyed);
    return true;
}

// Picks the notification that suits the widget's type. A check box is judged by the handler it has
// at the moment, the other types by ChangeChained, because a second connect would validate twice
// for each change.
void TQelValidator::ChainChange(QWidget *AControl, TMMControlValidationInfo &AInfo)
{
    // Our own single handler is taken over, the old one called after validation; a handler
    // that already is this validator's is left as it is.
    if (auto *box = qobject_cast<TQelCheckBox *>(AControl)) {
        if (!IsChainedBy(box->OnChange(), this)) {
            // If someone has replaced the handler since an earlier registration, the replacement
            // is what gets wrapped and later restored.
            AInfo.OldOnChangeProc = box->OnChange();
            box->SetOnChange(TChainedChange{this, AControl, AInfo.OldOnChangeProc,
                                            [this](QWidget *AC) { ControlChanged(AC); }});
        }
        AInfo.ChangeChained = true;
        return;
    }
    if (AInfo.ChangeChained)
        return;
    // The connections have the control as sender and the validator as context, so Qt drops them
    // when either is destroyed and the captured pointers are not used afterwards.
    auto changed = [this, AControl] { ControlChanged(AControl); };
    if (auto *edit = qobject_cast<QLineEdit *>(AControl))
        connect(edit, &QLineEdit::textChanged, this, changed);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(AControl))
        connect(memo, &QPlainTextEdit::textChanged, this, changed);
    else if (auto *text = qobject_cast<QTextEdit *>(AControl))
        connect(text, &QTextEdit::textChanged, this, changed);
    else if (auto *spin = qobject_cast<QSpinBox *>(AControl))
        connect(spin, &QSpinBox::textChanged, this, changed);
    else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(AControl))
        connect(dspin, &QDoubleSpinBox::textChanged, this, changed);
    else if (auto *combo = qobject_cast<QComboBox *>(AControl)) {
        // Whether the combo box is editable is decided at registration: typed text matters in one
        // case, the chosen index in the other.
        if (combo->isEditable())
            connect(combo, &QComboBox::editTextChanged, this, changed);
        else
            connect(combo, &QComboBox::currentIndexChanged, this, changed);
    } else if (auto *list = qobject_cast<QListWidget *>(AControl)) {
        connect(list, &QListWidget::currentRowChanged, this, changed);
        if (ShowsCheckBoxes(list))
            connect(list, &QListWidget::itemChanged, this, changed);
    } else if (auto *button = qobject_cast<QAbstractButton *>(AControl))
        connect(button, &QAbstractButton::clicked, this, changed);
    else
        qel::Assert(false, QStringLiteral("Unkonwn Control..."));
    AInfo.ChangeChained = true;
}

// The exit is seen by eventFilter. AddControl puts the filter on the control itself, so only a
// differing focus target needs one of its own here.
void TQelValidator::ChainExit(QWidget *AControl, TMMControlValidationInfo &AInfo)
{
    if (AInfo.ExitChained)
        return;
    // The focus of a composed control (a spin box's inner edit) leaves through its proxy.
    QWidget *target = FocusTarget(AControl);
    if (target != AControl)
        target->installEventFilter(this);
    AInfo.ExitChained = true;
}

// Restores the old handler only while the current one is still this validator's; a handler set
// later by someone else is left in place.
void TQelValidator::Unchain(QWidget *AControl, TMMControlValidationInfo &AInfo)
{
    auto *box = qobject_cast<TQelCheckBox *>(AControl);
    if (box && IsChainedBy(box->OnChange(), this))
        box->SetOnChange(AInfo.OldOnChangeProc);
    AControl->removeEventFilter(this);
    QWidget *target = FocusTarget(AControl);
    if (target != AControl)
        target->removeEventFilter(this);
}

// An open hint is closed at once, as its text may no longer apply. The result is not used: while
// the user types, only the effect changes and no hint appears.
void TQelValidator::ControlChanged(QWidget *AControl)
{
    CloseHint();
    TEntry *entry = Find(AControl);
    // The type is tested again because hooks of an earlier registration stay connected even if the
    // control was registered anew without vtOnChange.
    if (entry && entry->Info.ValidationTypes.testFlag(vtOnChange) && Enabled())
        ValidateEntry(AControl, entry->Info);
}

// Does the same as a change, and in addition explains a failure in the hint. The focus is not
// pulled back, so the user can leave an invalid control.
void TQelValidator::ControlExited(QWidget *AControl)
{
    TEntry *entry = Find(AControl);
    if (!entry || !entry->Info.ValidationTypes.testFlag(vtOnExit) || !Enabled())
        return;
    if (!ValidateEntry(AControl, entry->Info))
        ShowValidationHint(AControl);
}

void TQelValidator::ControlDestroyed(QObject *AControl)
{
    const auto found = std::find_if(FControlValidators.begin(), FControlValidators.end(),
                                    [AControl](const TEntry &e) { return e.Control == AControl; });
    if (found == FControlValidators.end())
        return;
    // The effect is a child of the control and normally already gone.
    delete found->Info.Effect.data();
    FControlValidators.erase(found);
    // By the time destroyed is emitted the guarded pointer to the dying control already reads
    // null, so a null FHintControl has to count as a match. With no hint open the call does no
    // harm.
    if (FHintControl == nullptr || FHintControl == AControl)
        CloseHint();
}

// Serves three kinds of watched objects: registered controls, their focus targets and the form
// that holds the open hint. Events are observed and passed on to the base, not swallowed here.
bool TQelValidator::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(AEvent)->reason();
        // A window (de)activation or an opening popup is no exit.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            for (const TEntry &entry : FControlValidators)
                if (entry.Control == AWatched || FocusTarget(entry.Control) == AWatched) {
                    // Copied out, and the loop left right after the call, because validation
                    // callbacks may change the vector being walked.
                    QWidget *control = entry.Control;
                    ControlExited(control);
                    break;
                }
        }
    } else if (AEvent->type() == QEvent::Resize) {
        // Forms and focus proxies are watched too, but have no record of their own, so Find gives
        // null for them.
        if (TEntry *entry = Find(qobject_cast<QWidget *>(AWatched)); entry && entry->Info.Effect)
            entry->Info.Effect->setGeometry(entry->Control->rect());
    } else if (AEvent->type() == QEvent::Move && FHintControl && AWatched == FHintControl->window())
        PlaceHint();
    else if (AEvent->type() == QEvent::Hide && FHintControl && AWatched == FHintControl->window())
        CloseHint();
    return TQelCustomValidator::eventFilter(AWatched, AEvent);
}

// Goes through the controls in registration order and stops at the first failure, so the effects
// of later controls keep their previous state.
bool TQelValidator::Validate()
{
    // A copy: a validation may register or free controls.
    std::vector<QPointer<QWidget>> controls;
    for (const TEntry &entry : FControlValidators)
        controls.emplace_back(entry.Control);
    // The guarded pointer turns null if an earlier validation destroyed the control.
    for (const auto &control : controls)
        if (control && control->isEnabled() && !ValidateControl(control, true))
            return false;
    return true;
}

// Asks the same question as Validate but leaves effects, focus, hint and ValidationMessage alone.
// An OnValidate handler is still called. Disabled controls pass through the test in DoValidate.
bool TQelValidator::IsValid()
{
    for (TEntry &entry : FControlValidators)
        if (!IsValidControl(entry.Control))
            return false;
    return true;
}

// False also stands for a control that is not registered; the message is then empty and nothing is
// shown, whatever AShowInfo says.
bool TQelValidator::ValidateControl(QWidget *AControl, bool AShowInfo)
{
    TEntry *entry = Find(AControl);
    if (!entry) {
        FValidationMessage.clear();
        return false;
    }
    const bool valid = ValidateEntry(AControl, entry->Info);
    if (!valid && AShowInfo) {
        // The focus first, so that the exit of the control losing it cannot replace this
        // hint; that exit's validation would also replace the message.
        const QString message = FValidationMessage;
        AControl->setFocus(Qt::OtherFocusReason);
        FValidationMessage = message;
        ShowValidationHint(AControl);
    }
    return valid;
}

// The common path of all validations that leave a trace. It replaces ValidationMessage, updates
// the effect and reports the result to the after-validate callback, which is called for success as
// well as failure.
bool TQelValidator::ValidateEntry(QWidget *AControl, TMMControlValidationInfo &AInfo)
{
    FValidationMessage.clear();
    QString message;
    const bool valid = DoValidate(AInfo, AControl, message);
    if (!valid) {
        // The validator's reason and the text given at registration go on two lines; if one of
        // them is empty the other stands alone, without a stray line break.
        if (message.isEmpty() || AInfo.ValidationMessage.isEmpty())
            FValidationMessage = message + AInfo.ValidationMessage;
        else
            FValidationMessage = message + QLatin1Char('\n') + AInfo.ValidationMessage;
        // The effect is made at the first failure and afterwards only shown or hidden. The
        // OnGetEffect handler may supply it; CreateEffect is the fallback, and if that gives null
        // too, the control is validated without a mark.
        if (!AInfo.Effect) {
            QWidget *effect = nullptr;
            if (FOnGetEffect)
                FOnGetEffect(this, AControl, effect);
            if (!effect)
                effect = CreateEffect(AControl);
            if (effect) {
                effect->setParent(AControl);
                effect->setGeometry(AControl->rect());
                // Put on top of the control's other children, which would otherwise cover it.
                effect->raise();
            }
            AInfo.Effect = effect;
        }
    }
    // Needed for a new effect too, since changing a widget's parent hides it.
    if (AInfo.Effect)
        AInfo.Effect->setVisible(!valid);
    // A copy: the callback may register controls and so move the record.
    if (const TAfterValidateProc after = AInfo.AfterValidateProc)
        after(valid);
    return valid;
}

bool TQelValidator::IsValidControl(QWidget *AControl)
{
    TEntry *entry = Find(AControl);
    if (!entry)
        return false;
    QString message;
    return DoValidate(entry->Info, AControl, message);
}

// Searches quietly and runs the full validation only for the control it found, so the controls
// before it are left untouched. Null means that all of them passed.
QWidget *TQelValidator::FirstNotValid(bool AShowInfo)
{
    for (TEntry &entry : FControlValidators)
        if (!IsValidControl(entry.Control)) {
            // Taken before ValidateControl, whose callbacks may move the entries.
            QWidget *control = entry.Control;
            if (AShowInfo)
                ValidateControl(control, true);
            return control;
        }
    return nullptr;
}

bool TQelValidator::IsContainControl(QWidget *AControl) const
{
    return Find(AControl) != nullptr;
}

bool TQelValidator::IsContainControlValidator(
    QWidget *AControl, const std::function<bool(const IValueValidate *)> &AIsOfClass) const
{
    const TEntry *entry = AControl && AIsOfClass ? Find(AControl) : nullptr;
    if (!entry)
        return false;
    return std::any_of(entry->Info.Validators.begin(), entry->Info.Validators.end(),
                       [&](const auto &validator) { return AIsOfClass(validator.get()); });
}

bool TQelValidator::IsHintOpen() const
{
    return FValidationHintPopup && FValidationHintPopup->isVisible();
}

// An effect is kept, hidden, after the control has become valid again, so a non-null result does
// not mean that the control is invalid now.
QWidget *TQelValidator::ControlEffect(QWidget *AControl) const
{
    const TEntry *entry = Find(AControl);
    return entry ? entry->Info.Effect.data() : nullptr;
}

// Decides validity without touching marks or hints, which lets IsValidControl and ValidateEntry
// share it. The order is fixed: a disabled validator or control passes, then the OnValidate
// handler may settle the matter, then the validators run in list order.
bool TQelValidator::DoValidate(TMMControlValidationInfo &AInfo, QWidget *AControl,
                               QString &AMessage)
{
    if (!Enabled() || !AControl->isEnabled())
        return true;
    if (FOnValidate) {
        QString message;
        bool handled = false;
        FOnValidate(this, AControl, message, handled);
        // A handler that takes over rejects by giving a message; an empty one means valid. If it
        // does not take over, its message is dropped.
        if (handled) {
            AMessage = message;
            return message.isEmpty();
        }
    }
    // Stays an invalid variant when no adapter exists for the control's type, and the validators
    // are then run on that.
    QVariant value;
    if (auto adapter = qel::TControlAdapters::Instance().Create(AControl))
        value = adapter->Value();
    for (const auto &validator : AInfo.Validators) {
        QString message;
        // A validator may fail without a message. The hint then shows just the text from
        // registration, and if that is empty too there is an effect but no hint.
        if (validator && !validator->Validate(value, message)) {
            AMessage = message;
            return false;
        }
    }
    return true;
}

QWidget *TQelValidator::CreateEffect(QWidget *AControl)
{
    auto *effect = new qel::TRectangle(AControl);
    // The effect covers the whole control, so mouse input must fall through to it.
    effect->setAttribute(Qt::WA_TransparentForMouseEvents);
    qel::SetControlAlign(effect, qel::TAlignLayout::Contents);
    if (ActiveStyleHas(AControl, KEffectStyle))
        qel::SetStyleLookup(effect, KEffectStyle);
    else {
        // Without a style of its own the effect is a red outline with the content visible through
        // it.
        effect->SetFill(Qt::transparent);
        effect->SetStroke(QColor(0xFF, 0x00, 0x00));
    }
    return effect;
}

// Builds the popup on first use. While it is shown it is a child of the form and is destroyed with
// it; the guarded pointer then reads null and the next hint builds a new popup, panel and label
// together.
void TQelValidator::EnsureHintPopup()
{
    if (FValidationHintPopup)
        return;
    FValidationHintPopup = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    FValidationHintPopup->setObjectName(QStringLiteral("ValidationHintPopup"));
    // Showing the hint must not activate its window, as that would take the activation away from
    // the form being edited.
    FValidationHintPopup->setAttribute(Qt::WA_ShowWithoutActivating);
    FValidationHintPopup->setMinimumSize(KHintMinWidth, KHintMinHeight);
    FValidationHintPopupPanel = new QWidget(FValidationHintPopup);
    FValidationHintPopupPanel->setAttribute(Qt::WA_StyledBackground);
    qel::SetControlAlign(FValidationHintPopupPanel, qel::TAlignLayout::Client);
    qel::SetStyleLookup(FValidationHintPopupPanel, KLabelStyle);
    FHintText = new QLabel(FValidationHintPopupPanel);
    FHintText->setObjectName(QStringLiteral("text"));
    FHintText->setWordWrap(true);
    // Messages can contain user-supplied names, so they are shown literally and not interpreted as
    // rich text.
    FHintText->setTextFormat(Qt::PlainText);
    FHintText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    qel::SetControlMargins(FHintText, QMarginsF(6, 4, 6, 4));
}

// Shows FValidationMessage, so the validation of this same control must be the latest one. The
// steps depend on each other: the text determines the size, and the size is needed for the
// placements above, left of or centred on the control.
void TQelValidator::ShowValidationHint(QWidget *AControl)
{
    if (!Find(AControl) || FValidationMessage.isEmpty())
        return;
    // The same message at the same control stays up, which avoids flicker when validation is
    // repeated.
    if (IsHintOpen() && FHintControl == AControl &&
        FHintText->text().compare(FValidationMessage, Qt::CaseInsensitive) == 0)
        return;
    CloseHint();
    EnsureHintPopup();
    // A child window of the control's form: it takes the form's style and follows it.
    QWidget *form = AControl->window();
    FValidationHintPopup->setParent(form, Qt::ToolTip | Qt::FramelessWindowHint);
    form->installEventFilter(this);
    FHintControl = AControl;
    FHintText->setText(FValidationMessage);
    UpdateHintSize();
    PlaceHint();
    // For a control that is not visible the hint is prepared but not shown.
    if (AControl->isVisible())
        FValidationHintPopup->show();
}

void TQelValidator::UpdateHintSize()
{
    // Polishing applies the style sheet's fonts and paddings; measuring before that would use the
    // wrong font.
    FValidationHintPopup->ensurePolished();
    FValidationHintPopupPanel->ensurePolished();
    FHintText->ensurePolished();
    const QMarginsF margins = qel::ControlMargins(FHintText);
    const float textHeight = MeasureTextHeight(FHintText, KHintMeasureWidth);
    const float textWidth = MeasureTextWidth(FHintText, textHeight);
    // With side margins of 6, a text 120.3 wide needs 134.3 and gets 135. With margins of 4 above
    // and below, a text 15 high needs 25 and is raised to the minimum of 27. The label then gets
    // the 123 by 19 inside the margins.
    const int width =
        std::max(KHintMinWidth, qCeil(textWidth + margins.left() + margins.right() + 2));
    const int height =
        std::max(KHintMinHeight, qCeil(textHeight + margins.top() + margins.bottom() + 2));
    FValidationHintPopup->resize(width, height);
    FValidationHintPopupPanel->setGeometry(0, 0, width, height);
    FHintText->setGeometry(QRectF(margins.left(), margins.top(),
                                  width - margins.left() - margins.right(),
                                  height - margins.top() - margins.bottom())
                               .toRect());
}

// Also called when the form moves, so it works out the position afresh from the control's current
// place on the screen.
void TQelValidator::PlaceHint()
{
    const TEntry *entry = FHintControl ? Find(FHintControl) : nullptr;
    if (!entry || !FValidationHintPopup)
        return;
    const QRect r(entry->Control->mapToGlobal(QPoint(0, 0)), entry->Control->size());
    const QSize s = FValidationHintPopup->size();
    QPoint at;
    switch (entry->Info.MessagePlacement) {
    case TPlacement::Bottom:
        // Uses y plus height because QRect::bottom() is one pixel less. A control at (100, 200)
        // measuring 200 by 24 puts the hint at (100, 224); for Top, a hint 27 high goes to (100,
        // 173).
        at = QPoint(r.x(), r.y() + r.height());
        break;
    case TPlacement::Top:
        at = QPoint(r.x(), r.y() - s.height());
        break;
    case TPlacement::Left:
        at = QPoint(r.x() - s.width(), r.y());
        break;
    case TPlacement::Right:
        at = QPoint(r.x() + r.width(), r.y());
        break;
    case TPlacement::Center:
        at = QPoint(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2);
        break;
    case TPlacement::BottomCenter:
        at = QPoint(r.x() + (r.width() - s.width()) / 2, r.y() + r.height());
        break;
    case TPlacement::TopCenter:
        at = QPoint(r.x() + (r.width() - s.width()) / 2, r.y() - s.height());
        break;
    }
    // Applied to every placement: with a control 200 wide the hint moves 180 to the right, from x
    // 100 to 280.
    at.rx() += qRound(KHintOffset * r.width());
    FValidationHintPopup->move(at);
}

// Can be called at any time, with or without an open hint. ValidationMessage is kept.
void TQelValidator::CloseHint()
{
    if (FHintControl) {
        if (QWidget *form = FHintControl->window())
            form->removeEventFilter(this);
    }
    FHintControl = nullptr;
    if (!FValidationHintPopup)
        return;
    FValidationHintPopup->hide();
    // Taken out of the form so that the popup outlives it and can be used for the next form.
    FValidationHintPopup->setParent(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
}

// Enabling again brings no marks back; they return with the next validation.
void TQelValidator::EnabledChanged()
{
    if (Enabled())
        return;
    CloseHint();
    for (TEntry &entry : FControlValidators)
        if (entry.Info.Effect)
            entry.Info.Effect->hide();
}

// ---- value validators ---------------------------------------------------------------------------

namespace {
QString Formatted(const QString &APattern, const QVariantList &AArgs)
{
    return SafeFormat(APattern, AArgs);
}

bool Matches(const QString &APattern, const QString &AText)
{
    // The anchors make the pattern cover the whole text: [a-zA-Z]+ accepts "abc" but not "abc1".
    // The wrapping group does not capture, so group numbers used inside a pattern stay correct.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(APattern));
    return pattern.match(AText).hasMatch();
}
} // namespace

QString TQelBaseValidator::TextOf(const QVariant &AValue)
{
    return qel::VarToStr(AValue);
}

TEmptyTextValidator::TEmptyTextValidator(const QString &AObjectName, bool ATrim)
    : FObjectName(AObjectName), FTrim(ATrim)
{
}

// As in the other validators, the base's check runs first and its refusal is final. With trimming
// on, a text of blanks counts as empty; with it off, it passes. The wording comes from the virtual
// FailureMessage, so a derived class can change it without repeating the test.
bool TEmptyTextValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    const QString text = FTrim ? TextOf(AValue).trimmed() : TextOf(AValue);
    if (!text.isEmpty())
        return true;
    AMessage = FailureMessage();
    return false;
}

QString TEmptyTextValidator::FailureMessage() const
{
    return Formatted(QStringLiteral("%s can't be empty"), {FObjectName});
}

QString TRequiredValueValidator::FailureMessage() const
{
    return QStringLiteral("The field is required and cannot be empty");
}

TMaxTextLengthValidator::TMaxTextLengthValidator(qint64 AMaxLength, const QString &AObjectName)
    : FMaxLength(AMaxLength), FObjectName(AObjectName)
{
}

// A text of exactly the maximum length passes. QString counts UTF-16 units, so a character outside
// the basic plane, such as many emoji, counts as two.
bool TMaxTextLengthValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    if (TextOf(AValue).length() <= FMaxLength)
        return true;
    AMessage = Formatted(QStringLiteral("%s length can't be more than %d symbols"),
                         {FObjectName, FMaxLength});
    return false;
}

// An empty text passes here, as it does in the number and letter validators below; a mandatory
// field needs TEmptyTextValidator or TRequiredValueValidator in its list as well.
bool TEmailValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    const QString text = TextOf(AValue);
    if (text.isEmpty() || Matches(qel::EmailPattern(), text))
        return true;
    AMessage = QStringLiteral("Please enter a valid email address (Ex: ") +
               QStringLiteral("johndoe@domain.com") + QStringLiteral(").");
    return false;
}

bool TNumberOnlyValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    QString text = TextOf(AValue);
    // Separators are dropped before parsing, so "1 234,50" is read as 123450. A failure sets no
    // message of its own.
    text.remove(QLatin1Char(' '))
        .remove(QLatin1Char('-'))
        .remove(QLatin1Char('.'))
        .remove(QLatin1Char(','));
    qint64 number = 0;
    return TInvariantConvertion::Instance().TryStrToInt64(text, number) && number != -1;
}

TEditorDataValidator::TEditorDataValidator(QWidget *AEditor) : FEditor(AEditor)
{
}

// The conversion judges the editor itself, not AValue. An editor for which no conversion is found
// passes.
bool TEditorDataValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    const TQelEditorConversion *conversion = TQelEditorConversion::OfEditor(FEditor);
    const QString error = conversion ? conversion->EditorDataError(FEditor) : QString();
    if (!error.isEmpty())
        AMessage = error;
    return error.isEmpty();
}

bool TDecimalNumberValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    const QString text = TextOf(AValue);
    bool ok = text.isEmpty();
    if (!ok)
        QLocale().toDouble(text, &ok);
    if (!ok)
        AMessage = QStringLiteral("Please enter a valid number in this field.");
    return ok;
}

bool TIntegerNumberValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    const QString text = TextOf(AValue);
    qint64 number = 0;
    if (text.isEmpty() || TInvariantConvertion::Instance().TryStrToInt64(text, number))
        return true;
    AMessage = QStringLiteral("Please enter a valid number in this field.");
    return false;
}

// ASCII letters only: accented and non-Latin letters are refused.
bool TAlphaValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    const QString text = TextOf(AValue);
    if (text.isEmpty() || Matches(QStringLiteral("[a-zA-Z]+"), text))
        return true;
    AMessage = QStringLiteral("Please use letters only (a-z or A-Z) in this field.");
    return false;
}

bool TAlphaNumValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    const QString text = TextOf(AValue);
    if (text.isEmpty() || Matches(QStringLiteral("[a-zA-Z0-9]+"), text))
        return true;
    AMessage = QStringLiteral(
        "Please use only letters (a-z or A-Z), numbers (0-9) or spaces only in this field.");
    return false;
}

// Looks at the sign alone: " -5" fails after trimming, while an empty text passes. Whether the
// text is a number at all is left to another validator in the list.
bool T0orGreaterValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    if (!TextOf(AValue).trimmed().startsWith(QLatin1Char('-')))
        return true;
    AMessage = QStringLiteral("Please enter a number 0 or greater in this field.");
    return false;
}

TContainCharsValidator::TContainCharsValidator(const QString &AValidChars)
    : FValidChars(AValidChars)
{
}

TContainCharsValidator::TContainCharsValidator(const QList<QChar> &AValidChars)
{
    for (const QChar c : AValidChars)
        FValidChars.append(c);
}

// Each character must occur in the permitted set, compared with case; with "0123456789" the text
// "12a" fails. An empty text passes, and a failure sets no message.
bool TContainCharsValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    const QString text = TextOf(AValue);
    return std::all_of(text.begin(), text.end(),
                       [this](QChar c) { return FValidChars.contains(c); });
}

bool TCheckBoxMustBeCheckedValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    return TQelBaseValidator::Validate(AValue, AMessage);
}

TMyDBIdentifierValidator::TMyDBIdentifierValidator(const QString &AKind) : FKind(AKind)
{
}

// Unlike the validators for numbers and letters, this one refuses an empty text. The tests form a
// chain whose first hit supplies the message: "a.b " is reported for its trailing space, not for
// the point. A name of 64 characters is still accepted, one of 65 is not.
bool TMyDBIdentifierValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    if (!TQelBaseValidator::Validate(AValue, AMessage))
        return false;
    const QString text = TextOf(AValue);
    if (text.isEmpty())
        AMessage = Formatted(QStringLiteral("%s can't be empty"), {FKind});
    else if (text.length() > 64)
        AMessage = Formatted(QStringLiteral("%s cannot be longer than 64 characters"), {FKind});
    // "я" is the byte 255 of the Cyrillic code page.
    else if (text.contains(QChar(0)) || text.contains(QChar(0x044F)))
        AMessage = Formatted(
            QStringLiteral("%s can contain ASCII NUL (0x00) or a byte with a value of 255"),
            {FKind});
    else if (text.endsWith(QLatin1Char(' ')))
        AMessage = QStringLiteral(
            "Databases, tables, and columns names can't contain trailing space characters");
    else if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) ||
             text.contains(QLatin1Char('.')))
        AMessage = Formatted(QStringLiteral("%s cannot contain \u201C/\u201D, \u201C\\\u201D, "
                                            "\u201C.\u201D, or characters that are not allowed "
                                            "in file names"),
                             {FKind});
    else
        return true;
    return false;
}

THTTPURLValidator::THTTPURLValidator(const QStringList &AValidProtocols)
    : FValidProtocols(AValidProtocols)
{
}

bool THTTPURLValidator::Validate(const QVariant &AValue, QString &AMessage)
{
    return TQelBaseValidator::Validate(AValue, AMessage);
}

THTTPURLValidatorHttpsHttpFtp::THTTPURLValidatorHttpsHttpFtp()
    : THTTPURLValidator({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp")})
{
}

bool THTTPURLValidatorHttpsHttpFtp::Validate(const QVariant &AValue, QString &AMessage)
{
    if (THTTPURLValidator::Validate(AValue, AMessage))
        return true;
    AMessage = QStringLiteral(
        "Please enter a valid URL. Protocol is required (http://, https:// or ftp://).");
    return false;
}

namespace qel {
// Accepts a bare address or one in angle brackets after an optional display name. The part before
// the @ is dotted atoms or a quoted string; the domain is dotted labels ending in at least two
// letters, or a literal in square brackets. The closing conditional refers to capture group 1, the
// opening "<", so a capturing group added before it would break the pairing.
const QString &EmailPattern()
{
    // Atoms are atomic groups (no backtracking into a run of characters), the closing ">" is a
    // conditional on the opening "<".
    static const QString pattern = QStringLiteral(
        R"((?:(?:(?:(?>[A-Za-z0-9!#$%&'*+\-/=?^_`{|}~]+)|"(?>[\x20\x21\x23-\x5B\x5D-\x7E]|\\[\x20-\x7E])*")\x20*)*(<))?)"
        R"((?:(?>[A-Za-z0-9!#$%&'*+\-/=?^_`{|}~]+)(?:\.(?>[A-Za-z0-9!#$%&'*+\-/=?^_`{|}~]+))*)"
        R"(|"(?>[\x20\x21\x23-\x5B\x5D-\x7E]|\\[\x20-\x7E])*"))"
        R"(@)"
        R"((?:(?:(?>[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?)\.)+[A-Za-z]{2,})"
        R"(|\[(?:(?:(?:25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])\.){3})"
        R"((?:25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9]))"
        R"(|[A-Za-z0-9\-]*[A-Za-z0-9]:(?:[\x21-\x5A\x5E-\x7E]|\\[\x20-\x7E])+)\]))"
        R"((?(1)>))");
    return pattern;
}

void RegisterValidatorClasses()
{
    TClassRegistry::Instance().Register<TQelValidator>(QStringLiteral("TQelValidator"));
}
} // namespace qel
