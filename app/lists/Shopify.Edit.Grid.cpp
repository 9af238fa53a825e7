/*
 * Builds a keyed vertical grid, applies the caller's look to it and hands it back without rows.
 */
#include "Shopify.Edit.Grid.h"

#include "Qel.FMX.VerticalGrid.h"

namespace qel {
TQelKeyVerticalGrid *NewRecordGrid(QWidget *AParent, const QString &AName,
                                   const TRecordGridLook &ALook)
{
    auto *grid = new TQelKeyVerticalGrid(AParent);
    grid->setObjectName(AName);
    grid->SetShowDetails(true);
    grid->SetRowAutoHeight(true);
    grid->SetRowMinHeight(ALook.RowMinHeight);
    grid->SetNamesColumnWidth(ALook.NamesColumnWidth);
    grid->SetNamesColumnMinWidth(ALook.NamesColumnMinWidth);
    // Otherwise the grid keeps the height behaviour and scroll bar policy it was constructed with.
    if (ALook.AutoHeight) {
        grid->SetAutoHeigth(true);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return grid;
}
} // namespace qel
