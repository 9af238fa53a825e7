/*
 * Builds the widgets around the products grid: the tool bar, the footer with its menu, and the
 * filter drawer. Buttons and menu items carry no logic of their own; they look up an existing
 * QAction by object name and pass clicks on to it. The actions must therefore be created and named
 * before the tool bar or the footer is built. The widgets belong to the Qt parents passed in, and
 * the footer's parts are returned as plain pointers.
 */
#include "Products.Toolbar.h"

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "Qel.FMX.Objects.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.PathIcons.h"
#include "Shopify.FMX.Classes.h"

namespace qel {
namespace {
// Looks at direct children alone, so an action of the same name deeper in the tree is not found.
// The result is null for an unknown name, and the callers use it at once, so the names in the
// tables below must match the actions' object names.
QAction *FindToolAction(const QObject &AActions, const char *AName)
{
    return AActions.findChild<QAction *>(QString::fromLatin1(AName), Qt::FindDirectChildrenOnly);
}

// A menu item that triggers the action AName of AActions under the action's own caption.
void AddActionItem(QMenu *AMenu, const QObject &AActions, const char *AName, const char *AItemName)
{
    // The item takes a copy of the caption as it is now; a later change of the action's text or
    // enabled state does not reach the item. Triggering a disabled action does nothing, so the
    // action still decides whether the command runs.
    QAction *action = FindToolAction(AActions, AName);
    QAction *item = AMenu->addAction(action->text());
    item->setObjectName(QString::fromLatin1(AItemName));
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
}
} // namespace

QIcon ProductsToolIcon(const QString &AName)
{
    return QIcon(QPixmap::fromImage(PathIconImage(AName, 16, QColor(0x4A, 0x5A, 0x66))));
}

QWidget *CreateProductsToolBar(QWidget *AParent, const QObject &AActions)
{
    auto *bar = new QWidget(AParent);
    bar->setObjectName(QStringLiteral("ToolBarMain"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Pairs of button name and action name; their order here is the order on the bar from left to
    // right.
    const std::pair<const char *, const char *> buttons[] = {
        {"btnFilter", "aFilter"},
        {"btnMassVariants", "aMassChangerVariants"},
        {"btnMassChanger", "aMassChanger"},
        {"btnExport", "aExport"},
        {"btnRefresh", "ActionRefresh"},
        {"btnAddProduct", "aAddProduct"},
        {"btnDeleteProduct", "aDeleteProducts"}};
    for (const auto &[name, action] : buttons) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(name));
        QAction *tool = FindToolAction(AActions, action);
        // The default action supplies the button's text, icon and enabled state, so the list
        // changes a button by changing its action.
        button->setDefaultAction(tool);
        // A button without an icon keeps no room for one, so its caption fits.
        button->setToolButtonStyle(tool->icon().isNull() ? Qt::ToolButtonTextOnly
                                                         : Qt::ToolButtonTextBesideIcon);
        button->setFixedHeight(32);
        SetStyleLookup(button, QStringLiteral("button.toolbar"));
        row->addWidget(button);
    }
    return bar;
}

TProductsFooter CreateProductsFooter(QWidget *AParent, QWidget *AActions)
{
    TProductsFooter parts;
    parts.Footer = new QWidget(AParent);
    parts.Footer->setObjectName(QStringLiteral("lFooter"));
    parts.Footer->setFixedHeight(44);
    auto *row = new QHBoxLayout(parts.Footer);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(8);
    parts.CheckBoxSel = new TQelCheckBox(parts.Footer);
    parts.CheckBoxSel->setObjectName(QStringLiteral("CheckBoxSel"));
    parts.CheckBoxSel->SetAllowGrayed(true);
    parts.LbFooter = new QLabel(parts.Footer);
    parts.LbFooter->setObjectName(QStringLiteral("lbFooter"));
    QToolButton *more = parts.ButtonMoreActions = new QToolButton(parts.Footer);
    more->setObjectName(QStringLiteral("ButtonMoreActions"));
    more->setToolTip(QCoreApplication::translate("TChildProducts", "More actions"));
    more->setIcon(ProductsToolIcon(QStringLiteral("PATH_ELLIPSED")));
    more->setText(QString());
    more->setAutoRaise(true);
    // Starts hidden; whoever holds the returned parts decides when to show it.
    more->hide();
    parts.Pagination = new QWidget(parts.Footer);
    parts.Pagination->setObjectName(QStringLiteral("lPagination"));
    // An empty layout, ready for the pagination to be added to it later.
    auto *place = new QVBoxLayout(parts.Pagination);
    place->setContentsMargins(0, 0, 0, 0);
    row->addWidget(parts.CheckBoxSel);
    row->addWidget(parts.LbFooter);
    row->addWidget(more);
    row->addStretch(1);
    row->addWidget(parts.Pagination);

    // The menu is owned by AActions rather than by the footer, although the footer's button opens
    // it.
    QMenu *menu = parts.PopupMenu = new QMenu(AActions);
    menu->setObjectName(QStringLiteral("PopupMenuProducts"));
    AddActionItem(menu, *AActions, "aDeleteProducts", "miDeleteProducts");
    AddActionItem(menu, *AActions, "aMassChanger", "miMassChanger");
    // The menu is the context object of the connection, so the connection ends with the menu and a
    // later click cannot reach a deleted one.
    QObject::connect(more, &QToolButton::clicked, menu,
                     [menu, more] { menu->popup(more->mapToGlobal(more->rect().bottomRight())); });
    return parts;
}

TQelMultiView *CreateFilterDrawer(QWidget *AOwner, int AWidth)
{
    auto *drawer = new TQelMultiView(AOwner);
    drawer->setObjectName(QStringLiteral("MultiViewFilter"));
    drawer->SetMode(TQelMultiView::TDrawerMode::Push);
    drawer->SetMasterWidth(AWidth);
    QWidget *master = drawer->MasterPanel();
    SetStyleLookup(master, QStringLiteral("multi.view.filter"));
    auto *shadow = new QGraphicsDropShadowEffect(master);
    QColor color(0x23, 0x38, 0x4A);
    color.setAlphaF(0.24);
    shadow->setColor(color);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 0);
    shadow->setEnabled(false);
    // The panel takes ownership of the effect, so it must not be deleted elsewhere.
    master->setGraphicsEffect(shadow);
    return drawer;
}

} // namespace qel
