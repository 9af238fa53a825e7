/*
 * Checks LoadThumbnailBitmap with pictures written to a temporary folder, and the placeholder
 * pictures held as resources. An absent picture gives a null result while a damaged one raises, so
 * callers have to handle both outcomes. The parameterised cases check the fitted size for PNG and
 * JPEG, with and without the embedded option.
 */
#include <gtest/gtest.h>

#include <future>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "Qel.FMX.Graphics.h"

namespace {
TEST(Thumbnail, MissingFileGivesNoPicture)
{
    QTemporaryDir dir;
    EXPECT_EQ(LoadThumbnailBitmap(dir.filePath(QStringLiteral("none.png")), QSizeF(50, 50), true),
              nullptr);
    EXPECT_EQ(LoadThumbnailBitmap(QString(), QSizeF(50, 50), true), nullptr);
    EXPECT_EQ(LoadThumbnailBitmap(dir.path(), QSizeF(50, 50), true), nullptr); // a folder
}

TEST(Thumbnail, DamagedFileRaises)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("garbage.jpg"));
    {
        // The inner block closes the file, so all 300 bytes are written before the loader opens
        // it.
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300, 'x'));
    }
    EXPECT_THROW(LoadThumbnailBitmap(garbage, QSizeF(50, 50), true), EBitmapLoadingFailed);

    // A PNG cut short after its header.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString whole = dir.filePath(QStringLiteral("whole.png"));
    ASSERT_TRUE(image.save(whole));
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The PNG signature takes 8 bytes and the IHDR chunk 25, together 33. With 40 bytes the size
    // is readable but the pixel data is not.
    const QByteArray head = source.read(40);
    const QString cut = dir.filePath(QStringLiteral("cut.png"));
    {
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head);
    }
    EXPECT_THROW(LoadThumbnailBitmap(cut, QSizeF(50, 50), false), EBitmapLoadingFailed);
}

// One picture to generate and the size its thumbnail must have. Name becomes part of the test
// name, so it may hold only letters and digits.
struct FitCase
{
    const char *Name;
    const char *Format;
    // The smaller of the two ratios decides: 200 x 100 gives min(50/200, 50/100) = 0.25 and so 50
    // x 25. Small pictures grow as well: 10 x 20 gives min(5, 2.5) = 2.5 and so 25 x 50.
    QSize Source;
    bool UseEmbedded;
    QSize Expected; // fitted into 50 x 50
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const FitCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class ThumbnailFit : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(ThumbnailFit, FitsIntoTheSizeKeepingProportions)
{
    const FitCase &c = GetParam();
    QTemporaryDir dir;
    QImage image(c.Source, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString file = dir.filePath(QStringLiteral("picture.") + QString::fromLatin1(c.Format));
    ASSERT_TRUE(image.save(file, c.Format));
    const auto thumb = LoadThumbnailBitmap(file, QSizeF(50, 50), c.UseEmbedded);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->size(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbnailFit,
    ::testing::Values(FitCase{"WidePng", "png", {200, 100}, false, {50, 25}},
                      FitCase{"TallJpegReduced", "jpg", {400, 800}, true, {25, 50}},
                      FitCase{"SquareJpegFull", "jpg", {120, 120}, false, {50, 50}},
                      FitCase{"SmallPngGrows", "png", {10, 20}, true, {25, 50}}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(Thumbnail, LoadsOnAWorkerThread)
{
    QTemporaryDir dir;
    QImage image(300, 150, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(image.save(file, "JPG"));
    // The path is captured by value, and the bitmap is created, measured and released on the
    // worker; only its size crosses back. A null thumbnail turns into an invalid QSize, which
    // fails the comparison.
    auto pending = std::async(std::launch::async, [file] {
        const auto thumb = LoadThumbnailBitmap(file, QSizeF(50, 50), true);
        return thumb ? thumb->size() : QSize();
    });
    EXPECT_EQ(pending.get(), QSize(50, 25));
}

TEST(Thumbnail, PlaceholderPicturesAreResources)
{
    for (const char *name : {"thumb_load_image", "thumb_no_image"}) {
        const QImage picture = qel::ResourcePicture(QString::fromLatin1(name));
        ASSERT_FALSE(picture.isNull()) << name;
        EXPECT_EQ(picture.size(), QSize(48, 48)) << name;
    }
    // An unknown name gives a null picture rather than an error.
    EXPECT_TRUE(qel::ResourcePicture(QStringLiteral("thumb_none")).isNull());
}
} // namespace
