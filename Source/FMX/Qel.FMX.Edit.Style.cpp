/*
 * Offers completions below a QLineEdit and puts the one taken into the edit. The presentation is a
 * child object, signal receiver and event filter of its edit: typing arrives through textEdited
 * and refills the list, while keys that steer the list are caught in the filter before the edit
 * sees them. Whether the popup is visible decides if those keys belong to the list or to the edit.
 * Presentations are created by name through the class registry, so RegisterEditStyleClasses has to
 * run before SetEditPresentation can build one.
 */
#include "Qel.FMX.Edit.Style.h"

#include <algorithm>

#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"

namespace {
const char *const PresentationProperty = "qelEditPresentation";

// Both sides of the prefix comparison in ShowMatches go through here, so "ber" finds "Berlin".
QString Folded(const QString &AText)
{
    return QLocale::system().toLower(AText);
}
} // namespace

// AEdit must not be null: it becomes the parent and is used at once.
TStyledAutocompleteEdit::TStyledAutocompleteEdit(QLineEdit *AEdit) : QObject(AEdit), FEdit(AEdit)
{
    // A window that never takes the focus, so typing stays in the edit.
    FPopup = new QFrame(AEdit, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    FPopup->setAttribute(Qt::WA_ShowWithoutActivating);
    FPopup->setFocusPolicy(Qt::NoFocus);
    qel::SetStyleLookup(FPopup, QStringLiteral("combopopupstyle"));
    auto *layout = new QVBoxLayout(FPopup);
    layout->setContentsMargins(0, 0, 0, 0);
    FList = new QListWidget(FPopup);
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setUniformItemSizes(true);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(FList);
    // A guarded pointer: it reads null once this presentation is gone, so nothing has to clear
    // it, not even while the edit itself is being destroyed with its children.
    AEdit->setProperty(PresentationProperty, QVariant::fromValue(QPointer<QObject>(this)));
    AEdit->installEventFilter(this);
    // textEdited reports only the user's changes, so the setText in TakeItem does not reopen the
    // list.
    connect(AEdit, &QLineEdit::textEdited, this, &TStyledAutocompleteEdit::TextChanged);
    connect(FList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *AItem) {
        if (AItem && AItem->isSelected())
            TakeItem(AItem);
    });
}

TStyledAutocompleteEdit *TStyledAutocompleteEdit::Of(const QLineEdit *AEdit)
{
    if (!AEdit)
        return nullptr;
    // Null as well when the property is unset or holds an object of another class.
    return qobject_cast<TStyledAutocompleteEdit *>(
        AEdit->property(PresentationProperty).value<QPointer<QObject>>().data());
}

void TStyledAutocompleteEdit::SetModelData(const QString &AName, const QVariant &AValue)
{
    // Other names are ignored, and an "on_select_item" of another type leaves the earlier handler
    // in place. An open list keeps its rows until the next ShowMatches.
    if (AName == QLatin1String("lookup_list"))
        FLookupValues = AValue.toStringList();
    else if (AName == QLatin1String("on_select_item") &&
             AValue.metaType() == QMetaType::fromType<qel::TNotifyEvent>())
        FOnSelectItem = AValue.value<qel::TNotifyEvent>();
}

bool TStyledAutocompleteEdit::IsPopupOpen() const
{
    return FPopup->isVisible();
}

void TStyledAutocompleteEdit::TextChanged(const QString &AText)
{
    // An empty prefix matches every value, so without this check a Backspace that empties the edit
    // would show the full list just before eventFilter closes it.
    if (FBackspacing && AText.isEmpty())
        return;
    ShowMatches(AText);
}

void TStyledAutocompleteEdit::ShowMatches(const QString &AText)
{
    const QString folded = Folded(AText);
    QStringList matches;
    for (const QString &value : std::as_const(FLookupValues))
        if (Folded(value).startsWith(folded))
            matches.append(value);
    if (matches.isEmpty()) {
        ClosePopup();
        return;
    }
    FList->clear();
    for (const QString &value : std::as_const(matches)) {
        auto *item = new QListWidgetItem(value, FList);
        item->setSizeHint(QSize(0, ItemHeight));
    }
    // Only the first FDropDownCount rows count for the height: 3 matches give 3 * 28 = 84 pixels
    // plus frame and margins, 20 matches give 8 * 28 = 224 and the rest scrolls.
    const int rows = std::min(FDropDownCount, FList->count());
    const QMargins content = FList->contentsMargins();
    const int height =
        FList->frameWidth() * 2 + ItemHeight * rows + content.top() + content.bottom() + 4;
    FPopup->resize(FEdit->width(), height);
    // With text in the edit the first match is preselected, so Enter takes it; without text no row
    // is current and Enter stays with the edit.
    if (AText.isEmpty())
        FList->setCurrentRow(-1);
    else
        FList->setCurrentRow(0);
    PlacePopup();
    FPopup->show();
}

void TStyledAutocompleteEdit::PlacePopup()
{
    if (FEdit)
        FPopup->move(FEdit->mapToGlobal(QPoint(0, FEdit->height())));
}

void TStyledAutocompleteEdit::ClosePopup()
{
    FList->setCurrentRow(-1);
    FPopup->hide();
}

void TStyledAutocompleteEdit::TakeItem(QListWidgetItem *AItem)
{
    if (!AItem || !FEdit)
        return;
    // The text goes in before the handler runs, so the handler can read the choice from the edit.
    FEdit->setText(AItem->text());
    FEdit->setCursorPosition(int(FEdit->text().size()));
    if (FOnSelectItem)
        FOnSelectItem(this);
    ClosePopup();
}

// True means the key is used up and must not reach the edit.
bool TStyledAutocompleteEdit::EditKeyPress(QKeyEvent *AEvent)
{
    const bool open = IsPopupOpen();
    if (AEvent->key() == Qt::Key_Space && AEvent->modifiers() == Qt::ControlModifier) {
        if (!open)
            ShowMatches(FEdit->text());
        return true;
    }
    if (!open)
        return false;
    const int row = FList->currentRow();
    const int last = FList->count() - 1;
    switch (AEvent->key()) {
    case Qt::Key_Escape:
        ClosePopup();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row < 0)
            return false;
        TakeItem(FList->item(row));
        return true;
    // Up without a current row starts at the last one. The ends do not wrap: with 5 rows, Down on
    // row 4 stays there.
    case Qt::Key_Up:
        if (row < 0)
            FList->setCurrentRow(last);
        else
            FList->setCurrentRow(std::max(0, row - 1));
        return true;
    case Qt::Key_Down:
        FList->setCurrentRow(row < 0 ? 0 : std::min(last, row + 1));
        return true;
    default:
        return false;
    }
}

bool TStyledAutocompleteEdit::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The filter sits on the parent edit. While the edit is being destroyed it is no QLineEdit
    // any more, so it is compared as a QObject and then left alone.
    if (AWatched == parent() && qobject_cast<QLineEdit *>(AWatched))
        switch (AEvent->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(AEvent);
            if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
                // The edit takes the key first; a Backspace that empties it closes the list.
                FBackspacing = true;
                // A direct call to event() skips the event filters, so this filter is not entered
                // again. The textEdited it sets off arrives while FBackspacing is still true.
                static_cast<QObject *>(FEdit.data())->event(AEvent);
                FBackspacing = false;
                if (FEdit->text().isEmpty())
                    ClosePopup();
                // The edit has already handled the key; passing it on would delete a second
                // character.
                return true;
            }
            if (EditKeyPress(key))
                return true;
            break;
        }
        case QEvent::Resize:
            FPopup->resize(FEdit->width(), FPopup->height());
            break;
        case QEvent::Move:
        case QEvent::Hide:
            if (AEvent->type() == QEvent::Hide)
                ClosePopup();
            else
                PlacePopup();
            break;
        default:
            break;
        }
    return QObject::eventFilter(AWatched, AEvent);
}

namespace qel {
QObject *SetEditPresentation(QLineEdit *AEdit, const QString &APresentationName)
{
    if (!AEdit)
        return nullptr;
    // Asking again for the same presentation returns the one in place instead of stacking a second
    // filter and popup on the edit.
    if (auto *current = TStyledAutocompleteEdit::Of(AEdit);
        current && APresentationName == AutocompleteEditStyleName())
        return current;
    return TClassRegistry::Instance().Create(APresentationName, AEdit);
}

void RegisterEditStyleClasses()
{
    TClassRegistry::Instance().Register(
        AutocompleteEditStyleName(), [](QObject *AParent) -> QObject * {
            auto *edit = qobject_cast<QLineEdit *>(AParent);
            return edit ? new TStyledAutocompleteEdit(edit) : nullptr;
        });
}

void UnregisterEditStyleClasses()
{
    TClassRegistry::Instance().Unregister(AutocompleteEditStyleName());
}
} // namespace qel
