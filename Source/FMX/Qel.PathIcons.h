#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QString>

class QPainter;

// The program's vector icons: SVG path texts kept as resources named "PATH_" plus the icon
// name (":/pathicons/PATH_ADD"). Callers pass the full resource name ("PATH_ADD", in any
// letter case). Texts are read once and kept for the whole run; a missing icon is not cached,
// so an icon registered later is still found.
class TPathIcons final
{
public:
    // The resource folder the program's icons live in.
    static QString DefaultRoot() { return QStringLiteral(":/pathicons"); }

    // A cache over another folder of path files (tests use a temporary folder).
    explicit TPathIcons(const QString &ARoot = DefaultRoot());
    Q_DISABLE_COPY_MOVE(TPathIcons)

    // The program's one cache over its resources.
    static TPathIcons &Instance();

    // The path text of the icon; empty for an empty name or a missing icon.
    QString GetPathData(const QString &AName);

    // How many icon texts are cached.
    int CachedCount() const;

private:
    static QString ReadText(const QString &AFileName, bool &AFound);

    QString FRoot;
    mutable QMutex FLock;
    QHash<QString, QString> FItems;
};

namespace qel {
// An SVG document that draws the path filled with the colour.
QString PathIconSvg(const QString &APathData, const QColor &AColor);

// Draws the path fitted into the rectangle (keeping its proportions, centred). False when
// the path text is empty or not a path QtSvg can draw.
bool DrawPathIcon(QPainter &APainter, const QRectF &ARect, const QString &APathData,
                  const QColor &AColor);

// The icon of that resource name drawn into a transparent square picture; a null picture for
// a missing icon. Each name, size and colour is drawn once and the picture kept for the run
// (buttons ask again whenever their style changes).
QImage PathIconImage(const QString &AName, int ASize, const QColor &AColor);
} // namespace qel
