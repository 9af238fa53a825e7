#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Qel.MainThread.h"
#include "Shopify.Grid.Thumbs.h"
#include "Shopify.Model.Product.Data.h"
#include "Shopify.StoreSwitch.h"
#include "Shopify.ViewModel.Collections.h"
#include "Shopify.ViewModel.Products.h"
#include "Shopify.ViewModel.Variants.h"
#include "StoreCoreFixture.h"
#include "ViewModelTestRecorder.h"

using namespace qel::test;

namespace {

// Waits, without running the main thread's queue, until ACount hand-overs wait in it.
bool WaitForQueuedHandOver(int ACount = 1, int ATimeoutMs = 30000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (TMainThread::PendingCount() < ACount) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class EmuViewModelLifetime : public EmuStoreCoreTest
{
protected:
    void SetUp() override
    {
        EmuStoreCoreTest::SetUp();
        // Thumbnail sources unsubscribe when they go, which waits on the main thread.
        Core().FGridThumbsManager = std::make_shared<TGridThumbsManager>();
        TMainThread::ProcessQueued();
    }
    void TearDown() override
    {
        TMainThread::ProcessQueued(50);
        ModelFactory().Clear();
        Core().FGridThumbsManager.reset();
        EmuStoreCoreTest::TearDown();
    }

    int Rows(const QString &ATable) { return Data().GetCountTableRows(ATable); }

    // The new store's side of a switch: an empty database of its own.
    void ActivateNewDatabase()
    {
        const QString file = FNewDir.filePath(QStringLiteral("newstore.db"));
        Data().SetFileSource([file] { return file; });
        Data().Reconnect();
    }

    QTemporaryDir FNewDir;
};

struct TFreedCase
{
    const char *Name;
    std::function<std::unique_ptr<TViewModel>()> Make;
    TModelArgs Args;
    const char *Table; // the cache table the reply would have written
    int Replies;       // the store replies its refresh brings (lookups included)
};

class EmuViewModelFreed : public EmuViewModelLifetime,
                          public ::testing::WithParamInterface<TFreedCase>
{
};

TEST_P(EmuViewModelFreed, WhileItsReplyIsQueuedNothingReachesIt)
{
    const TFreedCase &c = GetParam();
    QString productID;
    for (int round = 0; round < 3; ++round) {
        TModelArgs args = c.Args;
        if (QString(QLatin1String(c.Name)) == QLatin1String("Variants")) {
            const QJsonObject reply = Emulator().GraphQL(
                QStringLiteral("{ products(first: 1) { edges { node { id } } } }"));
            productID =
                reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
                     [0][QStringLiteral("node")][QStringLiteral("id")]
                         .toString();
            args.push_back({QStringLiteral("ProductID"), productID});
        }
        std::unique_ptr<TViewModel> model = c.Make();
        model->Refresh(args);
        ASSERT_TRUE(WaitForQueuedHandOver(c.Replies)) << "round " << round;
        // The reply waits in the queue while the view model goes; its destructor must not let
        // it in, and nothing may run it afterwards.
        model.reset();
        TMainThread::ProcessQueued(50);
        EXPECT_EQ(Rows(QString::fromLatin1(c.Table)), 0) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Emu, EmuViewModelFreed,
    ::testing::Values(
        TFreedCase{
            "Products", [] { return std::make_unique<TViewModelProducts>(); }, {}, "products", 3},
        TFreedCase{"Collections",
                   [] { return std::make_unique<TViewModelCollections>(); },
                   {},
                   "collections",
                   1},
        TFreedCase{
            "Variants", [] { return std::make_unique<TViewModelVariants>(); }, {}, "variants", 1}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuViewModelLifetime, AStoreSwitchDuringAListRefreshWritesNothingIntoTheNewStore)
{
    ASSERT_TRUE(FNewDir.isValid());
    for (int round = 0; round < 2; ++round) {
        TViewModelProducts model;
        TViewModelRecorder recorder(model);
        model.Refresh({});
        ASSERT_TRUE(model.RefreshTask());
        // The list's reply and the two lookups' the products list refreshes.
        ASSERT_TRUE(WaitForQueuedHandOver(3)) << "round " << round;

        ASSERT_TRUE(
            TStoreSwitcher(nullptr, nullptr, nullptr).Switch([this] { ActivateNewDatabase(); }));
        // Ended as a cancel ends it: the running mark cleared, codes 5 and 6 sent.
        EXPECT_FALSE(model.RefreshTask());
        EXPECT_EQ(recorder.Count(qel::vmAfterRefresh), 1);
        EXPECT_EQ(recorder.Count(qel::vmDataShown), 1);
        TMainThread::ProcessQueued(100);
        EXPECT_EQ(Rows(QStringLiteral("products")), 0) << "round " << round;
        EXPECT_EQ(model.ViewData()->RecordCount(), 0);
        EXPECT_EQ(qel::TStoreRequest::RunningCount(), 0);

        // The list refreshes normally afterwards, into the new store's cache.
        model.Refresh({});
        ASSERT_TRUE(TMainThread::WaitFor([&] { return !model.RefreshTask(); }, 30000));
        EXPECT_EQ(model.ViewData()->RecordCount(), 50);
        EXPECT_EQ(Rows(QStringLiteral("products")), 50);
        ASSERT_TRUE(Data().ExecSQL(QStringLiteral("DELETE FROM products")));
    }
}

TEST_F(EmuViewModelLifetime, AStoreSwitchDuringALookupLoadLetsItLoadAgain)
{
    ASSERT_TRUE(FNewDir.isValid());
    TModelProductData model;
    model.Refresh();
    EXPECT_EQ(model.State(), TModelState::Working);
    ASSERT_TRUE(WaitForQueuedHandOver());

    ASSERT_TRUE(
        TStoreSwitcher(nullptr, nullptr, nullptr).Switch([this] { ActivateNewDatabase(); }));
    EXPECT_EQ(model.State(), TModelState::Empty);
    TMainThread::ProcessQueued(100);
    // The old store's reply was not taken.
    EXPECT_TRUE(model.Vendors().isEmpty());
    EXPECT_EQ(model.State(), TModelState::Empty);

    model.Refresh();
    ASSERT_TRUE(TMainThread::WaitFor([&] { return model.State() == TModelState::Done; }, 30000));
    EXPECT_FALSE(model.Vendors().isEmpty());
}

} // namespace
