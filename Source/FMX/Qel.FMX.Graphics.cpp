/*
 * Decides the application's default font, makes picture thumbnails and reads the program's picture
 * resources. A font family or size is taken from the settings file first, then from the value set
 * in the program, then from the service that was in place before. The installed service, the two
 * set values and the saved font are shared globals without a lock, so they belong to the main
 * thread; the thumbnail loader uses none of them. The icon engine forwards each request to the
 * icon its descendant makes for the mode.
 */
#include "Qel.FMX.Graphics.h"

#include <cmath>

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

#include "Qel.ProgramSettings.h"

namespace {
// Main-thread state of the font settings and services.
QString GFamily;
float GSize = 0;
std::shared_ptr<IFMXSystemFontService> GPreviousFonts;
std::shared_ptr<IFMXSystemFontService> GCurrentFonts;
QFont GPreviousFont;
bool GFontsInstalled = false;

void ApplyApplicationFont()
{
    if (GFontsInstalled && qGuiApp)
        QGuiApplication::setFont(qel::DefaultFont());
}
} // namespace

TFontService::TFontService(std::shared_ptr<IFMXSystemFontService> APrevious)
    : FPrevious(std::move(APrevious))
{
}

QString TFontService::GetDefaultFontFamilyName()
{
    // An empty entry in the settings file counts as no entry.
    QString family = qel::ProgramSettings::Text(QStringLiteral("Font/Family")).trimmed();
    if (family.isEmpty())
        family = GFamily.trimmed();
    if (!family.isEmpty())
        return family;
    return FPrevious ? FPrevious->GetDefaultFontFamilyName() : QString();
}

float TFontService::GetDefaultFontSize()
{
    bool ok = false;
    const double configured =
        qel::ProgramSettings::Value(QStringLiteral("Font/Size")).toDouble(&ok);
    // Text that is no number, an infinite value and 0 or less fall back to the size set in the
    // program: with -3 in the file and 14 set, the result is 14.
    const double size = ok && std::isfinite(configured) && configured > 0 ? configured : GSize;
    if (size > 0)
        return float(size);
    return FPrevious ? FPrevious->GetDefaultFontSize() : 0;
}

std::unique_ptr<QImage> LoadThumbnailBitmap(const QString &AFileName, const QSizeF &ASize,
                                            bool AUseEmbedded)
{
    // Long-path prefixes are a Windows matter; here the name is used as it is.
    const QFileInfo info(AFileName);
    // A missing file, a folder and an empty name give null here; a file that exists but cannot be
    // decoded raises the exception below.
    if (AFileName.isEmpty() || !info.isFile())
        return nullptr;

    QImageReader reader(AFileName);
    reader.setAutoTransform(true);
    const QSize fit = ASize.toSize();
    QSize source = reader.size();
    if (AUseEmbedded && source.isValid() && fit.isValid() && !fit.isEmpty() &&
        reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // The reader reports the size of the stored picture, before its orientation is applied. A
        // 4000x3000 photo stored sideways and fitted into 200x100 is decoded at 133x100, turned to
        // 100x133, and scaled once more below to 75x100. A very flat picture, 10000x10 in 100x100,
        // would get a height of 0, so both sides are kept at 1 or more.
        reader.setScaledSize(source.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    auto image = std::make_unique<QImage>();
    if (!reader.read(image.get()) || image->isNull())
        throw EBitmapLoadingFailed(QStringLiteral("Loading bitmap failed (%1): %2")
                                       .arg(info.fileName(), reader.errorString()));
    if (fit.isValid() && !fit.isEmpty() &&
        image->size() != image->size().scaled(fit, Qt::KeepAspectRatio))
        *image = image->scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

namespace qel {
TPlatformFontService::TPlatformFontService() : FFont(qGuiApp ? QGuiApplication::font() : QFont())
{
    FFamily = FFont.family();
    // The pixel size is -1 for a font set in points; the point size is then converted at 96 dots
    // per inch, so 9 points become 12 pixels.
    if (FFont.pixelSize() > 0)
        FSize = float(FFont.pixelSize());
    else
        FSize = float(FFont.pointSizeF() * 96.0 / 72.0);
}

void SetDefaultFontFamily(const QString &AFamily)
{
    GFamily = AFamily;
    ApplyApplicationFont();
}

QString DefaultFontFamily()
{
    return GFamily;
}

void SetDefaultFontSize(float ASize)
{
    GSize = ASize;
    ApplyApplicationFont();
}

float DefaultFontSize()
{
    return GSize;
}

void InstallFontService()
{
    if (GFontsInstalled)
        return;
    // Values set before installation are dropped here, so the application must set its defaults
    // after this call.
    GFamily.clear();
    GSize = 0;
    GPreviousFonts = FontService();
    GPreviousFont = qGuiApp ? QGuiApplication::font() : QFont();
    GCurrentFonts = std::make_shared<TFontService>(GPreviousFonts);
    // The flag must be up before the font is applied, because ApplyApplicationFont does nothing
    // without it.
    GFontsInstalled = true;
    ApplyApplicationFont();
}

void UninstallFontService()
{
    if (!GFontsInstalled)
        return;
    GFontsInstalled = false;
    GCurrentFonts = GPreviousFonts;
    GPreviousFonts.reset();
    if (qGuiApp)
        QGuiApplication::setFont(GPreviousFont);
    GFamily.clear();
    GSize = 0;
}

std::shared_ptr<IFMXSystemFontService> FontService()
{
    if (!GCurrentFonts)
        GCurrentFonts = std::make_shared<TPlatformFontService>();
    return GCurrentFonts;
}

QFont DefaultFont()
{
    const auto service = FontService();
    // Starting from the application font keeps its weight and style; family and size are replaced
    // where the service has a value.
    QFont font(qGuiApp ? QGuiApplication::font() : QFont());
    const QString family = service->GetDefaultFontFamilyName();
    if (!family.isEmpty())
        font.setFamilies({family});
    const float size = service->GetDefaultFontSize();
    if (size > 0)
        font.setPixelSize(qMax(1, int(std::lround(size))));
    return font;
}

QImage ResourcePicture(const QString &AName)
{
    if (AName.isEmpty() || AName.contains(QLatin1Char('/')))
        return QImage();
    return ResourcePng(QStringLiteral(":/images/") + AName);
}

QImage ResourcePng(const QString &APath)
{
    // Read as PNG without looking for the format: that would load every image plugin to ask it
    // about a name without suffix.
    QImageReader reader(APath, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

void TLazyIconEngine::paint(QPainter *APainter, const QRect &ARect, QIcon::Mode AMode,
                            QIcon::State AState)
{
    Made(AMode).paint(APainter, ARect, Qt::AlignCenter, AMode, AState);
}

QPixmap TLazyIconEngine::pixmap(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState)
{
    return Made(AMode).pixmap(ASize, AMode, AState);
}

QPixmap TLazyIconEngine::scaledPixmap(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState,
                                      qreal AScale)
{
    // ASize is in device pixels, while the icon takes logical ones with the scale beside them:
    // 48x48 at a scale of 1.5 is asked for as 32x32.
    return Made(AMode).pixmap(ASize / AScale, AScale, AMode, AState);
}

QSize TLazyIconEngine::actualSize(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState)
{
    return Made(AMode).actualSize(ASize, AMode, AState);
}

QList<QSize> TLazyIconEngine::availableSizes(QIcon::Mode AMode, QIcon::State AState)
{
    return Made(AMode).availableSizes(AMode, AState);
}

bool TLazyIconEngine::isNull()
{
    return Made(QIcon::Normal).isNull();
}
} // namespace qel
