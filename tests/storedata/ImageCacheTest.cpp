/*
 * Drives the process-wide image cache and then checks the disk directly, so a wrong return value
 * and a wrong file both show. ImageCache() is shared by the whole test program: the folder a test
 * sets outlives that test, which is why SetUp points it at a fresh temporary tree and TearDown
 * clears it. Writes go in through the Add overloads or AddToFolder, and the helpers read the bytes
 * back or list the tree to prove that nothing else appeared. The parameterised fixture at the end
 * reuses this set-up to run one test over names that must be refused.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "Shopify.Cache.Image.h"

namespace {
// A file that can't be opened and an empty file both give an empty array, so comparing with
// non-empty expected bytes also fails when the file is missing.
QByteArray ReadFile(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parent folder must exist already, as QFile doesn't make it. A failed ASSERT leaves only this
// function, not the test that called it. The file is closed by its destructor, so the bytes are on
// disk on return.
void WriteFile(const QString &APath, const QByteArray &AData)
{
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AData);
}

// Every file below AFolder, relative to it, sorted.
QStringList CachedFilesBelow(const QString &AFolder)
{
    QStringList result;
    // Hidden entries are included so that a leftover whose name starts with a dot is listed too.
    QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        result << QDir(AFolder).relativeFilePath(it.next());
    // QDirIterator promises no order; sorting lets the result be compared with a fixed list.
    result.sort();
    return result;
}

// The process-wide cache pointed at "Cache/demo/Images" of a temporary folder.
class ImageCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        FDir = FRoot.filePath(QStringLiteral("Cache/demo/Images"));
        ImageCache().SetCacheDir(FDir);
    }
    // Runs before FRoot is destroyed, so the cache has let go of the folder by the time it is
    // deleted.
    void TearDown() override { ImageCache().SetCacheDir(QString()); }

    QString InCache(const QString &AName) const { return FDir + QLatin1Char('/') + AName; }

    QTemporaryDir FRoot;
    QString FDir;
};
} // namespace

TEST_F(ImageCacheTest, FolderIsMadeWithItsParentsAndKeptWhenOnlyTheCaseDiffers)
{
    EXPECT_TRUE(QDir(FDir).exists());
    EXPECT_EQ(ImageCache().CacheDir(), FDir);
    // The name is trimmed before it is joined to the folder.
    EXPECT_EQ(ImageCache().GetFilePath(QStringLiteral(" a.png ")), FDir + QStringLiteral("/a.png"));

    // Padding and upper case still mean the same folder here, and the first spelling is the one
    // kept.
    ImageCache().SetCacheDir(QStringLiteral("  ") + FDir.toUpper() + QStringLiteral(" "));
    EXPECT_EQ(ImageCache().CacheDir(), FDir);

    const QString other = FRoot.filePath(QStringLiteral("Cache/other/Images"));
    ImageCache().SetCacheDir(other);
    EXPECT_EQ(ImageCache().CacheDir(), other);
    EXPECT_TRUE(QDir(other).exists());
}

TEST_F(ImageCacheTest, ExistingFileIsReplacedOnlyWhenOverwriting)
{
    ASSERT_TRUE(ImageCache().Add(QStringLiteral("a.png"), QByteArray("first"), false));
    EXPECT_TRUE(ImageCache().GetExists(QStringLiteral("a.png")));

    // Finding the file already there counts as success, so true doesn't mean that these bytes were
    // written.
    EXPECT_TRUE(ImageCache().Add(QStringLiteral("a.png"), QByteArray("second"), false));
    EXPECT_EQ(ReadFile(InCache(QStringLiteral("a.png"))), QByteArray("first"));

    QBuffer stream;
    stream.setData("third");
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    stream.seek(3); // read from the start whatever the position
    EXPECT_TRUE(ImageCache().Add(QStringLiteral("a.png"), stream, true));
    EXPECT_EQ(ReadFile(InCache(QStringLiteral("a.png"))), QByteArray("third"));
    // No temporary file is left beside it.
    EXPECT_EQ(CachedFilesBelow(FDir), QStringList{QStringLiteral("a.png")});
}

TEST_F(ImageCacheTest, LocalFilesAndPicturesAreStored)
{
    // The argument type picks the overload: a QString is the path of a file to copy, a QByteArray
    // is the content itself.
    const QString local = FRoot.filePath(QStringLiteral("local.bin"));
    // The source doesn't exist yet, so the copy fails and must not leave an empty target behind.
    EXPECT_FALSE(ImageCache().Add(QStringLiteral("copy.bin"), local, false));
    EXPECT_FALSE(ImageCache().GetExists(QStringLiteral("copy.bin")));
    WriteFile(local, QByteArray("local bytes"));
    EXPECT_TRUE(ImageCache().Add(QStringLiteral("copy.bin"), local, false));
    EXPECT_EQ(ReadFile(InCache(QStringLiteral("copy.bin"))), QByteArray("local bytes"));

    // PNG is lossless, so the colour can be compared exactly; unequal sides would reveal swapped
    // dimensions.
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    EXPECT_TRUE(ImageCache().Add(QStringLiteral("red.png"), picture, false));
    const QImage back(InCache(QStringLiteral("red.png")));
    EXPECT_EQ(back.size(), QSize(20, 10));
    EXPECT_EQ(back.pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(ImageCacheTest, DeleteRemovesAnExistingFileOnly)
{
    EXPECT_FALSE(ImageCache().Delete(QStringLiteral("none.png")));
    ASSERT_TRUE(ImageCache().Add(QStringLiteral("a.png"), QByteArray("x"), false));
    EXPECT_TRUE(ImageCache().Delete(QStringLiteral("a.png")));
    EXPECT_FALSE(ImageCache().GetExists(QStringLiteral("a.png")));
}

TEST_F(ImageCacheTest, NothingIsWrittenWithoutAFolder)
{
    ImageCache().SetCacheDir(QString());
    // Overwriting is allowed, so the refusal can only come from the missing folder.
    EXPECT_FALSE(ImageCache().Add(QStringLiteral("a.png"), QByteArray("x"), true));
    EXPECT_TRUE(ImageCache().GetFilePath(QStringLiteral("a.png")).isEmpty());
    EXPECT_FALSE(ImageCache().GetExists(QStringLiteral("a.png")));
}

TEST_F(ImageCacheTest, AResultForAFolderTheCacheHasLeftIsDropped)
{
    EXPECT_TRUE(ImageCache().AddToFolder(FDir, QStringLiteral("a.png"), QByteArray("a"), true));
    EXPECT_TRUE(ImageCache().GetExists(QStringLiteral("a.png")));

    const QString other = FRoot.filePath(QStringLiteral("Cache/other/Images"));
    ImageCache().SetCacheDir(other);
    // FDir still exists on disk; what counts is that it is no longer the current folder. The late
    // result goes to neither place.
    EXPECT_FALSE(ImageCache().AddToFolder(FDir, QStringLiteral("b.png"), QByteArray("b"), true));
    EXPECT_TRUE(CachedFilesBelow(other).isEmpty());
    EXPECT_EQ(CachedFilesBelow(FDir), QStringList{QStringLiteral("a.png")});
}

namespace {
// FileName is a QString because one case has a NUL in the middle, where a C string would end.
struct UnsafeNameCase
{
    const char *Name;
    QString FileName;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const UnsafeNameCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class ImageCacheUnsafeName : public ImageCacheTest,
                             public ::testing::WithParamInterface<UnsafeNameCase>
{
};
} // namespace

TEST_P(ImageCacheUnsafeName, IsNeverAPathAndNothingIsWritten)
{
    const QString name = GetParam().FileName;
    // A file the names might reach from inside the folder.
    WriteFile(FRoot.filePath(QStringLiteral("Cache/demo/victim.png")), QByteArray("keep"));

    EXPECT_FALSE(qel::IsSafeCacheFileName(name));
    EXPECT_TRUE(ImageCache().GetFilePath(name).isEmpty());
    EXPECT_FALSE(ImageCache().GetExists(name));
    EXPECT_FALSE(ImageCache().Add(name, QByteArray("evil"), true));
    EXPECT_FALSE(ImageCache().Delete(name));

    // The listing starts at the temporary root, not at the cache folder, so a file written one
    // level up would appear as well.
    EXPECT_EQ(CachedFilesBelow(FRoot.path()), QStringList{QStringLiteral("Cache/demo/victim.png")});
    EXPECT_EQ(ReadFile(FRoot.filePath(QStringLiteral("Cache/demo/victim.png"))),
              QByteArray("keep"));
}

// Seen from Cache/demo/Images, "../victim.png" is exactly the Cache/demo/victim.png planted by the
// test. The NUL case would look like a plain "a.png" to an API that stops at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Names, ImageCacheUnsafeName,
    ::testing::Values(
        UnsafeNameCase{"Empty", QString()}, UnsafeNameCase{"Blank", QStringLiteral("   ")},
        UnsafeNameCase{"Dot", QStringLiteral(".")}, UnsafeNameCase{"DotDot", QStringLiteral("..")},
        UnsafeNameCase{"ParentPath", QStringLiteral("../victim.png")},
        UnsafeNameCase{"AbsolutePath", QStringLiteral("/tmp/victim.png")},
        UnsafeNameCase{"Backslash", QStringLiteral("..\\victim.png")},
        UnsafeNameCase{"Subfolder", QStringLiteral("sub/a.png")},
        UnsafeNameCase{"Nul", QStringLiteral("a.png") + QChar(0) + QStringLiteral("x")}),
    [](const ::testing::TestParamInfo<UnsafeNameCase> &AInfo) { return AInfo.param.Name; });
