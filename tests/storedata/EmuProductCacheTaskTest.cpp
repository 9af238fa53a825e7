/*
 * Runs the product cache task against a store emulator and compares the rows it leaves in the
 * local products table with what the emulator itself returns for the same products. A test sets up
 * the catalogue, the faults, the point budget or a database lock, then runs the task alone or
 * through the cache manager and reads its status, cursor, retry count and recorded requests.
 * Progress is seen through count messages, whose handler runs on the task's thread and can plant a
 * fault exactly between two pages. Most expected numbers follow from a catalogue of 250 products
 * fetched in pages of 100, 100 and 50.
 */
#include <memory>
#include <mutex>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "CacheTaskTestSupport.h"
#include "Qel.FMX.Analytics.Google.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.CacheManager.h"
#include "Shopify.CacheTask.Products.h"
#include "Shopify.Classes.h"
#include "Shopify.ThrottleManager.h"
#include "StoreCoreFixture.h"

namespace {
// The values of every count message, in arrival order.
class TCountLog final
{
public:
    // The handler captures this, so a log has to stay at its address for as long as the
    // subscription lives.
    TCountLog()
        : FSubscription(qel::TMessageSubscription::Make<TMessageProductCountChange>(
              [this](const void *, const TMessageProductCountChange &AMessage) {
                  std::lock_guard LGuard(FLock);
                  FValues.push_back(AMessage.Value());
                  // The callback runs with FLock held, and std::mutex is not recursive: a callback
                  // that called Values() or SetOnCount() on the same log would deadlock. It also
                  // means that SetOnCount() on the main thread waits until a running callback has
                  // returned.
                  if (FOnCount)
                      FOnCount(AMessage.Value());
              }))
    {
    }
    // Returns a copy made under the lock, so a test can compare it while the task is still adding
    // values.
    std::vector<int> Values() const
    {
        std::lock_guard LGuard(FLock);
        return FValues;
    }
    // Runs on the task's pool thread, right after the page was committed.
    void SetOnCount(std::function<void(int)> AEvent)
    {
        std::lock_guard LGuard(FLock);
        FOnCount = std::move(AEvent);
    }

private:
    mutable std::mutex FLock;
    std::vector<int> FValues;
    std::function<void(int)> FOnCount;
    // Has to stay the last member. Members are built in order of declaration, so the lock, the
    // list and the callback exist before a message can arrive, and they are destroyed only after
    // the subscription.
    qel::TMessageSubscription FSubscription;
};

// The store's own view of the catalogue, with the fields the task stores.
QJsonArray StoreProducts(qel::StoreEmulator &AEmulator, int ACount)
{
    // The fields are asked for under their own names because ExpectedRow() looks them up by those
    // names. One request reads one page and no cursor is followed, so ACount must cover all the
    // products a caller wants to compare.
    const QJsonObject LReply = AEmulator.GraphQL(
        QStringLiteral("query { products(first: %1) { edges { node { id handle title status "
                       "productType vendor description descriptionHtml tracksInventory "
                       "totalInventory totalVariants hasOnlyDefaultVariant hasOutOfStockVariants "
                       "isGiftCard tags seo { title description } createdAt updatedAt "
                       "publishedAt } } } }")
            .arg(ACount));
    return qel::test::ConnectionNodes(LReply, "products");
}

// What a stored row should hold for a product of the store.
QVariantMap ExpectedRow(const QJsonObject &ANode)
{
    // The map gets 20 keys: ten texts, two numbers, four flags, tags, two SEO fields and
    // publishedAt. It is compared as a whole with a StoredRow(), so a column added to the table
    // has to be added here as well.
    QVariantMap LRow;
    // A JSON null turns into an empty string here, which matches the way StoredRow() reads a NULL
    // text column.
    for (const char *LText : {"id", "handle", "title", "status", "productType", "vendor",
                              "description", "descriptionHtml", "createdAt", "updatedAt"})
        LRow[QLatin1String(LText)] = ANode[QLatin1String(LText)].toString();
    for (const char *LInt : {"totalInventory", "totalVariants"})
        LRow[QLatin1String(LInt)] = ANode[QLatin1String(LInt)].toInt();
    // Flags are expected as the numbers 1 and 0, the form in which StoredRow() returns integer
    // columns.
    for (const char *LBool :
         {"tracksInventory", "hasOnlyDefaultVariant", "hasOutOfStockVariants", "isGiftCard"})
        LRow[QLatin1String(LBool)] = ANode[QLatin1String(LBool)].toBool() ? 1 : 0;
    // The list is expected as one text without spaces after the commas: ["a", "b"] becomes "a,b",
    // and no tags give an empty string.
    QStringList LTags;
    for (const QJsonValue &LTag : ANode[QStringLiteral("tags")].toArray())
        LTags.append(LTag.toString());
    LRow[QStringLiteral("tags")] = LTags.join(QLatin1Char(','));
    const QJsonObject LSeo = ANode[QStringLiteral("seo")].toObject();
    LRow[QStringLiteral("seo_title")] = LSeo[QStringLiteral("title")].toString();
    LRow[QStringLiteral("seo_description")] = LSeo[QStringLiteral("description")].toString();
    // The one field where null is kept apart from an empty text: an unpublished product must be
    // stored as NULL. Only a JSON null counts; a field absent from the reply would be expected as
    // an empty string.
    const QJsonValue LPublished = ANode[QStringLiteral("publishedAt")];
    LRow[QStringLiteral("publishedAt")] =
        LPublished.isNull() ? QVariant() : QVariant(LPublished.toString());
    return LRow;
}

QVariantMap StoredRow(const QSqlRecord &ARecord)
{
    // Brings a database row into the types ExpectedRow() uses, because comparing two maps also
    // compares the types of their values.
    QVariantMap LRow;
    for (int i = 0; i < ARecord.count(); ++i) {
        const QVariant LValue = ARecord.value(i);
        const QString LName = ARecord.fieldName(i);
        // NULL and empty text count as equal for every column but publishedAt. A NULL in a number
        // column becomes an empty string too, so it does not pass for 0.
        if (LValue.isNull())
            LRow[LName] = LName == QLatin1String("publishedAt") ? QVariant() : QVariant(QString());
        else if (LValue.typeId() == QMetaType::LongLong || LValue.typeId() == QMetaType::Int)
            LRow[LName] = LValue.toInt();
        else
            LRow[LName] = LValue.toString();
    }
    return LRow;
}

// The "after" argument of each recorded GraphQL request ("-" when there is none).
QStringList RequestedCursors(qel::StoreEmulator &AEmulator)
{
    // Finds only a cursor written into the query text itself, not one sent as a GraphQL variable.
    // The capture is the text between the quotes, so after: "abc" gives abc.
    static const QRegularExpression LAfter(QStringLiteral("after:\\s*\"([^\"]*)\""));
    QStringList LCursors;
    for (const QJsonObject &LBody : qel::test::RequestBodies(AEmulator)) {
        const QString LQuery = LBody[QStringLiteral("query")].toString();
        const QRegularExpressionMatch LMatch = LAfter.match(LQuery);
        LCursors.append(LMatch.hasMatch() ? LMatch.captured(1) : QStringLiteral("-"));
    }
    return LCursors;
}

// Gives each test a store of 250 products, a registered throttle manager and a cache manager.
// Tests that need another catalogue size reset the emulator again in their own body.
class EmuProductCacheTask : public qel::test::EmuStoreCoreTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since the lines below already use the emulator.
        qel::test::EmuStoreCoreTest::SetUp();
        ASSERT_TRUE(Emulator().Reset(1, 250));
        // As the core registers it; a short refill step keeps the tests quick (every reply
        // corrects it), while the task's own waits stay at 1000 ms.
        PlatformServiceAdd<IThrottleManager>(FThrottle);
        // Far above every wait of the tests: only a stop may end a stalled request.
        qel::ProgramSettings::SetValue(QStringLiteral("Http/StallSeconds"), 120);
    }
    void TearDown() override
    {
        // The manager goes first, while the throttle service is still registered and the emulator
        // and database of the base are still there for any task it holds. The base is torn down
        // last.
        FManager.reset();
        PlatformServiceRemove(IThrottleManager::IID());
        qel::test::UnuseCacheTracker();
        qel::test::EmuStoreCoreTest::TearDown();
    }

    // Runs the task alone (no manager) until its body has ended.
    void RunToEnd(TCacheTask &ATask)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. After a timeout
        // the caller goes on, and its own status checks run against a task that has not ended.
        ASSERT_TRUE(ATask.Start());
        ASSERT_TRUE(TMainThread::WaitFor([&] { return !ATask.IsRunning(); }, 60000));
    }
    std::vector<QSqlRecord> Rows(const QString &AWhere = QString())
    {
        std::vector<QSqlRecord> LRows;
        Data().OpenRows(QStringLiteral("SELECT * FROM products ") + AWhere +
                            QStringLiteral(" ORDER BY id"),
                        LRows);
        return LRows;
    }

    // The products a copy of the database file holds without its log beside it.
    int RowsInFileAlone()
    {
        // With a write-ahead log, SQLite can hold committed rows in a separate file next to the
        // database. Copying the main file alone therefore counts only the rows already moved into
        // it.
        QTemporaryDir LDir;
        const QString LCopy = LDir.filePath(QStringLiteral("alone.db"));
        if (!QFile::copy(Data().Database().databaseName(), LCopy))
            return -1;
        // Stays -1 when opening or querying the copy fails, so that a failure cannot be taken for
        // an empty table.
        int LCount = -1;
        {
            // The inner block ends the lives of LQuery and LDb before removeDatabase(), because Qt
            // requires that no handle or query still uses a connection when it is removed.
            QSqlDatabase LDb =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alone"));
            LDb.setDatabaseName(LCopy);
            QSqlQuery LQuery(LDb);
            if (LDb.open() && LQuery.exec(QStringLiteral("SELECT COUNT(*) FROM products")) &&
                LQuery.next())
                LCount = LQuery.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("alone"));
        return LCount;
    }

    // Every product of the store is cached with the store's values (but for ASkipped).
    void ExpectCacheHoldsTheCatalogue(int AProducts, const QString &ASkipped = QString())
    {
        // Asked for with a full budget: the fill may have emptied it.
        ASSERT_TRUE(Emulator().SetBucket(1000));
        // Reads the store in a single page of 250, so this check suits catalogues of up to 250
        // products.
        const QJsonArray LStore = StoreProducts(Emulator(), 250);
        ASSERT_EQ(LStore.size(), AProducts);
        std::map<QString, QVariantMap> LStored;
        for (const QSqlRecord &LRecord : Rows())
            LStored[LRecord.value(QStringLiteral("id")).toString()] = StoredRow(LRecord);
        // Has to come before the loop, where LStored[LId] adds an empty entry for a missing ID and
        // would change the size. With 250 products and one skipped, 249 rows are expected.
        EXPECT_EQ(int(LStored.size()), AProducts - (ASkipped.isEmpty() ? 0 : 1));
        for (const QJsonValue &LNode : LStore) {
            const QVariantMap LExpected = ExpectedRow(LNode.toObject());
            const QString LId = LExpected[QStringLiteral("id")].toString();
            // Uses count() rather than the index operator, which would insert the very entry that
            // should be absent. For the other products, a missing row shows up as an empty map
            // that differs from the expected one.
            if (LId == ASkipped)
                EXPECT_EQ(LStored.count(LId), 0u) << LId.toStdString();
            else
                EXPECT_EQ(LStored[LId], LExpected) << LId.toStdString();
        }
    }

    std::shared_ptr<TThrottleManager> FThrottle = std::make_shared<TThrottleManager>(50);
    std::unique_ptr<TCacheManager> FManager = std::make_unique<TCacheManager>();
};

// A second connection to the store database holding its write lock (BEGIN IMMEDIATE), as
// another program or a stuck writer would. Main thread only.
class TDatabaseLock final
{
public:
    explicit TDatabaseLock(const QString &AFile)
    {
        // The connection name contains the object's address, so two locks alive at once do not
        // share a connection. FName is declared before FDb and is already set here.
        FDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        FDb.setDatabaseName(AFile);
        // BEGIN IMMEDIATE takes the write lock at once without changing a row, and other
        // connections can still read. The transaction belongs to the connection, so it outlives
        // the temporary query. If opening or locking fails, FHeld stays false, which is why tests
        // assert Held() first.
        if (FDb.open())
            FHeld = QSqlQuery(FDb).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~TDatabaseLock()
    {
        // The order matters: end the transaction, drop the handle, then remove the connection,
        // which must no longer be in use by then.
        Release();
        FDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(FName);
    }
    bool Held() const { return FHeld; }
    void Release()
    {
        // The flag makes a second call harmless: a test may release the lock early and the
        // destructor still runs this again.
        if (FHeld)
            QSqlQuery(FDb).exec(QStringLiteral("ROLLBACK"));
        FHeld = false;
    }

private:
    const QString FName = QStringLiteral("test_lock_%1").arg(quintptr(this));
    QSqlDatabase FDb;
    bool FHeld = false;
};

// Sets the cache pages' lock wait for one test.
class TLockWait final
{
public:
    // The wait is a static setting shared by the page writers, so it would carry over into later
    // tests without the destructor. That sets 0, not the earlier value, so two of these should not
    // be nested.
    explicit TLockWait(int AMs) { qel::TCachePageWriter::SetLockWaitMs(AMs); }
    ~TLockWait() { qel::TCachePageWriter::SetLockWaitMs(0); }
};
} // namespace

TEST_F(EmuProductCacheTask, FillsTheCatalogueInPagesOfAHundredWithCountsAndTheCountEvent)
{
    qel::test::UseCacheTracker(Emulator());
    // A product of the first page is cached already, with an old title: updated in place.
    const QString LFirstId = StoreProducts(Emulator(), 1)[0][QStringLiteral("id")].toString();
    ASSERT_FALSE(LFirstId.isEmpty());
    ASSERT_TRUE(Data().ExecSQL(QStringLiteral("INSERT INTO products (id, title) VALUES (?, ?)"),
                               {LFirstId, QStringLiteral("Old title")}));
    TCountLog LCounts;
    // Drops the request StoreProducts() just made, so that the recorded cursors are the task's
    // alone.
    ASSERT_TRUE(Emulator().ClearRequests());

    auto LTask = std::make_unique<TProductCacheTask>();
    LTask->SetCursor(QString());
    EXPECT_EQ(LTask->Group(), 1);
    // The manager takes ownership of the task, so its status cannot be read afterwards. The fill
    // is over when the manager's count drops to 0, and the test judges it by requests, messages
    // and rows.
    FManager->AddTask(std::move(LTask), true);
    ASSERT_TRUE(TMainThread::WaitFor([&] { return FManager->Count() == 0; }, 60000));

    const QStringList LCursors = RequestedCursors(Emulator());
    // 250 products make pages of 100, 100 and 50: the first request has no cursor, the next two
    // have different ones, and the short last page is not followed by a fourth request.
    ASSERT_EQ(LCursors.size(), 3);
    EXPECT_EQ(LCursors[0], QStringLiteral("-"));
    EXPECT_NE(LCursors[1], QStringLiteral("-"));
    EXPECT_NE(LCursors[2], LCursors[1]);
    // Each message carries the running total, not the size of the page.
    EXPECT_EQ(LCounts.Values(), (std::vector<int>{100, 200, 250}));

    // Asked for after the fill with a full budget: it would otherwise empty the task's budget.
    ASSERT_TRUE(Emulator().SetBucket(1000));
    const QJsonArray LStore = StoreProducts(Emulator(), 250);
    ASSERT_EQ(LStore.size(), 250);
    const std::vector<QSqlRecord> LRows = Rows();
    // 250 and not 251: the row inserted beforehand was updated rather than doubled, and the
    // comparison below shows that its old title is gone.
    ASSERT_EQ(LRows.size(), 250u);
    // The same number as the keys ExpectedRow() fills in.
    EXPECT_EQ(LRows.front().count(), 20);
    std::map<QString, QVariantMap> LStored;
    for (const QSqlRecord &LRecord : LRows)
        LStored[LRecord.value(QStringLiteral("id")).toString()] = StoredRow(LRecord);
    // Makes sure that the NULL case of publishedAt really occurs in the data; without a draft the
    // comparison would pass without testing it.
    int LUnpublished = 0;
    for (const QJsonValue &LNode : LStore) {
        const QVariantMap LExpected = ExpectedRow(LNode.toObject());
        LUnpublished += LExpected[QStringLiteral("publishedAt")].isNull() ? 1 : 0;
        EXPECT_EQ(LStored[LExpected[QStringLiteral("id")].toString()], LExpected)
            << LExpected[QStringLiteral("id")].toString().toStdString();
    }
    EXPECT_GT(LUnpublished, 0) << "the catalogue should hold drafts without a publish date";
    // The finished fill moved its log into the database file: a copy of the file alone holds
    // every row, so the log a later exit leaves beside it stays short.
    EXPECT_EQ(RowsInFileAlone(), 250);

    const QList<QJsonObject> LEvents = qel::test::CountEvents(Emulator());
    // One event for the whole fill, not one per page. Its label is a range: the 250 products fall
    // into 100-500.
    ASSERT_EQ(LEvents.size(), 1);
    EXPECT_EQ(LEvents[0][QStringLiteral("category")].toString(),
              QStringLiteral("Products in shop"));
    EXPECT_EQ(LEvents[0][QStringLiteral("label")].toString(), QStringLiteral("100-500"));
}

struct TEmptyCase
{
    const char *Name;
    int Products;
    const char *Cursor; // base64 starting cursor, empty for none
    friend void PrintTo(const TEmptyCase &ACase, std::ostream *AOut) { *AOut << ACase.Name; }
};

class EmuProductCacheTaskEmpty : public EmuProductCacheTask,
                                 public ::testing::WithParamInterface<TEmptyCase>
{
};

TEST_P(EmuProductCacheTaskEmpty, EmptyFirstPageEndsAtOnceWithoutEvent)
{
    const TEmptyCase &LCase = GetParam();
    // Replaces the 250 products from SetUp() with the number the case needs.
    ASSERT_TRUE(Emulator().Reset(1, LCase.Products));
    qel::test::UseCacheTracker(Emulator());
    TCountLog LCounts;
    ASSERT_TRUE(Emulator().ClearRequests());
    TProductCacheTask LTask;
    LTask.SetCursor(QString::fromLatin1(LCase.Cursor));
    RunToEnd(LTask);

    EXPECT_EQ(LTask.Status(), TQelTaskStatus::Complete);
    // An empty page moves nothing, so the cursor is still the one the test set.
    EXPECT_EQ(LTask.Cursor(), QString::fromLatin1(LCase.Cursor));
    EXPECT_EQ(Emulator().Requests(QStringLiteral("/admin/api/")).size(), 1);
    // The count message is sent for an empty page as well. In the second case it is 0 although the
    // store has 10 products, because none lies after the cursor.
    EXPECT_EQ(LCounts.Values(), std::vector<int>{0});
    EXPECT_TRUE(qel::test::CountEvents(Emulator()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmuProductCacheTaskEmpty,
    ::testing::Values(TEmptyCase{"EmptyStore", 0, ""},
                      // {"last_id":99999999999999,"last_value":99999999999999}
                      TEmptyCase{"CursorPastTheLastProduct", 10,
                                 "eyJsYXN0X2lkIjo5OTk5OTk5OTk5OTk5OSwibGFzdF92YWx1ZSI6OTk5OTk5OTk5"
                                 "OTk5OTl9"}),
    [](const ::testing::TestParamInfo<TEmptyCase> &AInfo) { return AInfo.param.Name; });

struct TFillFailureCase
{
    const char *Name;
    int Throttled;    // throttled replies first
    int ServerErrors; // then replies with status 500
    TQelTaskStatus Status;
    // Refused and failed requests count here along with the pages: two throttled and three failed
    // replies make 5, and three throttled, two failed and three pages make 8.
    int Requests;
    int Rows;
    int FailuresInARow; // at the end: a committed page resets the count
    friend void PrintTo(const TFillFailureCase &ACase, std::ostream *AOut) { *AOut << ACase.Name; }
};

class EmuProductCacheTaskFailures : public EmuProductCacheTask,
                                    public ::testing::WithParamInterface<TFillFailureCase>
{
};

TEST_P(EmuProductCacheTaskFailures, ThreeFailedRequestsEndTheTaskThrottledOnesDoNotCount)
{
    const TFillFailureCase &LCase = GetParam();
    // Planted before the server errors, so the task meets the throttled replies first. The second
    // case has three of them, as many as the failures that end a fill, and still completes.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("throttled"), LCase.Throttled,
                                 QStringLiteral("/admin/api/")));
    ASSERT_TRUE(
        Emulator().Fault(QStringLiteral("500"), LCase.ServerErrors, QStringLiteral("/admin/api/")));
    ASSERT_TRUE(Emulator().ClearRequests());
    TProductCacheTask LTask;
    RunToEnd(LTask);

    EXPECT_EQ(LTask.Status(), LCase.Status);
    EXPECT_EQ(LTask.RetryCount(), LCase.FailuresInARow);
    EXPECT_EQ(Emulator().Requests(QStringLiteral("/admin/api/")).size(), LCase.Requests);
    EXPECT_EQ(Data().GetCountTableRows(QStringLiteral("products")), LCase.Rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuProductCacheTaskFailures,
                         ::testing::Values(TFillFailureCase{"ThreeServerErrorsAfterThrottling", 2,
                                                            3, TQelTaskStatus::Error, 5, 0, 3},
                                           TFillFailureCase{"TwoServerErrorsAreSurvived", 3, 2,
                                                            TQelTaskStatus::Complete, 8, 250, 0}),
                         [](const ::testing::TestParamInfo<TFillFailureCase> &AInfo) {
                             return AInfo.param.Name;
                         });

TEST_F(EmuProductCacheTask, StopMidwayResumesFromTheCursorAskingThePageInFlightAgain)
{
    TCountLog LCounts;
    // After the first page is committed the next request stalls, so the stop meets it in
    // flight.
    LCounts.SetOnCount([](int AValue) {
        // Planted from the count message of the first page, before the task sends its next
        // request, so the stall hits exactly the second page.
        if (AValue == 100)
            Emulator().Fault(QStringLiteral("stall"), 1, QStringLiteral("/admin/api/"), 60000);
    });
    ASSERT_TRUE(Emulator().ClearRequests());
    TProductCacheTask LTask;
    ASSERT_TRUE(LTask.Start());
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] { return Emulator().Requests(QStringLiteral("/admin/api/")).size() == 2; }, 20000));
    TMainThread::Sleep(100); // the stalled reply has begun
    // The checks below read the status, cursor and rows straight away, so they rely on the task
    // having ended by the time Stop() returns.
    LTask.Stop();

    EXPECT_EQ(LTask.Status(), TQelTaskStatus::Wait);
    EXPECT_FALSE(LTask.IsRunning());
    EXPECT_EQ(LTask.RetryCount(), 0) << "a request aborted by a stop is no failure";
    EXPECT_EQ(Data().GetCountTableRows(QStringLiteral("products")), 100);
    const QString LCursor = LTask.Cursor();
    // The cursor the task kept is the one the interrupted request asked with. It moves on only
    // when a page is committed, so a resumed run repeats that page and leaves no gap.
    EXPECT_EQ(RequestedCursors(Emulator()), QStringList({QStringLiteral("-"), LCursor}));

    ASSERT_TRUE(Emulator().ClearFaults());
    LCounts.SetOnCount(nullptr);
    // Starts the same task object again, which goes on from the cursor it holds.
    RunToEnd(LTask);
    EXPECT_EQ(LTask.Status(), TQelTaskStatus::Complete);
    const QStringList LCursors = RequestedCursors(Emulator());
    // The list covers both runs, as the requests were not cleared in between: the first page, the
    // interrupted second page, the second page again and the third.
    ASSERT_EQ(LCursors.size(), 4);
    EXPECT_EQ(LCursors.mid(0, 3), QStringList({QStringLiteral("-"), LCursor, LCursor}));
    EXPECT_EQ(LCursors.count(QStringLiteral("-")), 1) << "the first page was fetched again";
    // The total goes on from 100 in the second run instead of starting at 0.
    EXPECT_EQ(LCounts.Values(), (std::vector<int>{100, 200, 250}));
    EXPECT_EQ(Data().GetCountTableRows(QStringLiteral("products")), 250);
}

TEST_F(EmuProductCacheTask, LowPointBudgetMakesTheTaskWaitThenGoOn)
{
    ASSERT_TRUE(Emulator().Reset(1, 100));
    ASSERT_TRUE(Emulator().SetBucket(60));
    ASSERT_TRUE(Emulator().ClearRequests());
    TProductCacheTask LTask;
    RunToEnd(LTask);

    EXPECT_EQ(LTask.Status(), TQelTaskStatus::Complete);
    // Waiting for points is not a failure, so it uses up none of the three attempts.
    EXPECT_EQ(LTask.RetryCount(), 0);
    EXPECT_GT(LTask.Times().ThrottleWaitMs, 0);
    // The 100 products fit into one page, so a further request shows that the page had to be asked
    // for again.
    EXPECT_GT(Emulator().Requests(QStringLiteral("/admin/api/")).size(), 1);
    EXPECT_EQ(Data().GetCountTableRows(QStringLiteral("products")), 100);
}

TEST_F(EmuProductCacheTask, NextFillResumesFromItsOwnCursorNotAfterAProductTheMerchantCreated)
{
    ASSERT_TRUE(Emulator().Reset(1, 230));
    TCountLog LCounts;
    // The first fill gives up after its first page.
    LCounts.SetOnCount([](int AValue) {
        // Three failures in a row end the fill, which leaves 100 of the 230 products cached and
        // the cursor behind the first page.
        if (AValue == 100)
            Emulator().Fault(QStringLiteral("500"), 3, QStringLiteral("/admin/api/"));
    });
    TProductCacheTask LFirst;
    RunToEnd(LFirst);
    ASSERT_EQ(LFirst.Status(), TQelTaskStatus::Error);
    ASSERT_EQ(Data().GetCountTableRows(QStringLiteral("products")), 100);
    LCounts.SetOnCount(nullptr);
    ASSERT_TRUE(Emulator().ClearFaults());

    // The merchant creates a product: it has the highest ID of all and is cached at once.
    const QJsonObject LCreated = Emulator().GraphQL(QStringLiteral(
        "mutation { productCreate(input: {title: \"Made by the merchant\"}) { product { id } "
        "userErrors { message } } }"));
    const QString LNewId = LCreated[QStringLiteral("data")][QStringLiteral("productCreate")]
                                   [QStringLiteral("product")][QStringLiteral("id")]
                                       .toString();
    ASSERT_FALSE(LNewId.isEmpty());
    // Only the ID and title are stored here. The other columns are filled when the resumed run
    // reaches this product, so the full comparison at the end covers it as well.
    ASSERT_TRUE(Data().ExecSQL(QStringLiteral("INSERT INTO products (id, title) VALUES (?, ?)"),
                               {LNewId, QStringLiteral("Made by the merchant")}));

    // A static call, so the position outlives the task that reached it. Had it been taken from the
    // highest cached ID, it would point past the new product and the 130 products not yet fetched
    // would be missed.
    const QString LResume = TProductCacheTask::ResumeCursor();
    EXPECT_FALSE(LResume.isEmpty());
    EXPECT_EQ(LResume, LFirst.Cursor()) << "the cursor of the last committed page";
    TProductCacheTask LNext;
    LNext.SetCursor(LResume);
    RunToEnd(LNext);
    EXPECT_EQ(LNext.Status(), TQelTaskStatus::Complete);
    // The 230 products of the store and the one created in between.
    ExpectCacheHoldsTheCatalogue(231);
}

TEST_F(EmuProductCacheTask, PageMeetingALockedDatabaseIsRolledBackAndAskedForAgain)
{
    // Each blocked attempt gives up after a second. That is short enough to see two failures soon,
    // and leaves time to release the lock before the third attempt fails and ends the fill.
    const TLockWait LWait(1000);
    TDatabaseLock LLock(Data().Database().databaseName());
    ASSERT_TRUE(LLock.Held());
    TProductCacheTask LTask;
    ASSERT_TRUE(LTask.Start());
    // Two pages in a row met the lock; the third attempt finds the database free.
    ASSERT_TRUE(TMainThread::WaitFor([&] { return LTask.RetryCount() == 2; }, 30000));
    // Can be read while the lock is held, because the lock keeps out writers and not readers.
    EXPECT_EQ(Data().GetCountTableRows(QStringLiteral("products")), 0);
    LLock.Release();
    ASSERT_TRUE(TMainThread::WaitFor([&] { return !LTask.IsRunning(); }, 60000));

    EXPECT_EQ(LTask.Status(), TQelTaskStatus::Complete);
    EXPECT_EQ(LTask.RetryCount(), 0);
    // A locked database fails the page as a whole; its rows are not counted as skipped, since they
    // are fetched again.
    EXPECT_EQ(LTask.SkippedRows(), 0);
    EXPECT_EQ(TProductCacheTask::ResumeCursor(), LTask.Cursor());
    ExpectCacheHoldsTheCatalogue(250);
}

TEST_F(EmuProductCacheTask, LockHeldPastThreeAttemptsEndsWithErrorAndLosesNothing)
{
    const TLockWait LWait(200);
    {
        // The block ends the task and then the lock, so the second fill below finds the database
        // free.
        TDatabaseLock LLock(Data().Database().databaseName());
        ASSERT_TRUE(LLock.Held());
        TProductCacheTask LTask;
        RunToEnd(LTask);
        EXPECT_EQ(LTask.Status(), TQelTaskStatus::Error) << "a fill that gave up is no Complete";
        EXPECT_EQ(LTask.RetryCount(), 3);
        // No page was committed, so the cursor never left the start and each of the three requests
        // asked for the first page.
        EXPECT_EQ(LTask.Cursor(), QString());
        EXPECT_EQ(Emulator().Requests(QStringLiteral("/admin/api/")).size(), 3);
    }
    EXPECT_EQ(Data().GetCountTableRows(QStringLiteral("products")), 0);
    EXPECT_EQ(TProductCacheTask::ResumeCursor(), QString());
    TProductCacheTask LAgain;
    // The resume cursor is empty here, so this fill starts with the first page.
    LAgain.SetCursor(TProductCacheTask::ResumeCursor());
    RunToEnd(LAgain);
    EXPECT_EQ(LAgain.Status(), TQelTaskStatus::Complete);
    ExpectCacheHoldsTheCatalogue(250);
}

TEST_F(EmuProductCacheTask, StopDuringAPageBlockedByALockReturnsAtOnceAndKeepsNothingOfIt)
{
    const TLockWait LWait(60000); // far longer than any stop may take
    TDatabaseLock LLock(Data().Database().databaseName());
    ASSERT_TRUE(LLock.Held());
    TProductCacheTask LTask;
    ASSERT_TRUE(LTask.Start());
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] { return Emulator().Requests(QStringLiteral("/admin/api/")).size() == 1; }, 20000));
    TMainThread::Sleep(300); // the reply is in; the page waits for the database
    QElapsedTimer LTimer;
    LTimer.start();
    LTask.Stop();
    EXPECT_LT(LTimer.elapsed(), 5000) << "the stop waited for the locked database";
    // The lock is still in place, so it was the stop that ended the wait and not a database that
    // had become free.
    EXPECT_TRUE(LLock.Held());
    EXPECT_EQ(LTask.Status(), TQelTaskStatus::Wait);
    EXPECT_FALSE(LTask.IsRunning());
    // A page given up because of a stop is not counted as a failed attempt.
    EXPECT_EQ(LTask.RetryCount(), 0);
    LLock.Release();
    EXPECT_EQ(Data().GetCountTableRows(QStringLiteral("products")), 0);
    EXPECT_EQ(TProductCacheTask::ResumeCursor(), QString());

    RunToEnd(LTask);
    EXPECT_EQ(LTask.Status(), TQelTaskStatus::Complete);
    ExpectCacheHoldsTheCatalogue(250);
}

TEST_F(EmuProductCacheTask, RowTheCacheRefusesIsSkippedAndCountedTheRestIsFilled)
{
    // Index 120 lies beyond the first hundred, so the refused row sits inside a later page, with
    // accepted rows both before and after it.
    const QString LRefused = StoreProducts(Emulator(), 150)[120][QStringLiteral("id")].toString();
    ASSERT_FALSE(LRefused.isEmpty());
    // The ID is the store's and contains no quote.
    ASSERT_TRUE(Data().ExecSQL(QStringLiteral("CREATE TRIGGER refuse_one BEFORE INSERT ON products "
                                              "WHEN NEW.id = '%1' BEGIN SELECT RAISE(ABORT, "
                                              "'refused'); END")
                                   .arg(LRefused)));
    TProductCacheTask LTask;
    RunToEnd(LTask);
    EXPECT_EQ(LTask.Status(), TQelTaskStatus::Complete);
    EXPECT_EQ(LTask.SkippedRows(), 1);
    ExpectCacheHoldsTheCatalogue(250, LRefused);
}

TEST_F(EmuProductCacheTask, ScatteredFailuresDoNotAddUpOnlyThreeInARowEndTheFill)
{
    // One failed request before each page: three in all, never two in a row.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("500"), 1, QStringLiteral("/admin/api/")));
    TCountLog LCounts;
    LCounts.SetOnCount([](int AValue) {
        // Plants a failure after 100 and after 200 but not after the last page, where no request
        // of the task would use it up and it would wait for a later one.
        if (AValue < 250)
            Emulator().Fault(QStringLiteral("500"), 1, QStringLiteral("/admin/api/"));
    });
    ASSERT_TRUE(Emulator().ClearRequests());
    TProductCacheTask LTask;
    RunToEnd(LTask);
    LCounts.SetOnCount(nullptr);
    EXPECT_EQ(LTask.Status(), TQelTaskStatus::Complete);
    EXPECT_EQ(LTask.RetryCount(), 0);
    // Three failed requests and three pages, in turn. A committed page sets the failure count back
    // to 0, so it never gets past 1.
    EXPECT_EQ(Emulator().Requests(QStringLiteral("/admin/api/")).size(), 6);
    ExpectCacheHoldsTheCatalogue(250);
}
