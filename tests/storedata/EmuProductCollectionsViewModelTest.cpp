/*
 * Runs a product's collections view model against an emulated store and takes the expected IDs
 * from that store by GraphQL, so no collection ID is written into the tests. A test finds a
 * product and a collection it is not in, calls Refresh and waits until the recorder has counted a
 * new vmDataShown. AddCollection and RemoveCollection then queue changes, which Save sends and
 * Cancel drops. What reached the store is judged by the emulator's recorded calls, so
 * ClearRequests has to come after the load and before the step being checked.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "MutationTestFixture.h"
#include "Qel.MainThread.h"
#include "Shopify.StoreSwitch.h"
#include "Shopify.ViewModel.ProductCollections.h"
#include "ViewModelTestRecorder.h"

using namespace qel::test;

namespace {
// The product's custom collections as the store has them, and one it is not in.
struct TStoreCollections
{
    // All three fields stay empty when no product fits. Other is filled last, so a test that finds
    // it non-empty can rely on ProductID and Member as well.
    QString ProductID;
    QStringList Member;
    QString Other;
};

class EmuProductCollectionsVM : public EmuMutationTest
{
protected:
    // The first product that is in at least one custom collection.
    static TStoreCollections ProductInCollection()
    {
        // The type filter applies only to the second list, from which Other is picked. The search
        // covers 30 products with up to ten collections each, and 50 custom collections.
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("{ products(first: 30) { edges { node { id "
                           "collections(first: 10) { edges { node { id } } } } } } "
                           "collections(first: 50, query: \"collection_type:custom\") "
                           "{ edges { node { id } } } }"));
        const QJsonObject data = reply[QStringLiteral("data")].toObject();
        QStringList custom;
        for (const QJsonValue &edge :
             data[QStringLiteral("collections")][QStringLiteral("edges")].toArray())
            custom << edge[QStringLiteral("node")][QStringLiteral("id")].toString();
        for (const QJsonValue &edge :
             data[QStringLiteral("products")][QStringLiteral("edges")].toArray()) {
            TStoreCollections result;
            result.ProductID = edge[QStringLiteral("node")][QStringLiteral("id")].toString();
            for (const QJsonValue &c : edge[QStringLiteral("node")][QStringLiteral("collections")]
                                           [QStringLiteral("edges")]
                                               .toArray())
                result.Member << c[QStringLiteral("node")][QStringLiteral("id")].toString();
            // A product without collections is skipped, so a found result has at least one Member.
            // The cancel test relies on this when it calls Member.first().
            if (result.Member.isEmpty())
                continue;
            // With custom collections A, B, C and a product in A and C, Other becomes B. A product
            // that is in all of them falls through to the next product.
            for (const QString &id : custom)
                if (!result.Member.contains(id)) {
                    result.Other = id;
                    return result;
                }
        }
        return {};
    }

    // Refreshes and waits for the data-shown code.
    static bool Load(TViewModelProductCollections &AModel, TViewModelRecorder &ARecorder,
                     const QString &AID)
    {
        // The count is taken before Refresh because the model may report inside that call, as it
        // does for local IDs. Taken afterwards, it would already include the report, and the wait
        // would run into its 30 seconds and return false.
        const int before = ARecorder.Count(qel::vmDataShown);
        AModel.Refresh({{QStringLiteral("ProductID"), AID}});
        return TMainThread::WaitFor([&] { return ARecorder.Count(qel::vmDataShown) > before; },
                                    30000);
    }

    static QStringList ViewIDs(TViewModelProductCollections &AModel)
    {
        QStringList ids;
        for (const TShopifyID &id : AModel.GetViewIDs())
            ids << id;
        return ids;
    }

    // The list is passed by value, so sorting leaves the caller's list as it was. Sorting both
    // sides makes a comparison independent of order.
    static QStringList Sorted(QStringList AList)
    {
        AList.sort();
        return AList;
    }
};

TEST_F(EmuProductCollectionsVM, ShowsTheProductsCollectionsFromTheStore)
{
    const TStoreCollections store = ProductInCollection();
    ASSERT_FALSE(store.Other.isEmpty());
    TViewModelProductCollections model;
    TViewModelRecorder recorder(model);
    ASSERT_TRUE(Load(model, recorder, store.ProductID));
    EXPECT_EQ(Sorted(ViewIDs(model)), Sorted(store.Member));
    // This reads the current row only. It shows that the rows carry titles and not just the IDs
    // compared above.
    EXPECT_FALSE(model.ViewData()->FieldByName(QStringLiteral("title"))->AsString().isEmpty());
}

TEST_F(EmuProductCollectionsVM, LocalIDsShowAnEmptyListWithoutAskingTheStore)
{
    TViewModelProductCollections model;
    TViewModelRecorder recorder(model);
    for (const QString &id :
         {QStringLiteral("mass_editor"), QStringLiteral("newid_12"), QString()}) {
        Emulator().ClearRequests();
        // Clearing in each pass makes the expected count of 1 belong to this ID alone.
        recorder.Clear();
        model.Refresh({{QStringLiteral("ProductID"), id}});
        // There is no wait here: for these IDs the model has to report within Refresh itself.
        EXPECT_EQ(recorder.Count(qel::vmDataShown), 1) << id.toStdString();
        // The dataset must be open as well as empty, since a closed one would not be a shown empty
        // list.
        EXPECT_TRUE(model.ViewData()->Active());
        EXPECT_EQ(model.ViewData()->RecordCount(), 0);
        EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/")).isEmpty());
    }
}

TEST_F(EmuProductCollectionsVM, AJoinThenALeaveOfOneCollectionAreSentInOrder)
{
    const TStoreCollections store = ProductInCollection();
    ASSERT_FALSE(store.Other.isEmpty());
    TViewModelProductCollections model;
    TViewModelRecorder recorder(model);
    ASSERT_TRUE(Load(model, recorder, store.ProductID));

    recorder.Clear();
    // The join and the leave of the same collection do not cancel each other out. Both stay
    // queued, in call order.
    model.AddCollection(store.Other);
    model.RemoveCollection(store.Other);
    // A blank ID is ignored: three calls give two vmEditing reports and two pending changes.
    model.AddCollection(QStringLiteral("  "));
    EXPECT_EQ(recorder.Count(qel::vmEditing), 2);
    EXPECT_EQ(model.PendingChanges().size(), 2u);
    EXPECT_TRUE(model.IsModified());
    EXPECT_EQ(Sorted(ViewIDs(model)), Sorted(store.Member)); // the view shows what the store has

    Emulator().ClearRequests();
    ASSERT_TRUE(model.Save());
    // The model counts as unmodified as soon as Save returns, before WaitIdle has let the work
    // finish.
    EXPECT_FALSE(model.IsModified());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();

    const QList<TRecordedCall> updates = CallsOf(QStringLiteral("productUpdate"));
    // This has to be an ASSERT, because the next lines index both entries.
    ASSERT_EQ(updates.size(), 2);
    const QJsonObject join = updates[0].Variables[QStringLiteral("input")].toObject();
    const QJsonObject leave = updates[1].Variables[QStringLiteral("input")].toObject();
    EXPECT_EQ(join[QStringLiteral("id")].toString(), store.ProductID);
    EXPECT_EQ(join[QStringLiteral("collectionsToJoin")].toArray(), QJsonArray{store.Other});
    // Each change travels in its own mutation, so neither input carries the other's field.
    EXPECT_FALSE(join.contains(QStringLiteral("collectionsToLeave")));
    EXPECT_EQ(leave[QStringLiteral("collectionsToLeave")].toArray(), QJsonArray{store.Other});
    EXPECT_FALSE(leave.contains(QStringLiteral("collectionsToJoin")));
    // A single product goes through plain productUpdate calls; the bulk path is for the selection
    // in the next test.
    EXPECT_TRUE(CallsOf(QStringLiteral("bulkOperationRunMutation")).isEmpty());
}

TEST_F(EmuProductCollectionsVM, ThreeSelectedProductsAndOneJoinGiveOneBulkOperation)
{
    const QList<TStoreProduct> products = StoreProducts(3);
    ASSERT_EQ(products.size(), 3);
    const TStoreCollections store = ProductInCollection();
    ASSERT_FALSE(store.Other.isEmpty());
    TViewModelProductCollections model;
    TViewModelRecorder recorder(model);
    QVariantList selected{products[0].ID, products[1].ID, products[2].ID};
    // The model is given the address of the list, not a copy, so the list must stay alive while
    // the model works with it.
    model.SetSelectedIDs(&selected);
    // Only the first product is loaded and shown, yet the save below has to cover all three
    // selected ones.
    ASSERT_TRUE(Load(model, recorder, products[0].ID));

    model.AddCollection(store.Other);
    Emulator().ClearRequests();
    ASSERT_TRUE(model.Save());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(CallsOf(QStringLiteral("bulkOperationRunMutation")).size(), 1);
    EXPECT_TRUE(CallsOf(QStringLiteral("productUpdate")).isEmpty());
    // One line of variables per selected product, each joining the collection.
    const QList<TRecordedCall> uploads = CallsOf(QStringLiteral("POST /__staged/upload"));
    ASSERT_EQ(uploads.size(), 1);
    for (const TStoreProduct &product : products)
        EXPECT_TRUE(uploads[0].Body.contains(product.ID)) << product.ID.toStdString();
    // The count runs over the whole upload body, so 3 matches one mention for each selected
    // product.
    EXPECT_EQ(uploads[0].Body.count(store.Other), 3);
}

TEST_F(EmuProductCollectionsVM, CancelDropsTheQueuedChangesAndShowsTheStoresCollections)
{
    const TStoreCollections store = ProductInCollection();
    ASSERT_FALSE(store.Other.isEmpty());
    TViewModelProductCollections model;
    TViewModelRecorder recorder(model);
    ASSERT_TRUE(Load(model, recorder, store.ProductID));
    model.AddCollection(store.Other);
    // One change of each kind is queued, so Cancel has to drop joins and leaves alike.
    model.RemoveCollection(store.Member.first());

    recorder.Clear();
    Emulator().ClearRequests();
    model.Cancel();
    EXPECT_FALSE(model.IsModified());
    EXPECT_TRUE(model.PendingChanges().empty());
    // The recorder was cleared just before Cancel, and the wait goes on until the second report
    // since then. Only after that is the view compared with the store.
    ASSERT_TRUE(TMainThread::WaitFor([&] { return recorder.Count(qel::vmDataShown) >= 2; }, 30000));
    EXPECT_EQ(Sorted(ViewIDs(model)), Sorted(store.Member));
    EXPECT_TRUE(CallsOf(QStringLiteral("productUpdate")).isEmpty());
    EXPECT_EQ(recorder.Count(qel::vmEditEnded), 1);
}

} // namespace

namespace {
TEST_F(EmuProductCollectionsVM, TwoOverlappingLoadsOfOneProductShowItsCollectionsOnce)
{
    const TStoreCollections store = ProductInCollection();
    ASSERT_FALSE(store.ProductID.isEmpty());
    TViewModelProductCollections model;
    TViewModelRecorder recorder(model);
    model.Refresh({{QStringLiteral("ProductID"), store.ProductID}});
    // The second Refresh starts without a wait, so the first request is still under way or queued.
    model.Refresh({{QStringLiteral("ProductID"), store.ProductID}});
    // Both requests end, the older one without writing.
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] {
            // Waiting for the report alone could end while the other request is still running.
            // With no request left running, both have had their chance to write.
            return recorder.Count(qel::vmDataShown) > 0 && qel::TStoreRequest::RunningCount() == 0;
        },
        30000));
    // Work still queued for the main thread gets 50 ms to run, so a late second report would be
    // counted by the next check.
    TMainThread::ProcessQueued(50);
    EXPECT_EQ(recorder.Count(qel::vmDataShown), 1);
    EXPECT_EQ(Sorted(ViewIDs(model)), Sorted(store.Member));
}
} // namespace
