// Build-time tool: draws the setup program's pictures, the welcome logo and the promotion
// banners, and saves them as PNG. Usage: make_setup_pictures ICON.svg OUTDIR
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

namespace {
struct TBanner
{
    const char *Name;
    int Height;
    const char *Title;
    const char *Line;
    QRgb From;
    QRgb To;
};

const TBanner KBanners[] = {
    // The welcome page's heading is the window's own label over the empty title line.
    {"WELCOME", 135, "", "Your store's catalogue on your own computer", 0xff1e8e5a, 0xff14532d},
    {"PROMO_1", 185, "Edit hundreds of products at once",
     "The mass changer sets, raises and replaces in one go", 0xff1e8e5a, 0xff0f766e},
    {"PROMO_2", 185, "Works while you are offline",
     "A local copy of your catalogue, always at hand", 0xff0f766e, 0xff1e3a5f},
    {"PROMO_3", 185, "Export to CSV in seconds",
     "Products and variants, your columns, your delimiter", 0xff1e3a5f, 0xff4c1d95},
    {"PROMO_4", 185, "Media made easy", "Drag pictures in, remove them, download them", 0xff4c1d95,
     0xff9d174d},
    {"PROMO_5", 185, "Inventory at every location", "Adjust quantities where your stock really is",
     0xff9d174d, 0xff1e8e5a},
};

QImage Draw(const TBanner &ABanner, QSvgRenderer &AIcon)
{
    QImage image(640, ABanner.Height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, image.width(), image.height());
    fill.setColorAt(0, QColor::fromRgba(ABanner.From));
    fill.setColorAt(1, QColor::fromRgba(ABanner.To));
    p.fillRect(image.rect(), fill);
    // A soft circle behind the icon.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    const int circle = ABanner.Height - 40;
    p.drawEllipse(QRect(36, 20, circle, circle));
    QImage glyph(circle - 36, circle - 36, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter g(&glyph);
        AIcon.render(&g);
        g.setCompositionMode(QPainter::CompositionMode_SourceIn);
        g.fillRect(glyph.rect(), Qt::white);
    }
    p.drawImage(36 + 18, 20 + 18, glyph);

    const int textLeft = 36 + circle + 28;
    const QRect textArea(textLeft, 0, image.width() - textLeft - 24, image.height());
    const int middle = image.height() / 2;
    QFont title(QStringLiteral("Segoe UI"));
    title.setBold(true);
    // The headline takes one line: the largest size up to 28 pixels that fits.
    for (int size = 28; size > 12; --size) {
        title.setPixelSize(size);
        if (QFontMetrics(title).horizontalAdvance(QString::fromUtf8(ABanner.Title)) <=
            textArea.width())
            break;
    }
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(textArea.left(), 0, textArea.width(), middle - 2),
               Qt::AlignLeft | Qt::AlignBottom, QString::fromUtf8(ABanner.Title));
    QFont line(QStringLiteral("Segoe UI"));
    line.setPixelSize(15);
    p.setFont(line);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(QRect(textArea.left(), middle + 8, textArea.width(), middle - 8),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromUtf8(ABanner.Line));
    return image;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: make_setup_pictures ICON.svg OUTDIR\n";
        return 2;
    }
    QSvgRenderer icon(QString::fromLocal8Bit(argv[1]));
    if (!icon.isValid()) {
        QTextStream(stderr) << "make_setup_pictures: cannot read " << argv[1] << '\n';
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (const TBanner &banner : KBanners)
        if (!Draw(banner, icon)
                 .save(out.filePath(QString::fromLatin1(banner.Name) + QStringLiteral(".png")))) {
            QTextStream(stderr) << "make_setup_pictures: cannot write " << banner.Name << '\n';
            return 1;
        }
    return 0;
}
