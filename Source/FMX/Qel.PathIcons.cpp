#include "Qel.PathIcons.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QPainter>
#include <QStringDecoder>
#include <QSvgRenderer>

TPathIcons::TPathIcons(const QString &ARoot) : FRoot(ARoot)
{
}

TPathIcons &TPathIcons::Instance()
{
    static TPathIcons instance;
    return instance;
}

QString TPathIcons::GetPathData(const QString &AName)
{
    const QString key = AName.trimmed().toUpper();
    if (key.isEmpty())
        return QString();
    QMutexLocker lock(&FLock);
    const auto cached = FItems.constFind(key);
    if (cached != FItems.constEnd())
        return cached.value();
    // Only a plain resource name is looked up: a name with a separator must not reach
    // another folder.
    if (key.contains(QLatin1Char('/')) || key.contains(QLatin1Char('\\')) ||
        key == QLatin1String("..") || key == QLatin1String("."))
        return QString();
    bool found = false;
    const QString text = ReadText(FRoot + QLatin1Char('/') + key, found);
    if (!found)
        return QString();
    FItems.insert(key, text);
    return text;
}

int TPathIcons::CachedCount() const
{
    QMutexLocker lock(&FLock);
    return int(FItems.size());
}

QString TPathIcons::ReadText(const QString &AFileName, bool &AFound)
{
    QFile file(AFileName);
    AFound = file.open(QIODevice::ReadOnly);
    if (!AFound)
        return QString();
    const QByteArray bytes = file.readAll();
    // The file's own encoding mark decides; without one the bytes are Windows-1252.
    QString text;
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; })) {
        // Path data is ASCII, which Windows-1252 leaves as it is: no converter to open.
        text = QString::fromLatin1(bytes);
    } else {
        QStringDecoder decoder("Windows-1252");
        text = decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromLatin1(bytes);
    }
    // Read as lines and joined with line breaks: no trailing break, one kind of break. (Plain
    // replacing: a pattern would be compiled for every icon the start-up reads.)
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

namespace qel {
QString PathIconSvg(const QString &APathData, const QColor &AColor)
{
    QString escaped = APathData.toHtmlEscaped();
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><path id=\"icon\" fill=\"") %
           AColor.name(QColor::HexRgb) % QStringLiteral("\" fill-opacity=\"") %
           QString::number(AColor.alphaF(), 'g', 4) % QStringLiteral("\" d=\"") % escaped %
           QStringLiteral("\"/></svg>");
}

bool DrawPathIcon(QPainter &APainter, const QRectF &ARect, const QString &APathData,
                  const QColor &AColor)
{
    if (APathData.trimmed().isEmpty() || ARect.isEmpty())
        return false;
    QSvgRenderer renderer(PathIconSvg(APathData, AColor).toUtf8());
    if (!renderer.isValid() || !renderer.elementExists(QStringLiteral("icon")))
        return false;
    // Fit the path's own bounds, as a path shape wrapped to fit does.
    const QRectF bounds = renderer.boundsOnElement(QStringLiteral("icon"));
    if (bounds.isEmpty())
        return false;
    renderer.setViewBox(bounds);
    const qreal scale = qMin(ARect.width() / bounds.width(), ARect.height() / bounds.height());
    const QSizeF size(bounds.width() * scale, bounds.height() * scale);
    const QRectF target(ARect.center().x() - size.width() / 2,
                        ARect.center().y() - size.height() / 2, size.width(), size.height());
    renderer.render(&APainter, target);
    return true;
}

namespace {
QImage DrawnPathIcon(const QString &AName, int ASize, const QColor &AColor)
{
    const QString data = TPathIcons::Instance().GetPathData(AName);
    if (data.isEmpty() || ASize <= 0)
        return QImage();
    QImage image(ASize, ASize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!DrawPathIcon(painter, QRectF(0, 0, ASize, ASize), data, AColor))
        return QImage();
    return image;
}
} // namespace

QImage PathIconImage(const QString &AName, int ASize, const QColor &AColor)
{
    static QMutex lock;
    static QHash<QString, QImage> drawn;
    const QString key = AName.trimmed().toUpper() + u' ' + QString::number(ASize) + u' ' +
                        QString::number(quint64(AColor.rgba64()), 16);
    {
        QMutexLocker locker(&lock);
        const auto found = drawn.constFind(key);
        if (found != drawn.constEnd())
            return found.value();
    }
    const QImage image = DrawnPathIcon(AName, ASize, AColor);
    // A missing icon is not kept: one registered later is still found.
    if (!image.isNull()) {
        QMutexLocker locker(&lock);
        drawn.insert(key, image);
    }
    return image;
}
} // namespace qel
