/*
 * Shows fields as checkable list rows under bold group rows and reports the names of the checked
 * ones. The list items hold the whole state: a role marks group rows, Qt::UserRole carries the
 * field name, and the item flags decide whether a row may change. Groups have no link to their
 * fields; a group is the run of rows after its header, so the order of the AddGroup and AddFeild
 * calls defines it. Changes made by the user or by code reach the footer through itemChanged, and
 * it is recounted from the list each time.
 */
#include "Frame.Fields.Selector.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Qel.PathIcons.h"

namespace {
constexpr int KItemHeight = 30;
// Marks header rows. It sits one above Qt::UserRole, which holds the field name, so the two values
// don't overwrite each other.
constexpr int KGroupHeaderRole = Qt::UserRole + 1;

QString TrFrameFieldsSelector(const char *AText)
{
    return QCoreApplication::translate("TFrameFieldsSelector", AText);
}
} // namespace

TFrameFieldsSelector::TFrameFieldsSelector(QWidget *AParent) : QWidget(AParent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("ToolBarFields"));
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    connect(AddToolButton(toolbar, QStringLiteral("ButtonSelFields"),
                          TrFrameFieldsSelector("Check"), QStringLiteral("path_check")),
            &QToolButton::clicked, this, [this] { CheckSelected(true); });
    connect(AddToolButton(toolbar, QStringLiteral("ButtonUnSelFields"),
                          TrFrameFieldsSelector("Uncheck"), QStringLiteral("path_uncheck")),
            &QToolButton::clicked, this, [this] { CheckSelected(false); });
    connect(AddToolButton(toolbar, QStringLiteral("ButtonSelAllFields"),
                          TrFrameFieldsSelector("Check All"), QStringLiteral("path_check_all")),
            &QToolButton::clicked, this, [this] { CheckAll(true); });
    connect(AddToolButton(toolbar, QStringLiteral("ButtonUnSelAllFields"),
                          TrFrameFieldsSelector("Unckeck All"), QStringLiteral("path_uncheck_all")),
            &QToolButton::clicked, this, [this] { CheckAll(false); });
    bar->addStretch();
    layout->addWidget(toolbar);

    FListBoxFields = new QListWidget(this);
    FListBoxFields->setObjectName(QStringLiteral("ListBoxFields"));
    // Lets several rows be highlighted at once, which is what CheckSelected works on; highlighting
    // and checking are separate states.
    FListBoxFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FListBoxFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    qel::SetStyleLookup(FListBoxFields, QStringLiteral("listboxfields"));
    layout->addWidget(FListBoxFields, 1);
    connect(FListBoxFields, &QListWidget::itemDoubleClicked, this,
            &TFrameFieldsSelector::ItemDoubleClicked);
    // UpdateFooter writes to FFooter, which is created just below. The list is still empty here,
    // so no itemChanged can arrive before the label exists.
    connect(FListBoxFields, &QListWidget::itemChanged, this, [this] { UpdateFooter(); });

    FFooter = new QLabel(this);
    FFooter->setObjectName(QStringLiteral("lbFooter"));
    layout->addWidget(FFooter);
    UpdateFooter();
}

QToolButton *TFrameFieldsSelector::AddToolButton(QWidget *ABar, const QString &AName,
                                                 const QString &AText, const QString &AIcon)
{
    auto *button = new QToolButton(ABar);
    button->setObjectName(AName);
    button->setText(AText);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QImage icon = qel::PathIconImage(AIcon, 16, QColor(0x4A, 0x55, 0x60));
    // A missing icon leaves a button with its text alone.
    if (!icon.isNull())
        button->setIcon(QIcon(QPixmap::fromImage(icon)));
    // Keeps the keyboard focus in the list when a tool button is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    ABar->layout()->addWidget(button);
    return button;
}

QListWidgetItem *TFrameFieldsSelector::AddGroup(const QString &ATitle)
{
    auto *item = new QListWidgetItem(ATitle, FListBoxFields);
    item->setData(KGroupHeaderRole, true);
    // Enabled, so that a double click reaches ItemDoubleClicked, but neither selectable nor
    // checkable, so a header can't be highlighted or ticked.
    item->setFlags(Qt::ItemIsEnabled);
    item->setSizeHint(QSize(0, KItemHeight));
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    return item;
}

QListWidgetItem *TFrameFieldsSelector::AddFeild(const QString &ATitle, const QString &AFieldName)
{
    // ATitle is the lookup key for the translation, so callers pass the source text, not a
    // translated one. The item is created without a list and joins it only when complete.
    auto *item = new QListWidgetItem(
        QCoreApplication::translate("TFrameFieldsSelector", ATitle.toUtf8().constData()));
    item->setData(Qt::UserRole, AFieldName);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    item->setSizeHint(QSize(0, KItemHeight));
    FListBoxFields->addItem(item);
    // Setting up an item outside the list emits no itemChanged, so the new checked field has to be
    // counted here.
    UpdateFooter();
    return item;
}

bool TFrameFieldsSelector::IsGroupHeader(const QListWidgetItem *AItem)
{
    return AItem->data(KGroupHeaderRole).toBool();
}

bool TFrameFieldsSelector::IsChangeable(const QListWidgetItem *AItem)
{
    // Accepts null and answers false. A field whose ItemIsEnabled flag was cleared keeps its check
    // state through toggling, CheckSelected and CheckAll.
    return AItem && !IsGroupHeader(AItem) && (AItem->flags() & Qt::ItemIsEnabled);
}

void TFrameFieldsSelector::Toggle(QListWidgetItem *AItem)
{
    if (IsChangeable(AItem))
        AItem->setCheckState(AItem->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

QStringList TFrameFieldsSelector::Selected() const
{
    QStringList fields;
    for (int i = 0; i < FListBoxFields->count(); ++i) {
        const QListWidgetItem *item = FListBoxFields->item(i);
        // The enabled flag is not looked at, so a disabled field that is checked is still
        // returned.
        if (!IsGroupHeader(item) && item->checkState() == Qt::Checked)
            fields << item->data(Qt::UserRole).toString();
    }
    return fields;
}

void TFrameFieldsSelector::ItemDoubleClicked(QListWidgetItem *AItem)
{
    if (!AItem)
        return;
    if (!IsGroupHeader(AItem)) {
        Toggle(AItem);
        return;
    }
    // Walks from the row after the header to the next header or the end of the list. Each field is
    // inverted on its own: checked, unchecked, checked becomes unchecked, checked, unchecked.
    for (int i = FListBoxFields->row(AItem) + 1; i < FListBoxFields->count(); ++i) {
        QListWidgetItem *item = FListBoxFields->item(i);
        if (IsGroupHeader(item))
            break;
        Toggle(item);
    }
}

void TFrameFieldsSelector::CheckSelected(bool AChecked)
{
    for (QListWidgetItem *item : FListBoxFields->selectedItems())
        if (IsChangeable(item))
            item->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
    UpdateFooter();
}

void TFrameFieldsSelector::CheckAll(bool AChecked)
{
    for (int i = 0; i < FListBoxFields->count(); ++i)
        if (QListWidgetItem *item = FListBoxFields->item(i); IsChangeable(item))
            item->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
    UpdateFooter();
}

void TFrameFieldsSelector::UpdateFooter()
{
    // Counts afresh instead of keeping a running number, so it is right whatever changed the
    // items. Disabled checked fields count too, in line with Selected.
    int checked = 0;
    for (int i = 0; i < FListBoxFields->count(); ++i) {
        const QListWidgetItem *item = FListBoxFields->item(i);
        if (!IsGroupHeader(item) && item->checkState() == Qt::Checked)
            ++checked;
    }
    // The placeholder is replaced as plain text, so a translation must keep "%d"; with three
    // checked fields the source text gives "3 selected".
    FFooter->setText(TrFrameFieldsSelector("%d selected")
                         .replace(QLatin1String("%d"), QString::number(checked)));
}
