/*
 * Runs a product's media view model against an emulated store and a local images table that serves
 * as its cache. Results are compared in three places: the dataset of the view, the cached rows
 * read by SQL, and the store's own answer to a separate GraphQL query. Loads are waited for by
 * counting vmDataShown, while added or deleted media also need WaitIdle before the recorded calls
 * are read. The last test checks TDelayedCall by itself, without a store.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <QFile>
#include <QJsonArray>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUrl>

#include "MutationTestFixture.h"
#include "Qel.MainThread.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.ViewModel.ProductMedia.h"
#include "ViewModelTestRecorder.h"

using namespace qel::test;

namespace {
class EmuProductMediaVM : public EmuMutationTest
{
protected:
    // By default the load may be answered from the cached rows, which the test with a second load
    // depends on.
    static bool Load(TViewModelProductMedia &AModel, TViewModelRecorder &ARecorder,
                     const QString &AID, bool AReload = false)
    {
        // Counting from the value before Refresh lets one recorder serve several loads in a test
        // without being cleared.
        const int before = ARecorder.Count(qel::vmDataShown);
        AModel.Refresh(
            {{QStringLiteral("ProductID"), AID}, TModelParamsHelper::ReloadData(AReload)});
        return TMainThread::WaitFor([&] { return ARecorder.Count(qel::vmDataShown) > before; },
                                    30000);
    }
    // The store's media of a product, in order: id and preview image.
    static QJsonArray StoreMedia(const QString &AID, int ACount)
    {
        // The ID is requested only for MediaImage nodes. A node of another kind comes back without
        // one, which reads as an empty string in the comparisons.
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral(
                "query M($id: ID!, $n: Int!) { product(id: $id) { media(first: $n) "
                "{ edges { node { ... on MediaImage { id } status preview { image { width height "
                "transformedSrc(maxWidth: 300, maxHeight: 300) } } } } } } }"),
            QJsonObject{{QStringLiteral("id"), AID}, {QStringLiteral("n"), ACount}});
        return reply[QStringLiteral("data")][QStringLiteral("product")][QStringLiteral("media")]
                    [QStringLiteral("edges")]
                        .toArray();
    }
    static void AddStoreImages(const QString &AID, int ACount)
    {
        QJsonArray media;
        // The index keeps the addresses distinct: 20 images become p0.png to p19.png.
        for (int i = 0; i < ACount; ++i)
            media.append(
                QJsonObject{{QStringLiteral("originalSource"),
                             QStringLiteral("https://images.example.com/p%1.png").arg(i)},
                            {QStringLiteral("mediaContentType"), QStringLiteral("IMAGE")}});
        Emulator().GraphQL(QStringLiteral("mutation A($id: ID!, $m: [CreateMediaInput!]!) { "
                                          "productCreateMedia(productId: $id, media: $m) "
                                          "{ media { status } } }"),
                           QJsonObject{{QStringLiteral("id"), AID}, {QStringLiteral("m"), media}});
    }
    int CachedRows(const QString &AWhere, const QVariantList &AParams)
    {
        std::vector<QSqlRecord> rows;
        // AWhere is pasted into the SQL text, so it should hold only conditions with placeholders.
        // The values go in AParams, in the order of the question marks.
        Data().OpenRows(QStringLiteral("SELECT id FROM images WHERE ") + AWhere, rows, AParams);
        return static_cast<int>(rows.size());
    }
    // A product of the demo store that has at least ACount ready media.
    static QString ProductWithMedia(int ACount)
    {
        // Each product costs one query until one fits. At most ten media are read per product, so
        // an ACount above 10 finds nothing and gives the empty string that callers check for.
        for (const TStoreProduct &product : StoreProducts(30))
            if (StoreMedia(product.ID, 10).size() >= ACount)
                return product.ID;
        return QString();
    }
};

TEST_F(EmuProductMediaVM, AProductWithTwentyMediaShowsFifteen)
{
    const QString id = StoreProducts(1).value(0).ID;
    // Twenty images come on top of whatever the product already has, so the store holds more than
    // the fifteen the view may show.
    AddStoreImages(id, 20);
    TViewModelProductMedia model;
    TViewModelRecorder recorder(model);
    Emulator().ClearRequests();
    ASSERT_TRUE(Load(model, recorder, id));
    const QList<TRecordedCall> queries = CallsOf(QStringLiteral("product"));
    ASSERT_EQ(queries.size(), 1);
    // The limit is part of the request itself: the store is asked for 15, rather than the surplus
    // being dropped afterwards.
    EXPECT_EQ(queries[0].Variables[QStringLiteral("Count")].toInt(), 15);
    EXPECT_EQ(queries[0].Variables[QStringLiteral("productId")].toString(), id);

    const QJsonArray store = StoreMedia(id, 15);
    TQelDataSet *view = model.ViewData();
    ASSERT_EQ(view->RecordCount(), 15);
    view->First();
    for (int i = 0; i < 15; ++i, view->Next()) {
        EXPECT_EQ(view->FieldByName(QStringLiteral("id"))->AsString(),
                  store[i][QStringLiteral("node")][QStringLiteral("id")].toString());
        // Positions start at 1, so the first row (i = 0) has 1 and the last (i = 14) has 15.
        EXPECT_EQ(view->FieldByName(QStringLiteral("position"))->AsInteger(), i + 1);
    }
    // The cache holds the same fifteen rows as the view, not all the media in the store.
    EXPECT_EQ(CachedRows(QStringLiteral("id_parent = ?"), {id}), 15);
}

TEST_F(EmuProductMediaVM, RowsCarryThePreviewSizeAndAreServedFromTheCacheNextTime)
{
    const QString id = ProductWithMedia(1);
    ASSERT_FALSE(id.isEmpty());
    TViewModelProductMedia model;
    TViewModelRecorder recorder(model);
    ASSERT_TRUE(Load(model, recorder, id));

    const QJsonArray store = StoreMedia(id, 15);
    TQelDataSet *view = model.ViewData();
    // The loop below steps through the view and the store's list together, so their lengths must
    // match first.
    ASSERT_EQ(view->RecordCount(), store.size());
    view->First();
    for (const QJsonValue &edge : store) {
        const QJsonValue image =
            edge[QStringLiteral("node")][QStringLiteral("preview")][QStringLiteral("image")];
        // A missing image would read as 0 from the store's JSON, and an equality check against an
        // empty field could then pass. Asking for more than 0 rules that out.
        EXPECT_GT(view->FieldByName(QStringLiteral("width"))->AsInteger(), 0);
        EXPECT_EQ(view->FieldByName(QStringLiteral("width"))->AsInteger(),
                  image[QStringLiteral("width")].toInt());
        EXPECT_EQ(view->FieldByName(QStringLiteral("height"))->AsInteger(),
                  image[QStringLiteral("height")].toInt());
        // The test reads the store over another address; the picture's path is the same.
        EXPECT_EQ(QUrl(view->FieldByName(QStringLiteral("transformedSrc"))->AsString()).path(),
                  QUrl(image[QStringLiteral("transformedSrc")].toString()).path());
        EXPECT_EQ(view->FieldByName(QStringLiteral("status"))->AsString(), QStringLiteral("READY"));
        EXPECT_FALSE(view->FieldByName(QStringLiteral("url"))->AsString().isEmpty());
        view->Next();
    }

    // Clearing here leaves only what the second load sends, and the check below expects that to be
    // nothing.
    Emulator().ClearRequests();
    ASSERT_TRUE(Load(model, recorder, id));
    EXPECT_EQ(view->RecordCount(), store.size());
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/")).isEmpty());
}

// The background media fill may write the product's rows after the view opened its empty
// cache rows and before the store's reply comes in: the reply still shows and is stored.
TEST_F(EmuProductMediaVM, RowsTheBackgroundFillWroteMeanwhileDoNotStopTheLoad)
{
    const QString id = ProductWithMedia(2);
    ASSERT_FALSE(id.isEmpty());
    const QJsonArray store = StoreMedia(id, 15);
    TViewModelProductMedia model;
    TViewModelRecorder recorder(model);
    // Refresh is called directly because Load would wait for the reply, leaving no moment for the
    // inserts in between.
    model.Refresh({{QStringLiteral("ProductID"), id}});
    // The reply is written on this thread, so these rows come first.
    for (const QJsonValue &edge : store)
        ASSERT_TRUE(Data().ExecSQL(
            QStringLiteral("INSERT INTO images (id, id_parent, alt) VALUES (?, ?, 'old')"),
            {edge[QStringLiteral("node")][QStringLiteral("id")].toString(), id}));
    ASSERT_TRUE(TMainThread::WaitFor([&] { return recorder.Count(qel::vmDataShown) > 0; }, 30000));

    TQelDataSet *view = model.ViewData();
    // The reply's IDs are already in the table, so this also shows that they neither block the
    // rows nor double them.
    ASSERT_EQ(view->RecordCount(), store.size());
    view->First();
    for (const QJsonValue &edge : store) {
        EXPECT_EQ(view->FieldByName(QStringLiteral("id"))->AsString(),
                  edge[QStringLiteral("node")][QStringLiteral("id")].toString());
        // The inserted rows had no status, so READY can only have come from the store's reply.
        EXPECT_EQ(view->FieldByName(QStringLiteral("status"))->AsString(), QStringLiteral("READY"));
        view->Next();
    }
    // The same proof for the table: every cached row of the product was brought up to date, and
    // none was added twice.
    EXPECT_EQ(CachedRows(QStringLiteral("id_parent = ? AND status = 'READY'"), {id}), store.size());
}

TEST_F(EmuProductMediaVM, MediaStillProcessingReloadAtOnceAndAgainAfterTheDelay)
{
    // The default delay is checked on a separate model, since the one under test is set to 300 ms
    // to keep the wait short.
    EXPECT_EQ(TViewModelProductMedia().ReloadDelayMs(), 5000);
    const QString id = StoreProducts(1).value(0).ID;
    TViewModelProductMedia model;
    model.SetReloadDelayMs(300);
    TViewModelRecorder recorder(model);
    ASSERT_TRUE(Load(model, recorder, id));
    // One more row is expected at the end, which needs the product to start below the view's limit
    // of fifteen.
    const int shownBefore = model.ViewData()->RecordCount();

    Emulator().ClearRequests();
    model.ProductMediaAddURL({QStringLiteral("https://images.example.com/new.png")});
    // The third query is the delayed reload. Checking straight after the creation would see only
    // the count and perhaps the first reload.
    ASSERT_TRUE(
        TMainThread::WaitFor([] { return CallsOf(QStringLiteral("product")).size() >= 3; }, 30000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Errors().isEmpty());
    // Neighbouring calls of the same name are folded into one, so the two reloads appear as a
    // single entry. The number of calls is therefore checked separately below.
    const QStringList names = FoldedCallNames();
    // The count of the product's media (what a lost reply is checked against), the creation,
    // the reload at once, the one after the delay.
    EXPECT_EQ(names, (QStringList{QStringLiteral("product"), QStringLiteral("productCreateMedia"),
                                  QStringLiteral("product")}));
    EXPECT_EQ(CallsOf(QStringLiteral("product")).size(), 3);
    for (const TRecordedCall &call : CallsOf(QStringLiteral("product")))
        EXPECT_EQ(call.Variables[QStringLiteral("productId")].toString(), id);
    // A query is recorded before its reply has reached the view, so the new row needs a wait of
    // its own.
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] { return model.ViewData()->RecordCount() == shownBefore + 1; }, 30000));
}

TEST_F(EmuProductMediaVM, TwoFilesForTwoSelectedProductsStartOneUploadPerProduct)
{
    const QList<TStoreProduct> products = StoreProducts(2);
    QTemporaryDir dir;
    QStringList files;
    for (const char *name : {"front.png", "back.png"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length 8 is given for the PNG signature, and 64 filler bytes follow, which makes a
        // file of 72 bytes with no real picture in it.
        file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
        files << file.fileName();
    }
    TViewModelProductMedia model;
    // With a delay of a minute, the delayed reload stays out of the calls checked here.
    model.SetReloadDelayMs(60000);
    QVariantList selected{products[0].ID, products[1].ID};
    model.SetSelectedIDs(&selected);
    int ownerTold = 0;
    model.SetOnSelectionEmptied([&ownerTold] { ++ownerTold; });
    Emulator().ClearRequests();
    model.ProductImageAdd(files);
    // The model empties the caller's own list through the pointer it was given and tells the owner
    // once, both before ProductImageAdd returns.
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(ownerTold, 1);
    ASSERT_TRUE(WaitIdle());
    const QList<TRecordedCall> creates = CallsOf(QStringLiteral("productCreateMedia"));
    ASSERT_EQ(creates.size(), 2);
    QStringList targets;
    for (const TRecordedCall &call : creates) {
        targets << call.Variables[QStringLiteral("productId")].toString();
        // Each product gets both files in one creation call.
        EXPECT_EQ(call.Variables[QStringLiteral("media")].toArray().size(), 2);
    }
    // The creations follow the order of the selection.
    EXPECT_EQ(targets, (QStringList{products[0].ID, products[1].ID}));
    // Files are uploaded separately for each product: 2 files for 2 products make 4 uploads.
    EXPECT_EQ(CallsOf(QStringLiteral("POST /__staged/upload")).size(), 4);
}

TEST_F(EmuProductMediaVM, DeletingRemovesTheCacheRowsBeforeTheStoreAnswers)
{
    const QString id = ProductWithMedia(2);
    ASSERT_FALSE(id.isEmpty());
    TViewModelProductMedia model;
    TViewModelRecorder recorder(model);
    ASSERT_TRUE(Load(model, recorder, id));
    // The row count and the first ID are read before the deletion, because the view changes
    // afterwards.
    const int before = model.ViewData()->RecordCount();
    model.ViewData()->First();
    const QString mediaID = model.ViewData()->FieldByName(QStringLiteral("id"))->AsString();

    model.ProductMediaDelete({mediaID});
    // This is checked without any wait, so the row has to be gone by the time ProductMediaDelete
    // returns. The next line makes sure the product's other rows were left alone.
    EXPECT_EQ(CachedRows(QStringLiteral("id = ?"), {mediaID}), 0);
    EXPECT_EQ(CachedRows(QStringLiteral("id_parent = ?"), {id}), before - 1);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] {
            // The recorder was not cleared, so the load made the first report and the second
            // belongs to the deletion. State and row count are awaited too, as a report alone does
            // not prove that the view has settled.
            return recorder.Count(qel::vmDataShown) >= 2 && model.State() == TModelState::Done &&
                   model.ViewData()->RecordCount() == before - 1;
        },
        30000));
    EXPECT_EQ(CallsOf(QStringLiteral("productDeleteMedia")).size(), 1);
    EXPECT_FALSE(model.ViewData()->Locate(QStringLiteral("id"), mediaID));
}

TEST(DelayedCallTest, CallsLaterUnlessItsOwnerIsGone)
{
    // The counter is atomic, so it can be read here whichever thread makes the call.
    std::atomic<int> calls{0};
    {
        qel::TDelayedCall later;
        // Even with a delay of 0 the result is waited for, not expected as soon as Start returns.
        later.Start(0, [&] { ++calls; });
        EXPECT_TRUE(TMainThread::WaitFor([&] { return calls == 1; }, 10000));
    }
    auto gone = std::make_unique<qel::TDelayedCall>();
    gone->Start(50, [&] { ++calls; });
    // Destroying the owner must drop the call that is still pending.
    gone.reset();
    // The wait of 300 ms is well past the 50 ms delay, so a call that outlived its owner would
    // have raised the counter to 2.
    TMainThread::WaitFor(nullptr, 300);
    EXPECT_EQ(calls, 1);
}
} // namespace
