#pragma once

#include <memory>

#include <QFont>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include "Qel.Exceptions.h"

// The framework's system-font service: the default font family and size of every control.
class IFMXSystemFontService
{
public:
    static inline const QUuid GUID{QStringLiteral("{62017F22-ADF1-44D9-A21D-796D8C7F3CF0}")};
    virtual ~IFMXSystemFontService() = default;
    virtual QString GetDefaultFontFamilyName() = 0;
    // Size in logical pixels.
    virtual float GetDefaultFontSize() = 0;
};

// The program's font service: the family and size come from the program-wide settings, and
// from the service it replaced where a setting is empty (family) or not above 0 (size).
//
// The settings are the defaults the application sets (SetDefaultFontFamily/Size) and can be
// overridden in "Tillora.ini" under "Font/Family" and "Font/Size".
class TFontService final : public IFMXSystemFontService
{
public:
    explicit TFontService(std::shared_ptr<IFMXSystemFontService> APrevious);
    QString GetDefaultFontFamilyName() override;
    float GetDefaultFontSize() override;

    const std::shared_ptr<IFMXSystemFontService> &Previous() const { return FPrevious; }

private:
    std::shared_ptr<IFMXSystemFontService> FPrevious;
};

// A damaged or unreadable picture file.
QEL_DECLARE_EXCEPTION(EBitmapLoadingFailed, EQelException);

// A thumbnail of the picture file fitted into ASize (proportions kept). Null when the file
// does not exist; raises EBitmapLoadingFailed when it cannot be decoded. With AUseEmbedded the
// decoder may work at a reduced scale (JPEG), which is much faster for large photos.
// Callable from any thread: it decodes into a QImage and touches no shared state.
std::unique_ptr<QImage> LoadThumbnailBitmap(const QString &AFileName, const QSizeF &ASize,
                                            bool AUseEmbedded);

namespace qel {
// The framework's own font service: the application font as it was when it was made.
class TPlatformFontService final : public IFMXSystemFontService
{
public:
    TPlatformFontService();
    QString GetDefaultFontFamilyName() override { return FFamily; }
    float GetDefaultFontSize() override { return FSize; }
    const QFont &Font() const { return FFont; }

private:
    QFont FFont;
    QString FFamily;
    float FSize = 0;
};

// The program-wide font settings (empty family and size 0 at start).
void SetDefaultFontFamily(const QString &AFamily);
QString DefaultFontFamily();
void SetDefaultFontSize(float ASize);
float DefaultFontSize();

// Puts a TFontService in place of the current font service, keeping the one it replaces
// (the framework's own the first time), and gives the application its font. Called once at
// start-up; UninstallFontService puts the previous service and its font back and clears the
// settings. While installed, changing a setting renews the application font, so every
// control made afterwards (and every control that keeps the application font) uses it.
void InstallFontService();
void UninstallFontService();
// The font service in place (the framework's own when none was installed).
std::shared_ptr<IFMXSystemFontService> FontService();
// The font of the current service: its family, its size in pixels.
QFont DefaultFont();

// A picture resource of the program (":/images/<name>", "thumb_load_image", ...); a null
// picture when there is none.
QImage ResourcePicture(const QString &AName);
// A PNG image of the program's resources (their names carry no suffix); a null image when missing.
QImage ResourcePng(const QString &APath);

// An icon whose pictures are made when a mode of it is first asked for: most icons of a screen
// are not drawn before it shows, and most are never drawn disabled. Copies of the QIcon share
// the engine, so each picture is made once. A descendant makes the icon that serves a mode.
class TLazyIconEngine : public QIconEngine
{
public:
    void paint(QPainter *APainter, const QRect &ARect, QIcon::Mode AMode,
               QIcon::State AState) override;
    QPixmap pixmap(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState) override;
    QPixmap scaledPixmap(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState,
                         qreal AScale) override;
    QSize actualSize(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState) override;
    QList<QSize> availableSizes(QIcon::Mode AMode, QIcon::State AState) override;
    // Makes the normal pictures to tell; a descendant that always has one may answer at once.
    bool isNull() override;

protected:
    // The icon whose pictures serve AMode, made on the first call for that mode.
    virtual const QIcon &Made(QIcon::Mode AMode) = 0;
};
} // namespace qel
