/*
 * Computes new field values for mass changes: each action kind shows value editors and turns an
 * old value into a new one. Init stores the editor class and builds the boxes through
 * CreateValueBoxes. PostEditValues reads the editors into FValue, or into FFrom and FTo, and
 * CalculateNewValue works from these stored values, so PostEditValues has to run first. An absent
 * value makes an action return the old one unchanged. The base class also sizes the boxes and
 * places them in a row.
 */
#include "Qel.FMX.MassChanger.FieldAction.h"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStringList>

#include "Qel.API.Types.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"
#include "Qel.SysUtils.h"
#include "Qel.Variants.h"

namespace {
constexpr float KMinBestHeight = 50;
const char *const KTagObject = "TagObject";
const QMarginsF KValueBoxMargins(2, 0, 2, 0);
// The height a value box has of its own kind, kept when the action is taller.
const char *const KOwnHeight = "ValueBoxOwnHeight";

// Titles and prompts are all looked up under this one context, so their translations must be filed
// under the same name.
QString TrFieldAction(const char *AText)
{
    return QCoreApplication::translate("TQelMassChangerFieldAction", AText);
}

// Null when the control has no such property or it holds an object of another type.
TQelEditProperties *TagProperties(const QWidget *AControl)
{
    return qobject_cast<TQelEditProperties *>(AControl->property(KTagObject).value<QObject *>());
}

// The text of a value: its string form, empty for Null, numbers in the invariant form.
QString TextOf(const QVariant &AValue)
{
    return qel::VarToStr(AValue);
}
} // namespace

// Decides whether an action has anything to work with. Zero falls to the default and counts as a
// value, and so does an empty string unless VarIsNull already took it as null.
bool IsValueAbsent(const QVariant &AValue)
{
    if (qel::VarIsNull(AValue))
        return true;
    // Tested by flag, because each QObject pointer type has its own type id and the switch could
    // not list them.
    if (AValue.metaType().flags() & QMetaType::PointerToQObject)
        return AValue.value<QObject *>() == nullptr;
    switch (AValue.metaType().id()) {
    case QMetaType::VoidStar:
        return AValue.value<void *>() == nullptr;
    case QMetaType::QVariantList:
        return AValue.toList().isEmpty();
    case QMetaType::QStringList:
        return AValue.toStringList().isEmpty();
    case QMetaType::QByteArray:
        return AValue.toByteArray().isEmpty();
    default:
        return false;
    }
}

// A combo box has a line edit only while it is editable; other controls are left without a prompt.
void SetValueBoxPrompt(QWidget *AControl, const QString &APrompt)
{
    if (auto *edit = qobject_cast<QLineEdit *>(AControl))
        edit->setPlaceholderText(APrompt);
    else if (auto *combo = qobject_cast<QComboBox *>(AControl); combo && combo->lineEdit())
        combo->lineEdit()->setPlaceholderText(APrompt);
}

// ---- the base -----------------------------------------------------------------------------------

TQelMassChangerFieldAction::TQelMassChangerFieldAction(QWidget *AOwner) : QWidget(AOwner)
{
}

TQelMassChangerFieldAction::~TQelMassChangerFieldAction()
{
    FValueBoxList.clear();
    // These objects are children of the editors, so they are deleted while the editors still
    // exist; each takes itself out of its parent, and nothing is deleted twice.
    for (const auto &properties : FValueBoxListProp)
        delete properties.data();
    FValueBoxListProp.clear();
    FValueEditProperties.clear();
    FEditProperties.reset();
    // The value editors are children and go with the control.
}

// A derived kind must override this; the base has no title to give.
QString TQelMassChangerFieldAction::GetTitle()
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

// Every call appends the class to FValueEditProperties, and each entry there becomes a box, so
// call it once per action. A null class is allowed: CreateValueBoxes skips it and the action has
// no editor.
void TQelMassChangerFieldAction::Init(const TQelEditPropertiesClass &AEditPropertiesClass)
{
    FEditPropertiesClass = AEditPropertiesClass;
    FEditProperties.reset(AEditPropertiesClass ? AEditPropertiesClass(nullptr) : nullptr);
    FValueEditProperties.append(AEditPropertiesClass);
    // Reset to the minimum before the boxes are built, since AddValueBox only ever raises it.
    FBestHeight = KMinBestHeight;
    ClearValueBoxes();
    CreateValueBoxes();
}

void TQelMassChangerFieldAction::ClearValueBoxes()
{
    // The editor-kind objects are children of their editors: they go first.
    for (const auto &properties : FValueBoxListProp)
        delete properties.data();
    FValueBoxListProp.clear();
    qDeleteAll(FValueBoxList);
    FValueBoxList.clear();
}

QList<TQelEditProperties *> TQelMassChangerFieldAction::ValueBoxListProp() const
{
    QList<TQelEditProperties *> result;
    for (const auto &properties : FValueBoxListProp)
        result.append(properties.data());
    return result;
}

void TQelMassChangerFieldAction::CreateValueBoxes()
{
    for (const TQelEditPropertiesClass &editClass : std::as_const(FValueEditProperties)) {
        if (!editClass)
            continue;
        TQelEditProperties *properties = editClass(nullptr);
        FValueBoxListProp.emplace_back(properties);
        QWidget *control = properties->CreateEditor(this);
        FValueBoxList.append(control);
        // Must be set before AddValueBox, which finds the properties through it to call
        // InitEditor. The box also has to be in FValueBoxList by then, because the realignment
        // goes through that list.
        control->setProperty(KTagObject, QVariant::fromValue<QObject *>(properties));
        // A parent that is itself the editor (no grid row around it).
        properties->setParent(control);
        AddValueBox(control);
    }
}

void TQelMassChangerFieldAction::AddValueBox(QWidget *AControl)
{
    AControl->resize(ValueBoxWidth, AControl->height());
    if (TQelEditProperties *properties = TagProperties(AControl))
        properties->InitEditor(AControl);
    FBestHeight = std::max(FBestHeight, float(AControl->height()));
    // Recorded after InitEditor and before the realignment, which may squeeze the box. Without it,
    // a box once made lower could not grow back.
    AControl->setProperty(KOwnHeight, AControl->height());
    qel::SetControlAlign(AControl, qel::TAlignLayout::Left);
    qel::SetControlMargins(AControl, KValueBoxMargins);
    AControl->setParent(this);
    // Qt hides a widget when its parent changes, so showing it comes after setParent.
    AControl->show();
    RealignValueBoxes();
}

void TQelMassChangerFieldAction::RealignValueBoxes()
{
    float x = 0;
    for (QWidget *box : std::as_const(FValueBoxList)) {
        // Geometry is relative to the parent, so a box moved elsewhere is not placed here.
        if (!box || box->parentWidget() != this)
            continue;
        const QMarginsF margins = qel::ControlMargins(box);
        x += margins.left();
        // As high as the boxes beside it, in the middle of the line.
        const int room = qMax(0, qRound(height() - margins.top() - margins.bottom()));
        const int own = box->property(KOwnHeight).toInt();
        // With no vertical margins and a height of 50, a box of its own height 30 is placed at y
        // 10; at a height of 20 it shrinks to 20 at y 0. Horizontally, two boxes 100 wide with
        // side margins of 2 start at 2 and 106.
        const int h = own > 0 ? qMin(own, room) : room;
        box->setGeometry(qRound(x), qRound(margins.top()) + (room - h) / 2, box->width(), h);
        x += box->width() + margins.right();
    }
}

void TQelMassChangerFieldAction::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    RealignValueBoxes();
}

// The right edge of the box that reaches furthest, without its right margin; 0 when there are no
// boxes.
float TQelMassChangerFieldAction::CalcWidth() const
{
    float result = 0;
    for (const QWidget *box : FValueBoxList)
        result = std::max(result, float(box->geometry().x() + box->width()));
    return result;
}

void TQelMassChangerFieldAction::PostEditValues()
{
}

// An action that doesn't override this leaves the field as it is.
QVariant TQelMassChangerFieldAction::CalculateNewValue(const QVariant &AOldValue)
{
    return AOldValue;
}

void TQelMassChangerFieldAction::OnActionWasSelected(const QVariant &AOldValue,
                                                     const QList<QWidget *> &AValueBoxes)
{
    Q_UNUSED(AOldValue);
    for (QWidget *box : AValueBoxes)
        if (box)
            box->resize(ValueBoxWidth, box->height());
    // A changed width shifts the boxes to the right of it, so all positions are computed again.
    RealignValueBoxes();
}

// ---- Set to and the kinds that compute with its value -------------------------------------------

QString TFieldActionSetTo::GetTitle()
{
    return TrFieldAction("Set to");
}

void TFieldActionSetTo::CreateValueBoxes()
{
    TQelMassChangerFieldAction::CreateValueBoxes();
    if (!FValueBoxList.isEmpty())
        SetValueBoxPrompt(FValueBoxList.first(), TrFieldAction("Set value"));
}

// Without a box or an editor class FValue becomes invalid, which counts as absent, so a value from
// an earlier call can't linger.
void TFieldActionSetTo::PostEditValues()
{
    if (FValueBoxList.isEmpty() || !FEditProperties)
        FValue = QVariant();
    else
        FValue = FEditProperties->GetEditorData(FValueBoxList.first());
}

QVariant TFieldActionSetTo::CalculateNewValue(const QVariant &AOldValue)
{
    return IsValueAbsent(FValue) ? AOldValue : FValue;
}

QString TFieldActionAppend::GetTitle()
{
    return TrFieldAction("Append");
}

// The old value is the left operand here and the right one in TFieldActionPrepend; the order is
// the whole difference between the two.
QVariant TFieldActionAppend::CalculateNewValue(const QVariant &AOldValue)
{
    return IsValueAbsent(FValue) ? AOldValue : qel::VarAdd(AOldValue, FValue);
}

QString TFieldActionPrepend::GetTitle()
{
    return TrFieldAction("Prepend");
}

QVariant TFieldActionPrepend::CalculateNewValue(const QVariant &AOldValue)
{
    return IsValueAbsent(FValue) ? AOldValue : qel::VarAdd(FValue, AOldValue);
}

QVariant TFieldActionAppendTag::CalculateNewValue(const QVariant &AOldValue)
{
    if (IsValueAbsent(FValue))
        return AOldValue;
    // An empty old text takes the value alone, so no leading comma appears. Otherwise "a,b" with
    // "c" gives "a,b,c"; a tag that is already there is added again.
    if (TextOf(AOldValue).isEmpty())
        return FValue;
    return qel::VarAdd(qel::VarAdd(AOldValue, QStringLiteral(",")), FValue);
}

QString TFieldActionRemoveTag::GetTitle()
{
    return TrFieldAction("Remove");
}

// Compares whole tags without regard to case and keeps the order of the rest. Removing "red,GREEN"
// from "Red,,blue,Green" gives "blue": empty entries go as well. When no tag is left, the result
// is an empty string.
QVariant TFieldActionRemoveTag::CalculateNewValue(const QVariant &AOldValue)
{
    if (IsValueAbsent(FValue))
        return AOldValue;
    const QStringList removed = TextOf(FValue).split(QLatin1Char(','));
    QStringList kept;
    for (const QString &tag : TextOf(AOldValue).split(QLatin1Char(','))) {
        const bool listed = std::any_of(removed.begin(), removed.end(), [&](const QString &r) {
            return StrLower(r) == StrLower(tag);
        });
        if (!listed && !tag.isEmpty())
            kept.append(tag);
    }
    return QVariant(kept.join(QLatin1Char(',')));
}

QString TFieldActionIncreaseByValue::GetTitle()
{
    return TrFieldAction("Increase by Value");
}

QVariant TFieldActionIncreaseByValue::CalculateNewValue(const QVariant &AOldValue)
{
    return IsValueAbsent(FValue) ? AOldValue : qel::VarAdd(AOldValue, FValue);
}

QString TFieldActionDecreaseByValue::GetTitle()
{
    return TrFieldAction("Decrease by Value");
}

QVariant TFieldActionDecreaseByValue::CalculateNewValue(const QVariant &AOldValue)
{
    return IsValueAbsent(FValue) ? AOldValue : qel::VarSub(AOldValue, FValue);
}

QString TFieldActionIncreaseByPercent::GetTitle()
{
    return TrFieldAction("Increase by %");
}

QVariant TFieldActionIncreaseByPercent::CalculateNewValue(const QVariant &AOldValue)
{
    if (IsValueAbsent(FValue))
        return AOldValue;
    // Raising 80 by 25 gives 80 * 125 / 100 = 100. Dividing last keeps the factor free of a
    // fraction of its own.
    const QVariant factor = qel::VarAdd(100, FValue);
    return qel::VarDiv(qel::VarMul(AOldValue, factor), 100);
}

QString TFieldActionDecreaseByPercent::GetTitle()
{
    return TrFieldAction("Decrease by %");
}

QVariant TFieldActionDecreaseByPercent::CalculateNewValue(const QVariant &AOldValue)
{
    if (IsValueAbsent(FValue))
        return AOldValue;
    // Lowering 80 by 25 gives 80 * 75 / 100 = 60. At 100 the result is 0, and above that the sign
    // turns: 150 gives -40.
    const QVariant factor = qel::VarSub(100, FValue);
    return qel::VarDiv(qel::VarMul(AOldValue, factor), 100);
}

// ---- Replace
// --------------------------------------------------------------------------------------

QString TFieldActionReplace::GetTitle()
{
    return TrFieldAction("Replace");
}

void TFieldActionReplace::CreateValueBoxes()
{
    // Two editors of the field's kind: what to find and what to put instead.
    FValueEditProperties.append(FEditPropertiesClass);
    // The layout places the second right after the first.
    TQelMassChangerFieldAction::CreateValueBoxes();
    if (FValueBoxList.size() >= 1)
        SetValueBoxPrompt(FValueBoxList.at(0), TrFieldAction("Find"));
    if (FValueBoxList.size() >= 2)
        SetValueBoxPrompt(FValueBoxList.at(1), TrFieldAction("Replace with"));
}

void TFieldActionReplace::PostEditValues()
{
    // Both values are cleared together, so no search text is left paired with a missing
    // replacement.
    if (FValueBoxList.size() < 2 || !FEditProperties) {
        FFrom = QVariant();
        FTo = QVariant();
        return;
    }
    FFrom = FEditProperties->GetEditorData(FValueBoxList.at(0));
    FTo = FEditProperties->GetEditorData(FValueBoxList.at(1));
}

QVariant TFieldActionReplace::CalculateNewValue(const QVariant &AOldValue)
{
    if (IsValueAbsent(FFrom) || IsValueAbsent(FTo))
        return AOldValue;
    QString text = TextOf(AOldValue);
    const QString from = TextOf(FFrom);
    // An empty search text would match between all characters and insert the replacement there.
    // The replacement runs over the old text once: "a" to "ab" turns "aa" into "abab".
    if (!from.isEmpty() && !text.isEmpty())
        text.replace(from, TextOf(FTo), Qt::CaseSensitive);
    // With both values present the result is text, even if the old value was a number.
    return QVariant(text);
}

namespace qel {
void RegisterFieldActionClasses()
{
    TClassRegistry &registry = TClassRegistry::Instance();
    registry.Register<TFieldActionSetTo>(QStringLiteral("TFieldActionSetTo"));
    registry.Register<TFieldActionReplace>(QStringLiteral("TFieldActionReplace"));
    registry.Register<TFieldActionAppend>(QStringLiteral("TFieldActionAppend"));
    registry.Register<TFieldActionPrepend>(QStringLiteral("TFieldActionPrepend"));
    registry.Register<TFieldActionAppendTag>(QStringLiteral("TFieldActionAppendTag"));
    registry.Register<TFieldActionRemoveTag>(QStringLiteral("TFieldActionRemoveTag"));
    registry.Register<TFieldActionIncreaseByValue>(QStringLiteral("TFieldActionIncreaseByValue"));
    registry.Register<TFieldActionDecreaseByValue>(QStringLiteral("TFieldActionDecreaseByValue"));
    registry.Register<TFieldActionIncreaseByPercent>(
        QStringLiteral("TFieldActionIncreaseByPercent"));
    registry.Register<TFieldActionDecreaseByPercent>(
        QStringLiteral("TFieldActionDecreaseByPercent"));
}
} // namespace qel
