/*
 * Checks how TPathIcons turns icon files in a folder into path text, and how qel::PathIconImage
 * draws the icons of the program. Most tests write small files into a temporary folder, point a
 * local TPathIcons at it and compare the text it returns. They pin down caching, line breaks, text
 * encoding and which names are refused. The last test uses the shared TPathIcons::Instance() and
 * needs no folder, because it walks the fixed list of names in IconSet.
 */
#include <utility>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Qel.PathIcons.h"

namespace {
// Opening with WriteOnly truncates an existing file, so a name can be written again with new
// content. The destructor closes the file, which puts the bytes on disk before the caller reads
// them. A failed ASSERT leaves only this helper; the calling test goes on.
void WriteFile(const QString &AFileName, const QByteArray &AData)
{
    QFile file(AFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AData);
}

TEST(PathIcons, ReadOnceThenCached)
{
    QTemporaryDir dir;
    // The inner CR LF must come back as one "\n" and the closing one must vanish, so 17 bytes
    // become the 13 characters expected below.
    WriteFile(dir.filePath(QStringLiteral("PATH_TEST")), "M0,0H10\r\nV10Z\r\n");
    TPathIcons icons(dir.path());
    EXPECT_EQ(icons.GetPathData(QStringLiteral("PATH_TEST")), QStringLiteral("M0,0H10\nV10Z"));
    // The resource is gone, the cached text stays; any letter case finds it.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("PATH_TEST"))));
    EXPECT_EQ(icons.GetPathData(QStringLiteral("path_test")), QStringLiteral("M0,0H10\nV10Z"));
    EXPECT_EQ(icons.CachedCount(), 1);
}

// Every kind of line break reads as one "\n"; only the break that ends the file goes.
TEST(PathIcons, LineBreaksReadAsOne)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"M0\rV1", QStringLiteral("M0\nV1")},
        {"M0\nV1\n", QStringLiteral("M0\nV1")},
        {"M0\r\r\nV1\r", QStringLiteral("M0\n\nV1")},
        {"M0\n\n", QStringLiteral("M0\n")},
        {"\r\n", QString()},
    };
    QTemporaryDir dir;
    for (const auto &[bytes, text] : cases) {
        WriteFile(dir.filePath(QStringLiteral("PATH_BREAKS")), bytes);
        // Each case needs a new object: the file name stays the same, so a cached text from the
        // previous case would hide the new bytes.
        TPathIcons icons(dir.path());
        EXPECT_EQ(icons.GetPathData(QStringLiteral("PATH_BREAKS")), text) << bytes.toStdString();
    }
}

TEST(PathIcons, MissingIconIsEmptyAndNotCached)
{
    QTemporaryDir dir;
    TPathIcons icons(dir.path());
    EXPECT_EQ(icons.GetPathData(QStringLiteral("PATH_LATER")), QString());
    EXPECT_EQ(icons.GetPathData(QString()), QString());
    // Neither the absent name nor the null name may leave an entry. A cached empty text would keep
    // the file written next from being found.
    EXPECT_EQ(icons.CachedCount(), 0);
    WriteFile(dir.filePath(QStringLiteral("PATH_LATER")), "M1,1Z");
    EXPECT_EQ(icons.GetPathData(QStringLiteral("PATH_LATER")), QStringLiteral("M1,1Z"));
}

TEST(PathIcons, EncodingMarkDecidesElseWindows1252)
{
    QTemporaryDir dir;
    // After the UTF-8 mark, C3 A9 is one "é". The other file has no mark, and its single byte E9
    // is "é" in Windows-1252 but not valid UTF-8 on its own.
    WriteFile(dir.filePath(QStringLiteral("PATH_BOM")), "\xEF\xBB\xBFM2,2\xC3\xA9");
    WriteFile(dir.filePath(QStringLiteral("PATH_ANSI")), "M3,3\xE9");
    TPathIcons icons(dir.path());
    EXPECT_EQ(icons.GetPathData(QStringLiteral("PATH_BOM")), QString::fromUtf8("M2,2\u00e9"));
    EXPECT_EQ(icons.GetPathData(QStringLiteral("PATH_ANSI")), QString::fromUtf8("M3,3\u00e9"));
}

TEST(PathIcons, NameCannotLeaveTheFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("SUB"));
    // The file really exists below the folder, so the empty result for "SUB/PATH_X" shows that the
    // name is refused, not that nothing was there.
    WriteFile(dir.filePath(QStringLiteral("SUB/PATH_X")), "M0,0Z");
    TPathIcons icons(dir.path());
    EXPECT_EQ(icons.GetPathData(QStringLiteral("SUB/PATH_X")), QString());
    EXPECT_EQ(icons.GetPathData(QStringLiteral("../PATH_X")), QString());
}

const char *const IconSet[] = {"PATH_ABOUT",        "PATH_ADD",         "PATH_APPLY",
                               "PATH_CANCEL",       "PATH_CHECK",       "PATH_CHECK_ALL",
                               "PATH_CLOSE",        "PATH_COLLECTIONS", "PATH_DELETE",
                               "PATH_DOWNLOAD",     "PATH_ELLIPSED",    "PATH_EXPORT",
                               "PATH_FILTER",       "PATH_HELP",        "PATH_IMAGE",
                               "PATH_IMPORT",       "PATH_LOCALE",      "PATH_LOCATION",
                               "PATH_MASS_CHANGER", "PATH_META",        "PATH_NOTIFICATIONS",
                               "PATH_OPEN_LINK",    "PATH_PAGE_NEXT",   "PATH_PAGE_PREV",
                               "PATH_PRICING",      "PATH_PRODUCTS",    "PATH_PRODUCT_INFO",
                               "PATH_REFRESH",      "PATH_SETTINGS",    "PATH_STORE_CONNECTION",
                               "PATH_UNCHECK",      "PATH_UNCHECK_ALL", "PATH_VARIANTS",
                               "PATH_VIEW"};

TEST(PathIcons, EveryIconOfTheProgramDraws)
{
    for (const char *name : IconSet) {
        const QString icon = QString::fromLatin1(name);
        EXPECT_FALSE(TPathIcons::Instance().GetPathData(icon).isEmpty()) << name;
        // The lower-case name checks that drawing ignores letter case too.
        const QImage image = qel::PathIconImage(icon.toLower(), 24, Qt::black);
        ASSERT_FALSE(image.isNull()) << name;
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(inked, 10) << name;
    }
    EXPECT_TRUE(qel::PathIconImage(QStringLiteral("PATH_NO_SUCH_ICON"), 24, Qt::black).isNull());
}
} // namespace
