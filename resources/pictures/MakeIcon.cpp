// Build-time tool: draws one icon of the program's icon set as a square PNG of the given size,
// in the ink colour on a transparent ground. Usage: qel_make_icon ICON.svg OUT.png SIZE
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (argc != 4) {
        QTextStream(stderr) << "usage: qel_make_icon ICON.svg OUT.png SIZE\n";
        return 2;
    }
    const QString svgFile = QString::fromLocal8Bit(argv[1]);
    const QString outFile = QString::fromLocal8Bit(argv[2]);
    bool sizeOk = false;
    const int size = QString::fromLocal8Bit(argv[3]).toInt(&sizeOk);
    QSvgRenderer renderer(svgFile);
    if (!sizeOk || size <= 0 || !renderer.isValid()) {
        QTextStream(stderr) << "qel_make_icon: cannot draw " << svgFile << " at " << argv[3]
                            << '\n';
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, size, size));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), QColor(0x1f, 0x29, 0x33));
    }
    if (!image.save(outFile, "PNG")) {
        QTextStream(stderr) << "qel_make_icon: cannot write " << outFile << '\n';
        return 1;
    }
    return 0;
}
