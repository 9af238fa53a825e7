/*
 * Runs TViewModelVariants against an emulated store and a local database, and checks what it
 * shows, what it caches, which requests it sends and which codes it reports. The fixture builds a
 * new model for each test and attaches a recorder to it, so a test reads the course of a load from
 * the recorded codes and its result from ViewData, the variants table and the emulator's request
 * log. A load from the store can end after Refresh has returned, so those tests call WaitLoaded
 * before they look at the data. Several tests clear the request log or the recorder midway, so
 * that later counts cover the last step alone.
 */
#include <mutex>
#include <thread>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include "MutationTestFixture.h"
#include "Qel.MainThread.h"
#include "Qel.Messaging.h"
#include "Qel.Notification.h"
#include "Shopify.Classes.h"
#include "Shopify.Grid.Thumbs.h"
#include "Shopify.MerchantRead.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.ViewModel.Variants.h"
#include "ToastRecorder.h"
#include "ViewModelTestRecorder.h"

namespace {

// The codes a load sends, without the refresh-returned code 2.
std::vector<TQelMessageID> LoadCodes(const qel::test::TViewModelRecorder &ARecorder)
{
    // Order and repeats are kept, so a test can compare the whole sequence and notice an extra,
    // missing or misplaced code.
    std::vector<TQelMessageID> codes;
    for (TQelMessageID code : ARecorder.Codes)
        if (code != qel::vmRefreshed)
            codes.push_back(code);
    return codes;
}

// Addresses the rows by number from 0 instead of stepping the current record. The values come in
// view order and as text, so a price of 12.5 compares as "12.5"; a data set without rows gives an
// empty list.
QStringList VariantsColumn(TQelDataSet *AData, const QString &AField)
{
    QStringList values;
    for (int row = 0; row < AData->RowCount(); ++row)
        values << AData->RowValue(row, AData->FieldByName(AField)->Index()).toString();
    return values;
}

class EmuViewModelVariants : public qel::test::EmuMutationTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the model and its recorder live
        // wholly within what it sets up.
        EmuMutationTest::SetUp();
        FCenter = std::make_shared<qel::test::TToastRecorder>();
        // Core() and the test share one toast recorder: toasts raised through Core() can be read
        // back through FCenter. It is in place before the model is built.
        Core().FNotificationCenter = FCenter;
        Core().FGridThumbsManager = std::make_shared<TGridThumbsManager>();
        FModel = std::make_unique<TViewModelVariants>();
        FRecorder = std::make_unique<qel::test::TViewModelRecorder>(*FModel);
    }
    void TearDown() override
    {
        // The recorder was built on *FModel, so it has to go before the model does.
        FRecorder.reset();
        FModel.reset();
        Core().FNotificationCenter.reset();
        FCenter.reset();
        EmuMutationTest::TearDown();
    }

    // Waits until as many loads as started have ended.
    bool WaitLoaded()
    {
        // Gives false when the time runs out, which is why the tests wrap the call in ASSERT_TRUE.
        return TMainThread::WaitFor(
            [this] {
                // The first condition keeps 0 == 0 from passing before a load has begun. After two
                // calls of Refresh the wait lasts until both counts are 2. FRecorder->Clear() sets
                // both back, so a later wait covers only the loads started after it.
                return FRecorder->Count(qel::vmBeforeRefresh) > 0 &&
                       FRecorder->Count(qel::vmDataShown) == FRecorder->Count(qel::vmBeforeRefresh);
            },
            30000);
    }

    // Creates a product in the emulator with the single option Size. Variant i gets the option
    // V(i+1) and the price i+1, so two variants cost 1.00 and 2.00, and a test below relies on the
    // second price. A reply without a product ID gives an empty string, because missing JSON keys
    // read as undefined values; callers check for that.
    static QString CreateProduct(int AVariants)
    {
        QJsonArray variants;
        for (int i = 0; i < AVariants; ++i)
            variants.append(QJsonObject{
                {QStringLiteral("options"), QJsonArray{QStringLiteral("V%1").arg(i + 1)}},
                {QStringLiteral("price"), QStringLiteral("%1.00").arg(i + 1)}});
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("mutation C($input: ProductInput!) { productCreate(input: $input) "
                           "{ product { id } userErrors { message } } }"),
            QJsonObject{
                {QStringLiteral("input"),
                 QJsonObject{{QStringLiteral("title"), QStringLiteral("Many sizes")},
                             {QStringLiteral("options"), QJsonArray{QStringLiteral("Size")}},
                             {QStringLiteral("variants"), variants}}}});
        return reply[QStringLiteral("data")][QStringLiteral("productCreate")]
                    [QStringLiteral("product")][QStringLiteral("id")]
                        .toString();
    }

    // The variant IDs of a product as the store has them (at most 100).
    static QStringList StoreVariantIDs(const QString &AProductID)
    {
        const QJsonValue node =
            NodeField(AProductID, QStringLiteral("Product"),
                      QStringLiteral("variants(first: 100) { edges { node { id } } }"));
        // The order of the edges is kept, so comparing this list with the view's id column checks
        // the order of the rows as well as their presence.
        QStringList ids;
        for (const QJsonValue &edge :
             node[QStringLiteral("variants")][QStringLiteral("edges")].toArray())
            ids << edge[QStringLiteral("node")][QStringLiteral("id")].toString();
        return ids;
    }

    int CachedVariants(const QString &AProductID)
    {
        // Reads the table directly and not through the model, so the count shows what was stored,
        // whatever the view holds.
        std::vector<QSqlRecord> rows;
        Data().OpenRows(QStringLiteral("SELECT id FROM variants WHERE id_parent = ?"), rows,
                        {AProductID});
        return static_cast<int>(rows.size());
    }

    std::shared_ptr<qel::test::TToastRecorder> FCenter;
    std::unique_ptr<TViewModelVariants> FModel;
    // Declared after FModel, so that default destruction would also remove it before the model it
    // refers to.
    std::unique_ptr<qel::test::TViewModelRecorder> FRecorder;
};

TEST_F(EmuViewModelVariants, ProductWithManyVariantsShowsTheFirstHundredAndCachesThem)
{
    // 150 is more than the 100 variants a load asks for, so the cut is visible: 100 rows in the
    // view and 100 in the table.
    const QString productID = CreateProduct(150);
    ASSERT_FALSE(productID.isEmpty());

    FModel->Refresh({{QStringLiteral("ProductID"), productID}});
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(
        LoadCodes(*FRecorder),
        (std::vector<TQelMessageID>{qel::vmBeforeRefresh, qel::vmAfterRefresh, qel::vmDataShown}));
    EXPECT_EQ(FModel->State(), TModelState::Done);
    EXPECT_EQ(FModel->ViewData()->RecordCount(), 100);
    EXPECT_EQ(VariantsColumn(FModel->ViewData(), QStringLiteral("id")), StoreVariantIDs(productID));
    EXPECT_EQ(CachedVariants(productID), 100);

    // The cache serves the next refresh without asking the store.
    Emulator().ClearRequests();
    FRecorder->Clear();
    FModel->Refresh({{QStringLiteral("ProductID"), productID}});
    // There is no WaitLoaded here: a refresh served from the cache is expected to have sent all
    // its codes by the time Refresh returns.
    EXPECT_EQ(
        LoadCodes(*FRecorder),
        (std::vector<TQelMessageID>{qel::vmBeforeRefresh, qel::vmAfterRefresh, qel::vmDataShown}));
    EXPECT_EQ(FModel->ViewData()->RecordCount(), 100);
    EXPECT_TRUE(CallsOf(QStringLiteral("product")).isEmpty());
}

// The store is asked for as many variants as the cache counts for the product.
struct TVariantCountCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char *Name;
    int Cached;   // totalVariants of the cached product row; 0: no row
    int AskedFor; // "first" of the variants connection
};

class EmuViewModelVariantsCount : public EmuViewModelVariants,
                                  public ::testing::WithParamInterface<TVariantCountCase>
{
};

TEST_P(EmuViewModelVariantsCount, AsksForTheCachedVariantCount)
{
    const TVariantCountCase &c = GetParam();
    const QString productID = CreateProduct(3);
    ASSERT_FALSE(productID.isEmpty());
    // CreateProduct writes to the emulator only, so the cached count has to be inserted by hand.
    // The count need not match the store: in the case with 250 the product still has 3 variants.
    if (c.Cached > 0) {
        ASSERT_TRUE(Data().ExecSQL(QStringLiteral("INSERT INTO products (id, title, totalVariants) "
                                                  "VALUES (?, 'Many sizes', ?)"),
                                   {productID, c.Cached}));
    }
    // Creating the product has already left a request in the log.
    Emulator().ClearRequests();
    FModel->Refresh({{QStringLiteral("ProductID"), productID}});
    ASSERT_TRUE(WaitLoaded());
    const QList<qel::test::TRecordedCall> calls = CallsOf(QStringLiteral("product"));
    ASSERT_EQ(calls.size(), 1);
    // The closing bracket belongs to the searched text; without it "first: 3" would also match
    // "first: 30".
    EXPECT_TRUE(calls[0].Query.contains(QStringLiteral("variants(first: %1)").arg(c.AskedFor)))
        << calls[0].Query.toStdString();
    EXPECT_EQ(VariantsColumn(FModel->ViewData(), QStringLiteral("id")), StoreVariantIDs(productID));
}

// A cached count of 3 is asked for as it is, a missing row falls back to 100, and 250 is cut to
// 100.
INSTANTIATE_TEST_SUITE_P(Emu, EmuViewModelVariantsCount,
                         ::testing::Values(TVariantCountCase{"Cached", 3, 3},
                                           TVariantCountCase{"NotCached", 0, 100},
                                           TVariantCountCase{"CachedAboveTheLimit", 250, 100}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuViewModelVariants, NoProductEmptiesTheView)
{
    // The view is filled first, so that the empty view at the end is the work of the second
    // refresh.
    const QString productID = CreateProduct(3);
    FModel->Refresh({{QStringLiteral("ProductID"), productID}});
    ASSERT_TRUE(WaitLoaded());
    ASSERT_EQ(FModel->ViewData()->RecordCount(), 3);
    FRecorder->Clear();
    Emulator().ClearRequests();

    FModel->Refresh({{QStringLiteral("ProductID"), QString()}});
    ASSERT_TRUE(WaitLoaded());
    EXPECT_TRUE(FModel->ViewData()->IsEmpty());
    EXPECT_TRUE(FModel->ProductIDs().isEmpty());
    // Emptying counts as a load too: listeners still get one vmDataShown and can redraw.
    EXPECT_EQ(FRecorder->Count(qel::vmDataShown), 1);
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/")).isEmpty());
}

TEST_F(EmuViewModelVariants, MassEditorShowsNoVariantsWithoutAskingTheStore)
{
    Emulator().ClearRequests();
    FModel->Refresh({{QStringLiteral("ProductID"), QStringLiteral("mass_editor")}});
    // The codes are those of an ordinary load and are checked without waiting, since no reply from
    // the store is involved.
    EXPECT_EQ(
        LoadCodes(*FRecorder),
        (std::vector<TQelMessageID>{qel::vmBeforeRefresh, qel::vmAfterRefresh, qel::vmDataShown}));
    EXPECT_TRUE(FModel->ViewData()->IsEmpty());
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/")).isEmpty());
}

TEST_F(EmuViewModelVariants, SwitchingProductsDropsTheEarlierReply)
{
    const QList<TStoreProduct> products = StoreProducts(2);
    ASSERT_EQ(products.size(), 2);
    FModel->Refresh({{QStringLiteral("ProductID"), products[0].ID}});
    // Follows at once, without a wait, so the first load can still be under way when the product
    // changes.
    FModel->Refresh({{QStringLiteral("ProductID"), products[1].ID}});
    ASSERT_TRUE(WaitLoaded());
    ASSERT_TRUE(FModel->TaskRefresh());
    // The codes can balance while a task or its queued work is still unfinished. Waiting for the
    // task and then running the main thread's queue gives a late result its chance to show before
    // the checks.
    FModel->TaskRefresh()->Wait();
    TMainThread::ProcessQueued();

    EXPECT_EQ(FModel->ProductIDs(), QList<TShopifyID>{products[1].ID});
    EXPECT_EQ(VariantsColumn(FModel->ViewData(), QStringLiteral("id")),
              StoreVariantIDs(products[1].ID));
    // The first load is closed when the second begins; each start has its end.
    EXPECT_EQ(
        LoadCodes(*FRecorder),
        (std::vector<TQelMessageID>{qel::vmBeforeRefresh, qel::vmAfterRefresh, qel::vmDataShown,
                                    qel::vmBeforeRefresh, qel::vmAfterRefresh, qel::vmDataShown}));
    EXPECT_EQ(FModel->State(), TModelState::Done);
}

TEST_F(EmuViewModelVariants, StoreErrorGivesCodeElevenThenAToastOnTheMainThread)
{
    const QList<TStoreProduct> products = StoreProducts(1);
    ASSERT_EQ(products.size(), 1);
    // Failing for good: once and at every resend.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("500"), 1 + qel::KMerchantReadResends,
                                 QStringLiteral("/admin/")));
    QString heard;
    bool heardOnMain = false;
    FRecorder->Hook = [&](TQelMessageID ACode, TMessageBase *AData) {
        // The hook is called for other codes as well, and only the error matters here.
        if (ACode != qel::vmRefreshError)
            return;
        heardOnMain = TMainThread::IsMainThread();
        if (auto *error = dynamic_cast<TMessageViewModelError *>(AData)) {
            // The text is read before it is replaced, so heard keeps the original and the toast
            // can be compared with "Reworded: " plus that original.
            heard = error->Message();
            error->SetMessage(QStringLiteral("Reworded: ") + heard);
        }
    };

    FModel->Refresh({{QStringLiteral("ProductID"), products[0].ID}});
    ASSERT_TRUE(WaitLoaded());
    // The toast is waited for separately, because the end of the load does not prove that it has
    // been shown.
    ASSERT_TRUE(TMainThread::WaitFor([this] { return !FCenter->Texts().isEmpty(); }, 30000));

    // The error comes between start and end and does not cut the sequence short, so a failed load
    // still closes and WaitLoaded works for it too.
    EXPECT_EQ(LoadCodes(*FRecorder),
              (std::vector<TQelMessageID>{qel::vmBeforeRefresh, qel::vmRefreshError,
                                          qel::vmAfterRefresh, qel::vmDataShown}));
    EXPECT_TRUE(heardOnMain);
    EXPECT_FALSE(heard.isEmpty());
    // The toast shows the text as the listeners left it.
    EXPECT_EQ(FCenter->Texts(), QStringList{QStringLiteral("Reworded: ") + heard});
    EXPECT_TRUE(FCenter->AllOnMainThread());
    EXPECT_EQ(FModel->State(), TModelState::Empty);
    EXPECT_TRUE(FModel->ViewData()->IsEmpty());
}

// A store read of the variants leaves a row whose change is on its way to the store as the
// merchant typed it; the others take the store's values.
TEST_F(EmuViewModelVariants, AStoreReadLeavesARecordedVariantAlone)
{
    const QString productID = CreateProduct(2);
    ASSERT_FALSE(productID.isEmpty());
    FModel->Refresh({{QStringLiteral("ProductID"), productID}});
    ASSERT_TRUE(WaitLoaded());
    const QStringList ids = StoreVariantIDs(productID);
    ASSERT_EQ(ids.size(), 2);
    // 9.25 is neither of the store's prices, 1.00 and 2.00, so the price found later tells whether
    // a row was left alone or read again.
    ASSERT_TRUE(Data().ExecSQL(QStringLiteral("UPDATE variants SET price = 9.25"), {}));
    // Only the first variant is recorded as changed; the second has the same local price but no
    // record to protect it.
    ASSERT_TRUE(qel::TChangeRecord::Mark(qel::KVariantRows, ids[0]));

    FRecorder->Clear();
    // ReloadData sends the load to the store; a plain repeat would be served from the cache and
    // prove nothing about the merge.
    FModel->Refresh(
        {{QStringLiteral("ProductID"), productID}, {QStringLiteral("ReloadData"), QVariant(true)}});
    ASSERT_TRUE(WaitLoaded());
    EXPECT_FALSE(CallsOf(QStringLiteral("product")).isEmpty());
    // The recorded variant keeps 9.25, while the other returns to the store's 2.00.
    for (const auto &[id, price] : {std::pair{ids[0], 9.25}, std::pair{ids[1], 2.0}}) {
        std::vector<QSqlRecord> rows;
        ASSERT_TRUE(
            Data().OpenRows(QStringLiteral("SELECT price FROM variants WHERE id = ?"), rows, {id}));
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_DOUBLE_EQ(rows.front().value(0).toDouble(), price) << id.toStdString();
    }
}

// The store's confirmed quantity of another variant's item is shown while the merchant types a
// price: the typed price stays pending, the quantity is no change of the merchant's.
TEST_F(EmuViewModelVariants, AConfirmedQuantityKeepsTheEditInProgress)
{
    const QString productID = CreateProduct(2);
    ASSERT_FALSE(productID.isEmpty());
    FModel->Refresh({{QStringLiteral("ProductID"), productID}});
    ASSERT_TRUE(WaitLoaded());
    TQelDataSet *view = FModel->ViewData();
    ASSERT_EQ(view->RecordCount(), 2);
    // Rows count from 0 here, so this is the second variant, while the edit below is made on the
    // first.
    const QString otherItem =
        view->RowValue(1, view->FieldByName(QStringLiteral("inventory_item_id"))->Index())
            .toString();
    view->First();
    view->Edit();
    // The edit is left open on purpose, with no post, so that the quantity arrives in the middle
    // of it.
    view->FieldByName(QStringLiteral("price"))->SetValue(7.5);
    FRecorder->Clear();

    FModel->ShowConfirmedQuantity(otherItem, 41);
    // RecNo counts from 1: the current record is still the first one, although the second row has
    // been changed.
    EXPECT_EQ(view->RecNo(), 1);
    EXPECT_TRUE(view->IsEditing());
    EXPECT_EQ(view->FieldByName(QStringLiteral("price"))->AsFloat(), 7.5);
    EXPECT_EQ(
        view->RowValue(1, view->FieldByName(QStringLiteral("inventoryQuantity"))->Index()).toInt(),
        41);
    // The confirmed quantity must reach the table as well as the view, or the next refresh from
    // the cache would show the old one.
    std::vector<QSqlRecord> rows;
    ASSERT_TRUE(Data().OpenRows(
        QStringLiteral("SELECT inventoryQuantity FROM variants WHERE inventory_item_id = ?"), rows,
        {otherItem}));
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows.front().value(0).toInt(), 41);

    // Only the price goes to the store.
    ASSERT_TRUE(FModel->Save());
    ASSERT_TRUE(WaitIdle());
    const QList<qel::test::TRecordedCall> updates = CallsOf(QStringLiteral("productVariantUpdate"));
    ASSERT_EQ(updates.size(), 1);
    const QJsonObject input = updates[0].Variables[QStringLiteral("input")].toObject();
    EXPECT_EQ(input[QStringLiteral("price")].toString(), QStringLiteral("7.5"));
    // The quantity came from the store, so sending it back would turn it into a change of the
    // merchant's.
    EXPECT_FALSE(input.contains(QStringLiteral("inventoryQuantity")));
}

TEST_F(EmuViewModelVariants, SaveMassSendsOneBulkOperationAndAnnouncesItsStartAndEnd)
{
    const QList<TStoreProduct> products = StoreProducts(1);
    ASSERT_EQ(products.size(), 1);
    FModel->Refresh({{QStringLiteral("ProductID"), products[0].ID}});
    ASSERT_TRUE(WaitLoaded());
    const QStringList ids = VariantsColumn(FModel->ViewData(), QStringLiteral("id"));
    ASSERT_FALSE(ids.isEmpty());

    QVariantList selection;
    for (const QString &id : ids)
        selection << id;
    // The model gets the address of the list, and SaveMass empties that same list, as checked
    // below. The list must therefore outlive the model's use of it.
    FModel->SetSelectedIDs(&selection);
    // Holds one row for each variant and, beside the id, only the column named in the call of
    // SaveMass.
    TQelDataSet changes;
    changes.AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    changes.AddField(QStringLiteral("price"), TFieldType::ftFloat);
    changes.Open();
    for (const QString &id : ids)
        changes.AppendRecord({id, 12.5});

    std::vector<bool> announced;
    auto subscription = qel::TMessageSubscription::Make<TMessageMassChangerVariantsRefresh>(
        [&](const void *, const TMessageMassChangerVariantsRefresh &AMessage) {
            // False marks the start of the mass change and true its end.
            announced.push_back(AMessage.Value());
        });
    Emulator().ClearRequests();
    FRecorder->Clear();

    FModel->SaveMass(&changes, {QStringLiteral("price")});
    // By the time SaveMass returns, the start has been announced, and the end has not.
    EXPECT_EQ(announced, std::vector<bool>{false});
    EXPECT_EQ(FRecorder->Count(qel::vmEditEnded), 1);
    EXPECT_TRUE(selection.isEmpty());
    // The view shows the new price at once, before the wait for the store's side of the operation.
    EXPECT_EQ(VariantsColumn(FModel->ViewData(), QStringLiteral("price")),
              QStringList(ids.size(), QStringLiteral("12.5")));

    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(TMainThread::WaitFor([&] { return announced.size() == 2; }, 30000));
    EXPECT_EQ(announced, (std::vector<bool>{false, true}));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
    // However many variants are selected, one bulk call carries them all and none is updated
    // singly.
    EXPECT_EQ(CallsOf(QStringLiteral("bulkOperationRunMutation")).size(), 1);
    EXPECT_TRUE(CallsOf(QStringLiteral("productVariantUpdate")).isEmpty());
    // The store gives prices back with two decimals, so 12.5 is expected as "12.50" here but as
    // "12.5" in the view.
    for (const QString &id : ids)
        EXPECT_EQ(NodeField(id, QStringLiteral("ProductVariant"),
                            QStringLiteral("price"))[QStringLiteral("price")]
                      .toString(),
                  QStringLiteral("12.50"))
            << id.toStdString();
}

} // namespace
