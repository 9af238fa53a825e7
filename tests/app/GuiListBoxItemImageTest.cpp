/*
 * Checks which picture the list box items show for a file name, a web address, a failed medium or
 * a file that arrives late, and how the media item's markers and delete button behave. The fixture
 * points the shared image cache at a temporary folder before each test and puts the former folder
 * back afterwards. Tests add items to a fresh list and read the result from child widgets found by
 * object name, so those names are part of what is tested.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Qel.FMX.Graphics.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.ListBoxItem.Image.h"

namespace {
// A temporary image cache folder holding one small red picture "cached.png".
class GuiListBoxItemImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The former folder has to be read before the new one is set, or TearDown() would have
        // nothing to go back to.
        FOldDir = ImageCache().CacheDir();
        ImageCache().SetCacheDir(FDir.path());
        QImage red(4, 4, QImage::Format_ARGB32);
        red.fill(Qt::red);
        // A fatal failure here skips the test body, but TearDown() still runs and restores the
        // folder.
        ASSERT_TRUE(ImageCache().Add(QStringLiteral("cached.png"), red, true));
    }
    void TearDown() override { ImageCache().SetCacheDir(FOldDir); }

    // Gives a null image when the item has no child picture named "image", so callers need no
    // check of their own.
    static QImage Picture(const QWidget *AItem)
    {
        auto *picture = AItem->findChild<qel::TItemPicture *>(QStringLiteral("image"));
        return picture ? picture->Picture() : QImage();
    }
    // One pixel is enough, because the test pictures are filled with a single colour.
    static bool ShowsRed(const QWidget *AItem)
    {
        const QImage image = Picture(AItem);
        return !image.isNull() && image.pixelColor(0, 0) == QColor(Qt::red);
    }
    static QImage Resource(const char *AName)
    {
        return qel::ResourcePicture(QString::fromLatin1(AName));
    }

    // Removes its folder when the fixture is destroyed, which is after TearDown() has turned the
    // cache away from it.
    QTemporaryDir FDir;
    QString FOldDir;
    QListWidget FList;
};

struct ImageNameCase
{
    const char *Name;
    const char *ImageFileName;
    bool Cached;
};

// GoogleTest finds this overload by the argument's type and prints the case name in messages
// instead of the raw bytes of the struct.
void PrintTo(const ImageNameCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// The base is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class GuiListBoxItemWithImageName : public GuiListBoxItemImage,
                                    public ::testing::WithParamInterface<ImageNameCase>
{
};

TEST_P(GuiListBoxItemWithImageName, ShowsTheCachedFileElseThePlaceholder)
{
    const ImageNameCase &c = GetParam();
    auto *item = TShopifyListBoxItemWithImage::Add(
        &FList, QStringLiteral("gid://shopify/Product/1"), QString::fromLatin1(c.ImageFileName),
        QStringLiteral("Shirt"), QStringLiteral("ACTIVE"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ListItem(), FList.item(0));
    EXPECT_EQ(item->ID(), QStringLiteral("gid://shopify/Product/1"));
    EXPECT_EQ(item->findChild<QLabel *>(QStringLiteral("text"))->text(), QStringLiteral("Shirt"));
    EXPECT_EQ(item->findChild<QLabel *>(QStringLiteral("detail"))->text(),
              QStringLiteral("ACTIVE"));
    if (c.Cached) {
        EXPECT_TRUE(ShowsRed(item));
        // The shown name is the bare cache name even when the item was given a whole web address.
        EXPECT_EQ(item->ShownFileName(), QStringLiteral("cached.png"));
    } else {
        EXPECT_EQ(Picture(item), Resource("thumb_load_image"));
        EXPECT_TRUE(item->ShownFileName().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, GuiListBoxItemWithImageName,
    ::testing::Values(
        ImageNameCase{"CachedFileName", "cached.png", true},
        ImageNameCase{"HttpsAddressOfCachedFile", "https://cdn.shop.localhost/files/cached.png?v=3",
                      true},
        ImageNameCase{"HttpAddressOfCachedFile", "http://cdn.shop.localhost/cached.png", true},
        ImageNameCase{"FileNotCached", "other.png", false},
        ImageNameCase{"AddressNotCached", "https://cdn.shop.localhost/other.png", false},
        ImageNameCase{"Empty", "", false}, ImageNameCase{"UnsafeName", "../cached.png", false}),
    [](const ::testing::TestParamInfo<ImageNameCase> &AInfo) { return AInfo.param.Name; });

TEST_F(GuiListBoxItemImage, ItemWithImageReloadsWhenGivenTheDownloadedFile)
{
    auto *item = TShopifyListBoxItemWithImage::Add(
        &FList, QStringLiteral("1"), QStringLiteral("https://cdn.shop.localhost/late.png"),
        QStringLiteral("Shirt"), QString());
    // Nothing named "late.png" is in the cache yet, so the address leads to the placeholder.
    EXPECT_EQ(Picture(item), Resource("thumb_load_image"));
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(ImageCache().Add(QStringLiteral("late.png"), red, true));
    // The item was made with an address and now gets the bare file name; both stand for the same
    // cache entry, and the call makes the item look in the cache again.
    item->SetImageFileName(QStringLiteral("late.png"));
    EXPECT_TRUE(ShowsRed(item));
    EXPECT_EQ(item->ShownFileName(), QStringLiteral("late.png"));
}

TEST_F(GuiListBoxItemImage, MediaItemShowsPreviewAndReloadsWhenItsFileArrives)
{
    auto *item = TShopifyImageListBoxItem::Add(&FList);
    ASSERT_NE(item, nullptr);
    // The height is set on the list's own item, since that is where QListWidget takes its row
    // heights from.
    EXPECT_EQ(FList.item(0)->sizeHint().height(), 64);
    item->SetAltText(QStringLiteral("Front view"));
    item->SetPreviewFileName(QStringLiteral("late.png"));
    EXPECT_EQ(Picture(item), Resource("thumb_load_image"));
    // The file name is shown as text even while its picture is still missing.
    EXPECT_EQ(item->findChild<QLabel *>(QStringLiteral("filename"))->text(),
              QStringLiteral("late.png"));
    EXPECT_EQ(item->findChild<QLabel *>(QStringLiteral("alt_text"))->text(),
              QStringLiteral("Front view"));

    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(ImageCache().Add(QStringLiteral("late.png"), red, true));
    // The name does not change here, so the setter must not return early on an equal value:
    // setting it again is how the item picks up a file that has arrived since.
    item->SetPreviewFileName(item->PreviewFileName());
    EXPECT_TRUE(ShowsRed(item));
    EXPECT_EQ(item->ShownFileName(), QStringLiteral("late.png"));
}

TEST_F(GuiListBoxItemImage, FailedMediumShowsBrokenPictureAndRedText)
{
    auto *item = TShopifyImageListBoxItem::Add(&FList);
    item->SetPreviewFileName(QStringLiteral("cached.png"));
    EXPECT_TRUE(ShowsRed(item));
    // The preview is already showing, so this also proves that a failed status outranks a cached
    // picture and replaces the file name in the label.
    item->SetStatus(QStringLiteral("FAILED"));
    // Two null images compare equal, so without this check a missing resource could match an item
    // that shows nothing.
    ASSERT_FALSE(Resource("thumb_failed").isNull());
    EXPECT_EQ(Picture(item), Resource("thumb_failed"));
    auto *text = item->findChild<QLabel *>(QStringLiteral("filename"));
    EXPECT_EQ(text->text(), QStringLiteral("Failed media"));
    // Showing the list polishes its widgets, and a style may change a label's palette at that
    // point, so the colour is read only afterwards.
    FList.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FList));
    EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(0xff, 0, 0));
}

TEST_F(GuiListBoxItemImage, DeleteButtonReportsItsItem)
{
    auto *item = TShopifyImageListBoxItem::Add(&FList);
    QObject *sender = nullptr;
    // The click is delivered before mouseClick() returns, so the captured local is still alive
    // when the handler writes to it.
    item->SetOnDelete([&sender](QObject *ASender) { sender = ASender; });
    FList.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FList));
    QTest::mouseClick(item->findChild<QToolButton *>(QStringLiteral("button_delete")),
                      Qt::LeftButton);
    EXPECT_EQ(sender, item);
}

struct MarkerCase
{
    const char *Name;
    const char *Type;
    bool Video;
    bool Model3D;
};

void PrintTo(const MarkerCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiMediaTypeMarkers : public GuiListBoxItemImage,
                            public ::testing::WithParamInterface<MarkerCase>
{
};

TEST_P(GuiMediaTypeMarkers, FollowTheType)
{
    const MarkerCase &c = GetParam();
    auto *item = TShopifyImageListBoxItem::Add(&FList);
    // Starting from a type with a marker makes the second call prove that old markers are cleared:
    // for "IMAGE" the 3D marker has to be hidden again.
    item->SetMediaContentType(QStringLiteral("MODEL_3D"));
    item->SetMediaContentType(QString::fromLatin1(c.Type));
    auto visible = [item](const char *AName) {
        // The list is never shown in this test, so isVisible() would be false for every child;
        // isHidden() tells whether the widget itself was hidden.
        return !item->findChild<QWidget *>(QString::fromLatin1(AName))->isHidden();
    };
    EXPECT_EQ(visible("media_type_video"), c.Video);
    EXPECT_EQ(visible("media_type_model3d"), c.Model3D);
    // The holder of the markers is shown exactly when one of them is.
    EXPECT_EQ(visible("media_type"), c.Video || c.Model3D);
}

INSTANTIATE_TEST_SUITE_P(
    Types, GuiMediaTypeMarkers,
    ::testing::Values(MarkerCase{"Image", "IMAGE", false, false},
                      MarkerCase{"Video", "VIDEO", true, false},
                      MarkerCase{"ExternalVideo", "EXTERNAL_VIDEO", true, false},
                      MarkerCase{"Model3D", "MODEL_3D", false, true}),
    [](const ::testing::TestParamInfo<MarkerCase> &AInfo) { return AInfo.param.Name; });
} // namespace
