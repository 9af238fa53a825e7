/*
 * Drives the product grid's thumbnail source against the store emulator, from a picture address in
 * table images through a background download to a file in the store's image folder and a bitmap
 * for the grid. The tests seed a row, refresh the source, ask for the thumbnail and wait until the
 * task manager is idle; then they look at the files on disk and count the picture requests. Two
 * shared bitmaps tell the other states apart: one while loading, one for no image. Further suites
 * cover failed downloads, a source or store that goes away during one, unusual addresses and
 * pictures past the size limit.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "Qel.SysUtils.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.Classes.h"
#include "Shopify.Grid.Thumbs.Product.h"
#include "Shopify.Tasks.h"
#include "StoreCoreFixture.h"

namespace {
// One picture as the tests use it: the owning product's ID, the medium's own ID and the preview
// address that gets downloaded.
struct TStoreMedium
{
    QString Product;
    QString Id;
    QString Url;
};

// Every file below AFolder, relative to it, sorted.
QStringList ThumbFilesBelow(const QString &AFolder)
{
    QStringList result;
    // Hidden files and subfolders are included, so a forgotten partial file or one written to the
    // wrong folder is found as well.
    QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        result << QDir(AFolder).relativeFilePath(it.next());
    // Directory iteration has no fixed order; sorting makes the result comparable with a literal
    // list.
    result.sort();
    return result;
}

// The store layer with a task manager, the data root in a temporary folder and the image
// cache pointed at the demo store's "Cache/<store>/Images" there.
class EmuGridThumbs : public qel::test::EmuStoreCoreTest
{
protected:
    void SetUp() override
    {
        qel::test::EmuStoreCoreTest::SetUp();
        ASSERT_TRUE(FRoot.isValid());
        // Must precede GetCacheImageDir, whose path is expected below this root. In the other
        // order the cache would point outside the temporary folder.
        TQelPath::SetDataRootOverride(FRoot.path());
        FImages = TShopifyPath::GetCacheImageDir(Emulator().StoreName());
        ImageCache().SetCacheDir(FImages);
        // The fixture shares ownership with the core, so WaitIdle and TearDown can reach the
        // manager directly.
        FTaskManager = std::make_shared<TTaskManager>();
        Core().FTaskManager = FTaskManager;
    }
    void TearDown() override
    {
        // Tasks go first, while the cache folder, the data root and the core that they work with
        // are still in place.
        FTaskManager->ClearTasks();
        Core().FTaskManager.reset();
        FTaskManager.reset();
        ImageCache().SetCacheDir(QString());
        TQelPath::SetDataRootOverride(QString());
        qel::test::EmuStoreCoreTest::TearDown();
    }

    // The first medium of each of the first products that have one, stored in table images
    // as the media cache task stores them.
    std::vector<TStoreMedium> StoreMedia(int AProducts)
    {
        const QJsonObject reply = Emulator().GraphQL(QStringLiteral(
            "{ products(first: 20) { edges { node { id media(first: 3) { edges { node { "
            "... on MediaImage { id } preview { image { url } } } } } } } } }"));
        std::vector<TStoreMedium> result;
        const QJsonArray products =
            reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
                .toArray();
        for (const auto &p : products) {
            const QJsonObject node = p[QStringLiteral("node")].toObject();
            const QJsonArray media =
                node[QStringLiteral("media")][QStringLiteral("edges")].toArray();
            for (const auto &m : media) {
                const QJsonObject medium = m[QStringLiteral("node")].toObject();
                const QString url = medium[QStringLiteral("preview")][QStringLiteral("image")]
                                          [QStringLiteral("url")]
                                              .toString();
                // A medium without a preview picture is passed over and the product's next one is
                // tried, up to the three that were asked for.
                if (url.isEmpty())
                    continue;
                result.push_back({node[QStringLiteral("id")].toString(),
                                  medium[QStringLiteral("id")].toString(), url});
                StoreRow(result.back());
                break;
            }
            if (int(result.size()) == AProducts)
                break;
        }
        // ASSERT cannot be used in a function that returns a value. After a shortfall to zero the
        // callers' at(0) throws, which ends the test. The reply is cut to 600 characters to keep
        // the message readable.
        EXPECT_EQ(int(result.size()), AProducts)
            << "the catalogue has too few media: "
            << QJsonDocument(reply).toJson(QJsonDocument::Compact).left(600).toStdString();
        return result;
    }
    // A failed ASSERT leaves only this method: the failure is recorded, but the caller carries on.
    void StoreRow(const TStoreMedium &AMedium)
    {
        ASSERT_TRUE(Data().ExecSQL(
            QStringLiteral("INSERT INTO images (id, id_parent, position, preview_url) "
                           "VALUES (?, ?, 1, ?)"),
            {AMedium.Id, AMedium.Product, AMedium.Url}));
    }
    // Idle means that nothing is queued and nothing is running; either count alone could be zero
    // while work remains. Unlike WaitRequestSent, this lets the main thread's hand-overs run, so
    // downloads can finish.
    bool WaitIdle()
    {
        return TMainThread::WaitFor(
            [this] {
                return FTaskManager->QueuedCount() == 0 && FTaskManager->ExecuteCount() == 0;
            },
            20000);
    }
    // Counts only requests below "/cdn/", so the GraphQL query made by StoreMedia does not enter
    // the number.
    int ImageRequests() { return int(Emulator().Requests(QStringLiteral("/cdn/")).size()); }
    // Waits for the picture's request to reach the emulator without running the main
    // thread's hand-overs, so the download cannot finish meanwhile.
    bool WaitRequestSent()
    {
        // 2000 rounds of 10 ms bound the wait to about 20 seconds.
        for (int i = 0; i < 2000; ++i) {
            if (ImageRequests() > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    QTemporaryDir FRoot;
    QString FImages;
    std::shared_ptr<TTaskManager> FTaskManager;
};
} // namespace

TEST_F(EmuGridThumbs, DownloadsIntoTheStoresImagesFolderOnceAndThenShowsThePicture)
{
    const TStoreMedium medium = StoreMedia(1).at(0);
    const QString fileName = TUtils::Url2FileName(medium.Url);
    ASSERT_FALSE(fileName.isEmpty());
    const auto source = TProductGridThumbs::Create();
    // The second ID has no row in table images. It must get the no-image bitmap at once, while the
    // first product goes through the loading state.
    source->Refresh({medium.Product, QStringLiteral("gid://shopify/Product/999999999999")});

    EXPECT_EQ(source->GetThumb(QStringLiteral("gid://shopify/Product/999999999999")),
              &source->BitmapNo());
    // Repaints before the download has ended queue nothing more.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(source->GetThumb(medium.Product), &source->BitmapLoad());
    ASSERT_TRUE(WaitIdle());

    // Lists the whole data root and not just the image folder, so a stray file anywhere below it
    // would fail the comparison.
    EXPECT_EQ(ThumbFilesBelow(FRoot.path()),
              QStringList{QStringLiteral("Cache/") + Emulator().StoreName() +
                          QStringLiteral("/Images/") + fileName});
    const QImage *picture = source->GetThumb(medium.Product);
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture, &source->BitmapLoad());
    EXPECT_NE(*picture, source->BitmapNo());
    EXPECT_FALSE(picture->isNull());
    // The stored file may be larger; what the grid gets has to fit into 50 by 50 pixels.
    EXPECT_LE(picture->width(), 50);
    EXPECT_LE(picture->height(), 50);
    EXPECT_EQ(ImageRequests(), 1);
    const QSize size = picture->size();

    // Another grid's source, and this one after a Refresh, take the cached file.
    const auto other = TProductGridThumbs::Create(QStringLiteral("other"));
    other->Refresh({medium.Product});
    source->Refresh({medium.Product});
    // Asked without waiting in between: with the file in the cache the picture has to be there on
    // the first call, and at the same size.
    EXPECT_EQ(other->GetThumb(medium.Product)->size(), size);
    EXPECT_NE(source->GetThumb(medium.Product), &source->BitmapLoad());
    // A download queued by mistake gets time to reach the emulator before the requests are counted
    // again.
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(ImageRequests(), 1);
}

namespace {
struct TThumbFailureCase
{
    const char *Name;
    bool ServerError; // a 500 once; otherwise an address the store does not know (404)
};

// GoogleTest finds this overload through the argument's namespace, so it must stay in the same one
// as the type. Failure messages then show the case's name instead of raw bytes.
void PrintTo(const TThumbFailureCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuGridThumbsFailure : public EmuGridThumbs,
                             public ::testing::WithParamInterface<TThumbFailureCase>
{
};
} // namespace

// Checks both halves of the rule: a failure is remembered, so that repaints do not ask the store
// again, and Refresh forgets it, so that a new attempt is made.
TEST_P(EmuGridThumbsFailure, AFailedDownloadShowsNoImageUntilTheNextRefresh)
{
    const TStoreMedium medium = StoreMedia(1).at(0);
    if (GetParam().ServerError) {
        // The fault is used up by one request, which is why the attempt after the second Refresh
        // succeeds.
        ASSERT_TRUE(Emulator().Fault(QStringLiteral("500"), 1, QStringLiteral("/cdn/")));
    } else {
        // No WHERE clause is needed, as StoreMedia(1) has put a single row into the table.
        ASSERT_TRUE(
            Data().ExecSQL(QStringLiteral("UPDATE images SET preview_url = ?"),
                           {QString(Emulator().HttpBaseUrl() +
                                    QStringLiteral("/cdn/shop/files/media-999999999.png"))}));
    }
    const auto source = TProductGridThumbs::Create();
    source->Refresh({medium.Product});
    EXPECT_EQ(source->GetThumb(medium.Product), &source->BitmapLoad());
    ASSERT_TRUE(WaitIdle());

    const QImage *picture = source->GetThumb(medium.Product);
    ASSERT_NE(picture, nullptr);
    // Compared by content, not by address: what counts is the picture shown.
    EXPECT_EQ(*picture, source->BitmapNo());
    EXPECT_TRUE(ThumbFilesBelow(FImages).isEmpty());
    // The GetThumb call after the failure must not have queued another try. The wait gives such a
    // try time to show up, and the count must still be 1.
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(ImageRequests(), 1);

    // The next Refresh tries again: the store answers now, or still does not know the file.
    source->Refresh({medium.Product});
    EXPECT_EQ(source->GetThumb(medium.Product), &source->BitmapLoad());
    ASSERT_TRUE(WaitIdle());
    // One request from before the Refresh and one from after it.
    EXPECT_EQ(ImageRequests(), 2);
    picture = source->GetThumb(medium.Product);
    ASSERT_NE(picture, nullptr);
    if (GetParam().ServerError) {
        // Only the single 500 is over by now, so this case ends with a picture and one file. The
        // unknown address fails again and leaves the folder empty.
        EXPECT_NE(*picture, source->BitmapNo());
        EXPECT_EQ(ThumbFilesBelow(FImages).size(), 1);
    } else {
        EXPECT_EQ(*picture, source->BitmapNo());
        EXPECT_TRUE(ThumbFilesBelow(FImages).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Emu, EmuGridThumbsFailure,
                         ::testing::Values(TThumbFailureCase{"NotFound", false},
                                           TThumbFailureCase{"ServerError", true}),
                         [](const ::testing::TestParamInfo<TThumbFailureCase> &AInfo) {
                             return AInfo.param.Name;
                         });

namespace {
struct GoneCase
{
    const char *Name;
    bool SwitchStore; // the cache moves to another store; otherwise the source is freed
};

void PrintTo(const GoneCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuGridThumbsGone : public EmuGridThumbs, public ::testing::WithParamInterface<GoneCase>
{
};
} // namespace

// Changes the surroundings while a download is under way: the request has been sent, but its
// result has not been handed to the main thread. When the result does arrive it must be dropped,
// because its source no longer exists or the cache now belongs to another store.
TEST_P(EmuGridThumbsGone, ADownloadEndingAfterItsSourceOrStoreIsGoneWritesNothing)
{
    const TStoreMedium medium = StoreMedia(1).at(0);
    auto source = TProductGridThumbs::Create();
    source->Refresh({medium.Product});
    ASSERT_EQ(source->GetThumb(medium.Product), &source->BitmapLoad());
    // WaitIdle would be wrong here, since it lets the download finish before the source or the
    // store is gone.
    ASSERT_TRUE(WaitRequestSent());

    if (GetParam().SwitchStore)
        ImageCache().SetCacheDir(TShopifyPath::GetCacheImageDir(QStringLiteral("other-store")));
    else
        source.reset();
    ASSERT_TRUE(WaitIdle());

    // The other store's folder lies under the same data root, so a file saved for either store
    // would be listed.
    EXPECT_TRUE(ThumbFilesBelow(FRoot.path()).isEmpty())
        << ThumbFilesBelow(FRoot.path()).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(ImageRequests(), 1);
    // Null in the SourceFreed case, where no object is left to ask.
    if (source) {
        // Not a failure: the row still waits for its picture.
        EXPECT_EQ(source->GetThumb(medium.Product), &source->BitmapLoad());
        // Whatever the last GetThumb has queued can end before TearDown starts taking things
        // apart.
        ASSERT_TRUE(WaitIdle());
    }
}

INSTANTIATE_TEST_SUITE_P(Emu, EmuGridThumbsGone,
                         ::testing::Values(GoneCase{"SourceFreed", false},
                                           GoneCase{"StoreSwitched", true}),
                         [](const ::testing::TestParamInfo<GoneCase> &AInfo) {
                             return AInfo.param.Name;
                         });

namespace {
struct HostileCase
{
    const char *Name;
    const char *Path;     // below the emulator's address; "MEDIUM" stands for the medium's path
    const char *FileName; // the file stored, empty when nothing may be fetched
};

void PrintTo(const HostileCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuGridThumbsHostile : public EmuGridThumbs, public ::testing::WithParamInterface<HostileCase>
{
};
} // namespace

// A case with an empty FileName must be refused before any request goes out. A case with a name
// must store exactly that file in the image folder and nothing elsewhere below the data root.
TEST_P(EmuGridThumbsHostile, AddressesNeverLeaveTheImagesFolder)
{
    const HostileCase &c = GetParam();
    TStoreMedium medium = StoreMedia(1).at(0);
    // The path alone, without host or query, so that a case can add a query of its own.
    const QString mediumPath = QUrl(medium.Url).path();
    // For PathInQuery the address becomes the base, the medium's path and then
    // "?name=/../../evil.png". The other cases do not contain MEDIUM and are used as written.
    const QString url = Emulator().HttpBaseUrl() +
                        QString::fromUtf8(c.Path).replace(QStringLiteral("MEDIUM"), mediumPath);
    ASSERT_TRUE(Data().ExecSQL(QStringLiteral("UPDATE images SET preview_url = ?"), {url}));
    const auto source = TProductGridThumbs::Create();
    source->Refresh({medium.Product});
    // Kept from before the wait: a refused address has to give the no-image bitmap on the first
    // call, without passing through the loading state.
    const QImage *picture = source->GetThumb(medium.Product);
    ASSERT_TRUE(WaitIdle());

    // The file's name comes from the last part of the path, so the slashes and dots in the query
    // must not influence it.
    const QString expected =
        QString::fromUtf8(c.FileName)
            .replace(QStringLiteral("MEDIUM"), QFileInfo(mediumPath).fileName());
    if (expected.isEmpty()) {
        EXPECT_EQ(picture, &source->BitmapNo());
        EXPECT_EQ(ImageRequests(), 0);
        EXPECT_TRUE(ThumbFilesBelow(FRoot.path()).isEmpty());
    } else {
        EXPECT_EQ(ThumbFilesBelow(FRoot.path()),
                  QStringList{QStringLiteral("Cache/") + Emulator().StoreName() +
                              QStringLiteral("/Images/") + expected});
    }
}

// The first four paths hide separators, dots or a NUL in percent-encoding. Decoded,
// "..%2F..%2F..%2Fevil.png" reads "../../../evil.png", which would climb three folders up from the
// image folder. DotDotSegments uses plain dots, and PathInQuery puts them behind the question
// mark, where they are harmless to the name.
INSTANTIATE_TEST_SUITE_P(
    Emu, EmuGridThumbsHostile,
    ::testing::Values(HostileCase{"EncodedParentPath", "/cdn/shop/files/..%2F..%2F..%2Fevil.png",
                                  ""},
                      HostileCase{"EncodedDotDot", "/cdn/shop/files/%2e%2e", ""},
                      HostileCase{"EncodedBackslash", "/cdn/shop/files/..%5C..%5Cevil.png", ""},
                      HostileCase{"NulInName", "/cdn/shop/files/evil%00.png", ""},
                      HostileCase{"DotDotSegments", "/cdn/shop/files/../..", ""},
                      HostileCase{"PathInQuery", "MEDIUM?name=/../../evil.png", "MEDIUM"}),
    [](const ::testing::TestParamInfo<HostileCase> &AInfo) { return AInfo.param.Name; });

namespace {
// One picture size together with the way its length is made known, the download route it takes and
// whether the file must remain.
struct TLargePictureCase
{
    const char *Name;
    qint64 Bytes;
    bool Chunked; // no announced length: only the bytes received tell
    bool Kept;
    bool Grid; // the grid's thumbnail download; otherwise the image cache's own download
};

void PrintTo(const TLargePictureCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuGridThumbsLarge : public EmuGridThumbs,
                           public ::testing::WithParamInterface<TLargePictureCase>
{
};
} // namespace

TEST_P(EmuGridThumbsLarge, APictureStopsAtTheSizeLimitAndLeavesNoFile)
{
    const TLargePictureCase &c = GetParam();
    // With a limit of 1 MB, the 512 * 1024 = 524288 bytes of the small cases fit, while the 64 *
    // 1024 * 1024 = 67108864 bytes of the large ones are far beyond it.
    qel::ProgramSettings::SetValue(QStringLiteral("Images/MaxDownloadMB"), 1);
    const TStoreMedium medium = StoreMedia(1).at(0);
    const QString fileName = TUtils::Url2FileName(medium.Url);
    // Makes the emulator answer picture requests with a body of the given size. The size travels
    // as a double, which holds whole numbers of this magnitude exactly.
    const QJsonObject fault = Emulator().Control("POST", QStringLiteral("fault"),
                                                 {{QStringLiteral("type"), QStringLiteral("large")},
                                                  {QStringLiteral("path"), QStringLiteral("/cdn/")},
                                                  {QStringLiteral("bytes"), double(c.Bytes)},
                                                  {QStringLiteral("chunked"), c.Chunked}});
    ASSERT_TRUE(fault.contains(QStringLiteral("faults")));

    // Stays null when the image cache downloads by itself; the check at the end of the test relies
    // on that.
    std::shared_ptr<TProductGridThumbs> source;
    if (c.Grid) {
        source = TProductGridThumbs::Create();
        source->Refresh({medium.Product});
        EXPECT_EQ(source->GetThumb(medium.Product), &source->BitmapLoad());
        ASSERT_TRUE(WaitIdle());
    } else {
        // This route gives its result as the return value, so there is no task to wait for.
        EXPECT_EQ(ImageCache().Download(FImages, fileName, medium.Url), c.Kept);
    }

    // A picture that was stopped at the limit must not be asked for a second time.
    EXPECT_EQ(ImageRequests(), 1);
    if (c.Kept) {
        EXPECT_EQ(ThumbFilesBelow(FImages), QStringList{fileName});
        // The full size on disk shows that a kept picture was not cut off, also when its length
        // was never announced.
        EXPECT_EQ(QFileInfo(ImageCache().GetFilePath(fileName)).size(), c.Bytes);
    } else {
        // Neither the picture nor any part of it.
        EXPECT_TRUE(ThumbFilesBelow(FRoot.path()).isEmpty())
            << ThumbFilesBelow(FRoot.path()).join(QLatin1Char(' ')).toStdString();
        if (source) {
            EXPECT_EQ(*source->GetThumb(medium.Product), source->BitmapNo());
        }
    }
}

// Both routes go through the same three situations: below the limit, past it with an announced
// length, and past it in chunks. In the chunked cases the limit can take effect only while data is
// arriving, so a part may already have been received and must not stay behind.
INSTANTIATE_TEST_SUITE_P(
    Emu, EmuGridThumbsLarge,
    ::testing::Values(
        TLargePictureCase{"GridBelowTheLimit", 512 * 1024, false, true, true},
        TLargePictureCase{"GridAnnouncedPastTheLimit", 64ll * 1024 * 1024, false, false, true},
        TLargePictureCase{"GridChunkedPastTheLimit", 64ll * 1024 * 1024, true, false, true},
        TLargePictureCase{"CacheBelowTheLimit", 512 * 1024, true, true, false},
        TLargePictureCase{"CacheAnnouncedPastTheLimit", 64ll * 1024 * 1024, false, false, false},
        TLargePictureCase{"CacheChunkedPastTheLimit", 64ll * 1024 * 1024, true, false, false}),
    [](const ::testing::TestParamInfo<TLargePictureCase> &AInfo) { return AInfo.param.Name; });
