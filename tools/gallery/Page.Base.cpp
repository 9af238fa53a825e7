// The base page: every path icon, the vertical menu and the styled controls.
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Gallery.h"
#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Graphics.h"
#include "Qel.FMX.Menus.h"
#include "Qel.FMX.Objects.h"
#include "Qel.PathIcons.h"

namespace gallery {
namespace {
// Lays out one cell per file of the icon folder, with the drawn path on the left and its name on
// the right. The files are listed at run time, so a new icon appears here without a code change.
QWidget *IconSection()
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(6);
    // The file names serve as the keys passed to GetPathData below. Sorting by name keeps the
    // order the same from run to run, and a folder that does not exist gives an empty list and so
    // an empty grid.
    const QStringList names = QDir(TPathIcons::DefaultRoot()).entryList(QDir::Files, QDir::Name);
    constexpr int Columns = 6;
    for (int i = 0; i < names.size(); ++i) {
        auto *cell = new QWidget;
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *path = new qel::TPath(cell, QStringLiteral("ImgPath"));
        path->setFixedSize(22, 22);
        path->SetData(TPathIcons::Instance().GetPathData(names.at(i)));
        row->addWidget(path);
        // mid(5) drops as many characters as "path_" has, so path_products would read products.
        // The icon itself is still looked up by the full name.
        auto *name = Label(names.at(i).mid(5), QStringLiteral("label.descr"));
        name->setMinimumWidth(120);
        row->addWidget(name, 1);
        // Cells fill a row from left to right before the next row starts: with six columns, icon 8
        // goes to row 1, column 2, both counted from 0.
        layout->addWidget(cell, i / Columns, i % Columns);
    }
    return grid;
}

// Builds the vertical menu from a small table, one action and one item per entry. The bar is
// filled completely before it is returned, and the caller places it in its layout.
QWidget *MenuSection(QWidget *AParent)
{
    auto *bar = new TQelMenuBar(AParent);
    qel::SetStyleLookup(bar, QStringLiteral("menu.main.style"));
    // The fixed width takes effect at once, and the content part is sized from it further down:
    // 230 less 16 on both sides leaves 198 pixels. Setting the width after that line would size
    // the content from the wrong value.
    bar->setFixedWidth(230);
    auto *content = new QWidget(bar);
    content->setObjectName(QStringLiteral("content"));
    // Sibling widgets overlap here, so this part goes to the bottom of the stacking order and does
    // not cover the others in the bar.
    content->lower();
    struct Entry
    {
        const char *Text;
        const char *Icon;
        bool Visible;
    };
    const Entry entries[] = {{"Products", "path_products", true},
                             {"Collections", "path_collections", true},
                             {"Locations", "path_location", true},
                             {"Custom GraphQL", "path_view", false},
                             {"Settings", "path_settings", true}};
    // The items, the checked state, the content geometry and the orientation are all set before
    // the matching EndUpdate. Code added in between must not return early, or the pair would be
    // left unbalanced.
    bar->BeginUpdate();
    for (const Entry &entry : entries) {
        auto *action = new TQelAction(QString::fromLatin1(entry.Text), bar);
        action->SetImageName(QString::fromLatin1(entry.Icon));
        action->setCheckable(true);
        TQelMenuItem *item = bar->AddItem(action);
        item->setIconSize(QSize(20, 20));
        qel::SetControlMargins(item, QMarginsF(0, 2, 0, 2));
        // Custom GraphQL is the one entry marked false: it gets an action and an item like the
        // others, and the item is then hidden.
        item->setVisible(entry.Visible);
    }
    // The first item is the active one.
    qobject_cast<TQelMenuItem *>(bar->Items().first())->defaultAction()->setChecked(true);
    // The content part keeps 16 pixels free inside the bar.
    content->setGeometry(16, 16, bar->width() - 32, 600);
    bar->SetIsVertical(true);
    bar->EndUpdate();
    return bar;
}

// Stacks three rows: buttons, then a mixed row with the dark container, the shape parts and the
// pictures, then the edit with sample labels. The stretch closing the first two rows keeps their
// widgets at the left instead of spreading them out.
QWidget *ControlsSection()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button(QStringLiteral("Apply"), QStringLiteral("button.green"),
                              QStringLiteral("PATH_APPLY")));
    buttons->addWidget(Button(QStringLiteral("Cancel"), QStringLiteral("button.cancel"),
                              QStringLiteral("PATH_CANCEL")));
    // This style name also starts with "button.green", so Button draws the icon in white here as
    // it does for Apply.
    buttons->addWidget(
        Button(QString(), QStringLiteral("button.green.only.icon"), QStringLiteral("PATH_ADD")));
    buttons->addWidget(Button(QStringLiteral("More"), QStringLiteral("button.more"),
                              QStringLiteral("PATH_ELLIPSED")));
    auto *disabled = Button(QStringLiteral("Disabled"), QStringLiteral("button.cancel"));
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *row = new QHBoxLayout;
    auto *dark = new TQelStyledControl;
    dark->SetStyleLookup(QStringLiteral("container.dark"));
    auto *darkLayout = new QVBoxLayout(dark);
    darkLayout->setContentsMargins(16, 12, 16, 12);
    auto *notice = new QLabel(QStringLiteral("New version available!"));
    // This label gets no style name, so its colour is set directly: white text to stand out on the
    // dark container, and a transparent background to let the container show through.
    notice->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    darkLayout->addWidget(notice);
    darkLayout->addWidget(Button(QStringLiteral("Download now"), QStringLiteral("button.green"),
                                 QStringLiteral("PATH_DOWNLOAD")));
    row->addWidget(dark);

    // A shape part coloured by TrySetBGColor, and one whose border TryTurnOffBorder removed.
    for (bool borderOff : {false, true}) {
        auto *holder = new TQelStyledControl;
        // The holder has no layout, so the rectangle and the caption are placed by hand from
        // holder->rect(). That gives 120 by 72 because the fixed size is set first, and the parts
        // would not follow a later resize.
        holder->setFixedSize(120, 72);
        auto *background = new qel::TRectangle(holder, QStringLiteral("background"));
        background->SetXRadius(6);
        background->SetYRadius(6);
        background->SetStrokeThickness(2);
        background->setGeometry(holder->rect());
        // These calls receive the holder and not the rectangle, so the part named "background" has
        // to exist by now.
        TrySetBGColor(holder, QColor(0xe8f5ee), true);
        TrySetBGColor(holder, QColor(0x1e8e5a), false);
        if (borderOff)
            TryTurnOffBorder(holder);
        // Created after the rectangle, the caption is stacked above it; in the opposite order the
        // shape would cover the text.
        auto *caption = new QLabel(
            borderOff ? QStringLiteral("no border") : QStringLiteral("shape part"), holder);
        caption->setAlignment(Qt::AlignCenter);
        caption->setGeometry(holder->rect());
        row->addWidget(holder);
    }

    for (const char *picture : {"thumb_load_image", "thumb_no_image"}) {
        auto *thumb = new QLabel;
        thumb->setPixmap(QPixmap::fromImage(qel::ResourcePicture(QString::fromLatin1(picture))));
        thumb->setToolTip(QString::fromLatin1(picture));
        row->addWidget(thumb);
    }
    row->addStretch(1);
    layout->addLayout(row);

    auto *edits = new QHBoxLayout;
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("Search products"));
    edits->addWidget(edit, 1);
    edits->addWidget(
        Label(QStringLiteral("Descriptions use the muted colour."), QStringLiteral("label.descr")));
    edits->addWidget(Label(QStringLiteral("3"), QStringLiteral("label.Indicator.flex.style")));
    edits->addWidget(
        Label(QStringLiteral("A field is required."), QStringLiteral("LabelErrorstyle")));
    layout->addLayout(edits);
    return box;
}
} // namespace

void RegisterBasePage()
{
    // Only Build is given, so the page keeps the defaults of TPage: the gallery window is shot,
    // after 300 ms.
    AddPage(QStringLiteral("base"), {[](QWidget *AWindow) {
                auto *page = new QWidget(AWindow);
                auto *root = new QHBoxLayout(page);
                root->setContentsMargins(0, 0, 0, 0);
                root->setSpacing(0);
                // The menu is added without a stretch factor and keeps its fixed 230 pixels, while
                // the column beside it has factor 1 and takes the remaining width.
                root->addWidget(MenuSection(page));
                auto *column = new QVBoxLayout;
                column->setContentsMargins(20, 20, 20, 20);
                column->setSpacing(16);
                column->addWidget(Section(QStringLiteral("Path icons"), IconSection()));
                column->addWidget(Section(QStringLiteral("Styled controls"), ControlsSection()));
                column->addStretch(1);
                root->addLayout(column, 1);
                return page;
            }});
}
} // namespace gallery
