/*
 * Shows a product status as its display text, in a colour chosen by the status. The delegate
 * passes the cell's value through TShopifyProductStatusHelper for the text and asks TColumnStatus
 * for the colour.
 */
#include "Shopify.Grid.Styles.h"

#include "Qel.FMX.ClassRegistry.h"
#include "Shopify.Types.h"

QAbstractItemDelegate *TColumnStatus::CreateCell(QObject *AParent) const
{
    // The cell registered by name, as the base column does it.
    return TQelGridColumn::CreateCell(AParent);
}

QColor TColumnStatus::StatusColor(const QString &AStatus)
{
    const QString status = TShopifyProductStatusHelper::FromText(AStatus);
    if (status == qel::ProductStatusArchived)
        return QColor(0x65, 0x76, 0x7C);
    if (status == qel::ProductStatusDraft)
        return QColor(0x10, 0x83, 0xEE);
    // Everything neither archived nor draft ends here, so a newly added status would look like an
    // active one.
    return QColor(0x00, 0xA3, 0x7D);
}

void TCellStatus::initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const
{
    // The base goes first, since it fills the text and alignment that are replaced below.
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    const QString status = AIndex.data(Qt::DisplayRole).toString();
    AOption->displayAlignment = Qt::AlignLeading | Qt::AlignVCenter;
    AOption->text =
        TShopifyProductStatusHelper::DisplayText(TShopifyProductStatusHelper::FromText(status));
    const QColor color = TColumnStatus::StatusColor(status);
    AOption->palette.setColor(QPalette::Text, color);
    // Selected cells are drawn with HighlightedText, so both roles are needed to keep the colour
    // under a selection.
    AOption->palette.setColor(QPalette::HighlightedText, color);
}

namespace qel {
void RegisterGridStylesClasses()
{
    TClassRegistry &registry = TClassRegistry::Instance();
    registry.Register<TColumnStatus>(QStringLiteral("ColumnStatus"));
    registry.Register<TCellStatus>(QStringLiteral("TCellStatus"));
}
} // namespace qel
