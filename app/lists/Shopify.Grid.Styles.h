#pragma once

#include <QColor>
#include <QStyledItemDelegate>

#include "Qel.FMX.Grid.h"

// The product-status column: the status's display form in its colour (grey for archived, blue
// for a draft, green otherwise). Its cell is the class registered as "TCellStatus".
class TColumnStatus : public TStringColumn
{
    Q_OBJECT

public:
    using TStringColumn::TStringColumn;
    QAbstractItemDelegate *CreateCell(QObject *AParent) const override;

    static QColor StatusColor(const QString &AStatus);
};

class TCellStatus : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TCellStatus(QObject *AParent = nullptr) : QStyledItemDelegate(AParent) {}

protected:
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override;
};

namespace qel {
// Registers the status column under the style name "ColumnStatus" and its cell.
void RegisterGridStylesClasses();
} // namespace qel
