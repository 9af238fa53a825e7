/*
 * Widgets that paint a shape, an SVG path or a picture from an image list, for building styles out
 * of child widgets. A shape's value has two ways in: the plain setters mark it as kept, while the
 * SetStyled setters, which the property system calls, give way to that mark. A changed value asks
 * for a repaint, and paintEvent then reads the fields. A glyph stores just an index and looks its
 * picture up in the list at each paint.
 */
#include "Qel.FMX.Objects.h"

#include <QPainter>
#include <QPen>

#include "Qel.PathIcons.h"

namespace qel {
TShape::TShape(QWidget *AParent, const QString &AName) : QWidget(AParent)
{
    setObjectName(AName);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TShape::SetFill(const QColor &AValue)
{
    // The mark is set before the comparison, so setting the value already in place still counts:
    // after SetFill(white) on a new shape, a style's green is ignored.
    FFillKept = true;
    if (FFill == AValue)
        return;
    FFill = AValue;
    update();
}

void TShape::SetStroke(const QColor &AValue)
{
    FStrokeKept = true;
    if (FStroke == AValue)
        return;
    FStroke = AValue;
    update();
}

void TShape::SetStrokeKind(TStrokeKind AValue)
{
    FStrokeKindKept = true;
    if (FStrokeKind == AValue)
        return;
    FStrokeKind = AValue;
    update();
}

void TShape::SetStyledFill(const QColor &AValue)
{
    if (!FFillKept && FFill != AValue) {
        FFill = AValue;
        update();
    }
}

void TShape::SetStyledStroke(const QColor &AValue)
{
    if (!FStrokeKept && FStroke != AValue) {
        FStroke = AValue;
        update();
    }
}

void TShape::SetStyledStrokeKind(TStrokeKind AValue)
{
    if (!FStrokeKindKept && FStrokeKind != AValue) {
        FStrokeKind = AValue;
        update();
    }
}

bool TShape::IsKept(const QByteArray &AProperty) const
{
    if (AProperty == "Fill")
        return FFillKept;
    if (AProperty == "Stroke")
        return FStrokeKept;
    if (AProperty == "StrokeKind")
        return FStrokeKindKept;
    return false;
}

// Moves the mark alone; the value stays and nothing is repainted. Clearing the mark lets the next
// styled write through, and an unknown name is ignored.
void TShape::SetKept(const QByteArray &AProperty, bool AKept)
{
    if (AProperty == "Fill")
        FFillKept = AKept;
    else if (AProperty == "Stroke")
        FStrokeKept = AKept;
    else if (AProperty == "StrokeKind")
        FStrokeKindKept = AKept;
}

void TShape::SetStrokeThickness(qreal AValue)
{
    if (qFuzzyCompare(FStrokeThickness, AValue))
        return;
    FStrokeThickness = AValue;
    update();
}

QPen TShape::StrokePen() const
{
    if (FStrokeKind == None || FStrokeThickness <= 0)
        return QPen(Qt::NoPen);
    QPen pen(FStroke, FStrokeThickness);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

TRectangle::TRectangle(QWidget *AParent, const QString &AName) : TShape(AParent, AName)
{
}

void TRectangle::SetXRadius(qreal AValue)
{
    FXRadius = AValue;
    update();
}

void TRectangle::SetYRadius(qreal AValue)
{
    FYRadius = AValue;
    update();
}

void TRectangle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen pen = StrokePen();
    // A pen is centred on its line, so without the inset half its width would fall outside the
    // widget and be cut off. With a width of 1 the inset is 0.5, and a 100 by 20 widget gets its
    // outline from (0.5, 0.5) to (99.5, 19.5).
    const qreal inset = pen.style() == Qt::NoPen ? 0 : pen.widthF() / 2;
    const QRectF rect = QRectF(this->rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(pen);
    painter.setBrush(Fill());
    painter.drawRoundedRect(rect, FXRadius, FYRadius);
}

TPath::TPath(QWidget *AParent, const QString &AName) : TShape(AParent, AName)
{
    // The styled setters replace the shape's defaults without marking them as kept, so a style
    // sheet can still change them.
    SetStyledStrokeKind(None);
    SetStyledFill(Qt::black);
}

void TPath::SetData(const QString &AValue)
{
    if (FData == AValue)
        return;
    FData = AValue;
    update();
}

void TPath::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawPathIcon(painter, QRectF(rect()), FData, Fill());
}

TImageList::TImageList(QObject *AParent) : QObject(AParent)
{
}

int TImageList::Add(const QString &AName, const QIcon &AIcon)
{
    FItems.append({AName, AIcon});
    return int(FItems.size()) - 1;
}

QIcon TImageList::Icon(int AIndex) const
{
    // An index out of range gives a null icon, which also covers the glyph's initial index of -1.
    return AIndex >= 0 && AIndex < FItems.size() ? FItems.at(AIndex).Icon : QIcon();
}

QString TImageList::Name(int AIndex) const
{
    return AIndex >= 0 && AIndex < FItems.size() ? FItems.at(AIndex).Name : QString();
}

int TImageList::IndexOf(const QString &AName) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems.at(i).Name == AName)
            return i;
    return -1;
}

TGlyph::TGlyph(QWidget *AParent, const QString &AName) : QWidget(AParent)
{
    setObjectName(AName);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TGlyph::SetImages(TImageList *AImages)
{
    FImages = AImages;
    update();
}

void TGlyph::SetImageIndex(int AIndex)
{
    FImageIndex = AIndex;
    update();
}

void TGlyph::paintEvent(QPaintEvent *)
{
    // FImages is a QPointer: it turns null when the list is destroyed first, and the glyph then
    // paints nothing.
    if (!FImages)
        return;
    const QIcon icon = FImages->Icon(FImageIndex);
    if (icon.isNull())
        return;
    QPainter painter(this);
    icon.paint(&painter, rect());
}
} // namespace qel
