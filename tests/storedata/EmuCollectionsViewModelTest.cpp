/*
 * Runs the collection view models against the store emulator and a local cache database, and
 * checks what reaches the view, the tables, the message recorder and the emulator's request log.
 * The fixture lends the store core a thumbnail manager and gives the image cache a temporary
 * folder. A typical test creates a view model, attaches a recorder before asking for data, and
 * waits until the expected message has been counted, because results arrive after the call
 * returns. Request logs are cleared just before the step under test, so that what they hold
 * afterwards belongs to that step. Two parameterized suites cover the fill's resume cursor and the
 * reading of rule sets from a parent row.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <QFile>
#include <QJsonArray>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "Qel.MainThread.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Grid.Thumbs.h"
#include "Shopify.Model.Collection.Products.h"
#include "Shopify.Model.Collection.SortOrder.h"
#include "Shopify.ViewModel.CollectionProducts.h"
#include "Shopify.ViewModel.Collections.h"
#include "StoreCoreFixture.h"
#include "ViewModelTestRecorder.h"

using namespace qel::test;

namespace {
class EmuCollectionsVM : public EmuStoreCoreTest
{
protected:
    // The base set-up comes first because the steps after it already use Core() and ImageCache().
    // TearDown takes these steps back in the opposite order and runs the base's part last.
    void SetUp() override
    {
        EmuStoreCoreTest::SetUp();
        Core().FGridThumbsManager = std::make_shared<TGridThumbsManager>();
        // A failed ASSERT leaves SetUp before the image cache gets an unusable path. GoogleTest
        // then skips the test body but still calls TearDown.
        ASSERT_TRUE(FImages.isValid());
        ImageCache().SetCacheDir(FImages.path());
    }
    void TearDown() override
    {
        // The cache lets go of the folder while it still exists: FImages is destroyed, and the
        // folder removed with it, only after TearDown has returned.
        ImageCache().SetCacheDir(QString());
        ModelFactory().Clear();
        Core().FGridThumbsManager.reset();
        EmuStoreCoreTest::TearDown();
    }
    // Asks the emulator directly, past view models and cache, so the edges can serve as the
    // expected values. A key missing at some level turns into an undefined QJsonValue and in the
    // end into an empty array, which callers must check for.
    static QJsonArray StoreCollections()
    {
        const QJsonObject reply = Emulator().GraphQL(QStringLiteral(
            "{ collections(first: 50) { edges { node { id title ruleSet { rules { column } } "
            "} } } }"));
        return reply[QStringLiteral("data")][QStringLiteral("collections")][QStringLiteral("edges")]
            .toArray();
    }
    // The ID and featured-picture address of the first store product that has one.
    static std::pair<QString, QString> FeaturedPicture()
    {
        const QJsonObject reply = Emulator().GraphQL(QStringLiteral(
            "{ products(first: 20) { edges { node { id featuredImage { url } } } } }"));
        for (const QJsonValue &edge :
             reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
                 .toArray()) {
            const QJsonValue node = edge[QStringLiteral("node")];
            // A product without a picture has a null featuredImage. Indexing into that gives an
            // undefined value and then an empty string, so the loop moves on to the next product.
            const QString url =
                node[QStringLiteral("featuredImage")][QStringLiteral("url")].toString();
            if (!url.isEmpty())
                return {node[QStringLiteral("id")].toString(), url};
        }
        // Reached when none of the first 20 products has a picture. Callers assert that the
        // address is not empty before they use the pair.
        return {};
    }

    QTemporaryDir FImages;
};

struct TCursorCase
{
    const char *Name;
    std::vector<const char *> IDs; // inserted in this order, none of them by the fill
    const char *Stored;            // the fill's committed progress; empty for none
};

// The second case has rows but no stored progress and must give an empty cursor. The third has
// rows and progress, and must give the stored text whichever row is the newest or has the highest
// ID.
const TCursorCase KCursorCases[] = {
    {"EmptyTable", {}, ""},
    {"RowsButNoFillYet", {"gid://shopify/Collection/7", "gid://shopify/Collection/123"}, ""},
    {"NewestRowIsNotTheFillsPosition",
     {"gid://shopify/Collection/42", "gid://shopify/Collection/9000", "newid_99x"},
     "eyJsYXN0X2lkIjo0MiwibGFzdF92YWx1ZSI6NDJ9"},
};

class EmuCollectionsResumeCursor : public EmuCollectionsVM,
                                   public ::testing::WithParamInterface<TCursorCase>
{
};

// Rows and progress are written by hand, without running a fill, so the result can depend on
// nothing but the two tables. The configuration row uses the name that CacheFillCursorName builds
// for the collection task; under another name the progress would not be found.
TEST_P(EmuCollectionsResumeCursor, IsTheFillsOwnProgressWhateverRowsTheTableHolds)
{
    const TCursorCase &c = GetParam();
    for (const char *id : c.IDs)
        ASSERT_TRUE(Data().ExecSQL(QStringLiteral("INSERT INTO collections (id) VALUES (?)"),
                                   {QString::fromUtf8(id)}));
    // Looks at the first character only, so Stored must not be null. An empty text means that no
    // configuration row is written at all, which differs from a row with an empty value.
    if (*c.Stored) {
        ASSERT_TRUE(
            Data().ExecSQL(QStringLiteral("INSERT INTO configuration (name, value) VALUES (?, ?)"),
                           {qel::CacheFillCursorName(QStringLiteral("collection_cache_task")),
                            QString::fromLatin1(c.Stored)}));
    }
    // QString treats null and empty as equal, so either form is accepted where no progress is
    // stored.
    EXPECT_EQ(qel::CollectionsResumeCursor(), QString::fromLatin1(c.Stored));
}

// Name becomes the suffix of the test's name, so it must be unique within the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EmuCollectionsResumeCursor, ::testing::ValuesIn(KCursorCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuCollectionsVM, TheFirstPageComesFromTheStoreThroughTheCache)
{
    const QJsonArray store = StoreCollections();
    // With an empty store the loop below would compare nothing and still pass.
    ASSERT_GT(store.size(), 0);
    // The starting point for the last check of this test: the cursor is empty before the list
    // writes its rows and must be empty afterwards.
    EXPECT_EQ(qel::CollectionsResumeCursor(), QString());
    TViewModelCollections model;
    TViewModelRecorder recorder(model);
    model.Refresh({});
    ASSERT_TRUE(TMainThread::WaitFor([&] { return recorder.Count(qel::vmDataShown) > 0; }, 30000));

    TQelDataSet *view = model.ViewData();
    // A page cut short or stored twice shows up here, before the rows are compared one by one. The
    // table count proves that the rows were written to the cache and not just held by the view.
    ASSERT_EQ(view->RecordCount(), store.size());
    EXPECT_EQ(Data().GetCountTableRows(QStringLiteral("collections")), store.size());
    int smart = 0;
    for (const QJsonValue &edge : store) {
        const QJsonValue node = edge[QStringLiteral("node")];
        ASSERT_TRUE(view->Locate(QStringLiteral("id"), node[QStringLiteral("id")].toString()));
        // The image field carries the collection's own ID, not a picture address.
        EXPECT_EQ(view->FieldByName(QStringLiteral("image"))->AsString(),
                  node[QStringLiteral("id")].toString());
        EXPECT_EQ(view->FieldByName(QStringLiteral("title"))->AsString(),
                  node[QStringLiteral("title")].toString());
        // A collection counts as custom exactly when the store sends its ruleSet as null. The
        // view's field must then be null as well; otherwise its text must parse back into as many
        // rules as the store sent.
        const bool isCustom = node[QStringLiteral("ruleSet")].isNull();
        EXPECT_EQ(view->FieldByName(QStringLiteral("isCustom"))->AsBoolean(), isCustom);
        if (isCustom) {
            EXPECT_TRUE(view->FieldByName(QStringLiteral("ruleSet"))->IsNull());
        } else {
            ++smart;
            TShopifyRuleSet rules;
            rules.LoadFromString(view->FieldByName(QStringLiteral("ruleSet"))->AsString());
            EXPECT_EQ(rules.Count(),
                      node[QStringLiteral("ruleSet")][QStringLiteral("rules")].toArray().size());
        }
    }
    // Makes sure that the else branch ran: with custom collections alone, no rule set would have
    // been parsed.
    EXPECT_GT(smart, 0);
    // The list is read only: a saved edit reaches neither the cache nor the store.
    view->First();
    const QString id = view->FieldByName(QStringLiteral("id"))->AsString();
    const QString title = view->FieldByName(QStringLiteral("title"))->AsString();
    Emulator().ClearRequests();
    view->Edit();
    view->FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Changed"));
    EXPECT_FALSE(model.Save());
    std::vector<QSqlRecord> rows;
    // Read from the database itself, since the view was just edited and proves nothing about the
    // cache.
    Data().OpenRows(QStringLiteral("SELECT title FROM collections WHERE id = ?"), rows, {id});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(0).toString(), title);
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/")).isEmpty());

    // Checked before the comparison below, because two null pointers would compare equal there.
    ASSERT_NE(model.GridThumbs(), nullptr);
    EXPECT_EQ(Core().FGridThumbsManager->FindItem(QStringLiteral("CollectionsG")),
              model.GridThumbs());
    EXPECT_NE(ModelFactory().ModelOf<TModelCollectionSortOrder>(false), nullptr);

    // Rows the list wrote are not the fill's progress.
    EXPECT_EQ(qel::CollectionsResumeCursor(), QString());
}

// Plants a title that a rewrite of the row would replace, then forces a reload. The title can
// survive only if the reload leaves the row alone; its updatedAt was not touched and still equals
// the store's.
TEST_F(EmuCollectionsVM, AReloadKnowsAnUnchangedCollectionByItsEditTime)
{
    TViewModelCollections model;
    TViewModelRecorder recorder(model);
    model.Refresh({});
    ASSERT_TRUE(TMainThread::WaitFor([&] { return recorder.Count(qel::vmDataShown) > 0; }, 30000));
    TQelDataSet *view = model.ViewData();
    ASSERT_FALSE(view->IsEmpty());
    view->First();
    const QString id = view->FieldByName(QStringLiteral("id"))->AsString();
    // The edit time is kept as the store sends it.
    const QJsonObject reply = Emulator().GraphQL(
        QStringLiteral("query($id: ID!) { node(id: $id) { ... on Collection { updatedAt } } }"),
        QJsonObject{{QStringLiteral("id"), id}});
    // Compared as text further down, so a change of time zone or precision on the way into the
    // table fails even if it names the same moment.
    const QString storeTime =
        reply[QStringLiteral("data")][QStringLiteral("node")][QStringLiteral("updatedAt")]
            .toString();
    ASSERT_FALSE(storeTime.isEmpty());
    std::vector<QSqlRecord> rows;
    Data().OpenRows(QStringLiteral("SELECT updatedAt FROM collections WHERE id = ?"), rows, {id});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(0).toString(), storeTime);

    // A row the store did not change keeps what the cache holds.
    ASSERT_TRUE(Data().ExecSQL(
        QStringLiteral("UPDATE collections SET title = 'LOCAL' WHERE id = ?"), {id}));
    // The first load has already counted a vmDataShown; without clearing, the wait below could end
    // before the reload has done anything.
    recorder.Clear();
    model.Refresh({TModelParamsHelper::ReloadData(true)});
    // Waiting for the message alone is not enough: the title may be read only once the refresh
    // task is gone and can no longer write to the row.
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] { return recorder.Count(qel::vmDataShown) > 0 && !model.RefreshTask(); }, 30000));
    rows.clear();
    Data().OpenRows(QStringLiteral("SELECT title FROM collections WHERE id = ?"), rows, {id});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(0).toString(), QStringLiteral("LOCAL"));
}

// The cached row's ID ends in 450000000010 while the progress stands at last_id 1. A task that
// started after the newest row would pass over every collection in between that the fill has not
// reached.
TEST_F(EmuCollectionsVM, TheCacheTaskStartsFromTheFillsOwnCursorNotAfterTheNewestRow)
{
    auto manager = std::make_shared<TCacheManager>();
    PlatformServiceAdd<ICacheManager>(manager);
    // A cached collection with a higher ID than the fill has reached, and the fill's progress.
    ASSERT_TRUE(Data().ExecSQL(
        QStringLiteral("INSERT INTO collections (id, title) VALUES (?, ?)"),
        {QStringLiteral("gid://shopify/Collection/450000000010"), QStringLiteral("Cached")}));
    // The same Base64 text is stored as progress and later searched for in the request bodies, so
    // it must reach the store unaltered.
    const QString cursor =
        QString::fromLatin1(QByteArray("{\"last_id\":1,\"last_value\":1}").toBase64());
    ASSERT_TRUE(Data().ExecSQL(
        QStringLiteral("INSERT INTO configuration (name, value) VALUES (?, ?)"),
        {qel::CacheFillCursorName(QStringLiteral("collection_cache_task")), cursor}));
    ASSERT_EQ(qel::CollectionsResumeCursor(), cursor);
    {
        // The inner scope ends the life of recorder and view model before the cache manager
        // service is removed below it.
        TViewModelCollections model;
        TViewModelRecorder recorder(model);
        Emulator().ClearRequests();
        model.ActivateView();
        // Activating the view has to switch the cache manager to this list's group before the
        // refresh begins.
        EXPECT_EQ(manager->ActiveGroup(), 2);
        model.Refresh({});
        ASSERT_TRUE(
            TMainThread::WaitFor([&] { return recorder.Count(qel::vmDataShown) > 0; }, 30000));
        // Served from the cache: the store is asked only by the cache task, after the cursor.
        ASSERT_TRUE(TMainThread::WaitFor(
            [&] {
                // Other requests to the store may be in the log too; only one whose body carries
                // the cursor ends the wait.
                for (const QJsonValue &request : Emulator().Requests(QStringLiteral("/admin/")))
                    if (request[QStringLiteral("body")].toString().contains(cursor))
                        return true;
                return false;
            },
            30000));
        manager->Clear();
    }
    PlatformServiceRemove(ICacheManager::IID());
}

TEST_F(EmuCollectionsVM, TheThumbnailSourceLeavesTheManagerWithTheViewModel)
{
    // Held by pointer so that the test can end the model's life at a chosen point, while the
    // thumbnail manager lives on.
    auto model = std::make_unique<TViewModelCollections>();
    model->ActivateView();
    // Without this check the final one would also pass if the source had never been registered.
    ASSERT_NE(Core().FGridThumbsManager->FindItem(QStringLiteral("CollectionsG")), nullptr);
    model.reset();
    EXPECT_EQ(Core().FGridThumbsManager->FindItem(QStringLiteral("CollectionsG")), nullptr);
}

struct TRuleSetCase
{
    const char *Name;
    // The value as the parent's row holds it. QVariant() stands for a database null, while
    // QString() goes in as a text without content.
    QVariant Value;
    int Rules;
};

class EmuCollectionProductsRuleSet : public EmuCollectionsVM,
                                     public ::testing::WithParamInterface<TRuleSetCase>
{
};

TEST_P(EmuCollectionProductsRuleSet, ReadsTheCurrentRowsRuleSet)
{
    const TRuleSetCase &c = GetParam();
    // Declared before the view model, which receives its address; locals are destroyed in reverse
    // order, so the data set outlives the model.
    TQelDataSet parent;
    parent.AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    parent.AddField(QStringLiteral("ruleSet"), TFieldType::ftWideMemo);
    parent.Open();
    parent.AppendRecord({QStringLiteral("gid://shopify/Collection/1"), c.Value});
    TViewModelCollectionProducts model;
    model.SetParentDataSet(&parent);
    model.LoadRuleSet();
    // Even a null or damaged value must leave a rule set object behind, one with zero rules.
    ASSERT_NE(model.RuleSet(), nullptr);
    EXPECT_EQ(model.RuleSet()->Count(), c.Rules);
}

// The word NULL as text, in upper or lower case, means no rules, just like an empty text or a real
// null. The damaged text breaks off inside its array and must give 0, not a partial count; the
// last one lists a TYPE and a TAG rule, hence 2.
const TRuleSetCase KRuleSetCases[] = {
    {"UpperNull", QStringLiteral("NULL"), 0},
    {"LowerNull", QStringLiteral("null"), 0},
    {"Empty", QString(), 0},
    {"SqlNull", QVariant(), 0},
    {"Damaged", QStringLiteral("{\"rules\": [ {"), 0},
    {"TwoRules",
     QStringLiteral("{\"appliedDisjunctively\":true,\"rules\":[{\"column\":\"TYPE\",\"relation\":"
                    "\"EQUALS\",\"condition\":\"A\"},{\"column\":\"TAG\",\"relation\":\"EQUALS\","
                    "\"condition\":\"b\"}]}"),
     2},
};

INSTANTIATE_TEST_SUITE_P(Cases, EmuCollectionProductsRuleSet, ::testing::ValuesIn(KRuleSetCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuCollectionsVM, ACachedThumbnailIsNotFetchedAgain)
{
    const auto [id, url] = FeaturedPicture();
    ASSERT_FALSE(url.isEmpty());
    // The bytes need not be a real picture, since the test depends only on the name being in the
    // cache.
    ASSERT_TRUE(ImageCache().Add(QStringLiteral("cached.png"), QByteArray("png"), true));
    TViewModelCollectionProducts model;
    TViewModelRecorder recorder(model);
    Emulator().ClearRequests();
    model.RefreshImage(TImageLoadInfo::Create(&model, id, QStringLiteral("cached.png"), url));
    // The same picture under a name not yet cached is fetched: once it is announced, a fetch
    // of the cached one would have had its time as well.
    model.RefreshImage(TImageLoadInfo::Create(&model, id, QStringLiteral("fresh.png"), url));
    ASSERT_TRUE(
        TMainThread::WaitFor([&] { return recorder.Count(qel::vmImageLoaded) == 1; }, 30000));
    // When all is well the condition stays false and this waits out its whole limit, which gives a
    // second, unwanted announcement time to arrive.
    EXPECT_FALSE(
        TMainThread::WaitFor([&] { return recorder.Count(qel::vmImageLoaded) > 1; }, 2000));
    EXPECT_EQ(Emulator().Requests(QStringLiteral("/cdn/")).size(), 1);
}

TEST_F(EmuCollectionsVM, AnUncachedThumbnailIsDownloadedAndAnnounced)
{
    const auto [id, url] = FeaturedPicture();
    ASSERT_FALSE(url.isEmpty());
    TViewModelCollectionProducts model;
    TViewModelRecorder recorder(model);
    TImageLoadInfo loaded;
    // The recorder's count tells only that the message came; the hook copies its content for the
    // checks below. Should the payload have another type, loaded keeps its default state and those
    // checks fail without a crash.
    recorder.Hook = [&](TQelMessageID AMsgID, TMessageBase *AData) {
        if (AMsgID == qel::vmImageLoaded)
            if (const auto *message = dynamic_cast<TMessageImageLoaded *>(AData))
                loaded = message->Value();
    };
    model.RefreshImage(TImageLoadInfo::Create(&model, id, QStringLiteral("thumb.png"), url));
    ASSERT_TRUE(
        TMainThread::WaitFor([&] { return recorder.Count(qel::vmImageLoaded) == 1; }, 30000));
    EXPECT_TRUE(ImageCache().GetExists(QStringLiteral("thumb.png")));
    EXPECT_EQ(loaded.FId, id);
    EXPECT_EQ(loaded.FUrl, url);
    EXPECT_EQ(loaded.FFileName, QStringLiteral("thumb.png"));
}

TEST_F(EmuCollectionsVM, TheCollectionsProductsArriveWithCodeThree)
{
    // Needs a store with at least one collection, as the first edge is taken without a check.
    const QString id =
        StoreCollections()[0][QStringLiteral("node")][QStringLiteral("id")].toString();
    TViewModelCollectionProducts model;
    TViewModelRecorder recorder(model);
    model.Refresh({{QStringLiteral("CollectionID"), id}});
    ASSERT_TRUE(TMainThread::WaitFor([&] { return recorder.Count(qel::vmCollectionProducts) == 1; },
                                     30000));
    // The recorder keeps senders as untyped pointers. The model is cast to TViewModel first
    // because a base class part may have a different address from the whole object, and a direct
    // cast to void would then not match.
    EXPECT_EQ(recorder.Senders.back(), static_cast<void *>(static_cast<TViewModel *>(&model)));
    EXPECT_EQ(model.ProductsDS(), model.Model()->ViewData());
}
} // namespace
