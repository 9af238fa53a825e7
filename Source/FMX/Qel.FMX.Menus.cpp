/*
 * Draws menu items with path icons in their own text colours, and lays them out in a bar that sets
 * their geometry itself instead of using a QLayout. Adding an item, resizing, style changes and
 * events watched on the items lead to one realigning pass, which walks the item list in order and
 * measures as it goes; an update count suspends it. A menu item identifies its icon by image name
 * and two colours, and leaves the drawing to an icon engine that makes a mode's picture when it is
 * first asked for.
 */
#include "Qel.FMX.Menus.h"

#include <QAction>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Graphics.h"
#include "Qel.PathIcons.h"

namespace {
// A menu item's path icon, drawn when it is first painted in a mode: the colours change while
// the style sheet reaches the item, and most items are never painted disabled. A mode is
// served from a picture set as a drawn icon's would be, so the pixels are the same.
class TPathIconEngine final : public qel::TLazyIconEngine
{
public:
    TPathIconEngine(const QString &AName, int ASize, const QColor &ANormal, const QColor &ADisabled)
        : FName(AName), FSize(ASize), FNormal(ANormal), FDisabled(ADisabled)
    {
    }

    // Answered without drawing: a button asks while it is laid out.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TPathIconEngine"); }
    // The copy takes over the drawn pictures and the done flags, so it does not draw a mode again.
    QIconEngine *clone() const override { return new TPathIconEngine(*this); }

protected:
    // The pictures with the one that serves AMode among them.
    const QIcon &Made(QIcon::Mode AMode) override
    {
        // Active and Selected share the normal picture. Disabled gets its own, since QIcon would
        // otherwise derive one from the normal picture and FDisabled would go unused.
        const bool disabled = AMode == QIcon::Disabled;
        bool &done = disabled ? FDisabledDone : FNormalDone;
        if (!done) {
            // Set before drawing, so a name that gives a null image is tried once per mode and not
            // at every paint.
            done = true;
            const QImage image = qel::PathIconImage(FName, FSize, disabled ? FDisabled : FNormal);
            if (!image.isNull())
                FDrawn.addPixmap(QPixmap::fromImage(image),
                                 disabled ? QIcon::Disabled : QIcon::Normal, QIcon::Off);
        }
        return FDrawn;
    }

private:
    QString FName;
    int FSize = 0;
    QColor FNormal;
    QColor FDisabled;
    QIcon FDrawn;
    bool FNormalDone = false;
    bool FDisabledDone = false;
};
} // namespace

TQelMenuItem::TQelMenuItem(QAction *AAction, QWidget *AParent) : QToolButton(AParent)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(IconSize, IconSize));
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Takes the action's text and icon, so UpdateIcon has to run after it to put the path icon in
    // place.
    setDefaultAction(AAction);
    if (AAction)
        connect(AAction, &QAction::changed, this, &TQelMenuItem::UpdateIcon);
    UpdateIcon();
}

TQelMenuItem::~TQelMenuItem()
{
    // Realign leaves out a marked item, so the bar does not place this one while its base classes
    // are torn down.
    qel::MarkDestroying(this);
}

void TQelMenuItem::UpdateIcon()
{
    const auto *action = qobject_cast<const TQelAction *>(defaultAction());
    if (!action || action->ImageName().trimmed().isEmpty())
        return;
    // The text colour the style sheet gave the item, and the disabled one.
    const QColor normal = palette().color(QPalette::Active, QPalette::ButtonText);
    const QColor disabled = palette().color(QPalette::Disabled, QPalette::ButtonText);
    const QString drawn = action->ImageName() + u' ' + normal.name(QColor::HexArgb) + u' ' +
                          disabled.name(QColor::HexArgb);
    // Only a hidden item that already has an icon waits. Colours that go from A to B and back to A
    // while it is hidden match FIconDrawn again, which clears the flag without a redraw.
    FIconDue = drawn != FIconDrawn && !FIcon.isNull() && !isVisible();
    if (drawn != FIconDrawn && !FIconDue) {
        FIconDrawn = drawn;
        // A missing icon gives none, as before any drawing.
        FIcon =
            TPathIcons::Instance().GetPathData(action->ImageName()).isEmpty()
                ? QIcon()
                : QIcon(new TPathIconEngine(action->ImageName(), IconSize * 2, normal, disabled));
    }
    // The button takes its action's icon again whenever the action changes.
    if (!FIcon.isNull())
        setIcon(FIcon);
}

void TQelMenuItem::showEvent(QShowEvent *AEvent)
{
    QToolButton::showEvent(AEvent);
    if (FIconDue)
        UpdateIcon();
}

void TQelMenuItem::changeEvent(QEvent *AEvent)
{
    QToolButton::changeEvent(AEvent);
    if (AEvent->type() == QEvent::PaletteChange || AEvent->type() == QEvent::StyleChange)
        UpdateIcon();
}

TQelMenuBar::TQelMenuBar(QWidget *AParent) : QWidget(AParent)
{
}

TQelMenuBar::~TQelMenuBar()
{
    qel::MarkDestroying(this);
}

void TQelMenuBar::SetIsVertical(bool AValue)
{
    if (FIsVertical == AValue)
        return;
    FIsVertical = AValue;
    Realign();
}

TQelMenuItem *TQelMenuBar::AddItem(QAction *AAction)
{
    auto *item = new TQelMenuItem(AAction, this);
    AddItemWidget(item);
    return item;
}

void TQelMenuBar::AddItemWidget(QWidget *AItem)
{
    if (!AItem)
        return;
    if (AItem->parentWidget() != this)
        AItem->setParent(this);
    // Listed before it is shown, so the realigning that its Show event starts already finds it.
    FItems.append(AItem);
    AItem->installEventFilter(this);
    // A child added to a visible parent stays hidden until shown. A widget that the caller hid
    // explicitly is left hidden.
    if (!AItem->isHidden() || !AItem->testAttribute(Qt::WA_WState_ExplicitShowHide))
        AItem->show();
    Realign();
}

QList<QWidget *> TQelMenuBar::Items() const
{
    QList<QWidget *> items;
    // A deleted widget leaves a null pointer in FItems; the entry stays and is skipped here and in
    // Realign.
    for (const auto &item : FItems)
        if (item)
            items.append(item);
    return items;
}

void TQelMenuBar::BeginUpdate()
{
    ++FUpdateCount;
}

void TQelMenuBar::EndUpdate()
{
    // Calls nest: after two BeginUpdate calls only the second EndUpdate realigns. An unmatched
    // EndUpdate does nothing, so the count stays at zero or above.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Realign();
}

QMargins TQelMenuBar::ContentOffsets() const
{
    QWidget *content = nullptr;
    if (!FindStyleControl(this, QStringLiteral("content"), content))
        return QMargins();
    // QRect::right() is left + width - 1, hence the extra 1: in a bar 200 wide, content at 10 with
    // width 180 has right() 189 and leaves 200 - 189 - 1 = 10.
    const QRect area = content->geometry();
    return QMargins(area.left(), area.top(), width() - area.right() - 1,
                    height() - area.bottom() - 1);
}

void TQelMenuBar::Realign()
{
    // Setting an item's geometry can send events that lead back here; FRealigning stops that
    // recursion.
    if (FRealigning || IsUpdating() || qel::IsDestroying(this))
        return;
    FRealigning = true;
    FPlaced.clear();
    const QMargins offsets = ContentOffsets();
    // Length used so far along the bar, margins included. It stays fractional and each position is
    // rounded by itself, so rounding errors do not add up.
    qreal placed = 0;
    for (const auto &item : std::as_const(FItems)) {
        if (!item || item->isHidden() || qel::IsDestroying(item))
            continue;
        FPlaced.insert(item);
        const QMarginsF margins = qel::ControlMargins(item);
        const QSize hint = item->sizeHint().isValid() ? item->sizeHint() : item->size();
        // With a top offset of 5, margins of 2 above and below and hints 30 high, the first item
        // goes to y = 5 + 2 + 0 = 7 and the second to 5 + 2 + 34 = 41.
        if (FIsVertical) {
            const qreal x = margins.left() + offsets.left();
            const qreal y = offsets.top() + margins.top() + placed;
            const qreal w =
                width() - margins.left() - margins.right() - offsets.left() - offsets.right();
            item->setGeometry(qRound(x), qRound(y), qMax(0, qRound(w)), hint.height());
            placed += hint.height() + margins.top() + margins.bottom();
        } else {
            const qreal x = offsets.left() + margins.left() + placed;
            const qreal y = margins.top() + offsets.top();
            const qreal h =
                height() - margins.top() - margins.bottom() - offsets.top() - offsets.bottom();
            item->setGeometry(qRound(x), qRound(y), hint.width(), qMax(0, qRound(h)));
            placed += hint.width() + margins.left() + margins.right();
        }
    }
    FRealigning = false;
}

bool TQelMenuBar::event(QEvent *AEvent)
{
    // The base handles the event first. ChildRemoved closes the gap of a deleted item, whose
    // pointer is null by then.
    if (AEvent->type() == QEvent::ChildRemoved || AEvent->type() == QEvent::StyleChange ||
        AEvent->type() == QEvent::Polish) {
        const bool result = QWidget::event(AEvent);
        Realign();
        return result;
    }
    return QWidget::event(AEvent);
}

bool TQelMenuBar::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        // When the whole window hides, isHidden() stays false for a placed item, both sides are
        // true and nothing moves. After the item's own hide() it is true while FPlaced still holds
        // the item, so the bar realigns.
        if (const auto *item = qobject_cast<const QWidget *>(AWatched);
            item && FPlaced.contains(item) == !item->isHidden())
            break;
        Realign();
        break;
    // These can change an item's size hint, and with it the place of the items after it.
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        Realign();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TQelMenuBar::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    Realign();
}

void TQelMenuBar::paintEvent(QPaintEvent *)
{
    // A plain QWidget subclass does not paint its style sheet background or border by itself;
    // drawing PE_Widget does.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
