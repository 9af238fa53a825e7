#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <QImage>
#include <QTemporaryDir>

#include "Qel.FMX.Platform.h"
#include "Qel.MainThread.h"
#include "Qel.Task.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.App.h"
#include "Shopify.Grid.Thumbs.Collection.h"
#include "Shopify.Grid.Thumbs.Product.h"

namespace {
const QString CP1 = QStringLiteral("gid://shopify/Product/1");
const QString CP2 = QStringLiteral("gid://shopify/Product/2");
const QString CP3 = QStringLiteral("gid://shopify/Product/3");

// A text other than product or variant gives the collection source, while AddAddress treats an
// unknown text as a product. A new kind therefore needs a branch in both.
std::shared_ptr<IGridThumbsItem> Source(const char *AKind)
{
    // Wrapped so that == compares the characters; on two char pointers it would compare addresses.
    const QByteArray kind(AKind);
    if (kind == "product")
        return TProductGridThumbs::Create();
    if (kind == "variant")
        return TVariantGridThumbs::Create();
    return TCollectionGridThumbs::Create();
}

// Reaches the members that the interface pointer does not offer to the tests. The cast throws for
// a source of another class, and the reference is valid only as long as the source is held.
TGridThumbsItem &Item(const std::shared_ptr<IGridThumbsItem> &ASource)
{
    return dynamic_cast<TGridThumbsItem &>(*ASource);
}

// A store database in a temporary folder registered as the data connection, and the image
// cache pointed at a folder beside it. No task manager: nothing is downloaded.
class GridThumbsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(FDir.isValid());
        FApp = std::make_shared<TDataApp>();
        // The path is worked out when the function is called, so the source has to be set before
        // Reconnect asks for the file.
        FApp->SetFileSource(
            [this] { return TDataApp::DatabaseFileName(FDir.path(), QStringLiteral("thumbs")); });
        FApp->Reconnect();
        PlatformServiceAdd<IDataConnection>(FApp);
        FImages = FDir.filePath(QStringLiteral("Images"));
        ImageCache().SetCacheDir(FImages);
    }
    // The hook, the image folder and the registered connection belong to the whole process, so the
    // next test would inherit them. The hook goes first, because the function set by a test refers
    // to local variables that no longer exist by now.
    void TearDown() override
    {
        qel::SetThumbsRequestMissing(nullptr);
        ImageCache().SetCacheDir(QString());
        PlatformServiceRemove(IDataConnection::IID());
        FApp.reset();
    }

    // Values are bound to the question marks in order. A failed ASSERT leaves only this helper:
    // the test is marked as failed but runs on.
    void Exec(const QString &ASQL, const QVariantList &AParams)
    {
        ASSERT_TRUE(FApp->ExecSQL(ASQL, AParams)) << ASQL.toStdString();
    }
    void AddMedia(const QString &AId, const QString &AParent, int APosition, const QVariant &AUrl)
    {
        Exec(QStringLiteral("INSERT INTO images (id, id_parent, position, preview_url) "
                            "VALUES (?, ?, ?, ?)"),
             {AId, AParent, APosition, AUrl});
    }
    // Links a variant to a medium by the medium's ID and holds no address itself, so the images
    // row with the same ID is needed as well.
    void AddVariantImage(const QString &AMediaId, const QString &AVariantId)
    {
        Exec(QStringLiteral("INSERT INTO variant_image (id, id_parent) VALUES (?, ?)"),
             {AMediaId, AVariantId});
    }
    void AddCollectionImage(const QString &AId, const QString &AParent, const QString &AUrl)
    {
        Exec(QStringLiteral("INSERT INTO collection_image (id, id_parent, url) VALUES (?, ?, ?)"),
             {AId, AParent, AUrl});
    }
    // The address row of one ID in the table the kind reads.
    void AddAddress(const char *AKind, const QString &AID, const QString &AUrl)
    {
        const QByteArray kind(AKind);
        // Derived from the ID so that different IDs get different media. For the variant v1 this
        // writes images (m-v1, parent p-v1, position 1) and variant_image (m-v1, v1).
        const QString media = QStringLiteral("m-") + AID;
        if (kind == "collection") {
            AddCollectionImage(media, AID, AUrl);
            return;
        }
        // The parent of a variant's medium is a made-up product, so the address can be found only
        // through the link table.
        AddMedia(media, kind == "variant" ? QStringLiteral("p-") + AID : AID, 1, AUrl);
        if (kind == "variant")
            AddVariantImage(media, AID);
    }
    // The name has to be the last part of the address without its query, or the source will not
    // find the file. One plain colour lets a test check a pixel after scaling.
    void CachePicture(const QString &AFileName, QSize ASize)
    {
        QImage picture(ASize, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(ImageCache().Add(AFileName, picture, true));
    }

    // Declared first and so destroyed last: the database and the image folder lie in it, and its
    // destructor deletes them.
    QTemporaryDir FDir;
    QString FImages;
    std::shared_ptr<TDataApp> FApp;
};
} // namespace

TEST(GridThumbsManager, FindsASourceByGridNameInAnyCaseAndListsItOnce)
{
    TGridThumbsManager manager;
    // The blanks and capitals show that the name is trimmed and put in lower case when the source
    // is created; the manager does the same for case when it searches.
    const auto products = TProductGridThumbs::Create(QStringLiteral("  ProductG "));
    const auto collections = TCollectionGridThumbs::Create();
    EXPECT_EQ(products->GetGridName(), QStringLiteral("productg"));

    manager.AddItem(products);
    manager.AddItem(products);
    manager.AddItem(collections);
    EXPECT_EQ(manager.FindItem(QStringLiteral("ProductG")), products);
    EXPECT_EQ(manager.FindItem(QStringLiteral("productg")), products);
    EXPECT_EQ(manager.FindItem(QStringLiteral("COLLECTIONSG")), collections);
    EXPECT_EQ(manager.FindItem(QStringLiteral("DataG")), nullptr);

    // One removal has to be enough after two additions. If the second AddItem had made another
    // entry, the search below would still find it.
    manager.RemoveItem(products);
    EXPECT_EQ(manager.FindItem(QStringLiteral("ProductG")), nullptr);
    EXPECT_EQ(manager.FindItem(QStringLiteral("CollectionsG")), collections);
}

namespace {
// None means a null pointer. NoImage and Loading are pictures owned by the source, and Thumbnail
// is one decoded from the image cache.
enum class TPicture
{
    None,
    NoImage,
    Loading,
    Thumbnail
};

// What the cache holds for the row.
enum class TCached
{
    Nothing,
    Address, // an address whose file is not in the image cache
    AddressAndFile,
    BlankAddress, // a medium without preview
    UnsafeAddress // an address that gives no safe file name
};

// Cached describes what is stored before Refresh, Expected what GetThumb returns after it.
struct PictureCase
{
    const char *Name;
    const char *Kind;
    TCached Cached;
    QString ID;
    TPicture Expected;
};

void PrintTo(const PictureCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// The base fixture already derives from the GoogleTest class, so only the parameter interface is
// added; TestWithParam would bring in that class a second time.
class GridThumbsPicture : public GridThumbsTest, public ::testing::WithParamInterface<PictureCase>
{
protected:
    void Prepare(const PictureCase &ACase)
    {
        // The part after the question mark is not in the cached file name, so the row with a file
        // also proves that it is cut off.
        const QString url = QStringLiteral("https://cdn.test/f/x1.png?v=3");
        switch (ACase.Cached) {
        case TCached::Nothing:
            break;
        case TCached::Address:
            AddAddress(ACase.Kind, ACase.ID, url);
            break;
        case TCached::AddressAndFile:
            AddAddress(ACase.Kind, ACase.ID, url);
            // Twice as wide as high, to show that scaling keeps the proportions: 200 by 100
            // becomes 50 by 25.
            CachePicture(QStringLiteral("x1.png"), QSize(200, 100));
            break;
        case TCached::BlankAddress:
            // Here a row exists but has nothing to load, so the loading picture would never be
            // replaced; the no-image picture is expected.
            AddAddress(ACase.Kind, ACase.ID, QString());
            break;
        case TCached::UnsafeAddress:
            // Decoded, the last part reads ../../x1.png, which is a path and not a file name. An
            // address is stored, yet the source has to act as if there were none.
            AddAddress(ACase.Kind, ACase.ID, QStringLiteral("https://cdn.test/f/..%2F..%2Fx1.png"));
            break;
        }
    }
};
} // namespace

TEST_P(GridThumbsPicture, ShowsWhatTheCacheKnows)
{
    const PictureCase &c = GetParam();
    Prepare(c);
    const auto source = Source(c.Kind);
    source->Refresh({c.ID});
    const QImage *picture = source->GetThumb(c.ID);

    TGridThumbsItem &item = Item(source);
    ASSERT_FALSE(item.BitmapNo().isNull());
    ASSERT_FALSE(item.BitmapLoad().isNull());
    switch (c.Expected) {
    case TPicture::None:
        EXPECT_EQ(picture, nullptr);
        break;
    case TPicture::NoImage:
        // Compared by address: the source has to hand out its own picture, and an equal copy would
        // fail.
        EXPECT_EQ(picture, &item.BitmapNo());
        break;
    case TPicture::Loading:
        EXPECT_EQ(picture, &item.BitmapLoad());
        break;
    case TPicture::Thumbnail:
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->size(), QSize(50, 25));
        // Column 25 and row 12 are the middle of a picture of 50 by 25.
        EXPECT_EQ(picture->pixelColor(25, 12), QColor(Qt::darkGreen));
        // Decoded once and kept until the next Refresh.
        EXPECT_EQ(source->GetThumb(c.ID), picture);
        break;
    }
}

// Only the blank ID gives no picture at all. For the other rows, the stored address decides
// between no-image and loading, and the file in the cache between loading and thumbnail.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridThumbsPicture,
    ::testing::Values(
        PictureCase{"BlankID", "product", TCached::Nothing, QStringLiteral("  "), TPicture::None},
        PictureCase{"ProductWithoutMedia", "product", TCached::Nothing, CP1, TPicture::NoImage},
        PictureCase{"ProductNotCached", "product", TCached::Address, CP1, TPicture::Loading},
        PictureCase{"ProductCached", "product", TCached::AddressAndFile, CP1, TPicture::Thumbnail},
        PictureCase{"ProductMediumWithoutPreview", "product", TCached::BlankAddress, CP1,
                    TPicture::NoImage},
        PictureCase{"ProductUnsafeAddress", "product", TCached::UnsafeAddress, CP1,
                    TPicture::NoImage},
        PictureCase{"VariantWithoutImage", "variant", TCached::Nothing, QStringLiteral("v1"),
                    TPicture::NoImage},
        PictureCase{"VariantNotCached", "variant", TCached::Address, QStringLiteral("v1"),
                    TPicture::Loading},
        PictureCase{"VariantCached", "variant", TCached::AddressAndFile, QStringLiteral("v1"),
                    TPicture::Thumbnail},
        PictureCase{"CollectionWithoutImage", "collection", TCached::Nothing, QStringLiteral("c1"),
                    TPicture::NoImage},
        PictureCase{"CollectionNotCached", "collection", TCached::Address, QStringLiteral("c1"),
                    TPicture::Loading},
        PictureCase{"CollectionCached", "collection", TCached::AddressAndFile, QStringLiteral("c1"),
                    TPicture::Thumbnail}),
    [](const ::testing::TestParamInfo<PictureCase> &AInfo) { return AInfo.param.Name; });

// The media are added in the order 3, 1, 2, so taking the first row inserted would give the wrong
// address; the lowest position has to win.
TEST_F(GridThumbsTest, AProductWithSeveralMediaShowsItsFirstOne)
{
    AddMedia(QStringLiteral("m3"), CP1, 3, QStringLiteral("https://cdn.test/third.png"));
    AddMedia(QStringLiteral("m1"), CP1, 1, QStringLiteral("https://cdn.test/first.png"));
    AddMedia(QStringLiteral("m2"), CP1, 2, QStringLiteral("https://cdn.test/second.png"));
    AddMedia(QStringLiteral("m4"), CP2, 1, QStringLiteral("https://cdn.test/other.png"));
    // Quotes in an ID are only data.
    const QString odd = QStringLiteral("p') OR ('1'='1");
    AddMedia(QStringLiteral("m5"), odd, 1, QStringLiteral("https://cdn.test/odd.png"));

    const auto source = TProductGridThumbs::Create();
    source->Refresh({CP1, odd});
    EXPECT_EQ(source->ThumbName(CP1), QStringLiteral("https://cdn.test/first.png"));
    EXPECT_EQ(source->ThumbName(odd), QStringLiteral("https://cdn.test/odd.png"));
    // This product has a medium but was not asked for. Its address would turn up if the odd ID
    // above changed the condition of the query.
    EXPECT_FALSE(source->HasThumbName(CP2));

    // A cached picture survives Refresh on disk but is decoded again afterwards.
    CachePicture(QStringLiteral("first.png"), QSize(50, 50));
    // The file was added after Refresh and is still found, so the cache is looked up when the
    // picture is asked for. This pointer must not be read after the next Refresh, which drops
    // decoded pictures.
    const QImage *before = source->GetThumb(CP1);
    ASSERT_NE(before, &source->BitmapLoad());
    source->Refresh({CP1});
    EXPECT_EQ(source->GetThumb(CP1)->size(), QSize(50, 50));
}

// The file exists but cannot be decoded. That must end in the loading picture, not in null or the
// no-image picture.
TEST_F(GridThumbsTest, ADamagedFileShowsTheLoadingPicture)
{
    AddMedia(QStringLiteral("m1"), CP1, 1, QStringLiteral("https://cdn.test/broken.png"));
    ASSERT_TRUE(ImageCache().Add(QStringLiteral("broken.png"), QByteArray("not a picture"), true));
    const auto source = TProductGridThumbs::Create();
    source->Refresh({CP1});
    const QImage *picture = source->GetThumb(CP1);
    ASSERT_NE(picture, nullptr);
    // Compared by content, unlike the table test, so an equal copy passes too.
    EXPECT_EQ(*picture, source->BitmapLoad());
}

namespace {
struct MissingCase
{
    const char *Name;
    const char *Kind;
    QString TaskName; // empty: nothing is asked
};

void PrintTo(const MissingCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GridThumbsMissing : public GridThumbsTest, public ::testing::WithParamInterface<MissingCase>
{
};
} // namespace

TEST_P(GridThumbsMissing, IDsWithoutAddressGoToTheirCacheTaskOnce)
{
    const MissingCase &c = GetParam();
    QStringList calls;
    // Takes the place of the real request and notes each call as task name, colon and IDs joined
    // by commas. The list is checked right after Refresh, so the call has to come from within it.
    qel::SetThumbsRequestMissing([&](const QString &ATaskName, const QList<TShopifyID> &AIDs) {
        calls << ATaskName + QLatin1Char(':') + AIDs.join(QLatin1Char(','));
    });
    AddAddress(c.Kind, CP1, QStringLiteral("https://cdn.test/a.png"));
    const auto source = Source(c.Kind);

    // Of these seven only CP2 and CP3 remain, in order of first appearance: CP1 has an address,
    // newid_123 is temporary, mass_editor and the empty text are no store IDs, and the second CP2
    // is a duplicate.
    source->Refresh({CP1, CP2, QStringLiteral("newid_123"), QStringLiteral("mass_editor"),
                     QString(), CP3, CP2});
    // The address of CP1 is known, so this call must not add a second request.
    source->Refresh({CP1});

    // Variants have no task to ask, so the hook must not be called for them even though the same
    // IDs lack an address.
    if (c.TaskName.isEmpty())
        EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char(';')).toStdString();
    else
        EXPECT_EQ(calls, QStringList{c.TaskName + QLatin1Char(':') + CP2 + QLatin1Char(',') + CP3});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GridThumbsMissing,
    ::testing::Values(MissingCase{"Products", "product", QStringLiteral("media_cache_task")},
                      MissingCase{"Collections", "collection",
                                  QStringLiteral("image_collections_cache_task")},
                      MissingCase{"Variants", "variant", QString()}),
    [](const ::testing::TestParamInfo<MissingCase> &AInfo) { return AInfo.param.Name; });

namespace {
struct ReloadCase
{
    const char *Name;
    const char *Kind;
    // A factory, so the message is created on the pool thread at the moment it is sent.
    std::function<TMessageBase *()> Message;
    bool Reloads;
};

void PrintTo(const ReloadCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Hides the concrete class behind the common pointer type, so one table column can hold them all.
// M needs a default constructor and has to derive from TMessageBase.
template <class M> std::function<TMessageBase *()> Make()
{
    return [] { return new M(); };
}

class GridThumbsReload : public GridThumbsTest, public ::testing::WithParamInterface<ReloadCase>
{
protected:
    // Sends the message on a pool thread, as a cache task does after a committed page.
    static void SendFromPool(const std::function<TMessageBase *()> &AMessage)
    {
        const ITask task = TTask::Run(
            [AMessage] { TMessageManager::DefaultManager().SendMessage(nullptr, AMessage()); });
        // Waits for the sending to end, not for the reload, which still has to run on the main
        // thread.
        task->Wait(qel::Infinite);
    }
};
} // namespace

TEST_P(GridThumbsReload, TheSourcesMessageReloadsItsAddressesOnTheMainThread)
{
    const ReloadCase &c = GetParam();
    const auto source = Source(c.Kind);
    TGridThumbsItem &item = Item(source);
    // Atomic because the handler would run on the pool thread if the switch to the main thread
    // failed; offMain records that for the check further down.
    std::atomic<int> reloads{0};
    std::atomic<bool> offMain{false};
    // A reload is announced with an empty ID, so notices about a single ID are not counted.
    item.SetOnChange([&](const TShopifyID &AID) {
        if (!AID.isEmpty())
            return;
        if (!TMainThread::IsMainThread())
            offMain = true;
        ++reloads;
        // Lets the WaitFor below look at the counter again.
        TMainThread::Wake();
    });
    // Runs before the address is stored, so the source knows the ID but has no address. Only the
    // message can make it read again, because Refresh is not called a second time.
    source->Refresh({CP1});
    ASSERT_FALSE(item.HasThumbName(CP1));

    // The cache task has stored the address meanwhile.
    AddAddress(c.Kind, CP1, QStringLiteral("https://cdn.test/new.png"));
    SendFromPool(c.Message);
    if (c.Reloads) {
        ASSERT_TRUE(TMainThread::WaitFor([&] { return reloads.load() > 0; }, 10000));
        EXPECT_FALSE(offMain.load());
        EXPECT_EQ(item.ThumbName(CP1), QStringLiteral("https://cdn.test/new.png"));
        // The new address is known but its file is not in the cache, hence the loading picture.
        EXPECT_EQ(source->GetThumb(CP1), &item.BitmapLoad());
    } else {
        // Empties the main thread's queue first. Without this the count could be 0 only because a
        // reload was still waiting.
        while (TMainThread::ProcessQueued(50)) {
        }
        EXPECT_EQ(reloads.load(), 0);
        EXPECT_FALSE(item.HasThumbName(CP1));
    }
}

// Each kind answers to one message class: products to the product change, collections to the
// collection change and variants to TMessageCacheTask. The rows with false make sure that the
// other classes tried do not cause needless reads.
INSTANTIATE_TEST_SUITE_P(
    MessageClasses, GridThumbsReload,
    ::testing::Values(
        ReloadCase{"ProductOnMedia", "product", Make<TMessageProductCacheTaskChange>(), true},
        ReloadCase{"ProductOnCollectionImages", "product",
                   Make<TMessageCollectionCacheTaskChange>(), false},
        ReloadCase{"ProductOnBase", "product", Make<TMessageCacheTask>(), false},
        ReloadCase{"VariantOnBase", "variant", Make<TMessageCacheTask>(), true},
        ReloadCase{"VariantOnMedia", "variant", Make<TMessageProductCacheTaskChange>(), false},
        ReloadCase{"CollectionOnCollectionImages", "collection",
                   Make<TMessageCollectionCacheTaskChange>(), true},
        ReloadCase{"CollectionOnMedia", "collection", Make<TMessageProductCacheTaskChange>(),
                   false}),
    [](const ::testing::TestParamInfo<ReloadCase> &AInfo) { return AInfo.param.Name; });

TEST_F(GridThumbsTest, AReloadQueuedForAFreedSourceIsDropped)
{
    const TMessageClass cls = MessageClassOf<TMessageProductCacheTaskChange>();
    // Taken as a base value, since other parts of the process may have subscribed already; the
    // test checks only the one added and removed again.
    const int before = TMessageManager::DefaultManager().SubscriberCount(cls);
    auto source = TProductGridThumbs::Create();
    EXPECT_EQ(TMessageManager::DefaultManager().SubscriberCount(cls), before + 1);
    bool changed = false;
    source->SetOnChange([&](const TShopifyID &) { changed = true; });

    // Sent on a pool thread while the main thread is not looking: the reload waits in the
    // main thread's queue when the source goes.
    std::atomic<bool> sent{false};
    const ITask task = TTask::Run([&] {
        TMessageManager::DefaultManager().SendMessage(nullptr,
                                                      new TMessageProductCacheTaskChange());
        // Set after SendMessage has returned, so once the loop below sees it the subscribers have
        // been called.
        sent = true;
    });
    // Sleeping runs nothing from the main thread's queue, so the reload is still waiting there
    // when the source is freed.
    while (!sent.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    source.reset();
    EXPECT_EQ(TMessageManager::DefaultManager().SubscriberCount(cls), before);
    // Now the queued reload gets its turn and has to notice that its source is gone, without
    // calling the handler.
    while (TMainThread::ProcessQueued(50)) {
    }
    EXPECT_FALSE(changed);
    // The task refers to local variables of this test, so it has to end before they do.
    task->Wait(qel::Infinite);
}
