/*
 * Shows a product's options in a list and, for the selected one, its name and values. DoUpdateView
 * only refreshes the model; the model's change callback then runs Reload, which rebuilds the
 * option list and selects its first row. That selection reaches OptionSelected through the list's
 * row signal and fills the name edit and the value list. The option list has no scroll bar, so its
 * height is fitted to its rows after each rebuild.
 */
#include "Frame.Product.Options.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Objects.h"
#include "Shopify.Data.Styles.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.Model.Product.Options.h"

namespace {
QString TrFrameProductOptions(const char *AText)
{
    return QCoreApplication::translate("TFrameProductOptions", AText);
}

QToolButton *NewAddButton(QWidget *AParent, const QString &AName, QAction *AAction)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setDefaultAction(AAction);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    qel::SetStyleLookup(button, QStringLiteral("toolbutton"));
    return button;
}

// An edit whose left part holds a caption: the style parts "leftbuttons" and "label".
QLineEdit *NewEditWithLabel(QWidget *AParent, const QString &ACaption)
{
    auto *edit = new QLineEdit(AParent);
    qel::SetStyleLookup(edit, QStringLiteral("edit.with.label"));
    auto *left = new QWidget(edit);
    left->setObjectName(QStringLiteral("leftbuttons"));
    left->setFixedWidth(140);
    auto *layout = new QHBoxLayout(left);
    layout->setContentsMargins(10, 0, 4, 0);
    auto *label = new QLabel(ACaption, left);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    // The margin equals the fixed width of the caption part, 140, so the text starts where the
    // caption ends. No layout places that part: it stays at the edit's top left corner.
    edit->setTextMargins(140, 0, 0, 0);
    edit->setMinimumHeight(36);
    left->setFixedHeight(36);
    return edit;
}
} // namespace

TFrameProductOptions::TFrameProductOptions(QWidget *AOwner)
    : TFrameBase(AOwner), FModel(std::make_unique<TModelProductOptions>())
{
    // Without a styles instance the action gets an empty icon and still works as a button text.
    const QIcon addIcon =
        TdmStyles::Instance() ? TdmStyles::Instance()->ImageList()->Icon(16) : QIcon();
    // Adding options is not offered: the action shows its buttons and adds nothing.
    FActionAddOption = new QAction(addIcon, TrFrameProductOptions("Add option"), this);

    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *toolBar = new QWidget(LayoutClient());
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    auto *tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addWidget(NewAddButton(toolBar, QStringLiteral("btnAdd"), FActionAddOption));
    tools->addStretch(1);

    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    lOptions = new QWidget(LayoutClient());
    lOptions->setObjectName(QStringLiteral("lOptions"));
    lOptions->setFixedWidth(150);
    auto *options = new QVBoxLayout(lOptions);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(0);
    lbOptions = new QListWidget(lOptions);
    lbOptions->setObjectName(QStringLiteral("lbOptions"));
    qel::SetStyleLookup(lbOptions, QStringLiteral("list.box.menu"));
    lbOptions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbButtons = new QWidget(lOptions);
    lbButtons->setObjectName(QStringLiteral("lbButtons"));
    auto *buttons = new QHBoxLayout(lbButtons);
    buttons->setContentsMargins(0, 4, 0, 4);
    buttons->addWidget(NewAddButton(lbButtons, QStringLiteral("btnAddOption"), FActionAddOption));
    lbButtons->setFixedHeight(40);
    options->addWidget(lbOptions);
    options->addWidget(lbButtons);
    options->addStretch(1);

    auto *values = new QVBoxLayout;
    values->setSpacing(8);
    edtOptionName = NewEditWithLabel(LayoutClient(), TrFrameProductOptions("Option name"));
    edtOptionName->setObjectName(QStringLiteral("edtOptionName"));
    edtOptionName->setReadOnly(true);
    lbValues = new QListWidget(LayoutClient());
    lbValues->setObjectName(QStringLiteral("lbValues"));
    qel::SetStyleLookup(lbValues, QStringLiteral("list.box.data"));
    values->addWidget(edtOptionName);
    values->addWidget(lbValues, 1);

    body->addWidget(lOptions);
    body->addLayout(values, 1);
    layout->addWidget(toolBar);
    layout->addLayout(body, 1);

    FitOptionsHeight();
    TListBoxHotTrack::Instance().ApplyHotTrack(lbOptions, QStringLiteral("list.item.menu.hover"),
                                               QStringLiteral("list.item.menu"));
    connect(lbOptions, &QListWidget::currentRowChanged, this,
            [this](int ARow) { OptionSelected(ARow); });
    // The callback holds a guarded pointer, so a call that comes after the frame is gone does
    // nothing.
    const QPointer<TFrameProductOptions> self(this);
    FModel->SetOnChangeData([self](void *) {
        if (self)
            self->Reload();
    });
}

TFrameProductOptions::~TFrameProductOptions()
{
    // The callback is taken off first, so the model cannot start a Reload on a frame that is being
    // destroyed. Hot tracking is removed while the list still exists, since Qt deletes the child
    // widgets only after this body has run.
    FModel->SetOnChangeData(nullptr);
    TListBoxHotTrack::Instance().Remove(lbOptions);
    FModel.reset();
}

QString TFrameProductOptions::GetViewTitle()
{
    return TrFrameProductOptions("Options");
}

void TFrameProductOptions::DoUpdateView(const TModelArgs &Args)
{
    FModel->Refresh(Args);
}

void TFrameProductOptions::Reload()
{
    // Rebuilding the list can move the keyboard focus, so the focused widget is remembered and
    // gets it back below. The guarded pointer turns null if that widget is deleted with the old
    // rows.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    {
        // Keeps clear() and the additions from calling OptionSelected for passing states. The
        // blocker ends with this block, so the setCurrentRow(0) further down does send its signal.
        const QSignalBlocker blocker(lbOptions);
        lbOptions->clear();
        TQelDataSet *data = FModel->ViewData();
        if (data && data->Active())
            for (data->First(); !data->Eof(); data->Next()) {
                TQelListBoxItem *item = TQelListBoxItem::Add(
                    lbOptions, data->FieldByName(QStringLiteral("name"))->AsString());
                // The row just added is the last one in the list. Its height must be
                // OptionItemHeight, because FitOptionsHeight multiplies by that value.
                item->SetStyleLookup(QStringLiteral("list.item.menu"));
                lbOptions->item(lbOptions->count() - 1)->setSizeHint(QSize(0, OptionItemHeight));
            }
    }
    if (focused)
        focused->setFocus();
    FitOptionsHeight();
    // An empty list has no row to select, so the name and values of the previous product are
    // cleared by a direct call with -1.
    if (lbOptions->count() > 0)
        lbOptions->setCurrentRow(0);
    else
        OptionSelected(-1);
}

void TFrameProductOptions::OptionSelected(int ARow)
{
    // For row -1 item() returns null, the name stays empty, and the method stops after clearing
    // both controls.
    QString name;
    if (QListWidgetItem *item = lbOptions->item(ARow))
        if (auto *content = qobject_cast<TQelListBoxItem *>(lbOptions->itemWidget(item)))
            name = content->Text();
    edtOptionName->setText(name);
    lbValues->clear();
    if (name.isEmpty())
        return;
    // The model gives the values as one text with commas; empty parts are dropped, so "S,M,,L"
    // makes three rows.
    for (const QString &value :
         FModel->GetValues(name).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        auto *item = new QListWidgetItem(value, lbValues);
        item->setSizeHint(QSize(0, ValueItemHeight));
    }
}

void TFrameProductOptions::FitOptionsHeight()
{
    // The list's rows plus its footer of buttons, which sits right under them.
    lbOptions->setFixedHeight(lbOptions->count() * OptionItemHeight + 4);
    // setFixedHeight resizes the list at once, so height() already gives the new value. Three
    // options make 3 * 32 + 4 = 100, and with the 40 of the button row the panel needs at least
    // 140.
    lOptions->setMinimumHeight(lbOptions->height() + lbButtons->height());
}
