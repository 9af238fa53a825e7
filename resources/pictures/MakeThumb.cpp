// Build-time tool: draws one 48 x 48 placeholder picture (a soft tile with an icon of the
// program's icon set on it) and saves it as PNG. Usage: qel_make_thumb ICON.svg OUT.png
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (argc != 3) {
        QTextStream(stderr) << "usage: qel_make_thumb ICON.svg OUT.png\n";
        return 2;
    }
    const QString svgFile = QString::fromLocal8Bit(argv[1]);
    const QString outFile = QString::fromLocal8Bit(argv[2]);
    QSvgRenderer renderer(svgFile);
    if (!renderer.isValid()) {
        QTextStream(stderr) << "qel_make_thumb: cannot read " << svgFile << '\n';
        return 1;
    }

    constexpr int Size = 48;
    // The icon is drawn black, then recoloured through its own alpha.
    QImage glyph(28, 28, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter p(&glyph);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, 28, 28));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(glyph.rect(), QColor(0x90, 0x99, 0xa4));
    }

    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0xdc, 0xe1, 0xe6));
        p.setBrush(QColor(0xf1, 0xf3, 0xf5));
        p.drawRoundedRect(QRectF(0.5, 0.5, Size - 1, Size - 1), 6, 6);
        p.drawImage(QPointF((Size - 28) / 2.0, (Size - 28) / 2.0), glyph);
    }
    if (!image.save(outFile, "PNG")) {
        QTextStream(stderr) << "qel_make_thumb: cannot write " << outFile << '\n';
        return 1;
    }
    return 0;
}
