/*
 * Runs the media and collection image cache tasks against a store emulator and compares the rows
 * they leave in the local database with what the store itself reports. Each test first asks the
 * emulator for the expected IDs, then hands a task with those IDs to the cache manager and waits
 * until the manager holds no more tasks. After that it reads the image tables back by SQL and
 * compares them with the expected maps. The template counter listens to the change broadcasts
 * during the run, so it has to exist before the task is added.
 */
#include <atomic>
#include <map>
#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "CacheTaskTestSupport.h"
#include "Qel.MainThread.h"
#include "Shopify.CacheManager.h"
#include "Shopify.CacheTask.Images.h"
#include "Shopify.Classes.h"
#include "StoreCoreFixture.h"

namespace {
// Counts the broadcasts of one message class.
template <class TMessageClass> class TMessageCounter final
{
public:
    // The handler captures this, so the counter must stay at one address while it is subscribed.
    // The atomic member already makes the class non-copyable. Broadcasts sent before construction
    // are not counted.
    TMessageCounter()
        : FSubscription(qel::TMessageSubscription::Make<TMessageClass>(
              [this](const void *, const TMessageClass &) { FCount.fetch_add(1); }))
    {
    }
    int Count() const { return FCount.load(); }

private:
    std::atomic<int> FCount{0};
    // Declared after FCount on purpose: members are built in order and destroyed in reverse, so
    // the count exists before the first message can arrive and outlives the subscription.
    qel::TMessageSubscription FSubscription;
};

class EmuImagesCacheTask : public qel::test::EmuStoreCoreTest
{
protected:
    // New media stay in processing (without a preview) for the whole test.
    static void SetUpTestSuite()
    {
        // 600000 ms is ten minutes, far longer than the 30 seconds RunToEnd waits, so a medium
        // created by a test cannot finish processing during the run.
        qel::StoreEmulatorOptions LOptions;
        LOptions.ExtraArguments = {QStringLiteral("--media-processing-ms"),
                                   QStringLiteral("600000")};
        StartSuite(LOptions);
    }
    void TearDown() override
    {
        // The manager goes before the base fixture takes down the store layer that its tasks work
        // with.
        FManager.reset();
        qel::test::EmuStoreCoreTest::TearDown();
    }
    bool RunToEnd(std::unique_ptr<TCacheTask> ATask)
    {
        // Completion is read from the manager: the task counts as finished once Count() is back to
        // 0. The result is false if that takes more than 30 seconds, so callers assert on it.
        FManager->AddTask(std::move(ATask), true);
        return TMainThread::WaitFor([&] { return FManager->Count() == 0; }, 30000);
    }
    std::vector<QSqlRecord> Rows(const QString &ASQL)
    {
        std::vector<QSqlRecord> LRows;
        Data().OpenRows(ASQL, LRows);
        return LRows;
    }

    std::unique_ptr<TCacheManager> FManager = std::make_unique<TCacheManager>();
};
} // namespace

TEST_F(EmuImagesCacheTask, MediaOfAHundredAndThirtyProductsComeInTwoRequestsWithPositions)
{
    ASSERT_TRUE(Emulator().Reset(1, 129));
    QStringList LIds;
    for (const QJsonValue &LNode : qel::test::ConnectionNodes(
             Emulator().GraphQL(
                 QStringLiteral("query { products(first: 129) { edges { node { id } } } }")),
             "products"))
        LIds.append(LNode[QStringLiteral("id")].toString());
    ASSERT_EQ(LIds.size(), 129);
    // The store's media of each product, in order (asked by node: a products connection with
    // media would cost more than one request may).
    const QJsonObject LMediaReply = Emulator().GraphQL(
        QStringLiteral("query ($ids: [ID!]!) { nodes(ids: $ids) { ... on Product { id "
                       "media(first: 50) { edges { node { ... on MediaImage { id } } } } } } }"),
        QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(LIds)}});
    // A product without media gets no entry here, just as it gets none in LStored, which is built
    // from rows. The two maps can therefore be compared directly.
    std::map<QString, QStringList> LExpected; // product: its media in order
    int LMediaCount = 0;
    for (const QJsonValue &LProduct :
         LMediaReply[QStringLiteral("data")][QStringLiteral("nodes")].toArray()) {
        const QString LId = LProduct[QStringLiteral("id")].toString();
        for (const QJsonValue &LMedia : qel::test::ConnectionNodes(
                 QJsonObject{{QStringLiteral("data"), LProduct.toObject()}}, "media")) {
            LExpected[LId].append(LMedia[QStringLiteral("id")].toString());
            ++LMediaCount;
        }
    }
    // More media than products means that at least one product has several, so the position check
    // below has something to prove.
    ASSERT_GT(LMediaCount, 129) << QJsonDocument(LMediaReply).toJson().toStdString();
    // A product deleted in the store meanwhile: its node comes back null.
    LIds.insert(50, QStringLiteral("gid://shopify/Product/1"));
    // The list now has 130 IDs, with the dead one at index 50, inside the first batch. The counter
    // starts here, and the request log is cleared next, so that both cover the task's run alone.
    TMessageCounter<TMessageProductCacheTaskChange> LMessages;
    ASSERT_TRUE(Emulator().ClearRequests());

    auto LTask = std::make_unique<TProductMediaCacheTask>();
    LTask->AppendCacheIDs(LIds);
    EXPECT_EQ(LTask->Group(), 1);
    // Group() had to be read before this line, because the move leaves LTask null.
    ASSERT_TRUE(RunToEnd(std::move(LTask)));

    const QList<QStringList> LBatches = qel::test::RequestedIDs(Emulator());
    ASSERT_EQ(LBatches.size(), 2);
    // Batches hold up to 100 IDs in the order they were appended: indexes 0 to 99 go first, then
    // 100 to 129, which makes 30. One broadcast is expected for each batch.
    EXPECT_EQ(LBatches[0], LIds.mid(0, 100));
    EXPECT_EQ(LBatches[1], LIds.mid(100));
    EXPECT_EQ(LBatches[1].size(), 30);
    EXPECT_EQ(LMessages.Count(), 2);

    const std::vector<QSqlRecord> LRows = Rows(QStringLiteral(
        "SELECT id, id_parent, position, url, preview_url, transformedSrc FROM images "
        "ORDER BY id_parent, position"));
    // The dead product adds no row and does not stop the rest of its batch, so the number of rows
    // equals the number of media.
    ASSERT_EQ(int(LRows.size()), LMediaCount);
    std::map<QString, QStringList> LStored;
    for (const QSqlRecord &LRow : LRows) {
        QStringList &LList = LStored[LRow.value(1).toString()];
        LList.append(LRow.value(0).toString());
        // The list is appended to before this check, so its size is the expected position. The
        // first row of a product needs 1 and the third needs 3; the sort by id_parent and position
        // makes this work.
        EXPECT_EQ(LRow.value(2).toInt(), LList.size()) << "positions run 1..n";
        EXPECT_FALSE(LRow.value(3).toString().isEmpty());
        EXPECT_FALSE(LRow.value(4).isNull());
        EXPECT_FALSE(LRow.value(5).isNull());
    }
    // The lists are compared in order, so this checks both which product a medium belongs to and
    // its place there.
    EXPECT_EQ(LStored, LExpected);
}

TEST_F(EmuImagesCacheTask, MediumStillBeingProcessedHasNoPreviewColumns)
{
    ASSERT_TRUE(Emulator().Reset(1, 3));
    const QString LProduct =
        qel::test::ConnectionNodes(Emulator().GraphQL(QStringLiteral(
                                       "query { products(first: 1) { edges { node { id } } } }")),
                                   "products")[0][QStringLiteral("id")]
            .toString();
    const QJsonObject LCreated = Emulator().GraphQL(
        QStringLiteral("mutation m($id: ID!, $media: [CreateMediaInput!]!) { "
                       "productCreateMedia(productId: $id, media: $media) { "
                       "media { ... on MediaImage { id } } mediaUserErrors { message } } }"),
        QJsonObject{
            {QStringLiteral("id"), LProduct},
            {QStringLiteral("media"),
             QJsonArray{QJsonObject{
                 {QStringLiteral("originalSource"),
                  QString(Emulator().HttpBaseUrl() + QStringLiteral("/cdn/shop/files/new.png"))},
                 {QStringLiteral("mediaContentType"), QStringLiteral("IMAGE")},
                 {QStringLiteral("alt"), QStringLiteral("Just uploaded")}}}}});
    // Qt's JSON lookups give an undefined value for a missing step, and its string is empty. A
    // refused mutation therefore shows up in the assertion below, together with the whole reply.
    const QString LNewMedia = LCreated[QStringLiteral("data")][QStringLiteral("productCreateMedia")]
                                      [QStringLiteral("media")][0][QStringLiteral("id")]
                                          .toString();
    ASSERT_FALSE(LNewMedia.isEmpty()) << QJsonDocument(LCreated).toJson().toStdString();

    auto LTask = std::make_unique<TProductMediaCacheTask>();
    LTask->AppendCacheIDs({LProduct});
    ASSERT_TRUE(RunToEnd(std::move(LTask)));

    const std::vector<QSqlRecord> LRows = Rows(QStringLiteral(
        "SELECT id, position, preview_url, width, height, transformedSrc, alt FROM images "
        "ORDER BY position"));
    ASSERT_FALSE(LRows.empty());
    const QSqlRecord &LLast = LRows.back();
    EXPECT_EQ(LLast.value(0).toString(), LNewMedia);
    // The new medium was added last, so its position equals the number of rows of this single
    // product.
    EXPECT_EQ(LLast.value(1).toInt(), int(LRows.size()));
    // Columns 2 to 5 are preview_url, width, height and transformedSrc. They must be NULL rather
    // than empty or 0, while the alt text is stored already.
    for (int LColumn : {2, 3, 4, 5})
        EXPECT_TRUE(LLast.value(LColumn).isNull()) << LLast.fieldName(LColumn).toStdString();
    EXPECT_EQ(LLast.value(6).toString(), QStringLiteral("Just uploaded"));
}

TEST_F(EmuImagesCacheTask, CollectionImagesSkipCollectionsWithoutAnImage)
{
    const QJsonArray LCollections = qel::test::ConnectionNodes(
        Emulator().GraphQL(QStringLiteral("query { collections(first: 50) { edges { node { id "
                                          "image { id url } } } } }")),
        "collections");
    ASSERT_GT(LCollections.size(), 0);
    QStringList LIds;
    std::map<QString, QString> LExpected; // collection: its image
    for (const QJsonValue &LCollection : LCollections) {
        LIds.append(LCollection[QStringLiteral("id")].toString());
        const QJsonValue LImage = LCollection[QStringLiteral("image")];
        // A collection without an image has JSON null here and stays out of the expected map,
        // though its ID is still given to the task.
        if (LImage.isObject())
            LExpected[LIds.back()] = LImage[QStringLiteral("id")].toString();
    }
    ASSERT_GT(LExpected.size(), 0u);
    // Together with the check above, this ensures that collections with and without an image both
    // occur.
    ASSERT_LT(int(LExpected.size()), LIds.size()) << "some collection should have no image";
    TMessageCounter<TMessageCollectionCacheTaskChange> LMessages;

    auto LTask = std::make_unique<TCollectionImagesCacheTask>();
    LTask->AppendCacheIDs(LIds);
    EXPECT_EQ(LTask->Group(), 2);
    ASSERT_TRUE(RunToEnd(std::move(LTask)));

    std::map<QString, QString> LStored;
    for (const QSqlRecord &LRow :
         Rows(QStringLiteral("SELECT id_parent, id, url, transformedSrc FROM collection_image"))) {
        LStored[LRow.value(0).toString()] = LRow.value(1).toString();
        EXPECT_FALSE(LRow.value(2).toString().isEmpty());
        EXPECT_FALSE(LRow.value(3).toString().isEmpty());
    }
    // A row for a collection without an image would add a key that LExpected lacks and fail here.
    EXPECT_EQ(LStored, LExpected);
    EXPECT_EQ(LMessages.Count(), 1);
}
