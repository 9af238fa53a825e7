/*
 * Keeps a combo box from swallowing the mouse wheel of the page it sits on. Without the focus,
 * wheelEvent sends the wheel to the nearest scroll area above; with it, FOnMouseWheel is asked
 * first and StepSelection then moves the selection. A step goes through FEditLink when one is set,
 * and emits the signals a choice in the list would. Data and SetData exchange the selection as
 * text, and two helpers add items with detail and tag data.
 */
#include "Qel.FMX.ListBox.h"

#include <exception>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QListWidget>
#include <QWheelEvent>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.Logs.h"

namespace {
QString ExceptionText(const std::exception &E)
{
    const auto *qelE = dynamic_cast<const EQelException *>(&E);
    return qelE ? qelE->Message() : QString::fromUtf8(E.what());
}
} // namespace

TQelComboBox::TQelComboBox(QWidget *AParent) : QComboBox(AParent)
{
    // A wheel over the box must not take the focus (Qt's default), or the page could never
    // scroll past it.
    setFocusPolicy(Qt::StrongFocus);
}

TQelComboBox::~TQelComboBox() = default;

QVariant TQelComboBox::Data() const
{
    const int index = currentIndex();
    if (index < 0 || index >= count())
        return QVariant();
    return itemText(index);
}

void TQelComboBox::SetData(const QVariant &AValue)
{
    if (!AValue.isValid() || AValue.isNull()) {
        setCurrentIndex(-1);
        return;
    }
    // A text that isn't in the list gives -1 and clears the selection. setCurrentIndex doesn't
    // emit activated, so this doesn't count as a user's choice.
    setCurrentIndex(findText(AValue.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TQelComboBox::showPopup()
{
    try {
        QComboBox::showPopup();
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("TQelComboBox.DropDown: ") + ExceptionText(e));
    }
}

void TQelComboBox::mousePressEvent(QMouseEvent *AEvent)
{
    try {
        QComboBox::mousePressEvent(AEvent);
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("TQelComboBox.MouseDown: ") + ExceptionText(e));
    }
}

bool TQelComboBox::PassWheelToScrollBox(QWheelEvent *AEvent)
{
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget())
        if (auto *scrollBox = qobject_cast<QAbstractScrollArea *>(parent)) {
            QWidget *viewport = scrollBox->viewport();
            // A wheel event's position is relative to its receiver, so the global point is mapped
            // into the viewport.
            const QPointF position = viewport->mapFromGlobal(AEvent->globalPosition());
            QWheelEvent copy(position, AEvent->globalPosition(), AEvent->pixelDelta(),
                             AEvent->angleDelta(), AEvent->buttons(), AEvent->modifiers(),
                             AEvent->phase(), AEvent->inverted(), AEvent->source());
            QApplication::sendEvent(viewport, &copy);
            return true;
        }
    return false;
}

void TQelComboBox::StepSelection(int AStep)
{
    if (count() == 0)
        return;
    const int previous = currentIndex();
    // Without a selection (-1), a step either way gives 0. With 3 items, a step down from 2 clamps
    // back to 2 and returns before the edit link is touched.
    const int next = std::clamp(previous + AStep, 0, count() - 1);
    if (next == previous)
        return;
    if (FEditLink) {
        if (FEditLink->ReadOnly())
            return;
        // The link must agree before the index changes; a refusal leaves the selection and emits
        // nothing.
        if (!FEditLink->Edit())
            return;
        setCurrentIndex(next);
        FEditLink->Modified();
        FEditLink->UpdateRecord();
    } else
        setCurrentIndex(next);
    emit UserChanged();
    // A step by the wheel is the merchant choosing an item, as a click in the list is: bind
    // links follow activated.
    emit activated(next);
    emit textActivated(itemText(next));
}

void TQelComboBox::wheelEvent(QWheelEvent *AEvent)
{
    if (!hasFocus()) {
        // Once a copy is passed on, the event stays accepted, so Qt doesn't offer it to the
        // parents a second time. Without a scroll area it is ignored and travels up as usual.
        if (!PassWheelToScrollBox(AEvent))
            AEvent->ignore();
        return;
    }
    bool handled = false;
    if (FOnMouseWheel)
        FOnMouseWheel(AEvent, handled);
    if (!handled) {
        const int delta = AEvent->angleDelta().y();
        if (delta < 0)
            StepSelection(1);
        else if (delta > 0)
            StepSelection(-1);
    }
    // Accepted at the first and last item too, so the page stays still while the box has the
    // focus.
    AEvent->accept();
}

int AddComboBoxItem(QComboBox *AComboBox, const QString &AText, const QString &ADetail,
                    const QString &ATag)
{
    if (!AComboBox)
        return -1;
    AComboBox->addItem(AText);
    const int index = AComboBox->count() - 1;
    AComboBox->setItemData(index, ADetail, qel::ItemDetailRole);
    AComboBox->setItemData(index, ATag, qel::ItemTagRole);
    return index;
}

QListWidgetItem *AddListBoxItem(QListWidget *AListBox, const QString &AText, const QString &ADetail,
                                const QString &ATag)
{
    if (!AListBox)
        return nullptr;
    // Passing the list box to the constructor also inserts the item, so no addItem call follows.
    auto *item = new QListWidgetItem(AText, AListBox);
    item->setData(qel::ItemDetailRole, ADetail);
    item->setData(qel::ItemTagRole, ATag);
    return item;
}

namespace qel {
void RegisterListBoxClasses()
{
    TClassRegistry::Instance().Register<TQelComboBox>(QStringLiteral("TQelComboBox"));
}
} // namespace qel
