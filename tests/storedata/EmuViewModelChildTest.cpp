/*
 * Drives a small products list through its whole cycle of view data, local cache table, store
 * requests and broadcasts. A test compares three sides: the codes the recorder noted, the requests
 * the emulator logged, and the rows of the products table. Refreshes run on a task, so tests wait
 * until RefreshTask() is empty before they read results. Edits end in a fake mutation model that
 * only keeps what it was given. Table-driven suites cover pending edits, failing requests and
 * refused saves.
 */
#include <memory>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "Qel.MainThread.h"
#include "Qel.Task.h"
#include "Shopify.MerchantRead.h"
#include "Shopify.Model.CacheData.Product.h"
#include "Shopify.ViewModel.Child.h"
#include "Shopify.ViewModel.FilterCriteria.h"
#include "StoreCoreFixture.h"
#include "ViewModelTestRecorder.h"

using qel::test::TViewModelRecorder;

namespace {

// Keeps what it was asked to queue.
class TTestApiMutation final : public TModelApiMutation
{
public:
    std::vector<std::map<QString, QString>> Updates; // modified fields of each entity
    std::vector<QList<TShopifyID>> Deletes;
    bool Refuse = false; // the queue is full, say

protected:
    bool DoUpdate(TEntityBase *AEntity) override
    {
        // A refused update leaves no entry in Updates.
        if (Refuse)
            return false;
        std::map<QString, QString> modified;
        // Unmodified fields are left out, so a test can compare the whole map: an edit of the
        // title alone gives just title and its new text.
        for (int i = 0; i < AEntity->Fields().Count(); ++i)
            if (AEntity->Fields().GetItemByIndex(i)->IsModified())
                modified[AEntity->Fields().GetKeyByIndex(i)] =
                    AEntity->Fields().GetItemByIndex(i)->AsString();
        Updates.push_back(modified);
        return true;
    }
    bool DoDelete(const QList<TShopifyID> &AIDs) override
    {
        Deletes.push_back(AIDs);
        return true;
    }
};

// A products list as small as the flow needs: a few columns, the products cache, the product
// criteria and the product broadcasts.
class TTestProductsViewModel final : public TViewModelChild
{
public:
    // The cast is unchecked and holds because ApiMutationClass() below creates this very type.
    // Criteria() depends on FilterCriteriaClass() in the same way.
    TTestApiMutation &Mutation() { return static_cast<TTestApiMutation &>(*ApiMutation()); }
    TFilterCriteriaProduct &Criteria()
    {
        return static_cast<TFilterCriteriaProduct &>(*FilterCriteria());
    }
    int CacheTaskStarts = 0;

    QStringList Column(const QString &AField)
    {
        QStringList result;
        TQelDataSet *data = ViewData();
        // Reading a column walks through all rows. The row number is put back afterwards, or a
        // mere check would change CurrentID().
        const int recNo = data->RecNo();
        for (data->First(); !data->Eof(); data->Next())
            result << data->FieldByName(AField)->AsString();
        data->SetRecNo(recNo);
        return result;
    }

protected:
    std::unique_ptr<TQelDataSet> CreateViewData() override
    {
        auto data = std::make_unique<TQelDataSet>();
        data->AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
        data->AddField(QStringLiteral("title"), TFieldType::ftWideString, 255);
        data->AddField(QStringLiteral("vendor"), TFieldType::ftWideString, 128);
        data->AddField(QStringLiteral("status"), TFieldType::ftWideString, 20);
        // A date column, as the lists' tables have.
        data->AddField(QStringLiteral("updatedAt"), TFieldType::ftDateTime);
        // Holds the row's own ID and not an address; the first test compares the two columns.
        data->AddField(QStringLiteral("image"), TFieldType::ftWideString, 64);
        return data;
    }
    void PopulateData(const qel::TJson &AJson, TQelDataSet *ADataSet) override
    {
        PopulateNodes(AJson, QStringLiteral("products"), ADataSet,
                      &TViewModelChild::FillScalarFields, QStringLiteral("PopulateData"), true);
    }
    std::unique_ptr<TModelCacheData> CacheDataClass() override
    {
        return std::make_unique<TModelCacheDataProducts>();
    }
    std::unique_ptr<TModelApiMutation> ApiMutationClass() override
    {
        return std::make_unique<TTestApiMutation>();
    }
    // Decides which count broadcasts the list follows: the count of another list, such as
    // collections, is ignored.
    TMessageClass CountMessageClass() const override
    {
        return MessageClassOf<TMessageProductCountChange>();
    }
    TMessageClass RefreshMessageClass() const override
    {
        return MessageClassOf<TMessageProductsRefresh>();
    }
    std::unique_ptr<TShopifyFilterCriteria> FilterCriteriaClass() override
    {
        return std::make_unique<TFilterCriteriaProduct>();
    }
    void DoStartCacheTask() override
    {
        // Counts the start and then lets the base class do the real work, so the flow stays the
        // same.
        ++CacheTaskStarts;
        TViewModelChild::DoStartCacheTask();
    }
};

// An in-memory child (id, title) whose saves are counted.
class TTestChildViewModel final : public TViewModelChanges
{
public:
    int Applied = 0;

protected:
    std::unique_ptr<TQelDataSet> CreateViewData() override
    {
        auto data = std::make_unique<TQelDataSet>();
        data->AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
        data->AddField(QStringLiteral("title"), TFieldType::ftWideString, 64);
        // The data set has to be open before a row can be added.
        data->Open();
        data->AppendRecord({QStringLiteral("v1"), QStringLiteral("Child")});
        return data;
    }
    // Reports success without storing anything, so Applied shows whether the parent passed the
    // save on.
    bool ApplyChanges(TEntityBase *) override
    {
        ++Applied;
        return true;
    }
    // The one row is made in CreateViewData(), so there is nothing to load.
    void DoRefresh(const TModelArgs &) override {}
};

struct TStoreRequest
{
    QString Query;
    QJsonObject Variables;
};

class EmuViewModelChild : public qel::test::EmuStoreCoreTest
{
protected:
    static void SetUpTestSuite()
    {
        qel::StoreEmulatorOptions options;
        // 120 products at 50 a page give pages of 50, 50 and 20 rows, so the second page is full
        // and differs from the first.
        options.Products = 120;
        StartSuite(options);
    }
    void SetUp() override
    {
        EmuStoreCoreTest::SetUp();
        FModel = std::make_unique<TTestProductsViewModel>();
        // The recorder refers to the model, so it is made after the model and, in TearDown, freed
        // before it.
        FRecorder = std::make_unique<TViewModelRecorder>(*FModel);
    }
    void TearDown() override
    {
        // One test frees the model itself, which leaves a null pointer here.
        if (FModel)
            WaitIdle(*FModel);
        FRecorder.reset();
        FModel.reset();
        EmuStoreCoreTest::TearDown();
    }

    static void WaitIdle(TTestProductsViewModel &AModel)
    {
        // A failed assertion leaves only this helper, and the calling test goes on. The wait also
        // covers a refresh that was held back behind the running one.
        ASSERT_TRUE(TMainThread::WaitFor([&] { return !AModel.RefreshTask(); }, 30000));
    }
    void RefreshAndWait(const TModelArgs &AArgs = {})
    {
        FModel->Refresh(AArgs);
        WaitIdle(*FModel);
    }
    static std::vector<TStoreRequest> StoreRequests()
    {
        std::vector<TStoreRequest> result;
        for (const QJsonValue &entry : Emulator().Requests(QStringLiteral("/admin/api"))) {
            // The logged body is a string that holds JSON, so it has to be parsed once more to
            // reach the query and its variables.
            const QJsonObject body =
                QJsonDocument::fromJson(
                    entry.toObject().value(QStringLiteral("body")).toString().toUtf8())
                    .object();
            result.push_back({body.value(QStringLiteral("query")).toString(),
                              body.value(QStringLiteral("variables")).toObject()});
        }
        return result;
    }
    int CacheRows() { return Data().GetCountTableRows(QStringLiteral("products")); }
    QString CacheValue(const QString &AId, const QString &AColumn)
    {
        std::vector<QSqlRecord> rows;
        // A column name cannot be bound as a parameter, so it is joined into the statement; the ID
        // is bound.
        Data().OpenRows(QStringLiteral("SELECT ") + AColumn +
                            QStringLiteral(" FROM products WHERE id = ?"),
                        rows, {AId});
        // The marker keeps a missing row apart from a row whose value is empty.
        return rows.empty() ? QStringLiteral("<none>") : rows[0].value(0).toString();
    }
    void SetCacheTitle(const QString &AId, const QString &ATitle)
    {
        // Leaves updatedAt as it was, so the row still looks as old as the store's copy.
        ASSERT_TRUE(Data().ExecSQL(QStringLiteral("UPDATE products SET title = ? WHERE id = ?"),
                                   {ATitle, AId}));
    }
    void EditTitle(const QString &ATitle)
    {
        // Leaves the change unsaved, so the model has a pending edit afterwards.
        FModel->ViewData()->Edit();
        FModel->ViewData()->FieldByName(QStringLiteral("title"))->SetAsString(ATitle);
    }

    std::unique_ptr<TTestProductsViewModel> FModel;
    std::unique_ptr<TViewModelRecorder> FRecorder;
};

TEST_F(EmuViewModelChild, AnEmptyCacheIsFilledByOneStoreRequestOfFiftyRows)
{
    RefreshAndWait();

    const auto requests = StoreRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].Query.contains(QLatin1String("products(first: 50)")))
        << requests[0].Query.toStdString();
    // The first page has no page before it, so no cursor may be sent.
    EXPECT_FALSE(requests[0].Query.contains(QLatin1String("after:")));
    EXPECT_EQ(CacheRows(), 50);
    EXPECT_EQ(FModel->ViewData()->RecordCount(), 50);
    // Row numbers start at 1: after a load the list stands on its first row.
    EXPECT_EQ(FModel->ViewData()->RecNo(), 1);
    EXPECT_EQ(FModel->Column(QStringLiteral("image")), FModel->Column(QStringLiteral("id")));
    EXPECT_EQ(FRecorder->Codes, (std::vector<int>{qel::vmBeforeRefresh, qel::vmRefreshed,
                                                  qel::vmAfterRefresh, qel::vmDataShown}));
    // Set after this store request and not set after the plain cached refresh below.
    EXPECT_TRUE(FRecorder->Bools[qel::vmDataShown]);
    EXPECT_EQ(FModel->State(), TModelState::Done);
    EXPECT_EQ(FModel->CacheTaskStarts, 1);
    EXPECT_TRUE(FModel->Pagination()->Page(0).FHasNextPage);
    // The cursor that came with this page is kept, as the request for the next page needs it.
    EXPECT_FALSE(FModel->Pagination()->GetPageCursor(0).isEmpty());

    // The page is now served by the cache, without a request and without starting the cache
    // task again.
    FRecorder->Clear();
    RefreshAndWait();
    EXPECT_EQ(StoreRequests().size(), 1u);
    EXPECT_EQ(FModel->ViewData()->RecordCount(), 50);
    EXPECT_FALSE(FRecorder->Bools[qel::vmDataShown]);
    EXPECT_EQ(FModel->CacheTaskStarts, 1);
}

TEST_F(EmuViewModelChild, ASecondRefreshDuringTheRequestOnlySendsCode2)
{
    FModel->Refresh({});
    // The task exists as soon as Refresh() returns, so the second call below surely meets a
    // running request.
    ASSERT_TRUE(FModel->RefreshTask());
    EXPECT_EQ(FModel->State(), TModelState::Working);
    FModel->Refresh({TModelParamsHelper::ReloadData(true)});
    // The first two codes belong to the first call. The second call adds just one vmRefreshed, and
    // its wish for a reload is not carried out later either, as the single request below shows.
    EXPECT_EQ(FRecorder->Codes,
              (std::vector<int>{qel::vmBeforeRefresh, qel::vmRefreshed, qel::vmRefreshed}));
    WaitIdle(*FModel);
    EXPECT_EQ(StoreRequests().size(), 1u);
    EXPECT_EQ(FRecorder->Count(qel::vmDataShown), 1);
}

TEST_F(EmuViewModelChild, AFilterNeitherReadsNorWritesTheCache)
{
    RefreshAndWait();
    const QString id = FModel->CurrentID();
    const QString vendor = FModel->ViewData()->FieldByName(QStringLiteral("vendor"))->AsString();
    const QString storeTitle = FModel->ViewData()->FieldByName(QStringLiteral("title"))->AsString();
    // A title that exists only in the cache tells later which side a row was read from.
    SetCacheTitle(id, QStringLiteral("LOCAL"));

    FModel->Criteria().SetVendor(vendor);
    RefreshAndWait();
    const auto requests = StoreRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].Query.contains(QStringLiteral("query: \"vendor:\\\"") + vendor))
        << requests[1].Query.toStdString();
    const QStringList vendors = FModel->Column(QStringLiteral("vendor"));
    ASSERT_FALSE(vendors.isEmpty());
    // The count equals the number of rows, so no row of another vendor is shown.
    EXPECT_EQ(vendors.count(vendor), vendors.size());
    ASSERT_TRUE(FModel->ViewData()->Locate(QStringLiteral("id"), id));
    // The store's title in the view shows that the cache was not read. The LOCAL title still in
    // the table shows that it was not written.
    EXPECT_EQ(FModel->ViewData()->FieldByName(QStringLiteral("title"))->AsString(), storeTitle);
    EXPECT_EQ(CacheValue(id, QStringLiteral("title")), QStringLiteral("LOCAL"));
    EXPECT_EQ(CacheRows(), 50);
    EXPECT_TRUE(FRecorder->Bools[qel::vmDataShown]);

    // Clearing the filter brings the cached page back, without a request.
    FModel->Criteria().SetVendor(QString());
    RefreshAndWait();
    EXPECT_EQ(StoreRequests().size(), 2u);
    EXPECT_EQ(FModel->ViewData()->RecordCount(), 50);
    ASSERT_TRUE(FModel->ViewData()->Locate(QStringLiteral("id"), id));
    EXPECT_EQ(FModel->ViewData()->FieldByName(QStringLiteral("title"))->AsString(),
              QStringLiteral("LOCAL"));
}

TEST_F(EmuViewModelChild, ReloadDataAsksForExactlyThePageAndUpdatesOnlyChangedRows)
{
    RefreshAndWait();
    const QStringList ids = FModel->Column(QStringLiteral("id"));
    const QString changed = ids[1];
    const QString untouched = ids[2];
    // Changes the product in the store behind the model's back, which gives it a newer edit time
    // than the cached row has.
    const QJsonObject reply = Emulator().GraphQL(
        QStringLiteral(
            "mutation($input: ProductInput!) { productUpdate(input: $input) { product { id } "
            "userErrors { message } } }"),
        QJsonObject{{QStringLiteral("input"),
                     QJsonObject{{QStringLiteral("id"), changed},
                                 {QStringLiteral("title"), QStringLiteral("Changed")}}}});
    ASSERT_TRUE(reply.value(QStringLiteral("errors")).isUndefined());
    // Same edit time as the store: the row counts as unchanged and keeps its local title.
    SetCacheTitle(untouched, QStringLiteral("LOCAL"));
    Emulator().ClearRequests();

    RefreshAndWait({TModelParamsHelper::ReloadData(true)});

    const auto requests = StoreRequests();
    ASSERT_EQ(requests.size(), 1u);
    // A reload asks for the known IDs and not for a page, so it gets the very rows on view even if
    // the store's order has changed.
    EXPECT_TRUE(requests[0].Query.contains(QLatin1String("nodes(ids: $ids)")));
    QStringList asked;
    for (const QJsonValue &id : requests[0].Variables.value(QStringLiteral("ids")).toArray())
        asked << id.toString();
    // Compared in order too: the IDs go out as the view lists them.
    EXPECT_EQ(asked, ids);
    EXPECT_EQ(CacheValue(changed, QStringLiteral("title")), QStringLiteral("Changed"));
    EXPECT_EQ(CacheValue(untouched, QStringLiteral("title")), QStringLiteral("LOCAL"));
    EXPECT_EQ(CacheRows(), 50);
    // The update keeps the rows in place, so the changed product is still at index 1.
    EXPECT_EQ(FModel->Column(QStringLiteral("id")), ids);
    EXPECT_EQ(FModel->Column(QStringLiteral("title"))[1], QStringLiteral("Changed"));
    EXPECT_TRUE(FRecorder->Bools[qel::vmDataShown]);
}

TEST_F(EmuViewModelChild, FilterSelectedIdsServedByTheCacheSendsNoRequest)
{
    RefreshAndWait();
    const QStringList ids = FModel->Column(QStringLiteral("id"));
    // From a later page too: the selection is read from its start, not from that page's rows.
    FModel->Pagination()->NextPage();
    WaitIdle(*FModel);
    ASSERT_EQ(StoreRequests().size(), 2u);
    // The model is given the address of this list, so the list must live until the refresh is
    // done.
    QVariantList selection{ids[7], ids[3]};
    FModel->SetSelectedIDs(&selection);
    FRecorder->Clear();

    RefreshAndWait({{QStringLiteral("FilterSelectedIDs"), true}});

    EXPECT_EQ(StoreRequests().size(), 2u);
    QStringList shown = FModel->Column(QStringLiteral("id"));
    // Both lists are sorted because the order of the rows shown is not part of this check.
    shown.sort();
    QStringList expected{ids[7], ids[3]};
    expected.sort();
    EXPECT_EQ(shown, expected);
    // Set although no request was sent, unlike in a plain cached refresh, so the flag does not
    // simply mean that rows came from the store.
    EXPECT_TRUE(FRecorder->Bools[qel::vmDataShown]);
}

TEST_F(EmuViewModelChild, PageTwoUsesTheCursorOfPageOneFromTheStore)
{
    RefreshAndWait();
    const QString cursor = FModel->Pagination()->GetPageCursor(0);
    const QStringList firstPage = FModel->Column(QStringLiteral("id"));
    FModel->Pagination()->NextPage();
    WaitIdle(*FModel);

    const auto requests = StoreRequests();
    ASSERT_EQ(requests.size(), 2u);
    // The cursor goes into the query text in quotes, exactly as the first reply gave it.
    EXPECT_TRUE(requests[1].Query.contains(QStringLiteral("after: \"") + cursor + QLatin1Char('"')))
        << requests[1].Query.toStdString();
    // The second page is added to the cache and does not replace the first: 50 and 50 make 100.
    EXPECT_EQ(CacheRows(), 100);
    const QStringList secondPage = FModel->Column(QStringLiteral("id"));
    ASSERT_EQ(secondPage.size(), 50);
    for (const QString &id : secondPage)
        EXPECT_FALSE(firstPage.contains(id));
}

TEST_F(EmuViewModelChild, APageAfterACachedPageStartsWithoutACursor)
{
    RefreshAndWait(); // page 1 into the cache
    Emulator().ClearRequests();

    // Shares the database with FModel but has a pager of its own, which has not seen any reply
    // yet.
    TTestProductsViewModel second;
    second.Refresh();
    WaitIdle(second);
    EXPECT_TRUE(StoreRequests().empty());
    // A cursor comes only with a store reply, so a page served by the cache has none.
    EXPECT_EQ(second.Pagination()->GetPageCursor(0), QString());

    second.Pagination()->NextPage();
    WaitIdle(second);
    const auto requests = StoreRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].Query.contains(QLatin1String("products(first: 50)")));
    // With no cursor to go on from, the request for the next page starts at the beginning of the
    // store's list.
    EXPECT_FALSE(requests[0].Query.contains(QLatin1String("after:")));
}

struct TPendingCase
{
    const char *Name;
    // Tells what triggers the reload: a page change if true, a plain refresh if false.
    bool PageChange;
    // If true, the recorder's hook aborts the save, and the edit must be dropped.
    bool Veto;
};

class EmuViewModelChildPending : public EmuViewModelChild,
                                 public ::testing::WithParamInterface<TPendingCase>
{
};

TEST_P(EmuViewModelChildPending, EditsAreSavedOrCancelledBeforeTheReload)
{
    const TPendingCase &c = GetParam();
    RefreshAndWait();
    FModel->ViewData()->SetRecNo(2);
    const QString id = FModel->CurrentID();
    const QString before = CacheValue(id, QStringLiteral("title"));
    // The code is checked before the cast, as only the data of vmBeforeSave has this type. Abort()
    // turns the save into a cancel.
    if (c.Veto)
        FRecorder->Hook = [](int ACode, TMessageBase *AData) {
            if (ACode == qel::vmBeforeSave)
                static_cast<TMessabeBeforeSave *>(AData)->Abort();
        };
    EditTitle(QStringLiteral("Edited"));

    if (c.PageChange)
        FModel->Pagination()->NextPage();
    else
        FModel->Refresh({});
    WaitIdle(*FModel);

    // Saved or cancelled, nothing may be left pending once the new rows are loaded.
    EXPECT_FALSE(FModel->IsModified());
    if (c.Veto) {
        EXPECT_TRUE(FModel->Mutation().Updates.empty());
        EXPECT_EQ(CacheValue(id, QStringLiteral("title")), before);
    } else {
        ASSERT_EQ(FModel->Mutation().Updates.size(), 1u);
        EXPECT_EQ(
            FModel->Mutation().Updates[0],
            (std::map<QString, QString>{{QStringLiteral("title"), QStringLiteral("Edited")}}));
        // The fake mutation stores nothing, so the new title can only come from the model's own
        // write to the cache.
        EXPECT_EQ(CacheValue(id, QStringLiteral("title")), QStringLiteral("Edited"));
        EXPECT_EQ(FRecorder->Count(qel::vmEntityApplied), 1);
    }
    EXPECT_EQ(FRecorder->Count(qel::vmEditEnded), 1);
    // After a page change the edited row is no longer on view, so only a plain refresh can look it
    // up.
    if (!c.PageChange) {
        ASSERT_TRUE(FModel->ViewData()->Locate(QStringLiteral("id"), id));
        EXPECT_EQ(FModel->ViewData()->FieldByName(QStringLiteral("title"))->AsString(),
                  c.Veto ? before : QStringLiteral("Edited"));
    }
}

INSTANTIATE_TEST_SUITE_P(Emu, EmuViewModelChildPending,
                         ::testing::Values(TPendingCase{"RefreshSaves", false, false},
                                           TPendingCase{"RefreshCancelsVetoed", false, true},
                                           TPendingCase{"PageChangeSaves", true, false},
                                           TPendingCase{"PageChangeCancelsVetoed", true, true}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuViewModelChild, CountMessagesFromAPoolThreadSetThePagesOnTheMainThread)
{
    FModel->Pagination(); // made now, so the subscriptions exist
    TTestProductsViewModel other;
    other.Pagination();
    // Wait() returns once the message has been sent from the pool thread. The lists react later,
    // on the main thread, which is why the test still has to wait for them.
    auto send = [](TMessageCountChange *AMessage) {
        TTask::Run([AMessage] {
            TMessageManager::DefaultManager().SendMessage(nullptr, AMessage);
        })->Wait();
    };
    // Another list's count is not ours.
    send(new TMessageCollectionCountChange(500));
    send(new TMessageProductCountChange(120));
    // Each list gets its own queued delivery: wait for both.
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] {
            // 120 items at 50 a page are 2.4 pages, rounded up to 3.
            return FModel->Pagination()->PageCount() == 3 &&
                   other.Pagination()->ItemsCount() == 120;
        },
        10000));
    EXPECT_EQ(FModel->Pagination()->ItemsCount(), 120);
    EXPECT_EQ(other.Pagination()->ItemsCount(), 120);

    // A count of 0 is not taken over: items and pages keep their last values.
    send(new TMessageProductCountChange(0));
    // Gives a queued delivery the chance to run; without it the checks below would pass just
    // because nothing had arrived yet.
    TMainThread::ProcessQueued(50);
    EXPECT_EQ(FModel->Pagination()->ItemsCount(), 120);
    EXPECT_EQ(FModel->Pagination()->PageCount(), 3);
}

// A fill's page grows the page count, tells the view (code 12) and leaves the current page
// and row alone; its last page ends the filling.
TEST_F(EmuViewModelChild, AFillsPageGrowsThePagesWithoutMovingThePageOrTheRow)
{
    RefreshAndWait();
    FModel->Pagination()->NextPage();
    WaitIdle(*FModel);
    ASSERT_EQ(FModel->Pagination()->PageIndex(), 1);
    // Page index 1 and row 7 are not where a reload would start, so a hidden reset would show.
    FModel->ViewData()->SetRecNo(7);
    const QString current = FModel->CurrentID();
    FRecorder->Clear();

    // The second argument marks the fill as still running. 400 items at 50 a page make exactly 8
    // pages.
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  new TMessageProductCountChange(400, true));
    ASSERT_TRUE(
        TMainThread::WaitFor([&] { return FRecorder->Count(qel::vmPagesChanged) == 1; }, 10000));
    EXPECT_EQ(FModel->Pagination()->PageCount(), 8);
    EXPECT_TRUE(FModel->Pagination()->HasNextPage());
    EXPECT_TRUE(FModel->Pagination()->Filling());
    EXPECT_EQ(FModel->Pagination()->PageIndex(), 1);
    EXPECT_EQ(FModel->CurrentID(), current);
    // No refresh may start, as it would load the page anew and move the row.
    EXPECT_EQ(FRecorder->Count(qel::vmBeforeRefresh), 0);

    // Without the second argument the message ends the filling. 420 items are 8.4 pages, rounded
    // up to 9.
    TMessageManager::DefaultManager().SendMessage(nullptr, new TMessageProductCountChange(420));
    ASSERT_TRUE(
        TMainThread::WaitFor([&] { return FRecorder->Count(qel::vmPagesChanged) == 2; }, 10000));
    EXPECT_FALSE(FModel->Pagination()->Filling());
    EXPECT_EQ(FModel->Pagination()->PageCount(), 9);
}

TEST_F(EmuViewModelChild, TheRefreshBroadcastResetsPagingAndRefreshes)
{
    RefreshAndWait();
    FModel->Pagination()->NextPage();
    WaitIdle(*FModel);
    ASSERT_EQ(FModel->Pagination()->PageIndex(), 1);
    // Set directly, which starts no refresh; the broadcast below makes the list use it.
    FModel->Criteria().SetVendor(QStringLiteral("kept"));
    FRecorder->Clear();

    TMessageManager::DefaultManager().SendMessage(nullptr, new TMessageProductsRefresh());
    WaitIdle(*FModel);

    EXPECT_EQ(FModel->Pagination()->PageIndex(), 0);
    // The broadcast resets the page and not the filter.
    EXPECT_EQ(FModel->Criteria().Vendor(), QStringLiteral("kept"));
    const auto requests = StoreRequests();
    // Two requests for the two pages and one for the broadcast. A filtered list is not read from
    // the cache, so the third must reach the store.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[2].Query.contains(QLatin1String("after:")));
    EXPECT_EQ(FRecorder->Count(qel::vmDataShown), 1);
}

struct TFaultCase
{
    const char *Name;
    const char *Fault;
    int Count; // faults in a row: a passing one fails for good after every resend
};

class EmuViewModelChildFault : public EmuViewModelChild,
                               public ::testing::WithParamInterface<TFaultCase>
{
};

// Breaks the first refresh, then checks that it ends in the normal way with no rows, and that the
// next one works.
TEST_P(EmuViewModelChildFault, AFailedRequestLeavesAnEmptyTableAndStillEnds)
{
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(GetParam().Fault), GetParam().Count,
                                 QStringLiteral("/admin/")));
    RefreshAndWait();

    EXPECT_EQ(FModel->ViewData()->RecordCount(), 0);
    // The table is empty but open, so a view can go on reading it.
    EXPECT_TRUE(FModel->ViewData()->Active());
    EXPECT_EQ(CacheRows(), 0);
    // The closing codes are sent after a failure too, so a view that waits for them does not hang.
    EXPECT_EQ(FRecorder->Count(qel::vmAfterRefresh), 1);
    EXPECT_EQ(FRecorder->Count(qel::vmDataShown), 1);
    EXPECT_EQ(FModel->State(), TModelState::Done);

    // The guard is released: the next refresh goes through.
    RefreshAndWait();
    EXPECT_EQ(FModel->ViewData()->RecordCount(), 50);
}

// A server error or a dropped line is tried again, so the fault must last for the first request
// and all KMerchantReadResends resends. A malformed reply is not asked for again: one fault is
// enough.
INSTANTIATE_TEST_SUITE_P(
    Emu, EmuViewModelChildFault,
    ::testing::Values(TFaultCase{"ServerError", "500", 1 + qel::KMerchantReadResends},
                      TFaultCase{"DroppedConnection", "drop", 1 + qel::KMerchantReadResends},
                      TFaultCase{"MalformedReply", "malformed", 1}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuViewModelChild, AViewModelFreedDuringItsRequestDropsTheReply)
{
    FModel->Refresh();
    // The test's own reference keeps the task alive after the model is gone.
    ITask task = FModel->RefreshTask();
    ASSERT_TRUE(task);
    FRecorder.reset();
    FModel.reset();

    ASSERT_TRUE(task->Wait(30000));
    // Runs what the task left for the main thread. A reply that still reached for the freed model
    // would do so here.
    TMainThread::ProcessQueued(0);
    EXPECT_EQ(task->Status(), TTaskStatus::Completed);
    EXPECT_EQ(StoreRequests().size(), 1u);
    // The request went out and was answered, yet none of its rows reached the cache.
    EXPECT_EQ(CacheRows(), 0);
}

TEST_F(EmuViewModelChild, APageChangeDuringTheRequestRunsWhenItEnds)
{
    FModel->Refresh();
    // The request for page 1 is still running, so the change is only noted, and the refresh for it
    // starts when that request ends.
    FModel->Pagination()->SetPageIndex(1);
    EXPECT_TRUE(FModel->RefreshPending());
    WaitIdle(*FModel);

    // The first reply kept its record on its own page; the page asked for came after it.
    const QString cursor = FModel->Pagination()->GetPageCursor(0);
    // The first reply must store its cursor under page 0 although the pager already stands on page
    // 1; the second request depends on it.
    EXPECT_FALSE(cursor.isEmpty());
    const auto requests = StoreRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].Query.contains(QStringLiteral("after: \"") + cursor + QLatin1Char('"')))
        << requests[1].Query.toStdString();
    EXPECT_TRUE(FModel->Pagination()->HasPage(1));
    EXPECT_EQ(FModel->Pagination()->PageIndex(), 1);
    EXPECT_FALSE(FModel->RefreshPending());
    // The rows are those of the page the pager shows.
    const QStringList shown = FModel->Column(QStringLiteral("id"));
    ASSERT_EQ(shown.size(), 50);
    std::vector<QSqlRecord> first;
    // The rows were inserted page by page, so the 50 lowest rowids are those of the first page.
    Data().OpenRows(QStringLiteral("SELECT id FROM products ORDER BY rowid LIMIT 50"), first);
    ASSERT_EQ(first.size(), 50u);
    for (const QSqlRecord &row : first)
        EXPECT_FALSE(shown.contains(row.value(0).toString()));
    // Once for each of the two refreshes, the overtaken one included.
    EXPECT_EQ(FRecorder->Count(qel::vmDataShown), 2);
}

TEST_F(EmuViewModelChild, AFilterChangeDuringTheRequestShowsOnlyMatchingRows)
{
    // The vendor is taken from a real product, so the filter is sure to match at least one row.
    const QJsonObject reply =
        Emulator().GraphQL(QStringLiteral("{ products(first: 1) { edges { node { vendor } } } }"));
    const QString vendor =
        reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")][0]
             [QStringLiteral("node")][QStringLiteral("vendor")]
                 .toString();
    ASSERT_FALSE(vendor.isEmpty());
    Emulator().ClearRequests();
    FModel->Refresh();
    // A page change and then the filter drawer's change while the request runs: the newest wins.
    FModel->Pagination()->SetPageIndex(1);
    FModel->Criteria().SetVendor(vendor);
    TMessageManager::DefaultManager().SendMessage(nullptr, new TMessageProductsRefresh());
    EXPECT_TRUE(FModel->RefreshPending());
    WaitIdle(*FModel);

    const auto requests = StoreRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].Query.contains(QStringLiteral("vendor:")))
        << requests[1].Query.toStdString();
    EXPECT_FALSE(requests[1].Query.contains(QLatin1String("after:")));
    // The broadcast went back to the first page, which undoes the earlier change to page index 1.
    EXPECT_EQ(FModel->Pagination()->PageIndex(), 0);
    const QStringList vendors = FModel->Column(QStringLiteral("vendor"));
    ASSERT_FALSE(vendors.isEmpty());
    EXPECT_EQ(vendors.count(vendor), vendors.size());
    // The unfiltered reply was not written into the cache.
    EXPECT_EQ(CacheRows(), 0);
}

struct TRefusalCase
{
    const char *Name;
    // If true, the cache table cannot be written; if false, the mutation model turns the update
    // down.
    bool CacheRefuses;
};

class EmuViewModelChildRefusal : public EmuViewModelChild,
                                 public ::testing::WithParamInterface<TRefusalCase>
{
};

// Lets a save fail, checks that the typed text is still there and pending, then removes the cause
// and saves the same edit again.
TEST_P(EmuViewModelChildRefusal, ARefusedEditIsReportedAndStaysPending)
{
    RefreshAndWait();
    FModel->ViewData()->SetRecNo(3);
    const QString id = FModel->CurrentID();
    // With the table renamed, the write to the cache fails. The old name is restored before the
    // second save.
    if (GetParam().CacheRefuses)
        ASSERT_TRUE(Data().ExecSQL(QStringLiteral("ALTER TABLE products RENAME TO products_away")));
    else
        FModel->Mutation().Refuse = true;
    FRecorder->Clear();
    EditTitle(QStringLiteral("Typed"));
    EXPECT_FALSE(FModel->Save());
    EXPECT_EQ(FRecorder->Count(qel::vmEntityApplied), 0);
    // The user has to learn of the refusal, so exactly one error code is sent and no
    // vmEntityApplied.
    EXPECT_EQ(FRecorder->Count(qel::vmRefreshError), 1);
    EXPECT_TRUE(FModel->IsModified());
    EXPECT_EQ(FModel->CurrentID(), id);
    EXPECT_EQ(FModel->ViewData()->FieldByName(QStringLiteral("title"))->AsString(),
              QStringLiteral("Typed"));

    if (GetParam().CacheRefuses) {
        ASSERT_TRUE(Data().ExecSQL(QStringLiteral("ALTER TABLE products_away RENAME TO products")));
    }
    FModel->Mutation().Refuse = false;
    FRecorder->Clear();
    EXPECT_TRUE(FModel->Save());
    EXPECT_EQ(FRecorder->Count(qel::vmEntityApplied), 1);
    EXPECT_FALSE(FModel->IsModified());
    ASSERT_FALSE(FModel->Mutation().Updates.empty());
    // Only the last entry is compared, so the check holds whether or not the refused attempt had
    // reached the mutation model.
    EXPECT_EQ(FModel->Mutation().Updates.back(),
              (std::map<QString, QString>{{QStringLiteral("title"), QStringLiteral("Typed")}}));
    EXPECT_EQ(CacheValue(id, QStringLiteral("title")), QStringLiteral("Typed"));
}

INSTANTIATE_TEST_SUITE_P(Emu, EmuViewModelChildRefusal,
                         ::testing::Values(TRefusalCase{"CacheRefuses", true},
                                           TRefusalCase{"QueueRefuses", false}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuViewModelChild, TheSameEditTimeInAnotherFormCountsAsUnchanged)
{
    RefreshAndWait();
    const QStringList ids = FModel->Column(QStringLiteral("id"));
    const QString id = ids[4];
    const QDateTime stored =
        QDateTime::fromString(CacheValue(id, QStringLiteral("updatedAt")), Qt::ISODate);
    ASSERT_TRUE(stored.isValid()) << CacheValue(id, QStringLiteral("updatedAt")).toStdString();
    // The same instant written with an offset of its own.
    const QString other = stored.toOffsetFromUtc(3600).toString(Qt::ISODate);
    // Makes sure that the two texts differ; otherwise the test would prove nothing.
    ASSERT_NE(other, CacheValue(id, QStringLiteral("updatedAt")));
    ASSERT_TRUE(Data().ExecSQL(
        QStringLiteral("UPDATE products SET title = 'LOCAL', updatedAt = ? WHERE id = ?"),
        {other, id}));
    RefreshAndWait({TModelParamsHelper::ReloadData(true)});
    // A comparison of the texts would see a change and bring back the store's title. LOCAL stays
    // because the moments are equal.
    EXPECT_EQ(CacheValue(id, QStringLiteral("title")), QStringLiteral("LOCAL"));
}

TEST_F(EmuViewModelChild, ChildViewModelsAreSavedAndCancelledWithTheList)
{
    RefreshAndWait();
    TTestChildViewModel child;
    auto gone = std::make_unique<TTestChildViewModel>();
    FModel->AddChildViewModel(&child);
    FModel->AddChildViewModel(gone.get());
    FModel->AddChildViewModel(FModel.get()); // itself: ignored
    gone.reset();                            // freed without being removed: skipped
    // Of three calls only one child remains: the freed one and the list itself do not count.
    ASSERT_EQ(FModel->Childs().size(), 1u);

    // Opening the row for editing is enough to count as modified, and the list takes over this
    // state from its child.
    child.ViewData()->Edit();
    EXPECT_TRUE(FModel->IsModified());
    EXPECT_TRUE(FModel->Save());
    EXPECT_EQ(child.Applied, 1);
    EXPECT_FALSE(FModel->IsModified());
    // An unchanged list row is not passed on as a change.
    EXPECT_TRUE(FModel->Mutation().Updates.empty());

    child.ViewData()->Edit();
    child.ViewData()->FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Dropped"));
    // Cancelling the list cancels its children too, so the child's title returns to the one it was
    // made with.
    FModel->Cancel();
    EXPECT_FALSE(child.IsModified());
    EXPECT_EQ(child.ViewData()->FieldByName(QStringLiteral("title"))->AsString(),
              QStringLiteral("Child"));

    FModel->RemoveChildViewModel(&child);
    EXPECT_TRUE(FModel->Childs().empty());
}

TEST_F(EmuViewModelChild, DeleteGoesThroughTheMutationModel)
{
    RefreshAndWait();
    const QStringList ids = FModel->Column(QStringLiteral("id"));
    QVariantList selection{ids[0], ids[1]};
    // The model keeps the address of the list and works on it directly, as the last check shows.
    FModel->SetSelectedIDs(&selection);
    FModel->Delete();
    ASSERT_EQ(FModel->Mutation().Deletes.size(), 1u);
    EXPECT_EQ(FModel->Mutation().Deletes[0], (QList<TShopifyID>{ids[0], ids[1]}));
    // The two rows leave the view at once, without a new refresh: 50 less 2 are 48.
    EXPECT_EQ(FModel->ViewData()->RecordCount(), 48);
    // The deleted IDs are taken out of the caller's own list, so they cannot be used again.
    EXPECT_TRUE(selection.isEmpty());
}

} // namespace
