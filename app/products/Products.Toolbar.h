#pragma once

#include <QIcon>

class QLabel;
class QMenu;
class QObject;
class QString;
class QToolButton;
class QWidget;
class TQelCheckBox;
class TQelMultiView;

namespace qel {

// The footer under the products grid, left to right: the tick of every row, the count of the
// ticked ones, the button of more actions and, at the right end, the place of the pagination.
struct TProductsFooter
{
    QWidget *Footer = nullptr;
    TQelCheckBox *CheckBoxSel = nullptr;
    QLabel *LbFooter = nullptr;
    QToolButton *ButtonMoreActions = nullptr;
    QWidget *Pagination = nullptr;
    // Popped up by the more actions button.
    QMenu *PopupMenu = nullptr;
};

// An icon of the products list's tool bar, drawn from the path icon AName.
QIcon ProductsToolIcon(const QString &AName);
// The tool bar of the header: a button for each of the list's actions, which are the direct
// children of AActions found by their names.
QWidget *CreateProductsToolBar(QWidget *AParent, const QObject &AActions);
// The footer; its menu is a child of AActions and triggers the actions found there.
TProductsFooter CreateProductsFooter(QWidget *AParent, QWidget *AActions);
// The drawer of the products filter, AWidth wide, over AOwner; its panel's shadow stays off
// until the filter in it is shown.
TQelMultiView *CreateFilterDrawer(QWidget *AOwner, int AWidth);

} // namespace qel
