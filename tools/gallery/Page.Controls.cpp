// The controls page: buttons that fit their captions, the three check-box states, a labelled
// container, the autocomplete edit with its list open, a combo box, a hot-tracked list and the
// style module's pictures at both sizes.
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "Gallery.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Edit.Style.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.Data.Styles.h"
#include "Shopify.FMX.Classes.h"

namespace gallery {
namespace {
// Shows buttons that start at the same 90 by 32 size and then fit themselves to short and long
// captions.
QWidget *ButtonsRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const struct
    {
        const char *Text;
        const char *Style;
    } buttons[] = {{"Apply", "button.green"},
                   {"Cancel", "button.cancel"},
                   {"A caption that needs a wider button", "button.green"}};
    for (const auto &entry : buttons) {
        // Each button sits in a holder of its own, so it keeps the size it gives itself.
        auto *holder = new QWidget;
        auto *button = new TQelButton(holder);
        qel::SetStyleLookup(button, QString::fromLatin1(entry.Style));
        // The order of these steps matters. Style, starting size and caption are in place before
        // SetAutoSize, and the holder reads the button's width last. The holder's size is then
        // fixed, so a longer caption set later would be cut off at its edge.
        button->resize(90, 32);
        button->SetText(QString::fromLatin1(entry.Text));
        button->SetAutoSize(true);
        holder->setFixedSize(button->width(), 34);
        layout->addWidget(holder);
    }
    layout->addStretch(1);
    return row;
}

// Shows a check box for each of the three states, followed by a labelled container with an edit
// inside it.
QWidget *CheckBoxes()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const struct
    {
        const char *Text;
        QVariant Value;
    } states[] = {{"Unchecked", false}, {"Checked", true}, {"Empty (no value)", QVariant()}};
    for (const auto &state : states) {
        auto *check = new TQelCheckBox;
        // The third entry carries an invalid QVariant, meaning no value. Graying is allowed before
        // SetData, so that the box may show this as a state of its own, apart from false.
        check->SetAllowGrayed(true);
        check->SetText(QString::fromLatin1(state.Text));
        check->SetData(state.Value);
        layout->addWidget(check);
    }
    auto *container = new TLabeledContainer;
    container->SetText(QStringLiteral("Vendor"));
    container->SetLabelColumnLength(120);
    auto *edit = new QLineEdit;
    edit->setText(QStringLiteral("Orbisk Supplies"));
    // The edit goes into the container's own layout, which also makes the container its parent, so
    // it needs no separate cleanup.
    container->layout()->addWidget(edit);
    container->setMinimumHeight(38);
    layout->addWidget(container);
    return box;
}

// Builds the autocomplete edit and the combo box. The edit is also handed back through
// AAutocomplete, because the page has to type into it later, once the window is shown.
QWidget *Lookups(QLineEdit *&AAutocomplete)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("Product type"));
    edit->setFixedWidth(260);
    auto *presentation = qobject_cast<TStyledAutocompleteEdit *>(
        qel::SetEditPresentation(edit, qel::AutocompleteEditStyleName()));
    // The cast gives null if the edit was given some other presentation. The suggestions are then
    // skipped and the edit stays a plain one, but the page is still built.
    if (presentation)
        presentation->SetModelData(QStringLiteral("lookup_list"),
                                   QStringList{QStringLiteral("Red shirts"),
                                               QStringLiteral("Rose oil"), QStringLiteral("Rope"),
                                               QStringLiteral("Blue jeans")});
    layout->addWidget(edit);
    AAutocomplete = edit;
    auto *combo = new TQelComboBox;
    combo->setFixedWidth(260);
    for (const char *country : {"Canada", "Germany", "Japan"})
        AddComboBoxItem(combo, QString::fromLatin1(country), QString());
    // The value is set after the three countries were added, so "Germany" is already in the list
    // when it is chosen.
    combo->SetData(QStringLiteral("Germany"));
    layout->addSpacing(150); // room for the open list
    layout->addWidget(combo);
    layout->addStretch(1);
    return box;
}

// Builds the menu-styled list whose second item the page later points at. The order of the entries
// therefore matters: item 1, counted from 0, is Collections.
QListWidget *HotTrackedList()
{
    auto *list = new QListWidget;
    qel::SetStyleLookup(list, QStringLiteral("list.box.menu"));
    list->setFixedSize(240, 160);
    const struct
    {
        const char *Text;
        const char *Icon;
    } items[] = {{"Products", "PATH_PRODUCTS"},
                 {"Collections", "PATH_COLLECTIONS"},
                 {"Locations", "PATH_LOCATION"},
                 {"Settings", "PATH_SETTINGS"}};
    for (const auto &entry : items)
        TQelListBoxItem::Add(list, QString::fromLatin1(entry.Text), QString::fromLatin1(entry.Icon))
            ->SetStyleLookup(QStringLiteral("list.item.menu"));
    // The last argument repeats the style given to the items above. The two have to be changed
    // together, or an item's resting look after a hover would differ from the one it started with.
    TListBoxHotTrack::Instance().ApplyHotTrack(list, QStringLiteral("list.item.menu.hover"),
                                               QStringLiteral("list.item.menu"));
    return list;
}

// Shows the images of the style module, each as a 32 and a 16 pixel pixmap made from the same
// icon. Without a style module the section stays empty, and the rest of the page is unaffected.
QWidget *Pictures()
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(4);
    TdmStyles *styles = TdmStyles::Instance();
    if (!styles)
        return grid;
    qel::TImageList *images = styles->ImageList();
    for (int i = 0; i < images->Count(); ++i) {
        auto *large = new QLabel;
        large->setPixmap(images->Icon(i).pixmap(32, 32));
        auto *small = new QLabel;
        small->setPixmap(images->Icon(i).pixmap(16, 16));
        // The number is filled in first and the name last, so a percent sign inside a name cannot
        // be taken for a place marker.
        auto *name = Label(QStringLiteral("%1 %2").arg(i).arg(images->Name(i)),
                           QStringLiteral("label.descr"));
        auto *cell = new QWidget;
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(large);
        row->addWidget(small);
        row->addWidget(name, 1);
        // Five cells make a row: image 7 lands in row 1, column 2, counted from 0.
        layout->addWidget(cell, i / 5, i % 5);
    }
    return grid;
}
} // namespace

void RegisterControlsPage()
{
    TPage page;
    page.GrabScreen = true; // the autocomplete list is a window of its own
    // The simulated input below starts after 250 ms, which leaves about 350 ms for the list to
    // open and the hover style to be drawn before the shot.
    page.SettleMs = 600;
    page.Build = [](QWidget *AWindow) {
        auto *content = new QWidget(AWindow);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(16);
        column->addWidget(Section(QStringLiteral("Buttons"), ButtonsRow()));
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        // Lookups fills this pointer while the section is being built. The timer's lambda copies
        // it, so the lambda has to be created after that call, or it would hold null.
        QLineEdit *autocomplete = nullptr;
        row->addWidget(
            Section(QStringLiteral("Check boxes and a labelled container"), CheckBoxes()), 1,
            Qt::AlignTop);
        row->addWidget(Section(QStringLiteral("Autocomplete and combo box"), Lookups(autocomplete)),
                       1, Qt::AlignTop);
        QListWidget *list = HotTrackedList();
        row->addWidget(Section(QStringLiteral("Hot-tracked list"), list), 0, Qt::AlignTop);
        column->addLayout(row);
        column->addWidget(Section(QStringLiteral("Image list (32 and 16 px)"), Pictures()));
        column->addStretch(1);

        // Once shown: the merchant types "r" and points at the second list item.
        QTimer::singleShot(250, content, [autocomplete, list] {
            // The timer is bound to content: if the page is destroyed first, this code does not
            // run, and the two captured pointers are not used after their widgets are gone.
            autocomplete->setFocus();
            // The event carries the text "r" as well as the key, because a line edit inserts the
            // text of a key event and not its key code.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
            QApplication::sendEvent(autocomplete, &press);
            // visualItemRect answers in viewport coordinates, so the move is sent to the list's
            // viewport and not to the list itself. The global position is worked out from the same
            // point to keep both consistent.
            const QPointF point = list->visualItemRect(list->item(1)).center();
            QMouseEvent move(QEvent::MouseMove, point, list->viewport()->mapToGlobal(point),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &move);
        });
        return content;
    };
    AddPage(QStringLiteral("controls"), page);
}
} // namespace gallery
