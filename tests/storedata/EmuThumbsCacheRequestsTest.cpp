/*
 * Checks that product pictures missing from the local cache are fetched and shown with a single
 * media request to the store. The fixture connects a task manager, a cache manager and the
 * thumbnail requests, and keeps the image folder inside a temporary data root. A refresh of the
 * thumbnail source sets off the chain: media task, images table, broadcast, reload and download.
 * TearDown cuts the connection first and frees the managers afterwards.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Qel.MainThread.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Classes.h"
#include "Shopify.Grid.Thumbs.Product.h"
#include "Shopify.Grid.Thumbs.Requests.h"
#include "Shopify.Tasks.h"
#include "StoreCoreFixture.h"

namespace {
// Thumbnail sources wired to the cache manager as the core wires them.
class EmuThumbsCacheRequests : public qel::test::EmuStoreCoreTest
{
protected:
    void SetUp() override
    {
        qel::test::EmuStoreCoreTest::SetUp();
        ASSERT_TRUE(FRoot.isValid());
        // Comes before GetCacheImageDir() is asked, so that the folder it returns lies in the
        // temporary directory.
        TQelPath::SetDataRootOverride(FRoot.path());
        ImageCache().SetCacheDir(TShopifyPath::GetCacheImageDir(Emulator().StoreName()));
        FTaskManager = std::make_shared<TTaskManager>();
        Core().FTaskManager = FTaskManager;
        FCacheManager = std::make_shared<TCacheManager>();
        qel::InstallThumbsCacheRequests(FCacheManager);
    }
    void TearDown() override
    {
        // Once disconnected, the thumbnail sources can hand no new work to the cache manager while
        // its tasks are being cleared.
        qel::InstallThumbsCacheRequests(nullptr);
        FTaskManager->ClearTasks();
        FCacheManager->Clear();
        Core().FTaskManager.reset();
        FCacheManager.reset();
        FTaskManager.reset();
        ImageCache().SetCacheDir(QString());
        TQelPath::SetDataRootOverride(QString());
        qel::test::EmuStoreCoreTest::TearDown();
    }
    // The IDs of the first products that have a picture.
    QList<TShopifyID> ProductsWithMedia(int ACount)
    {
        // Reads 30 products and keeps those with at least one media edge, as some may have none.
        // For ACount 3 the loop stops at the third match.
        const QJsonObject reply = Emulator().GraphQL(QStringLiteral(
            "{ products(first: 30) { edges { node { id media(first: 1) { edges { node { "
            "preview { image { url } } } } } } } } }"));
        QList<TShopifyID> result;
        for (const auto &edge :
             reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
                 .toArray()) {
            const QJsonObject node = edge[QStringLiteral("node")].toObject();
            if (!node[QStringLiteral("media")][QStringLiteral("edges")].toArray().isEmpty())
                result << node[QStringLiteral("id")].toString();
            if (result.size() == ACount)
                break;
        }
        // This check does not end the function: with too few pictures the test is marked as
        // failed, but the short list is still returned.
        EXPECT_EQ(ACount, result.size());
        return result;
    }

    QTemporaryDir FRoot;
    std::shared_ptr<TTaskManager> FTaskManager;
    std::shared_ptr<TCacheManager> FCacheManager;
};

TEST_F(EmuThumbsCacheRequests, MissingPicturesAreCachedFetchedAndShown)
{
    const QList<TShopifyID> products = ProductsWithMedia(3);
    // Only the requests of the thumbnail source may count in the check at the end.
    Emulator().ClearRequests();
    const auto source = TProductGridThumbs::Create();
    source->Refresh(products);

    // The media task fills table images; its broadcast reloads the source, which downloads.
    const bool shown = TMainThread::WaitFor(
        [&] {
            for (const auto &id : products) {
                // The two placeholders are recognised by address, so any other image counts as the
                // real picture. All products must have theirs in the same pass.
                const QImage *thumb = source->GetThumb(id);
                if (thumb == &source->BitmapLoad() || thumb == &source->BitmapNo())
                    return false;
            }
            return true;
        },
        20000);
    EXPECT_TRUE(shown);
    // Each of the three products has a picture, so at least three rows are expected; more are
    // allowed.
    EXPECT_GE(Data().GetCountTableRows(QStringLiteral("images")), 3);
    EXPECT_EQ(1, Emulator().Requests(QStringLiteral("/admin/api")).size())
        << "one media request for all three products";
}
} // namespace
