/*
 * Drives the products list against the emulated store and checks the outcome in the view's rows,
 * the local cache table, the store itself and the emulator's request log. A refresh fills the view
 * and the cache; a save or delete goes to the store as a mutation whose result is handled on the
 * main thread, so a test has to let the work settle before it looks. The fixture holds one model
 * and the list of message codes it sent, which tests clear before the step they measure. Further
 * groups cover where the cache fill resumes, mass saves, and store failures met by a reload or a
 * filtered read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QSqlRecord>

#include "MutationTestFixture.h"
#include "Qel.FMX.Platform.h"
#include "Qel.MainThread.h"
#include "Shopify.CacheManager.h"
#include "Shopify.MerchantRead.h"
#include "Shopify.Model.Entity.h"
#include "Shopify.ViewModel.FilterCriteria.h"
#include "Shopify.ViewModel.Products.h"
#include "ToastRecorder.h"
#include "ViewModelTestRecorder.h"

using namespace qel::test;

namespace {

// Records the codes a view model sends its listeners.
class TCodes
{
public:
    // Only the code is kept, in order of arrival and with repeats. A test that has to look at the
    // moment a message arrives uses a recorder with a hook instead.
    void OnMessage(void *, TQelMessageID AID, TMessageBase *) { FCodes << AID; }
    QList<TQelMessageID> FCodes;
};

class EmuViewModelProducts : public EmuMutationTest
{
protected:
    void SetUp() override
    {
        EmuMutationTest::SetUp();
        FModel = std::make_unique<TViewModelProducts>();
        // Create() counts the products already in the cache, so it has to come after the base
        // fixture's SetUp.
        FModel->Create();
        FModel->Subscribe(TQelMessageListenerEvent(&FCodes, &TCodes::OnMessage));
    }
    void TearDown() override
    {
        // The model goes first, then the queue runs so that whatever the model left in it is
        // handled while the base fixture is still up. The cache manager is removed in every case,
        // though just one test here adds it.
        FModel.reset();
        TMainThread::ProcessQueued();
        PlatformServiceRemove(ICacheManager::IID());
        EmuMutationTest::TearDown();
    }

    void RefreshAndWait(const TModelArgs &AArgs = {})
    {
        FModel->Refresh(AArgs);
        // A timeout here leaves this helper only: the test is marked as failed but goes on with
        // its next line.
        ASSERT_TRUE(TMainThread::WaitFor([this] { return !FModel->RefreshTask(); }, 30000));
    }
    bool Settle()
    {
        // The order matters: a mutation that ends can still leave its result in the main thread's
        // queue. Running the queue after the wait lets that result reach the view and the cache
        // before a test reads them.
        const bool idle = WaitIdle();
        TMainThread::ProcessQueued(50);
        return idle;
    }
    QStringList CacheIDs()
    {
        std::vector<QSqlRecord> rows;
        // Rowid order is the order in which the rows were inserted. Tests rely on it to find the
        // last cached product and to compare a whole page with the view.
        Data().OpenRows(QStringLiteral("SELECT id FROM products ORDER BY rowid"), rows);
        QStringList ids;
        for (const QSqlRecord &row : rows)
            ids << row.value(0).toString();
        return ids;
    }
    QString CacheValue(const QString &AID, const QString &AField)
    {
        std::vector<QSqlRecord> rows;
        // A column name cannot be bound as a parameter, so AField becomes part of the SQL text and
        // must be a fixed name from the test. The ID is bound.
        Data().OpenRows(QStringLiteral("SELECT ") + AField +
                            QStringLiteral(" FROM products WHERE id = ?"),
                        rows, {AID});
        // The marker keeps a missing row apart from a row whose field is empty or NULL, both of
        // which read as an empty text.
        return rows.empty() ? QStringLiteral("<no row>") : rows.front().value(0).toString();
    }
    void ExpectNoErrors()
    {
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
    }
    TQelDataSet &View() { return *FModel->ViewData(); }
    QStringList ViewIDs()
    {
        QStringList ids;
        for (const TShopifyID &id : FModel->GetViewIDs())
            ids << id;
        return ids;
    }

    // The model's listener is bound to this object's address, so it has to outlive the model.
    // TearDown resets the model first, and declaring this field before the model gives the same
    // order on destruction.
    TCodes FCodes;
    std::unique_ptr<TViewModelProducts> FModel;
};

} // namespace

TEST_F(EmuViewModelProducts, FirstPageComesFromTheStoreIntoTheCacheAndTheNextFromTheCursor)
{
    // With 50 rows to a page, 120 products make pages of 50, 50 and 20, so the first two pages are
    // full and the first one has a successor.
    ASSERT_TRUE(Emulator().Reset(1, 120));
    RefreshAndWait();
    EXPECT_EQ(View().RecordCount(), 50);
    EXPECT_EQ(CacheIDs().size(), 50);
    const TPaginationPage page = FModel->Pagination()->Page(0);
    EXPECT_TRUE(page.FHasNextPage);
    EXPECT_FALSE(page.FCursor.isEmpty());
    EXPECT_TRUE(FCodes.FCodes.contains(qel::vmAfterRefresh));
    // The thumbnail column draws by the product ID.
    View().First();
    EXPECT_EQ(View().FieldByName(QStringLiteral("image"))->AsString(),
              View().FieldByName(QStringLiteral("id"))->AsString());

    // An unchanged page read again writes no cache row.
    const QString firstID = CacheIDs().value(0);
    // The title is changed behind the model's back to one the store does not have. If the reload
    // wrote the row again, the store's title would come back and the check below would fail.
    ASSERT_TRUE(Data().ExecSQL(QStringLiteral("UPDATE products SET title = 'local' WHERE id = ?"),
                               {firstID}));
    RefreshAndWait({TModelParamsHelper::ReloadData(true)});
    EXPECT_EQ(CacheValue(firstID, QStringLiteral("title")), QStringLiteral("local"));

    // Cleared so that the one call expected below is the request for the next page, without the
    // two reads of the first page.
    Emulator().ClearRequests();
    FModel->Pagination()->NextPage();
    ASSERT_TRUE(TMainThread::WaitFor([this] { return !FModel->RefreshTask(); }, 30000));
    EXPECT_EQ(View().RecordCount(), 50);
    EXPECT_EQ(CacheIDs().size(), 100);
    const auto calls = CallsOf(QStringLiteral("products"));
    ASSERT_EQ(calls.size(), 1);
    // The cursor was taken before the reload and still fits, since the reload brought the same
    // page.
    EXPECT_TRUE(calls[0].Query.contains(QStringLiteral("after: \"%1\"").arg(page.FCursor)))
        << calls[0].Body.toStdString();
}

TEST_F(EmuViewModelProducts, AModelCountsTheCachedProductsWhenMadeUnlessItCountsLater)
{
    ASSERT_TRUE(Emulator().Reset(1, 120));
    RefreshAndWait();
    FModel->Pagination()->NextPage();
    ASSERT_TRUE(TMainThread::WaitFor([this] { return !FModel->RefreshTask(); }, 30000));
    const int cached = Data().GetCountTableRows(QStringLiteral("products"));
    // Two pages of 50 are cached while the store holds 120 products. The counts of 100 items and 2
    // pages below can therefore come only from the cache, as the store's own total would give 120
    // and 3.
    ASSERT_EQ(cached, 100);
    TViewModelProducts counted;
    counted.Create();
    EXPECT_EQ(counted.Pagination()->ItemsCount(), cached);
    EXPECT_EQ(counted.Pagination()->PageCount(), 2);
    TViewModelProducts later;
    // Has to be set before Create(), because that is where the count is taken; CountItems() then
    // does it on request.
    later.SetCountLater(true);
    later.Create();
    EXPECT_EQ(later.Pagination()->ItemsCount(), 0);
    EXPECT_EQ(later.Pagination()->PageCount(), 0);
    later.CountItems();
    EXPECT_EQ(later.Pagination()->ItemsCount(), cached);
    EXPECT_EQ(later.Pagination()->PageCount(), 2);
}

TEST_F(EmuViewModelProducts, EditedTitleIsOneProductUpdateWithOnlyThatField)
{
    RefreshAndWait();
    ASSERT_FALSE(View().IsEmpty());
    View().First();
    const QString id = View().FieldByName(QStringLiteral("id"))->AsString();
    // The log is emptied after the refresh, so what it holds later was caused by the edit and its
    // save.
    Emulator().ClearRequests();
    View().Edit();
    View().FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Renamed bag"));
    ASSERT_TRUE(FModel->Save());
    ASSERT_TRUE(Settle());
    ExpectNoErrors();

    const auto updates = CallsOf(QStringLiteral("productUpdate"));
    ASSERT_EQ(updates.size(), 1);
    const QJsonObject input = updates[0].Variables.value(QStringLiteral("input")).toObject();
    // A QJsonObject returns its keys sorted, so the expected list is in alphabetical order.
    // Comparing the whole list makes any field sent along without having been changed fail the
    // test.
    EXPECT_EQ(input.keys(), (QStringList{QStringLiteral("id"), QStringLiteral("title")}));
    EXPECT_EQ(input.value(QStringLiteral("id")).toString(), id);
    EXPECT_EQ(CacheValue(id, QStringLiteral("title")), QStringLiteral("Renamed bag"));
    // The store is asked directly, since the cache could show the new title without the store
    // having taken it.
    EXPECT_EQ(
        NodeField(id, QStringLiteral("Product"), QStringLiteral("title"))[QStringLiteral("title")]
            .toString(),
        QStringLiteral("Renamed bag"));
}

TEST_F(EmuViewModelProducts, CreatedProductTakesTheStoreIDInTheViewAndTheCache)
{
    RefreshAndWait();
    const int rows = View().RecordCount();
    FModel->Insert();
    // Until the store answers, the row lives under a temporary ID, which is kept here to check
    // later that no trace of it is left.
    const QString tempID = View().FieldByName(QStringLiteral("id"))->AsString();
    ASSERT_TRUE(TShopifyIDHelper::IsNewID(tempID));
    View().FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Fresh mug"));
    View().FieldByName(QStringLiteral("vendor"))->SetAsString(QStringLiteral("Mug Co"));
    // Cleared after the insert and the typing, so that the end-of-edit code found below was sent
    // by the save or by its result.
    FCodes.FCodes.clear();
    ASSERT_TRUE(FModel->Save());
    ASSERT_TRUE(Settle());
    ExpectNoErrors();

    ASSERT_EQ(CallsOf(QStringLiteral("productCreate")).size(), 1);
    // The row is looked up by its title, because the ID it had before the save is gone from the
    // view.
    ASSERT_TRUE(View().Locate(QStringLiteral("title"), QStringLiteral("Fresh mug")));
    const QString newID = View().FieldByName(QStringLiteral("id"))->AsString();
    EXPECT_TRUE(newID.startsWith(QLatin1String("gid://shopify/Product/"))) << newID.toStdString();
    EXPECT_EQ(View().FieldByName(QStringLiteral("image"))->AsString(), newID);
    // Exactly one row more than before: the temporary row took the store's ID and was not joined
    // by a second row for the same product.
    EXPECT_EQ(View().RecordCount(), rows + 1);
    EXPECT_FALSE(ViewIDs().contains(tempID));
    EXPECT_FALSE(CacheIDs().contains(tempID));
    EXPECT_EQ(CacheValue(newID, QStringLiteral("title")), QStringLiteral("Fresh mug"));
    EXPECT_TRUE(FModel->FilterCriteria()->NodeIDs().contains(newID));
    // Controls left disabled after the change of ID would stop following the view's data.
    EXPECT_FALSE(View().ControlsDisabled());
    EXPECT_TRUE(FCodes.FCodes.contains(qel::vmEditEnded));
}

TEST_F(EmuViewModelProducts, ACreatedProductKeepsTheTextsTypedBeforeTheSave)
{
    RefreshAndWait();
    FModel->Insert();
    // These fields are filled in before the store knows the product. The create result that later
    // brings the new ID must not replace them with blanks or with older values.
    const QList<std::pair<QString, QString>> typed = {
        {QStringLiteral("title"), QStringLiteral("Glazed mug")},
        {QStringLiteral("descriptionHtml"), QStringLiteral("<p>A glazed mug</p>")},
        {QStringLiteral("seo_title"), QStringLiteral("Glazed mug | Mug Co")},
    };
    for (const auto &[field, value] : typed)
        View().FieldByName(field)->SetAsString(value);
    ASSERT_TRUE(FModel->Save());
    ASSERT_TRUE(Settle());
    ExpectNoErrors();

    ASSERT_EQ(CallsOf(QStringLiteral("productCreate")).size(), 1);
    ASSERT_TRUE(View().Locate(QStringLiteral("title"), QStringLiteral("Glazed mug")));
    const QString newID = View().FieldByName(QStringLiteral("id"))->AsString();
    // Each text is checked twice, in the view and in the cache row under the new ID, since either
    // one could lose it on its own.
    for (const auto &[field, value] : typed) {
        EXPECT_EQ(View().FieldByName(field)->AsString(), value) << field.toStdString();
        EXPECT_EQ(CacheValue(newID, field), value) << field.toStdString();
    }
}

TEST_F(EmuViewModelProducts, ANewProductShowsTheStatusItIsCreatedWith)
{
    RefreshAndWait();
    FModel->Insert();
    // Nothing has been typed yet, so Insert() itself has to set the status. The create request
    // below must carry the same value, so that the merchant sees before the save what the store
    // will get.
    EXPECT_EQ(View().FieldByName(QStringLiteral("status"))->AsString(), QStringLiteral("ACTIVE"));
    View().FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Status mug"));
    ASSERT_TRUE(FModel->Save());
    ASSERT_TRUE(Settle());
    ExpectNoErrors();

    const auto creates = CallsOf(QStringLiteral("productCreate"));
    ASSERT_EQ(creates.size(), 1);
    EXPECT_EQ(creates[0]
                  .Variables.value(QStringLiteral("input"))
                  .toObject()
                  .value(QStringLiteral("status"))
                  .toString(),
              QStringLiteral("ACTIVE"));
}

TEST_F(EmuViewModelProducts, DeletedProductLeavesTheStoreAndTheCache)
{
    RefreshAndWait();
    View().First();
    const QString id = View().FieldByName(QStringLiteral("id"))->AsString();
    // Delete() takes the current row when nothing is selected and needs no Save(): it sends the
    // productDelete by itself.
    FModel->Delete();
    ASSERT_TRUE(Settle());
    ExpectNoErrors();
    EXPECT_EQ(CallsOf(QStringLiteral("productDelete")).size(), 1);
    EXPECT_FALSE(CacheIDs().contains(id));
    EXPECT_FALSE(ViewIDs().contains(id));
    // The store answers null for a product that no longer exists.
    EXPECT_TRUE(NodeField(id, QStringLiteral("Product"), QStringLiteral("id")).isNull());
}

TEST_F(EmuViewModelProducts, DeleteResultOnAnotherThreadIsHandledOnTheMainThread)
{
    // The row is put straight into the cache table, which gives the delete handler something to
    // remove without a store request.
    ASSERT_TRUE(Data().ExecSQL(QStringLiteral("INSERT INTO products (id) VALUES ('newid_1')")));
    FCodes.FCodes.clear();
    // The hook runs on whichever thread sends the message, so the flag is atomic: if that were
    // ever the sender thread, the write and the later read would still be well defined.
    std::atomic<bool> onMain{false};
    qel::test::TViewModelRecorder recorder(*FModel);
    recorder.Hook = [&onMain](TQelMessageID, TMessageBase *) {
        onMain = TMainThread::IsMainThread();
    };
    // The result comes from another thread, as a mutation's finish does; joined without
    // running the main thread's queue.
    std::thread sender([this] { FModel->OnDeleteProduct(QStringLiteral("newid_1")); });
    sender.join();
    // Nothing was touched on the pool thread.
    EXPECT_TRUE(CacheIDs().contains(QStringLiteral("newid_1")));
    EXPECT_TRUE(recorder.Codes.empty());
    ASSERT_TRUE(TMainThread::WaitFor([&] { return recorder.Count(qel::vmEditEnded) > 0; }, 10000));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(CacheIDs().contains(QStringLiteral("newid_1")));
    // The whole list of codes is compared, so a second report of the same delete would fail as
    // well.
    EXPECT_EQ(recorder.Codes, std::vector<TQelMessageID>{qel::vmEditEnded});
}

// What moves the current row while the merchant edits another one.
enum class TRowMover
{
    CreateResult,
    DeleteOfSelection,
    MassSave
};

struct TKeptEditCase
{
    const char *Name;
    TRowMover Mover;
};

class EmuViewModelProductsKeptEdit : public EmuViewModelProducts,
                                     public ::testing::WithParamInterface<TKeptEditCase>
{
};

TEST_P(EmuViewModelProductsKeptEdit, TheTypedValuesStayAndALaterSaveSendsThem)
{
    RefreshAndWait();
    // Row 0 is edited while rows 2 and 3 are deleted or mass-saved, so the edited row is not among
    // those the other operation touches.
    ASSERT_GE(View().RecordCount(), 4);
    // The IDs are noted up front because positions in the view shift once a row is inserted or
    // deleted.
    const QStringList ids = ViewIDs();
    QVariantList selected{ids[2], ids[3]};
    if (GetParam().Mover == TRowMover::CreateResult) {
        // A product created before the edit comes back while the merchant types.
        FModel->Insert();
        View().FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Fresh mug"));
        View().FieldByName(QStringLiteral("vendor"))->SetAsString(QStringLiteral("Mug Co"));
        // The save is deliberately not followed by Settle(): the create's result has to be still
        // outstanding when the edit of the other row begins, or this case would test nothing.
        ASSERT_TRUE(FModel->Save());
    }
    ASSERT_TRUE(View().Locate(QStringLiteral("id"), ids[0]));
    View().Edit();
    View().FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Typed title"));

    switch (GetParam().Mover) {
    case TRowMover::CreateResult:
        break; // the result arrives while the queue runs
    case TRowMover::DeleteOfSelection:
        FModel->SetSelectedIDs(&selected);
        FModel->Delete();
        break;
    case TRowMover::MassSave: {
        // A mass change is a table with one record per product: the ID and the columns to change.
        // The table is destroyed at the end of this block, before Settle() waits for the save to
        // end.
        TQelDataSet changes;
        changes.AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
        changes.AddField(QStringLiteral("vendor"), TFieldType::ftWideString, 128);
        changes.Open();
        changes.AppendRecord({ids[2], QStringLiteral("Mass Co")});
        changes.AppendRecord({ids[3], QStringLiteral("Mass Co")});
        FModel->SetSelectedIDs(&selected);
        FModel->SaveMass(&changes, {QStringLiteral("vendor")});
        break;
    }
    }
    ASSERT_TRUE(Settle());
    ExpectNoErrors();

    // The edit is still open on its row, with what was typed.
    EXPECT_TRUE(View().IsEditing());
    EXPECT_EQ(FModel->CurrentID(), ids[0]);
    EXPECT_EQ(View().FieldByName(QStringLiteral("title"))->AsString(),
              QStringLiteral("Typed title"));

    // Takes the test's own list away from the model, so that the save below is about the edited
    // row and not about a selection.
    FModel->SetSelectedIDs(nullptr);
    ASSERT_TRUE(FModel->Save());
    ASSERT_TRUE(Settle());
    ExpectNoErrors();
    if (GetParam().Mover == TRowMover::CreateResult) {
        // The created row must still end up with its store ID, although its result came in while
        // another row was being edited.
        ASSERT_TRUE(View().Locate(QStringLiteral("title"), QStringLiteral("Fresh mug")));
        EXPECT_TRUE(FModel->CurrentID().startsWith(QLatin1String("gid://shopify/Product/")));
    }
    EXPECT_EQ(NodeField(ids[0], QStringLiteral("Product"),
                        QStringLiteral("title"))[QStringLiteral("title")]
                  .toString(),
              QStringLiteral("Typed title"));
    EXPECT_EQ(CacheValue(ids[0], QStringLiteral("title")), QStringLiteral("Typed title"));
}

// The last argument names the cases, which gives test names such as
// Emu/EmuViewModelProductsKeptEdit.TheTypedValuesStayAndALaterSaveSendsThem/MassSave. GoogleTest
// requires these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Emu, EmuViewModelProductsKeptEdit,
                         ::testing::Values(TKeptEditCase{"CreateResult", TRowMover::CreateResult},
                                           TKeptEditCase{"DeleteOfSelection",
                                                         TRowMover::DeleteOfSelection},
                                           TKeptEditCase{"MassSave", TRowMover::MassSave}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuViewModelProducts, AnEditStartedInAnEmptyListCreatesTheProduct)
{
    auto &criteria = static_cast<TFilterCriteriaProduct &>(*FModel->FilterCriteria());
    // No product has this vendor, so the page comes back empty. The filter stays set while the
    // product is created with the vendor "New Co", so the new row has to remain in the view
    // although it does not match.
    criteria.SetVendor(QStringLiteral("Nobody sells this"));
    RefreshAndWait();
    ASSERT_TRUE(View().IsEmpty());
    // A bound editor starts an edit; on an empty table that inserts a row.
    View().Edit();
    View().FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("First of its kind"));
    View().FieldByName(QStringLiteral("vendor"))->SetAsString(QStringLiteral("New Co"));
    FCodes.FCodes.clear();
    ASSERT_TRUE(FModel->Save());
    ASSERT_TRUE(Settle());
    ExpectNoErrors();

    ASSERT_EQ(CallsOf(QStringLiteral("productCreate")).size(), 1);
    ASSERT_TRUE(View().Locate(QStringLiteral("title"), QStringLiteral("First of its kind")));
    const QString id = FModel->CurrentID();
    ASSERT_TRUE(id.startsWith(QLatin1String("gid://shopify/Product/"))) << id.toStdString();
    // Both fields are read back from the store, because the row began as an edit and not as an
    // explicit insert, and what was typed into it must still arrive as a complete product.
    const QJsonValue stored =
        NodeField(id, QStringLiteral("Product"), QStringLiteral("title vendor"));
    EXPECT_EQ(stored[QStringLiteral("title")].toString(), QStringLiteral("First of its kind"));
    EXPECT_EQ(stored[QStringLiteral("vendor")].toString(), QStringLiteral("New Co"));
    EXPECT_EQ(CacheValue(id, QStringLiteral("vendor")), QStringLiteral("New Co"));
}

TEST_F(EmuViewModelProducts, ARefusedEditIsReportedAndStaysPending)
{
    RefreshAndWait();
    View().First();
    const QString id = FModel->CurrentID();
    // Kept to show at the end that the edit was a real change: if the store had held this title
    // from the start, the final check would prove nothing.
    const QString storeTitle =
        NodeField(id, QStringLiteral("Product"), QStringLiteral("title"))[QStringLiteral("title")]
            .toString();
    qel::test::TViewModelRecorder recorder(*FModel);
    // Without a mutation controller the store queue refuses the change.
    Core().FMutationController.reset();
    View().Edit();
    View().FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Refused title"));
    EXPECT_FALSE(FModel->Save());
    EXPECT_EQ(recorder.Count(qel::vmEntityApplied), 0);
    EXPECT_EQ(recorder.Count(qel::vmRefreshError), 1);
    EXPECT_TRUE(FModel->IsModified());
    EXPECT_EQ(View().FieldByName(QStringLiteral("title"))->AsString(),
              QStringLiteral("Refused title"));

    // The controller is put back and Save() is called again with nothing typed in between, so the
    // change kept from the refused attempt must be enough by itself.
    Core().FMutationController = FController;
    recorder.Clear();
    ASSERT_TRUE(FModel->Save());
    ASSERT_TRUE(Settle());
    ExpectNoErrors();
    EXPECT_EQ(recorder.Count(qel::vmEntityApplied), 1);
    EXPECT_FALSE(FModel->IsModified());
    EXPECT_NE(storeTitle, QStringLiteral("Refused title"));
    EXPECT_EQ(
        NodeField(id, QStringLiteral("Product"), QStringLiteral("title"))[QStringLiteral("title")]
            .toString(),
        QStringLiteral("Refused title"));
    // The request log was not cleared between the two saves, so a single update means that the
    // refused attempt sent nothing to the store.
    EXPECT_EQ(CallsOf(QStringLiteral("productUpdate")).size(), 1);
}

struct TCursorCase
{
    const char *Name;
    QStringList Rows;     // in insertion order, none of them written by the fill
    QString StoredCursor; // the fill's committed progress; empty: none
};

class ResumeCursorTest : public EmuViewModelProducts,
                         public ::testing::WithParamInterface<TCursorCase>
{
};

TEST_P(ResumeCursorTest, IsTheFillsOwnProgressWhateverRowsTheTableHolds)
{
    // The rows are inserted directly, without a fill, so they must not count as its progress.
    for (const QString &id : GetParam().Rows)
        ASSERT_TRUE(Data().ExecSQL(QStringLiteral("INSERT INTO products (id) VALUES (?)"), {id}));
    if (!GetParam().StoredCursor.isEmpty()) {
        // A fill keeps its progress in the configuration table, under a name built from the name
        // of its task.
        ASSERT_TRUE(
            Data().ExecSQL(QStringLiteral("INSERT INTO configuration (name, value) VALUES (?, ?)"),
                           {qel::CacheFillCursorName(QStringLiteral("product_cache_task")),
                            GetParam().StoredCursor}));
    }
    // The stored text has to come back unchanged. Where nothing is stored, the rows alone must not
    // lead to a cursor.
    EXPECT_EQ(TViewModelProducts::ResumeCursor(), GetParam().StoredCursor);
}

// The last case ends with a temporary ID and a mass editor's record, neither of which is a store
// ID, so a cursor worked out from the newest row would be wrong there.
INSTANTIATE_TEST_SUITE_P(
    EmuViewModelProductsCursor, ResumeCursorTest,
    ::testing::Values(TCursorCase{"EmptyTable", {}, QString()},
                      TCursorCase{"RowsButNoFillYet",
                                  {QStringLiteral("gid://shopify/Product/7"),
                                   QStringLiteral("gid://shopify/Product/123")},
                                  QString()},
                      TCursorCase{"NewestRowIsNotTheFillsPosition",
                                  {QStringLiteral("gid://shopify/Product/45"),
                                   QStringLiteral("gid://shopify/Product/9000"),
                                   QStringLiteral("newid_1700000000000"),
                                   QStringLiteral("mass_editor")},
                                  QStringLiteral("eyJsYXN0X2lkIjo0NSwibGFzdF92YWx1ZSI6NDV9")}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuViewModelProducts, CacheFillStartsFromItsOwnProgressNotAfterTheShownPage)
{
    ASSERT_TRUE(Emulator().Reset(1, 120));
    auto manager = std::make_shared<TCacheManager>();
    // The service has to be there before the refresh, which starts the fill through it. The tests
    // that do not add it find just the pages they have shown in the cache, 50 or 100 rows.
    PlatformServiceAdd<ICacheManager>(manager);
    RefreshAndWait(); // page 0 into the cache, then the cache task starts
    ASSERT_TRUE(TMainThread::WaitFor([this] { return CacheIDs().size() == 120; }, 30000))
        << CacheIDs().size();
    // All rows can be in the table before the task itself has ended. Waiting for the manager to be
    // empty makes the request log and the stored progress final.
    ASSERT_TRUE(TMainThread::WaitFor([&] { return manager->Count() == 0; }, 30000));
    manager->Clear();
    const auto calls = CallsOf(QStringLiteral("products"));
    // The first call is the shown page and the second is the fill's first request. The fill reads
    // from the beginning again and does not continue after row 50.
    ASSERT_GE(calls.size(), 3);
    // No fill has committed a page yet: the rows of the shown page are not its progress.
    EXPECT_FALSE(calls[1].Query.contains(QStringLiteral("after:"))) << calls[1].Body.toStdString();
    EXPECT_EQ(calls[1].Status, 200);
    // Index 119 is the last of the 120 rows in insertion order, so the stored progress is expected
    // to point at the product the fill wrote last.
    const QString lastOfTheFill = TShopifyIDHelper::LegacyID(CacheIDs().value(119));
    EXPECT_EQ(TViewModelProducts::ResumeCursor(),
              TViewModelProducts::ResumeCursorOf(lastOfTheFill));
    const QStringList all = CacheIDs();
    // The fill reads the first 50 products a second time, so the IDs are checked for repeats: 120
    // rows with 120 different IDs.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 120);
}

TEST_F(EmuViewModelProducts, MassSaveOfThreeRowsIsOneBulkRunWithEachRowsOwnSeoPartner)
{
    ASSERT_TRUE(Emulator().Reset(1, 60));
    RefreshAndWait();
    ASSERT_GE(View().RecordCount(), 2);
    // Two rows of the page, each with its own description; a third only in the cache.
    QStringList ids;
    // The second description is an empty text, which must reach the store as an empty text and not
    // as null. The null case has a test of its own.
    const QStringList descriptions{QStringLiteral("First own text"), QStringLiteral("")};
    for (int i = 0; i < 2; ++i) {
        // Record numbers start at 1, so i = 0 selects the first row.
        View().SetRecNo(i + 1);
        ids << View().FieldByName(QStringLiteral("id"))->AsString();
        View().Edit();
        View().FieldByName(QStringLiteral("seo_description"))->SetAsString(descriptions[i]);
        // The row is posted to the view but Save() is not called, so the mass save has to pick up
        // descriptions that have not been sent to the store.
        View().Post();
    }
    // Index 55 lies behind the 50 rows of the first page, so this product is in the store but not
    // in the view.
    const QString third = StoreProducts(60).value(55).ID;
    ASSERT_FALSE(ViewIDs().contains(third));
    // This text stands in the cache row and nowhere else, so finding it in the upload shows that a
    // product outside the view gets its description from the cache.
    ASSERT_TRUE(Data().ExecSQL(
        QStringLiteral("INSERT OR REPLACE INTO products (id, seo_description) VALUES (?, ?)"),
        {third, QStringLiteral("Cached own text")}));
    ids << third;

    TQelDataSet changes;
    changes.AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    changes.AddField(QStringLiteral("seo_title"), TFieldType::ftWideString, 255);
    changes.Open();
    for (const QString &id : ids)
        changes.AppendRecord({id, QStringLiteral("Mass title")});
    QVariantList selected{ids[0], ids[1], ids[2]};
    FModel->SetSelectedIDs(&selected);
    Emulator().ClearRequests();
    FModel->SaveMass(&changes, {QStringLiteral("seo_title")});
    ASSERT_TRUE(Settle());
    ExpectNoErrors();

    EXPECT_EQ(CallsOf(QStringLiteral("bulkOperationRunMutation")).size(), 1);
    EXPECT_TRUE(CallsOf(QStringLiteral("productUpdate")).isEmpty());
    // A bulk mutation takes its input from an uploaded file with one JSON object per line, so all
    // three products are looked for in the body of a single upload.
    const QString body = CallsOf(QStringLiteral("POST /__staged/upload")).value(0).Body;
    const QStringList expectedDescriptions{descriptions[0], descriptions[1],
                                           QStringLiteral("Cached own text")};
    for (int i = 0; i < 3; ++i) {
        // Title and description travel in one seo object, so a change of the title has to carry
        // each product's own description along. The first row, for example, is sent with "Mass
        // title" and "First own text".
        EXPECT_TRUE(body.contains(QStringLiteral("{\"input\":{\"id\":\"%1\",\"seo\":{\"title\":"
                                                 "\"Mass title\",\"description\":\"%2\"}}}")
                                      .arg(ids[i], expectedDescriptions[i])))
            << body.toStdString();
        EXPECT_EQ(CacheValue(ids[i], QStringLiteral("seo_title")), QStringLiteral("Mass title"));
        EXPECT_EQ(NodeField(ids[i], QStringLiteral("Product"),
                            QStringLiteral("seo { title description }"))[QStringLiteral(
                      "seo")][QStringLiteral("description")]
                      .toString(),
                  expectedDescriptions[i]);
    }
    // The model empties the caller's list through the pointer it was given, so the list has to
    // stay alive until the save has settled.
    EXPECT_TRUE(selected.isEmpty());
    ASSERT_TRUE(View().Locate(QStringLiteral("id"), ids[0]));
    EXPECT_EQ(View().FieldByName(QStringLiteral("seo_title"))->AsString(),
              QStringLiteral("Mass title"));
}

// A row read from the store with a null SEO description: a mass change of the title sends that
// description as null, and the store keeps it null.
TEST_F(EmuViewModelProducts, MassSaveSendsANullSeoPartnerAsNull)
{
    ASSERT_TRUE(Emulator().Reset(1, 60));
    RefreshAndWait();
    // The search asks the store about the shown products one by one and stops at the first with a
    // null description. These reads come before ClearRequests(), so they are not in the log
    // examined below.
    QString id;
    for (const QString &shown : ViewIDs())
        if (NodeField(
                shown, QStringLiteral("Product"),
                QStringLiteral(
                    "seo { description }"))[QStringLiteral("seo")][QStringLiteral("description")]
                .isNull()) {
            id = shown;
            break;
        }
    ASSERT_FALSE(id.isEmpty()) << "the page holds no product without an SEO description";

    TQelDataSet changes;
    changes.AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    changes.AddField(QStringLiteral("seo_title"), TFieldType::ftWideString, 255);
    changes.Open();
    changes.AppendRecord({id, QStringLiteral("Mass title")});
    QVariantList selected{id};
    FModel->SetSelectedIDs(&selected);
    Emulator().ClearRequests();
    FModel->SaveMass(&changes, {QStringLiteral("seo_title")});
    ASSERT_TRUE(Settle());
    ExpectNoErrors();

    const QString body = CallsOf(QStringLiteral("POST /__staged/upload")).value(0).Body;
    // The null is matched without quotes; a description sent as an empty text would look different
    // and fail here.
    EXPECT_TRUE(body.contains(QStringLiteral("{\"input\":{\"id\":\"%1\",\"seo\":{\"title\":"
                                             "\"Mass title\",\"description\":null}}}")
                                  .arg(id)))
        << body.toStdString();
    const QJsonValue seo =
        NodeField(id, QStringLiteral("Product"),
                  QStringLiteral("seo { title description }"))[QStringLiteral("seo")];
    EXPECT_EQ(seo[QStringLiteral("title")].toString(), QStringLiteral("Mass title"));
    // In QJsonValue neither an empty string nor a missing key counts as null, so this holds only
    // if the store returned a real null.
    EXPECT_TRUE(seo[QStringLiteral("description")].isNull());
}

// One way the store fails a reload of the page, and what the toast then names.
struct TFailedLoadCase
{
    const char *Name;
    const char *Fault;
    const char *Named; // a part of the toast's text
    int Count;         // faults in a row: a passing one fails for good after every resend
};

// The first try plus every resend: with 2 resends a read is tried 3 times, so 3 faults in a row
// leave no try that could succeed.
constexpr int KEveryTry = 1 + qel::KMerchantReadResends;

// A malformed reply ends the read at once, so a single fault is enough. The other kinds are sent
// again and need a fault for every try.
const TFailedLoadCase KFailedLoadCases[] = {
    {"ServerError", "500", "500", KEveryTry},
    {"DroppedConnection", "drop", "", KEveryTry},
    {"MalformedReply", "malformed", "", 1},
    {"Throttled", "throttled", "Throttled", KEveryTry},
};

class EmuViewModelProductsFailedLoad : public EmuViewModelProducts,
                                       public ::testing::WithParamInterface<TFailedLoadCase>
{
};

// The list keeps the rows the cache holds and says why the store did not give them.
TEST_P(EmuViewModelProductsFailedLoad, KeepsTheCachedRowsAndToastsTheCause)
{
    const TFailedLoadCase &c = GetParam();
    const auto center = std::make_shared<qel::test::TToastRecorder>();
    // Set before the first refresh, so that a toast from the good read would be recorded too and
    // would break the count of one below.
    Core().FNotificationCenter = center;
    ASSERT_TRUE(Emulator().Reset(1, 60));
    RefreshAndWait();
    const QStringList shown = ViewIDs();
    ASSERT_EQ(shown.size(), 50);

    // The faults are set up only after a good read, so the cache already holds the 50 rows that
    // the failed reload must leave in place.
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), c.Count, QStringLiteral("/admin/")));
    FCodes.FCodes.clear();
    RefreshAndWait({TModelParamsHelper::ReloadData(true)});
    EXPECT_EQ(ViewIDs(), shown);
    EXPECT_TRUE(FCodes.FCodes.contains(qel::vmRefreshError));
    EXPECT_TRUE(FCodes.FCodes.contains(qel::vmDataShown));
    // The refresh can be over before its toast arrives, so the toast has a wait of its own.
    ASSERT_TRUE(TMainThread::WaitFor([&] { return !center->Texts().isEmpty(); }, 10000));
    // One toast for the whole read, even where the store failed on every try: the resends are not
    // reported one by one.
    EXPECT_EQ(center->Texts().size(), 1);
    EXPECT_FALSE(center->Texts().value(0).trimmed().isEmpty());
    EXPECT_TRUE(center->Texts().value(0).contains(QLatin1String(c.Named)))
        << center->Texts().value(0).toStdString();
    EXPECT_EQ(CacheIDs().size(), 50);
    Core().FNotificationCenter.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuViewModelProductsFailedLoad,
                         ::testing::ValuesIn(KFailedLoadCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A filtered page read met by one fault of each passing kind, or failing for good.
struct TFilteredReadCase
{
    const char *Name;
    const char *Fault;
    int Count;
    bool Read;         // the store's page comes in the end
    const char *Named; // a part of the toast's text when it does not
};

// In the first four cases one fault is followed by a good reply, so the resend saves the read.
// "Forbidden" and "Malformed" also have a single fault but fail for good, because such an answer
// is not worth asking for again.
const TFilteredReadCase KFilteredReadCases[] = {
    {"ServerErrorOnce", "500", 1, true, ""},
    {"BadGatewayOnce", "502", 1, true, ""},
    {"ThrottledOnce", "throttled", 1, true, ""},
    {"DroppedOnce", "drop", 1, true, ""},
    {"ServerErrorEveryTry", "500", KEveryTry, false, "500"},
    {"ThrottledEveryTry", "throttled", KEveryTry, false, "Throttled"},
    {"Forbidden", "403", 1, false, "refused the access token"},
    {"Malformed", "malformed", 1, false, "Response Error"},
};

class EmuViewModelProductsFilteredRead : public EmuViewModelProducts,
                                         public ::testing::WithParamInterface<TFilteredReadCase>
{
protected:
    // The cached products whose title, vendor, type or tags hold ATerm.
    QStringList CachedMatches(const QString &ATerm)
    {
        // Column 0 is the ID and is not searched, so the inner loop starts at 1. The break lists a
        // product once even if both its title and its tags hold the term. Rowid order is needed
        // because the result is compared with the view as an ordered list.
        std::vector<QSqlRecord> rows;
        Data().OpenRows(QStringLiteral("SELECT id, title, vendor, productType, tags FROM products "
                                       "ORDER BY rowid"),
                        rows);
        QStringList ids;
        for (const QSqlRecord &row : rows)
            for (int i = 1; i < row.count(); ++i)
                if (row.value(i).toString().contains(ATerm, Qt::CaseInsensitive)) {
                    ids << row.value(0).toString();
                    break;
                }
        return ids;
    }
};

// A passing failure is sent again; when the read fails for good the list shows the cached
// rows that match the filter and the toast names the cause.
TEST_P(EmuViewModelProductsFilteredRead, IsSentAgainOrShowsTheCachedMatches)
{
    const TFilteredReadCase &c = GetParam();
    const auto center = std::make_shared<qel::test::TToastRecorder>();
    Core().FNotificationCenter = center;
    ASSERT_TRUE(Emulator().Reset(1, 60));
    RefreshAndWait();
    ASSERT_EQ(CacheIDs().size(), 50);
    // Takes the second word of the first cached title, so "Red Canvas Bag" would give "Canvas". At
    // least one cached row is then sure to match. A title of one word gives an empty term, which
    // the check below stops.
    const QString term = CacheValue(CacheIDs().first(), QStringLiteral("title"))
                             .split(QLatin1Char(' '), Qt::SkipEmptyParts)
                             .value(1);
    ASSERT_FALSE(term.isEmpty());
    auto &criteria = static_cast<TFilterCriteriaProduct &>(*FModel->FilterCriteria());
    criteria.SetSearchTerms(term);
    RefreshAndWait();
    // The filtered list as the store gives it without a fault, which is what the cases that
    // recover must show again.
    const QStringList fromStore = ViewIDs();
    ASSERT_FALSE(fromStore.isEmpty());

    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), c.Count, QStringLiteral("/admin/")));
    // No ReloadData is passed here: a refresh with a filter asks the store anyway, and so it meets
    // the fault.
    RefreshAndWait();
    if (c.Read) {
        EXPECT_EQ(ViewIDs(), fromStore);
        // Gives a toast that is still queued the time to arrive; without this the check for no
        // toast could pass too early.
        TMainThread::ProcessQueued(100);
        EXPECT_TRUE(center->Texts().isEmpty()) << center->Texts().join(u'\n').toStdString();
    } else {
        const QStringList cached = CachedMatches(term);
        ASSERT_FALSE(cached.isEmpty());
        // This is compared with the cache's matches and not with the store's earlier list: the
        // filtered read may have brought in products beyond the first 50, and the two searches
        // need not agree.
        EXPECT_EQ(ViewIDs(), cached);
        ASSERT_TRUE(TMainThread::WaitFor([&] { return !center->Texts().isEmpty(); }, 10000));
        EXPECT_EQ(center->Texts().size(), 1);
        EXPECT_TRUE(center->Texts().value(0).contains(QLatin1String(c.Named)))
            << center->Texts().value(0).toStdString();
    }
    Core().FNotificationCenter.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuViewModelProductsFilteredRead,
                         ::testing::ValuesIn(KFilteredReadCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuViewModelProducts, MassEditRecordWithOneSelectedRowUpdatesThatProductOnly)
{
    RefreshAndWait();
    View().First();
    const QString id = View().FieldByName(QStringLiteral("id"))->AsString();
    // A second model plays the mass editor. It is not refreshed, so the record appended below is
    // the one it works on, while the selection says which product is meant.
    TViewModelProducts mass;
    QVariantList selected{id};
    mass.SetSelectedIDs(&selected);
    mass.ViewData()->Append();
    mass.ViewData()->FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("mass_editor"));
    mass.ViewData()->FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("x"));
    mass.ViewData()->FieldByName(QStringLiteral("vendor"))->SetAsString(QStringLiteral("x"));
    // Posted first as the record's starting state, so that the edit after it changes the vendor
    // alone.
    mass.ViewData()->Post();
    Emulator().ClearRequests();
    mass.ViewData()->Edit();
    mass.ViewData()->FieldByName(QStringLiteral("vendor"))->SetAsString(QStringLiteral("Solo Co"));
    ASSERT_TRUE(mass.Save());
    ASSERT_TRUE(Settle());
    ExpectNoErrors();
    const auto updates = CallsOf(QStringLiteral("productUpdate"));
    ASSERT_EQ(updates.size(), 1);
    // The edited record has the ID "mass_editor", which is no product of the store, so the update
    // must carry the ID of the selected product instead.
    EXPECT_EQ(updates[0].Variables[QStringLiteral("input")][QStringLiteral("id")].toString(), id);
    EXPECT_FALSE(CacheIDs().contains(QStringLiteral("mass_editor")));
}

TEST_F(EmuViewModelProducts, APageBehindTheCachedPagesResumesAfterTheLastCachedProduct)
{
    ASSERT_TRUE(Emulator().Reset(1, 120));
    RefreshAndWait(); // exactly the first 50 products into the cache
    ASSERT_EQ(CacheIDs().size(), 50);
    const QString lastCached = CacheIDs().value(49);

    // A fresh model knows nothing of the cursor the first model received. It finds its first page
    // in the cache and has to work out by itself where the store should go on.
    TViewModelProducts list;
    list.Refresh();
    ASSERT_TRUE(TMainThread::WaitFor([&] { return !list.RefreshTask(); }, 30000));
    ASSERT_EQ(list.Pagination()->GetPageCursor(0), QString()); // served from the cache
    const QList<TShopifyID> firstPage = list.GetViewIDs();

    Emulator().ClearRequests();
    list.Pagination()->NextPage();
    ASSERT_TRUE(TMainThread::WaitFor([&] { return !list.RefreshTask(); }, 30000));
    const auto calls = CallsOf(QStringLiteral("products"));
    ASSERT_EQ(calls.size(), 1);
    // Index 49 is the last of the 50 cached rows, and the expected cursor is built from that
    // product's ID, as no store reply has given this model one.
    const QString cursor =
        TViewModelProducts::ResumeCursorOf(TShopifyIDHelper::LegacyID(lastCached));
    ASSERT_FALSE(cursor.isEmpty());
    EXPECT_TRUE(calls[0].Query.contains(QStringLiteral("after: \"%1\"").arg(cursor)))
        << calls[0].Body.toStdString();
    // Products 51 to 100, in the store's order.
    const QList<TShopifyID> secondPage = list.GetViewIDs();
    ASSERT_EQ(secondPage.size(), 50);
    // Cached rows 51 to 100 in insertion order, which must match the shown page one for one. The
    // loop after it makes sure that no product of the first page is shown again.
    EXPECT_EQ(QStringList(secondPage.begin(), secondPage.end()), CacheIDs().mid(50, 50));
    for (const TShopifyID &id : secondPage)
        EXPECT_FALSE(firstPage.contains(id));
}
