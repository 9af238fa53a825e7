/*
 * Runs the task that caches a shop's collections against an emulated store and compares the
 * resulting table with the store's own reply. The fixture registers the throttle manager and the
 * cache tracker, and a cache manager runs the task until its count of tasks falls to zero. One
 * test checks a full fill with its requests, messages and analytics event; the other starts from a
 * cursor and expects just the collections after it.
 */
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "CacheTaskTestSupport.h"
#include "Qel.FMX.Analytics.Google.h"
#include "Qel.MainThread.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.CacheManager.h"
#include "Shopify.CacheTask.Collections.h"
#include "Shopify.Classes.h"
#include "Shopify.ThrottleManager.h"
#include "StoreCoreFixture.h"

namespace {
class EmuCollectionCacheTask : public qel::test::EmuStoreCoreTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the tracker setup uses its emulator.
        qel::test::EmuStoreCoreTest::SetUp();
        PlatformServiceAdd<IThrottleManager>(FThrottle);
        qel::test::UseCacheTracker(Emulator());
    }
    void TearDown() override
    {
        // The manager goes first, while the throttle service and the tracker are still in place
        // for any task it holds. The rest is undone next, and the base fixture last.
        FManager.reset();
        PlatformServiceRemove(IThrottleManager::IID());
        qel::test::UnuseCacheTracker();
        qel::test::EmuStoreCoreTest::TearDown();
    }

    std::shared_ptr<TThrottleManager> FThrottle = std::make_shared<TThrottleManager>(50);
    std::unique_ptr<TCacheManager> FManager = std::make_unique<TCacheManager>();
};
} // namespace

TEST_F(EmuCollectionCacheTask, FillsTheCollectionsTableSendsCountsAndTheCountEvent)
{
    const QJsonObject LReply = Emulator().GraphQL(QStringLiteral(
        "query { collections(first: 100) { edges { node { id title handle description "
        "descriptionHtml sortOrder productsCount updatedAt seo { title description } "
        "ruleSet { appliedDisjunctively rules { column relation condition } } } } } }"));
    std::map<QString, QJsonObject> LStore;
    for (const QJsonValue &LNode : qel::test::ConnectionNodes(LReply, "collections"))
        LStore[LNode[QStringLiteral("id")].toString()] = LNode.toObject();
    // With more than one collection, the count and the matching by ID below are a real check.
    ASSERT_GT(LStore.size(), 1u);

    // Guards LCounts, which the message handler fills and the test reads, in case they run on
    // different threads.
    std::mutex LLock;
    std::vector<int> LCounts;
    // Declared after the lock and the list, so it is destroyed before them; the handler refers to
    // both.
    auto LSubscription = qel::TMessageSubscription::Make<TMessageCollectionCountChange>(
        [&](const void *, const TMessageCollectionCountChange &AMessage) {
            std::lock_guard LGuard(LLock);
            LCounts.push_back(AMessage.Value());
        });
    auto LTask = std::make_unique<TCollectionCacheTask>();
    EXPECT_EQ(LTask->Group(), 2);
    // Forgets the requests made so far, so the count below covers the task's own.
    ASSERT_TRUE(Emulator().ClearRequests());
    FManager->AddTask(std::move(LTask), true);
    ASSERT_TRUE(TMainThread::WaitFor([&] { return FManager->Count() == 0; }, 30000));
    {
        std::lock_guard LGuard(LLock);
        // Exactly one message with the full total is expected, not a running count.
        EXPECT_EQ(LCounts, std::vector<int>{int(LStore.size())});
    }
    EXPECT_EQ(Emulator().Requests(QStringLiteral("/admin/api/")).size(), 1);

    std::vector<QSqlRecord> LRows;
    Data().OpenRows(QStringLiteral("SELECT * FROM collections"), LRows);
    ASSERT_EQ(LRows.size(), LStore.size());
    int LSmart = 0;
    for (const QSqlRecord &LRow : LRows) {
        const QString LId = LRow.value(QStringLiteral("id")).toString();
        // Checked before the map is indexed, since operator[] would add an empty object for an
        // unknown ID.
        ASSERT_TRUE(LStore.count(LId)) << LId.toStdString();
        const QJsonObject &LNode = LStore[LId];
        for (const char *LText :
             {"title", "handle", "description", "descriptionHtml", "sortOrder", "updatedAt"})
            EXPECT_EQ(LRow.value(QLatin1String(LText)).toString(),
                      LNode[QLatin1String(LText)].toString())
                << LText;
        EXPECT_EQ(LRow.value(QStringLiteral("productsCount")).toInt(),
                  LNode[QStringLiteral("productsCount")].toInt());
        EXPECT_EQ(LRow.value(QStringLiteral("seo_title")).toString(),
                  LNode[QStringLiteral("seo")][QStringLiteral("title")].toString());
        const QJsonValue LRules = LNode[QStringLiteral("ruleSet")];
        // A collection without a rule set is stored as custom with 1 and has no rule text; one
        // with rules is stored with 0.
        EXPECT_EQ(LRow.value(QStringLiteral("isCustom")).toInt(), LRules.isNull() ? 1 : 0);
        if (LRules.isNull()) {
            EXPECT_TRUE(LRow.value(QStringLiteral("ruleSet")).toString().isEmpty());
        } else {
            ++LSmart;
            // The rule set is kept as JSON text. Parsing it before comparing makes spacing and the
            // order of keys irrelevant.
            const QJsonObject LStored =
                QJsonDocument::fromJson(LRow.value(QStringLiteral("ruleSet")).toString().toUtf8())
                    .object();
            EXPECT_EQ(LStored[QStringLiteral("rules")].toArray(),
                      LRules[QStringLiteral("rules")].toArray());
        }
    }
    // Makes sure the branch for rules was taken at least once.
    EXPECT_GT(LSmart, 0);

    const QList<QJsonObject> LEvents = qel::test::CountEvents(Emulator());
    ASSERT_EQ(LEvents.size(), 1);
    EXPECT_EQ(LEvents[0][QStringLiteral("category")].toString(),
              QStringLiteral("Collections in shop"));
    // The label carries a range, not the exact number of collections.
    EXPECT_EQ(LEvents[0][QStringLiteral("label")].toString(), QStringLiteral("0-100"));
}

TEST_F(EmuCollectionCacheTask, StartingCursorContinuesAfterThatCollection)
{
    const QJsonObject LReply = Emulator().GraphQL(
        QStringLiteral("query { collections(first: 100) { edges { cursor node { id } } } }"));
    const QJsonArray LEdges =
        LReply[QStringLiteral("data")][QStringLiteral("collections")][QStringLiteral("edges")]
            .toArray();
    // At least six are needed, so that something is left after the fifth.
    ASSERT_GT(LEdges.size(), 5);
    auto LTask = std::make_unique<TCollectionCacheTask>();
    // Index 4 is the fifth collection, and a cursor continues after its own entry, so the fill
    // begins at index 5. With 8 collections, 3 rows are expected. It is set before the task is
    // handed over, as LTask is empty afterwards.
    LTask->SetCursor(LEdges[4][QStringLiteral("cursor")].toString());
    FManager->AddTask(std::move(LTask), true);
    ASSERT_TRUE(TMainThread::WaitFor([&] { return FManager->Count() == 0; }, 30000));

    std::vector<QSqlRecord> LRows;
    Data().OpenRows(QStringLiteral("SELECT id FROM collections"), LRows);
    QStringList LStored;
    for (const QSqlRecord &LRow : LRows)
        LStored.append(LRow.value(0).toString());
    QStringList LExpected;
    for (qsizetype i = 5; i < LEdges.size(); ++i)
        LExpected.append(LEdges[i][QStringLiteral("node")][QStringLiteral("id")].toString());
    // The SELECT names no order, so both lists are sorted to compare their contents alone.
    LStored.sort();
    LExpected.sort();
    EXPECT_EQ(LStored, LExpected);
}
