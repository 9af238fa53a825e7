#pragma once

#include <memory>

#include <QStyledItemDelegate>

#include "Qel.FMX.Grid.h"

class IGridThumbsItem;
class QImage;

// The thumbnail column of the products, variants and collections grids: the cell value is a
// row key whose picture the grid's thumbnail source hands out (or a picture itself). The source
// is the one registered under the grid's object name, looked up at drawing until found. Its
// cell is the class registered as "TCellThumb".
class TColumnThumb : public TQelGridColumn
{
    Q_OBJECT

public:
    explicit TColumnThumb(QObject *AParent = nullptr);
    ~TColumnThumb() override;

    // The grid's thumbnail source; nullptr without a grid or a registered source.
    IGridThumbsItem *GridThumbs();
    // The picture of a cell value; nullptr when there is none to draw.
    const QImage *Picture(const QVariant &AValue, QImage &AHolder);

private:
    std::shared_ptr<IGridThumbsItem> FGridThumbs;
};

class TCellThumb : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TCellThumb(QObject *AParent = nullptr) : QStyledItemDelegate(AParent) {}
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
               const QModelIndex &AIndex) const override;

    // The picture's rectangle fitted into ACell keeping its proportions, centred, on whole
    // device pixels of AScale.
    static QRectF FitRect(const QSizeF &APicture, const QRectF &ACell, qreal AScale);

protected:
    // The cell's background only: the value is a row key, never shown as text.
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override;
};

namespace qel {
// Registers the thumbnail column under the style name "ColumnThumb" and its cell.
void RegisterGridThumbClasses();
} // namespace qel
