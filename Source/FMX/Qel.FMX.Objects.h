#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// The framework's shape and image objects that styles are built from. A style part is a child
// widget with the part's object name ("background", "border", "ImgPath", "glyphstyle");
// colours and kinds are properties the style sheet can set ("qproperty-Fill: #2e7d32;").
namespace qel {
// A shape: a fill and a stroke. The style sheet sets them through the properties each time the
// shape is polished (also when it moves to another parent); a value the program set itself
// (SetFill, SetStroke, SetStrokeKind, or style data) stays and the style's is ignored.
class TShape : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor Fill READ Fill WRITE SetStyledFill)
    Q_PROPERTY(QColor Stroke READ Stroke WRITE SetStyledStroke)
    Q_PROPERTY(TStrokeKind StrokeKind READ StrokeKind WRITE SetStyledStrokeKind)
    Q_PROPERTY(qreal StrokeThickness READ StrokeThickness WRITE SetStrokeThickness)

public:
    enum TStrokeKind
    {
        None,
        Solid
    };
    Q_ENUM(TStrokeKind)

    explicit TShape(QWidget *AParent = nullptr, const QString &AName = QString());

    QColor Fill() const { return FFill; }
    void SetFill(const QColor &AValue);
    QColor Stroke() const { return FStroke; }
    void SetStroke(const QColor &AValue);
    TStrokeKind StrokeKind() const { return FStrokeKind; }
    void SetStrokeKind(TStrokeKind AValue);
    qreal StrokeThickness() const { return FStrokeThickness; }
    void SetStrokeThickness(qreal AValue);

    // The style's values, ignored once the program has set its own.
    void SetStyledFill(const QColor &AValue);
    void SetStyledStroke(const QColor &AValue);
    void SetStyledStrokeKind(TStrokeKind AValue);
    // Whether the program's value of the property (Fill, Stroke, StrokeKind) is kept against
    // the style's.
    bool IsKept(const QByteArray &AProperty) const;
    void SetKept(const QByteArray &AProperty, bool AKept);

protected:
    // The pen of the stroke, or no pen when the stroke kind is None.
    QPen StrokePen() const;

private:
    QColor FFill = Qt::white;
    QColor FStroke = Qt::black;
    TStrokeKind FStrokeKind = Solid;
    qreal FStrokeThickness = 1;
    bool FFillKept = false;
    bool FStrokeKept = false;
    bool FStrokeKindKept = false;
};

// A rectangle with optional round corners.
class TRectangle : public TShape
{
    Q_OBJECT
    Q_PROPERTY(qreal XRadius READ XRadius WRITE SetXRadius)
    Q_PROPERTY(qreal YRadius READ YRadius WRITE SetYRadius)

public:
    explicit TRectangle(QWidget *AParent = nullptr, const QString &AName = QString());

    qreal XRadius() const { return FXRadius; }
    void SetXRadius(qreal AValue);
    qreal YRadius() const { return FYRadius; }
    void SetYRadius(qreal AValue);

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    qreal FXRadius = 0;
    qreal FYRadius = 0;
};

// A path from SVG path data, filled and fitted into the widget (the path icons' part
// "ImgPath").
class TPath : public TShape
{
    Q_OBJECT
    Q_PROPERTY(QString Data READ Data WRITE SetData)

public:
    explicit TPath(QWidget *AParent = nullptr, const QString &AName = QString());

    QString Data() const { return FData; }
    void SetData(const QString &AValue);

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    QString FData;
};

// A list of named pictures, each possibly in several sizes.
class TImageList final : public QObject
{
    Q_OBJECT

public:
    explicit TImageList(QObject *AParent = nullptr);

    int Add(const QString &AName, const QIcon &AIcon);
    int Count() const { return int(FItems.size()); }
    QIcon Icon(int AIndex) const;
    QString Name(int AIndex) const;
    // The index of the first picture with that name; -1 when none.
    int IndexOf(const QString &AName) const;

private:
    struct TItem
    {
        QString Name;
        QIcon Icon;
    };
    QList<TItem> FItems;
};

// A picture of an image list by index (the window border's "glyphstyle").
class TGlyph : public QWidget
{
    Q_OBJECT

public:
    explicit TGlyph(QWidget *AParent = nullptr, const QString &AName = QString());

    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *AImages);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AIndex);

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    QPointer<TImageList> FImages;
    int FImageIndex = -1;
};
} // namespace qel
