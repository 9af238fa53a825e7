/*
 * Draws pictures in grid cells whose values are row keys. TCellThumb lets the base paint the bare
 * cell, asks its TColumnThumb for the picture and fits it between the margins. The column looks up
 * its thumbnail source by the grid's object name and keeps it once found, so the grid must be
 * named before it is first drawn. A finished download repaints the grid, and that paint asks for
 * the picture again.
 */
#include "Shopify.Grid.Styles.Thumb.h"

#include <cmath>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPointer>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Platform.h"
#include "Shopify.Grid.Thumbs.h"

namespace {
constexpr qreal DisabledOpacity = 0.6;

// Relies on the model's parent being the grid; without a model or a widget as parent the result is
// null.
QWidget *ColumnGrid(const TQelGridColumn *AColumn)
{
    TQelGridModel *model = AColumn->Model();
    return model ? qobject_cast<QWidget *>(model->parent()) : nullptr;
}
} // namespace

TColumnThumb::TColumnThumb(QObject *AParent) : TQelGridColumn(AParent)
{
    SetReadOnly(true);
}

TColumnThumb::~TColumnThumb()
{
    FGridThumbs.reset();
}

IGridThumbsItem *TColumnThumb::GridThumbs()
{
    if (FGridThumbs)
        return FGridThumbs.get();
    QWidget *grid = ColumnGrid(this);
    std::shared_ptr<IGridThumbsManager> manager;
    if (!grid || !PlatformServiceSupports<IGridThumbsManager>(manager))
        return nullptr;
    FGridThumbs = manager->FindItem(grid->objectName());
    // A finished download repaints the grid, unless the source already tells someone else.
    if (auto *item = dynamic_cast<TGridThumbsItem *>(FGridThumbs.get());
        item && !item->OnChange()) {
        // The source is shared and can outlive the grid; the guard is then null and the handler
        // does nothing.
        QPointer<QWidget> guard(grid);
        item->SetOnChange([guard](const TShopifyID &) {
            if (auto *view = qobject_cast<QAbstractItemView *>(guard.data()))
                view->viewport()->update();
        });
    }
    return FGridThumbs.get();
}

const QImage *TColumnThumb::Picture(const QVariant &AValue, QImage &AHolder)
{
    if (AValue.canConvert<QImage>() && AValue.typeId() == QMetaType::QImage) {
        // The copy goes into the caller's AHolder because the returned pointer must outlive this
        // method. For a key the pointer comes from the source and AHolder stays untouched.
        AHolder = AValue.value<QImage>();
        return &AHolder;
    }
    const QString key = AValue.toString().trimmed();
    if (key.isEmpty())
        return nullptr;
    IGridThumbsItem *thumbs = GridThumbs();
    return thumbs ? thumbs->GetThumb(key) : nullptr;
}

QRectF TCellThumb::FitRect(const QSizeF &APicture, const QRectF &ACell, qreal AScale)
{
    if (APicture.isEmpty() || ACell.isEmpty())
        return {};
    // Small pictures are enlarged too. A 200x100 picture in a 50x50 cell at 0,0 becomes 50x25,
    // from y 12.5 to 37.5; at scale 1 the edges snap to 13 and 38, at scale 2 they stay, being
    // whole device pixels already.
    const QSizeF fitted = APicture.scaled(ACell.size(), Qt::KeepAspectRatio);
    QRectF rect(QPointF(0, 0), fitted);
    rect.moveCenter(ACell.center());
    const qreal scale = AScale > 0 ? AScale : 1;
    auto snap = [scale](qreal AValue) { return std::round(AValue * scale) / scale; };
    return QRectF(QPointF(snap(rect.left()), snap(rect.top())),
                  QPointF(snap(rect.right()), snap(rect.bottom())));
}

void TCellThumb::initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const
{
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    AOption->text.clear();
    AOption->features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    AOption->icon = QIcon();
}

void TCellThumb::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                       const QModelIndex &AIndex) const
{
    // The base fills the option from the index again, through the override above.
    QStyledItemDelegate::paint(APainter, AOption, AIndex);
    auto *model = qobject_cast<const TQelGridModel *>(AIndex.model());
    auto *column = model ? qobject_cast<TColumnThumb *>(model->Column(AIndex.column())) : nullptr;
    const QVariant value = AIndex.data(Qt::DisplayRole);
    if (!column || AOption.rect.width() <= 1 || AOption.rect.height() <= 0)
        return;
    QImage holder;
    const QImage *picture = column->Picture(value, holder);
    if (!picture || picture->isNull())
        return;
    const QRectF cell = QRectF(AOption.rect).marginsRemoved(column->CellMargins());
    const qreal scale = AOption.widget ? AOption.widget->devicePixelRatioF() : 1;
    const QRectF target = FitRect(picture->size(), cell, scale);
    // Happens when the margins use up the cell or when rounding collapses a very thin picture.
    if (target.isEmpty())
        return;
    APainter->save();
    qreal opacity = APainter->opacity();
    // Multiplied, so an opacity already set on the painter still counts: 0.5 becomes 0.3.
    if (!column->Enabled())
        opacity *= DisabledOpacity;
    APainter->setOpacity(opacity);
    APainter->setRenderHint(QPainter::SmoothPixmapTransform);
    APainter->drawImage(target, *picture);
    APainter->restore();
}

namespace qel {
void RegisterGridThumbClasses()
{
    TClassRegistry &registry = TClassRegistry::Instance();
    registry.Register<TColumnThumb>(QStringLiteral("ColumnThumb"));
    registry.Register<TCellThumb>(QStringLiteral("TCellThumb"));
}
} // namespace qel
