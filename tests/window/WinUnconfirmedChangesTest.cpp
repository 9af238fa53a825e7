/*
 * Drives title, vendor, create, delete and variant changes through the products window while the
 * emulated store delays, drops or refuses the requests, or while the program is killed. Unsent
 * changes leave records in the cache's configuration table, and the tests wait until these are
 * gone before comparing the store, the cache and the view. The killed runs happen in a child
 * process that shares the data folder, so the parent can read the cache file left behind and then
 * start the program on it. Faults are armed before the action that sends the matching request.
 */
#include <csignal>

#include <unistd.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "Child.Products.h"
#include "Frame.Product.Details.h"
#include "Frame.Product.Variants.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Core.h"
#include "Shopify.Data.App.h"
#include "Shopify.MutationController.h"
#include "Shopify.ViewModel.Products.h"
#include "Shopify.ViewModel.Variants.h"
#include "View.Main.h"
#include "WinProductsList.h"

// Changes on their way to the store: lost with the program, overtaken by an older fill reply,
// or met by the store's faults. Each checks the store, the cache and the grid afterwards.
namespace {
const QString KDetails = QStringLiteral("TFrameProductDetails");
// The table name under which product changes are recorded. It is also part of the record's name in
// the configuration table, "unconfirmed.products." followed by the product's id.
const QString KProducts = QStringLiteral("products");
// Column index handed to CellText for the title in the products grid.
constexpr int KTitleColumn = 2;

// Shared steps for the tests below. The readers look at one place each: StoreProduct and
// StoreCountOf ask the emulator, Cached and Unconfirmed query the program's own database, and
// ShownTitle reads the grid.
class WinUnconfirmedChangesTest : public qel::WinProductsListTest
{
protected:
    // Runs AChildTest in a child whose first AMutation is held by a stall until the child kills
    // itself; the cache file it leaves is returned.
    QString RunUntilKilled(const QString &AChildTest, const QString &AMutation)
    {
        // The child works on this same data root, so the settings must be there before it starts.
        EXPECT_TRUE(WriteSettingsTo(DataRoot()));
        // The fault is limited to one request under /admin/ that contains AMutation. Its 120000 ms
        // equal the child's own time limit, so the reply does not come before the child has killed
        // itself.
        EXPECT_TRUE(Emulator().Fault(QStringLiteral("stall"), 1, QStringLiteral("/admin/"), 120000,
                                     AMutation));
        const qel::test::TChildResult run = RunTestInChild(AChildTest, 120000);
        // Being killed is the expected result here. A child that stops at a failed assertion or
        // simply returns never reaches its SIGKILL, and this check then reports its output.
        EXPECT_TRUE(run.Error.contains(QStringLiteral("signal %1").arg(SIGKILL)))
            << run.Error.toStdString() << '\n'
            << run.Output.toStdString();
        // Cleared so that the next start in the parent does not meet the stall meant for the
        // child.
        EXPECT_TRUE(Emulator().ClearFaults());
        return TDataApp::DatabaseFileName(DataRoot() + QStringLiteral("Data"),
                                          Emulator().StoreName());
    }

    void StartList()
    {
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_TRUE(StartProgram());
        ShowProductsList();
    }

    QJsonObject StoreProduct(const QString &AID) const
    {
        // Gives an empty object when the store has no such product, because a null "product"
        // converts to one. DeleteOnce relies on that to see that the product is gone.
        return Emulator()
            .GraphQL(
                QStringLiteral("query($id: ID!) { product(id: $id) { id title } }"),
                {{QStringLiteral("id"), AID}})[QStringLiteral("data")][QStringLiteral("product")]
            .toObject();
    }
    // The store's products of that title.
    int StoreCountOf(const QString &ATitle) const
    {
        // The search narrows the list and the loop below compares the titles exactly, so a product
        // that merely matches the search is not counted. At most 50 products are fetched, which is
        // ample for telling 0, 1 and 2 apart.
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("query($q: String) { products(first: 50, query: $q) { edges { node "
                           "{ title } } } }"),
            {{QStringLiteral("q"), QStringLiteral("title:'%1'").arg(ATitle)}});
        int count = 0;
        // The comparison yields 0 or 1, which is added to the count.
        for (const QJsonValue &edge :
             reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
                 .toArray())
            count += edge[QStringLiteral("node")][QStringLiteral("title")].toString() == ATitle;
        return count;
    }

    // The program's live connection, so the core must be running. The files of a killed run are
    // opened through QSqlDatabase instead.
    IDataConnection &Cache() const { return *Core()->DataConnection(); }
    // The cached value of a product's column; invalid when the row is not cached.
    QVariant Cached(const QString &AID, const QString &AColumn) const
    {
        // The column name is joined into the statement because SQL cannot bind an identifier, so
        // it must be a fixed name from the test. The id is bound.
        std::vector<QSqlRecord> rows;
        Cache().OpenRows(QStringLiteral("SELECT ") + AColumn +
                             QStringLiteral(" FROM products WHERE id = ?"),
                         rows, {AID});
        // An invalid value means there is no row, which lets a test check that a draft or a
        // deleted product has left the cache by asking for its "id".
        return rows.empty() ? QVariant() : rows.front().value(0);
    }
    int Unconfirmed(const QString &AID) const
    {
        // Counts the records of this one product. A change that has been applied but not yet
        // settled with the store shows here as 1.
        return qel::TUnconfirmedChanges::Count(Cache(), KProducts, AID);
    }
    // No change waits or runs, and none of AID is left unconfirmed; else which one is not so,
    // with the end of the program's log.
    ::testing::AssertionResult Settled(const QString &AID) const
    {
        // The three conditions are tested together: an idle queue may still leave a record, and a
        // running refresh may still change the rows. They also hold before a change has been
        // queued, so a caller whose action starts late must first wait for its request.
        const auto working = [this] { return Core()->MutationController()->IsWorking(); };
        const auto refreshing = [this] { return Products()->RefreshTask() != nullptr; };
        if (WaitFor([&] { return !working() && Unconfirmed(AID) == 0 && !refreshing(); }, 30000))
            return ::testing::AssertionSuccess();
        // The values are read again after the timeout, so they show the state at the time of the
        // message. The log is cut to its last 4000 characters.
        return ::testing::AssertionFailure()
               << "queue working " << working() << ", unconfirmed " << Unconfirmed(AID)
               << ", list refreshing " << refreshing() << '\n'
               << qel::ProgramLogText(DataRoot()).right(4000).toStdString();
    }

    QWidget *TitleEditor()
    {
        // Null while the Details tab has no frame, which the callers that assert on it report as a
        // failure.
        auto *details = Tab<TFrameProductDetails>(KDetails);
        return details ? RowEditor(details->Grid(), "title") : nullptr;
    }
    // Types a new title into the focused product's Details tab.
    void TypeTitle(const QString &AID, const QString &ATitle)
    {
        // The focus comes first because the editor belongs to the focused product; typing earlier
        // would change another row. The wait for the apply bar at the end lets the caller click
        // Apply at once.
        ASSERT_TRUE(FocusProduct(AID));
        ASSERT_TRUE(ShowTab(KDetails));
        ASSERT_NE(TitleEditor(), nullptr);
        TypeInto(TitleEditor(), ATitle);
        ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    }
    // The grid row of AID after the list read its page again.
    QString ShownTitle(const QString &AID)
    {
        // The refresh makes the list read its page again, so the text comes from newly read rows
        // and not from what was typed into them.
        Products()->Refresh();
        WaitFor([this] { return !Products()->RefreshTask(); });
        return CellText(AID, KTitleColumn);
    }
    bool ToastNames(const QString &AText) const
    {
        // Looks for part of a toast's text, so other words around it do not matter.
        for (const QString &toast : FToasts)
            if (toast.contains(AText))
                return true;
        return false;
    }
};

// --- a run killed with changes queued ---------------------------------------------------------

// The rows the killed run changed, found again through the records it left in the cache file.
struct TLeftOver
{
    // These ids are told apart by ReadLeftOver, and one left empty means that no record of that
    // kind was found. Records counts the rows, so two records of one kind would still show as a
    // wrong total.
    QString Edited;  // its title typed and applied
    QString Deleted; // deleted
    QString Draft;   // added, never created in the store
    int Records = 0;
};

// Opens the killed run's cache file directly, before the program starts on it and settles the
// records. The edited row is recognised by its title, so AEditedTitle must be the text that the
// child typed.
TLeftOver ReadLeftOver(const QString &ADatabaseFile, const QString &AEditedTitle)
{
    TLeftOver left;
    {
        // The inner block ends the life of the query and the connection object before
        // removeDatabase is called. Qt warns about a connection still in use and leaves such
        // queries unusable.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("left_over"));
        db.setDatabaseName(ADatabaseFile);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        // "unconfirmed.products." is 21 characters long, so the id starts at character 22, counted
        // from 1. The left join keeps a record whose product row is missing; its title is then
        // null.
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT substr(c.name, 22), p.title FROM configuration c LEFT JOIN products p ON "
            "p.id = substr(c.name, 22) WHERE c.name LIKE 'unconfirmed.products.%'")));
        while (q.next()) {
            ++left.Records;
            const QString id = q.value(0).toString();
            // Drafts carry a local id that starts with "newid_", so they are sorted out first. Of
            // the others, the one with the typed title is the edit, and what remains, with or
            // without a cached row, is taken as the delete.
            if (id.startsWith(QLatin1String("newid_")))
                left.Draft = id;
            else if (q.value(1).toString() == AEditedTitle)
                left.Edited = id;
            else
                left.Deleted = id;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("left_over"));
    return left;
}

// Shared by the child that types these texts and the parent that looks for them, so that both
// sides agree.
const QString KLostTitle = QStringLiteral("Lost on the way");
const QString KLostDraft = QStringLiteral("Draft never created");

// Run by the test below in a process of its own, which it kills once the changes are queued:
// a title (held by the store), a new product and a delete behind it.
TEST_F(WinUnconfirmedChangesTest, DISABLED_QueueChangesThenDie)
{
    // The DISABLED_ prefix keeps Google Test from running this body in a normal pass, where its
    // SIGKILL would end the whole test program.
    StartList();
    // The ids are noted before anything changes. Positions 3 and 5 are two different products, so
    // the edit and the delete leave separate records.
    const QStringList ids = RowIDs();
    TypeTitle(ids.value(3), KLostTitle);
    ClickApply();
    ASSERT_TRUE(WaitSaved());

    ASSERT_NO_FATAL_FAILURE(ClickAddProduct());
    TypeInto(TitleEditor(), KLostDraft);
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    ClickApply();
    ASSERT_TRUE(WaitSaved());

    // The row is looked up again by its id, because the product added above may have moved it from
    // position 5.
    Tick(int(RowIDs().indexOf(ids.value(5))));
    // Queued before the key press, since the question about the delete comes up in answer to it.
    QueueAnswer(mrYes);
    QTest::keyClick(Grid(), Qt::Key_Delete);
    // The record must be in the cache before the kill, otherwise the next start would have nothing
    // to find.
    ASSERT_TRUE(WaitFor([&] { return Unconfirmed(ids.value(5)) == 1; }));
    // The title's request has arrived at the store and is the one being held there. A kill before
    // this point would test a request that was never sent.
    ASSERT_TRUE(WaitFor([&] { return !Calls(QStringLiteral("productUpdate")).isEmpty(); }));
    // The queue still has to be busy here; an idle one would mean that the changes had already
    // been dealt with.
    ASSERT_TRUE(Core()->MutationController()->IsWorking());
    ::kill(::getpid(), SIGKILL);
}

TEST_F(WinUnconfirmedChangesTest, AKilledRunsChangesAreReadFromTheStoreAtTheNextStart)
{
    // The first change is held until the run is gone; the others wait behind it.
    const QString file =
        RunUntilKilled(QStringLiteral("WinUnconfirmedChangesTest.DISABLED_QueueChangesThenDie"),
                       QStringLiteral("productUpdate"));
    // The helper checks with EXPECT, which records a failure and carries on. Stopping here keeps
    // the test from judging a file left by a child that did not end as planned.
    ASSERT_FALSE(HasFailure());
    const TLeftOver left = ReadLeftOver(file, KLostTitle);
    // One record each for the edited title, the new product and the delete.
    ASSERT_EQ(left.Records, 3);
    ASSERT_FALSE(left.Edited.isEmpty());
    ASSERT_FALSE(left.Deleted.isEmpty());
    ASSERT_FALSE(left.Draft.isEmpty());
    const QString storeTitle = StoreTitle(left.Edited);
    // If the store held the typed title already, the checks below could not tell a value read from
    // the store from one left over by the killed run.
    ASSERT_NE(storeTitle, KLostTitle);

    StartList();
    EXPECT_TRUE(qel::ProgramLogText(DataRoot())
                    .contains(QStringLiteral(
                        "3 changes did not reach the store before the program ended")));
    // The cache: each row as the store holds it, the draft gone, no record left.
    EXPECT_EQ(Cached(left.Edited, QStringLiteral("title")).toString(), storeTitle);
    // A deleted row has to be back, because the delete never reached the store. The draft is the
    // opposite case: the store does not know it, so its row must go.
    EXPECT_EQ(Cached(left.Deleted, QStringLiteral("id")).toString(), left.Deleted);
    EXPECT_FALSE(Cached(left.Draft, QStringLiteral("id")).isValid());
    EXPECT_TRUE(qel::TUnconfirmedChanges::Read(Cache(), KProducts).empty());
    // The grid and the store.
    EXPECT_EQ(CellText(left.Edited, KTitleColumn), storeTitle);
    EXPECT_TRUE(RowIDs().contains(left.Deleted));
    EXPECT_FALSE(RowIDs().contains(left.Draft));
    // The store is asked again after the start, which shows that the old changes were given up and
    // not sent late.
    EXPECT_EQ(StoreTitle(left.Edited), storeTitle);
    EXPECT_EQ(StoreProduct(left.Deleted).value(QStringLiteral("id")).toString(), left.Deleted);
    EXPECT_EQ(StoreCountOf(KLostDraft), 0);
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinUnconfirmedChangesTest.NextStart")));
}

// --- a fill reply older than the change -------------------------------------------------------

TEST_F(WinUnconfirmedChangesTest, AFillReplyMadeBeforeAnAppliedTitleDoesNotTakeItBack)
{
    // The background fill's first page is made at once and held until after the Apply.
    const QString fill = QStringLiteral("products(first: 100");
    // Armed before the start, because the fill sends its first page without any action by the
    // test. The text "products(first: 100" picks out the fill's request, so other requests are not
    // delayed.
    ASSERT_TRUE(
        Emulator().Fault(QStringLiteral("delay"), 1, QStringLiteral("/admin/"), 8000, fill));
    StartList();
    // Searches the recorded requests anew at each call, so a later call sees the fields added
    // since. The missing "status" is used below as the sign that the reply is still being held.
    const auto fillRequest = [&]() -> QJsonObject {
        for (const QJsonValue &request : StoreRequests())
            if (QueryOf(request).contains(fill))
                return request.toObject();
        return {};
    };
    ASSERT_TRUE(WaitFor([&] { return !fillRequest().isEmpty(); }, 20000));

    const QString id = RowIDs().value(2);
    TypeTitle(id, QStringLiteral("Applied while the fill waits"));
    ClickApply();
    // The applied title is through while the fill still waits, which sets up the order under test:
    // the change is newer than the page about to arrive.
    ASSERT_TRUE(Settled(id));
    ASSERT_EQ(StoreTitle(id), QStringLiteral("Applied while the fill waits"));
    // The fill's reply is still on its way, older than the change.
    ASSERT_FALSE(fillRequest().contains(QStringLiteral("status")));

    // The stored cursor shows that a page of the fill has been taken into the cache. Checking the
    // title before that would prove nothing, since the older reply could still overwrite it.
    ASSERT_TRUE(WaitFor(
        [&] { return !qel::CacheFillCursor(QStringLiteral("product_cache_task")).isEmpty(); },
        30000));
    EXPECT_EQ(Cached(id, QStringLiteral("title")).toString(),
              QStringLiteral("Applied while the fill waits"));
    // ShownTitle reads the page again, so this also covers an old title coming back into the grid
    // through a refresh.
    EXPECT_EQ(ShownTitle(id), QStringLiteral("Applied while the fill waits"));
    EXPECT_EQ(StoreTitle(id), QStringLiteral("Applied while the fill waits"));
}

// --- a product added before the frames beside the list exist ---------------------------------

// Holds back every paint of the products grid, so the frames made after its first paint wait.
class TProductsGridPaintsHeld final : public QObject
{
public:
    // Returning true stops the event, so the grid is never painted while the filter is installed.
    // Everything else passes through, including paints of grids outside the products list.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() != QEvent::Paint)
            return false;
        // Paint events of a scroll area go to its viewport, so the watched object is the viewport
        // and the grid is its parent. The comparison excludes other children of the grid.
        auto *grid = qobject_cast<TQelGrid *>(AWatched->parent());
        if (!grid || grid->viewport() != AWatched)
            return false;
        // Climbs the parents because the grid need not be a direct child of the products view.
        for (QObject *owner = grid->parent(); owner; owner = owner->parent())
            if (qobject_cast<TChildProducts *>(owner))
                return true;
        return false;
    }
};

TEST_F(WinUnconfirmedChangesTest, AProductAddedBeforeTheDetailsFrameIsMadeIsCreatedOnApply)
{
    TProductsGridPaintsHeld held;
    // Installed on the application before the window exists, so that the very first paint is
    // caught. Qt drops a filter object that is destroyed, so an early return from a failed
    // assertion leaves nothing behind.
    qApp->installEventFilter(&held);
    StartList();
    ASSERT_EQ(List()->DetailsFrames()->Count(), 0) << "the grid has not painted yet";
    ASSERT_NO_FATAL_FAILURE(ClickAddProduct());
    // The draft's local id, kept so that its replacement can be noticed below.
    const QString draft = Products()->CurrentID();

    // The details frame is made now, after the insert: it knows the new product, whose vendor
    // may stay blank.
    const QString title = QStringLiteral("Added before the frames");
    TypeInto(TitleEditor(), title);
    qApp->removeEventFilter(&held);
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    ClickApply();
    // Once the product is created, its row carries the store's id instead of the draft's. The
    // current id is therefore read again after this wait.
    ASSERT_TRUE(WaitFor([&] { return !RowIDs().contains(draft); }, 20000));
    const QString id = Products()->CurrentID();
    ASSERT_TRUE(Settled(id));
    // Exactly one, so a product created twice fails as well as one never created.
    EXPECT_EQ(StoreCountOf(title), 1);
    EXPECT_EQ(Cached(id, QStringLiteral("title")).toString(), title);
}

// --- the store's faults -----------------------------------------------------------------------

struct TFaultCase
{
    // Becomes the last part of the test's name, so it must be unique in the suite and hold just
    // letters, digits or underscores.
    const char *Name;
    // The emulator's name for the fault, passed on to Fault() as it stands.
    const char *Fault;
    // Milliseconds handed to the emulator with the fault; 0 where the fault needs no time.
    int StallMs;
    // Decides the expected title, the number of requests and whether a toast must appear.
    bool Saved; // sent again until the store took it
};

void PrintTo(const TFaultCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Adds the parameter to the shared steps; a separate class is needed because TEST_P takes a
// parameterised fixture.
class WinUnconfirmedFaults : public WinUnconfirmedChangesTest,
                             public ::testing::WithParamInterface<TFaultCase>
{
};

TEST_P(WinUnconfirmedFaults, ATitleMetByOneFaultIsSentAgainOrReadBackFromTheStore)
{
    const TFaultCase &c = GetParam();
    StartList();
    const QString id = RowIDs().value(4);
    // Read before the change is applied, as this is the title that must come back when the store
    // refuses it.
    const QString before = StoreTitle(id);
    const QString typed = QStringLiteral("Typed through a fault");
    TypeTitle(id, typed);
    // Armed after the typing and limited to one "productUpdate", so the start and the focus change
    // run undisturbed and a second attempt gets a normal answer.
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), 1, QStringLiteral("/admin/"),
                                 c.StallMs, QStringLiteral("productUpdate")));
    Mark();
    ClickApply();
    ASSERT_TRUE(Settled(id));
    // Leaves time for an extra request or a late toast, which the exact counts below would
    // otherwise miss.
    Pump(200);

    const QString expected = c.Saved ? typed : before;
    EXPECT_EQ(StoreTitle(id), expected);
    EXPECT_EQ(Cached(id, QStringLiteral("title")).toString(), expected);
    EXPECT_EQ(ShownTitle(id), expected);
    // The record behind the view is checked apart from the grid's cell, as the two could differ.
    EXPECT_EQ(Products()->ViewData()->FieldByName(QStringLiteral("title"))->AsString(), expected);
    // Wrapped in QByteArray to compare the text; two char pointers would be compared by address.
    const bool delayed = QByteArray(c.Fault) == "delay";
    // "500" is saved on the second attempt, so 2 requests are expected. "delay" is saved by the
    // first one, whose reply merely comes late, so 1. "403" is refused and not repeated, so 1 as
    // well.
    EXPECT_EQ(Calls(QStringLiteral("productUpdate")).size(), c.Saved && !delayed ? 2 : 1);
    // A change the store did not take is told with its product and what was not saved.
    EXPECT_EQ(ToastNames(QStringLiteral("Product \"%1\": title not saved").arg(typed)), !c.Saved)
        << FToasts.join(QLatin1Char('\n')).toStdString();
}

// The cases fall into two groups: passing troubles, after which the typed title must reach the
// store, and the last three, after which the store's title is read back.
INSTANTIATE_TEST_SUITE_P(Faults, WinUnconfirmedFaults,
                         ::testing::Values(TFaultCase{"ServerError", "500", 0, true},
                                           TFaultCase{"BadGateway", "502", 0, true},
                                           TFaultCase{"DroppedConnection", "drop", 0, true},
                                           TFaultCase{"StalledConnection", "stall", 300, true},
                                           TFaultCase{"Throttled", "throttled", 0, true},
                                           TFaultCase{"DelayedReply", "delay", 300, true},
                                           TFaultCase{"CutReply", "cut", 0, true},
                                           TFaultCase{"Forbidden", "403", 0, false},
                                           TFaultCase{"MalformedReply", "malformed", 0, false},
                                           TFaultCase{"PictureReply", "large", 0, false}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A create or a delete whose reply was lost is looked for in the store, not made twice.
struct TLostReplyCase
{
    const char *Name;
    // Chooses both the mutation that is hit and the steps that cause it.
    bool Create; // else a delete
    // "delay" with a short stall abort: the store applied it and its reply was lost; "drop":
    // the store never got it.
    const char *Fault;
    // Expected number of mutation requests: 1 when the first was applied and just its reply was
    // lost, 2 when the first never arrived and had to be sent again.
    int Calls;
};

void PrintTo(const TLostReplyCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinUnconfirmedLostReply : public WinUnconfirmedChangesTest,
                                public ::testing::WithParamInterface<TLostReplyCase>
{
protected:
    void TearDown() override
    {
        // The setting is program-wide and would shorten the wait of later tests. TearDown also
        // runs after a failed assertion, which a reset at the end of the test would not.
        qel::ProgramSettings::SetValue(QStringLiteral("Http/StallSeconds"), 0);
        WinUnconfirmedChangesTest::TearDown();
    }
    QString Mutation() const
    {
        // One name serves the fault's match and the counting of calls, so both speak of the same
        // request.
        return GetParam().Create ? QStringLiteral("productCreate")
                                 : QStringLiteral("productDelete");
    }
    // The next request of the mutation stalls past the abort or is dropped.
    void ArmFault()
    {
        const bool lost = QByteArray(GetParam().Fault) == "delay";
        // With a limit of 1 second and a reply held for 4000 ms, the program gives up about 3
        // seconds before the answer would come. The drop case needs no limit, as the connection
        // ends by itself.
        if (lost)
            qel::ProgramSettings::SetValue(QStringLiteral("Http/StallSeconds"), 1);
        ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(GetParam().Fault), 1,
                                     QStringLiteral("/admin/"), lost ? 4000 : 0, Mutation()));
        Mark();
    }
    void CreateOnce()
    {
        ASSERT_NO_FATAL_FAILURE(ClickAddProduct());
        const QString draft = Products()->CurrentID();
        const QString title = QStringLiteral("Made once");
        TypeInto(TitleEditor(), title);
        ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
        // Armed as late as possible, just before the click that sends the mutation.
        ArmFault();
        ClickApply();
        // The draft's id disappears when the store's product takes its place. The limit is longer
        // here because the lost reply, the search in the store and a second attempt may all come
        // first.
        ASSERT_TRUE(WaitFor([&] { return !RowIDs().contains(draft); }, 30000));
        const QString id = Products()->CurrentID();
        ASSERT_TRUE(Settled(id));

        EXPECT_EQ(Calls(Mutation()).size(), GetParam().Calls);
        EXPECT_EQ(StoreCountOf(title), 1);
        // A store id instead of the local draft id shows that the product found or created in the
        // store was tied to the row.
        EXPECT_TRUE(id.startsWith(QLatin1String("gid://shopify/Product/"))) << id.toStdString();
        EXPECT_EQ(Cached(id, QStringLiteral("title")).toString(), title);
        // The draft's row must not stay in the cache beside the row with the store's id, or the
        // product would exist there twice.
        EXPECT_FALSE(Cached(draft, QStringLiteral("id")).isValid());
        EXPECT_EQ(CellText(id, KTitleColumn), title);
    }
    void DeleteOnce()
    {
        // The id is taken from the same position that is ticked, and it is kept because the row is
        // expected to vanish.
        const QString id = RowIDs().value(6);
        Tick(6);
        ArmFault();
        QueueAnswer(mrYes);
        QTest::keyClick(Grid(), Qt::Key_Delete);
        // Waited for first, since Settled would also be satisfied before the delete had been
        // queued.
        ASSERT_TRUE(WaitFor([&] { return !Calls(Mutation()).isEmpty(); }));
        ASSERT_TRUE(Settled(id));
        // Gives a wrongly repeated delete time to show up in the count.
        Pump(300);

        EXPECT_EQ(Calls(Mutation()).size(), GetParam().Calls);
        EXPECT_TRUE(StoreProduct(id).isEmpty());
        EXPECT_FALSE(Cached(id, QStringLiteral("id")).isValid());
        EXPECT_FALSE(RowIDs().contains(id));
    }
};

TEST_P(WinUnconfirmedLostReply, IsAskedForInTheStoreAndMadeOnce)
{
    // Create and delete share the parameters but not the steps, so the flag picks the path here.
    StartList();
    if (GetParam().Create)
        CreateOnce();
    else
        DeleteOnce();
}

// Two mutations with two faults each. A name that ends in "ReplyLost" expects 1 request and one
// that ends in "SentAgain" expects 2.
INSTANTIATE_TEST_SUITE_P(
    Replies, WinUnconfirmedLostReply,
    ::testing::Values(TLostReplyCase{"CreateAppliedReplyLost", true, "delay", 1},
                      TLostReplyCase{"CreateDroppedSentAgain", true, "drop", 2},
                      TLostReplyCase{"DeleteAppliedReplyLost", false, "delay", 1},
                      TLostReplyCase{"DeleteDroppedSentAgain", false, "drop", 2}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace

// --- variant edits met by the store's faults --------------------------------------------------

namespace {
// Where the merchant types the variant's new value.
enum class TVariantEntry
{
    // Reached through the cell's editor, which has to be opened first.
    SkuCell,  // the SKU cell of the variants grid
    // Reached through the row's inline editor.
    PriceRow, // the price row of the variant details
};

struct TVariantFaultCase
{
    // Part of the test's name, so it must be unique; the "Sku" or "Price" in front keeps the two
    // entries of one fault apart.
    const char *Name;
    const char *Fault;
    int StallMs;
    TVariantEntry Entry;
    bool Saved; // sent again until the store took it, else read back from the store
};

void PrintTo(const TVariantFaultCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Column index of the SKU in the variants grid's model, used to open its cell editor.
constexpr int KSkuColumn = 4;
// Like KProducts, the table name used for the records; here they are called
// "unconfirmed.variants." plus the variant's id.
const QString KVariants = QStringLiteral("variants");

class WinUnconfirmedVariants : public WinUnconfirmedChangesTest
{
protected:
    TFrameProductVariants *Variants() const
    {
        // Null when the frame does not exist or is of another type, so the list and its frames
        // must be up before the other helpers are used.
        return qobject_cast<TFrameProductVariants *>(List()->VariantsFrame());
    }
    QString VariantID() const
    {
        // The id of the current record, which is also the row that TypeVariant edits. It is read
        // before the edit and kept, so that later checks stay with the same variant.
        return Variants()->ViewModel()->ViewData()->FieldByName(QStringLiteral("id"))->AsString();
    }
    // Focuses the product and waits for its variants.
    void FocusVariants(const QString &AProductID)
    {
        ASSERT_TRUE(FocusProduct(AProductID));
        ASSERT_TRUE(WaitFor(
            [this] {
                // Both conditions are needed: an idle model may have no rows yet, and rows may be
                // there while the model is still working.
                TViewModelVariants *model = Variants()->ViewModel();
                return !TModelStateHelper::IsWorking(model->State()) &&
                       Variants()->DataG()->Model()->rowCount() > 0;
            },
            20000));
        Pump(300);
    }
    QString StoreVariant(const QString &AID, const QString &AField) const
    {
        // The field's name is put into the query and then used as the key in the reply, so it must
        // be spelled as the store's API has it.
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("{ node(id: \"%1\") { ... on ProductVariant { %2 } } }")
                .arg(AID, AField));
        const QJsonValue value = reply[QStringLiteral("data")][QStringLiteral("node")][AField];
        // A missing node or a null field gives an empty string, and so would a value that is not a
        // string.
        return value.isString() ? value.toString() : QString();
    }
    QString CachedVariant(const QString &AID, const QString &AField) const
    {
        std::vector<QSqlRecord> rows;
        Cache().OpenRows(QStringLiteral("SELECT ") + AField +
                             QStringLiteral(" FROM variants WHERE id = ?"),
                         rows, {AID});
        // A missing row and an empty value both give an empty string here, unlike Cached, so this
        // cannot show that a variant is gone.
        return rows.empty() ? QString() : rows.front().value(0).toString();
    }
    QString ShownVariant(const QString &AField) const
    {
        return Variants()->ViewModel()->ViewData()->FieldByName(AField)->AsString();
    }
    int VariantRecords(const QString &AID) const
    {
        return qel::TUnconfirmedChanges::Count(Cache(), KVariants, AID);
    }
    ::testing::AssertionResult VariantSettled(const QString &AID) const
    {
        // Unlike Settled, this does not wait for the list's refresh. The test that reads the shown
        // value therefore waits for it separately.
        const auto working = [this] { return Core()->MutationController()->IsWorking(); };
        if (WaitFor([&] { return !working() && VariantRecords(AID) == 0; }, 30000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "queue working " << working() << ", unconfirmed " << VariantRecords(AID) << '\n'
               << qel::ProgramLogText(DataRoot()).right(4000).toStdString();
    }
    // Types AText where AEntry says and ends the entry; the field it changes.
    QString TypeVariant(TVariantEntry AEntry, const QString &AText)
    {
        if (AEntry == TVariantEntry::SkuCell) {
            TQelGrid *grid = Variants()->DataG();
            // The cell is in the view's current row, the same record that VariantID reports.
            QLineEdit *editor = OpenCellEditor(
                grid, grid->Model()->index(Variants()->ViewModel()->ViewData()->CurrentRow(),
                                           KSkuColumn));
            EXPECT_NE(editor, nullptr);
            if (!editor)
                return QString();
            // Selecting the old text first makes the typed keys replace it instead of adding to
            // it.
            editor->selectAll();
            QTest::keyClicks(editor, AText);
            QTest::keyClick(editor, Qt::Key_Return);
            Pump(100);
            // The caller compares the returned name with the field it expects. The empty string
            // returned without an editor fails that check and stops the test.
            return QStringLiteral("sku");
        }
        // Both the row and its editor may be missing, so the cast is made just for a row that was
        // found; either case ends in the check below.
        TQelVerticalGridRow *row = Variants()->VariantDetails()->GetRow(QStringLiteral("price"));
        auto *edit = row ? qobject_cast<QLineEdit *>(row->InlineEditor()) : nullptr;
        EXPECT_NE(edit, nullptr);
        if (!edit)
            return QString();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, AText);
        QTest::keyClick(edit, Qt::Key_Return);
        Pump(100);
        return QStringLiteral("price");
    }
    static QString Typed(TVariantEntry AEntry)
    {
        // One fixed value per field, so the test can type it and later expect the same text.
        return AEntry == TVariantEntry::SkuCell ? QStringLiteral("SKU-THROUGH-FAULT")
                                                : QStringLiteral("45.67");
    }
    // The store's money as the cache keeps it.
    static QString Normal(const QString &AField, const QString &AValue)
    {
        // Prices are compared as numbers with two decimals, so "45.7" and "45.70" both become
        // "45.70". An empty price becomes "0.00", while a SKU is returned unchanged.
        return AField == QLatin1String("price") ? QString::number(AValue.toDouble(), 'f', 2)
                                                : AValue;
    }
};

class WinUnconfirmedVariantFaults : public WinUnconfirmedVariants,
                                    public ::testing::WithParamInterface<TVariantFaultCase>
{
};

TEST_P(WinUnconfirmedVariantFaults, AVariantEditMetByOneFaultIsSentAgainOrReadBack)
{
    const TVariantFaultCase &c = GetParam();
    StartList();
    const QString product = RowIDs().value(3);
    FocusVariants(product);
    const QString id = VariantID();
    ASSERT_FALSE(id.isEmpty());
    // Worked out from the parameter and not from TypeVariant's result, so the assertion on that
    // result is a real check.
    const QString field =
        c.Entry == TVariantEntry::SkuCell ? QStringLiteral("sku") : QStringLiteral("price");
    // Read from the store before the edit. The titles below are also kept, as the toast for a
    // refused change must name the product and the variant.
    const QString before = StoreVariant(id, field);
    const QString productTitle = StoreTitle(product);
    const QString variantTitle = StoreVariant(id, QStringLiteral("title"));

    ASSERT_EQ(TypeVariant(c.Entry, Typed(c.Entry)), field);
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), 1, QStringLiteral("/admin/"),
                                 c.StallMs, QStringLiteral("productVariantUpdate")));
    Mark();
    ClickApply();
    // Without this wait VariantSettled could succeed before the save had started, when there is
    // neither work nor a record.
    ASSERT_TRUE(
        WaitFor([&] { return !Calls(QStringLiteral("productVariantUpdate")).isEmpty(); }, 20000));
    ASSERT_TRUE(VariantSettled(id));
    Pump(500);

    const QString expected = c.Saved ? Typed(c.Entry) : before;
    EXPECT_EQ(Normal(field, StoreVariant(id, field)), Normal(field, expected));
    EXPECT_EQ(Normal(field, CachedVariant(id, field)), Normal(field, expected));
    // The view may follow the cache a little later, so its value is waited for instead of checked
    // once.
    ASSERT_TRUE(WaitFor(
        [&] { return Normal(field, ShownVariant(field)) == Normal(field, expected); }, 10000))
        << "the grid shows " << ShownVariant(field).toStdString();
    const bool delayed = QByteArray(c.Fault) == "delay";
    // The same rule as for titles: "502" gives 2 requests, "delay" gives 1 and "403" gives 1.
    EXPECT_EQ(Calls(QStringLiteral("productVariantUpdate")).size(), c.Saved && !delayed ? 2 : 1);
    // A change the store did not take is told with its product, its variant and its fields.
    const QString told = QStringLiteral("Product \"%1\", variant \"%2\": %3 not saved")
                             .arg(productTitle, variantTitle,
                                  c.Entry == TVariantEntry::SkuCell ? QStringLiteral("SKU")
                                                                    : QStringLiteral("price"));
    // Checked in both directions: a refused change must be told, and a saved one must not raise
    // this toast.
    EXPECT_EQ(ToastNames(told), !c.Saved) << told.toStdString() << '\n'
                                          << FToasts.join(QLatin1Char('\n')).toStdString();
    // The transport's own error text must not reach the merchant in any toast, whether the change
    // was saved or not.
    for (const QString &toast : FToasts)
        EXPECT_FALSE(toast.contains(QLatin1String("transfer closed"))) << toast.toStdString();
}

using E = TVariantEntry;
// The same nine faults are run for the SKU cell and for the price row, since the two values are
// entered through different editors.
INSTANTIATE_TEST_SUITE_P(
    Faults, WinUnconfirmedVariantFaults,
    ::testing::Values(TVariantFaultCase{"SkuServerError", "500", 0, E::SkuCell, true},
                      TVariantFaultCase{"SkuBadGateway", "502", 0, E::SkuCell, true},
                      TVariantFaultCase{"SkuDroppedConnection", "drop", 0, E::SkuCell, true},
                      TVariantFaultCase{"SkuStalledConnection", "stall", 300, E::SkuCell, true},
                      TVariantFaultCase{"SkuThrottled", "throttled", 0, E::SkuCell, true},
                      TVariantFaultCase{"SkuCutReply", "cut", 0, E::SkuCell, true},
                      TVariantFaultCase{"SkuDelayedReply", "delay", 300, E::SkuCell, true},
                      TVariantFaultCase{"SkuForbidden", "403", 0, E::SkuCell, false},
                      TVariantFaultCase{"SkuMalformedReply", "malformed", 0, E::SkuCell, false},
                      TVariantFaultCase{"PriceServerError", "500", 0, E::PriceRow, true},
                      TVariantFaultCase{"PriceBadGateway", "502", 0, E::PriceRow, true},
                      TVariantFaultCase{"PriceDroppedConnection", "drop", 0, E::PriceRow, true},
                      TVariantFaultCase{"PriceStalledConnection", "stall", 300, E::PriceRow, true},
                      TVariantFaultCase{"PriceThrottled", "throttled", 0, E::PriceRow, true},
                      TVariantFaultCase{"PriceCutReply", "cut", 0, E::PriceRow, true},
                      TVariantFaultCase{"PriceDelayedReply", "delay", 300, E::PriceRow, true},
                      TVariantFaultCase{"PriceForbidden", "403", 0, E::PriceRow, false},
                      TVariantFaultCase{"PriceMalformedReply", "malformed", 0, E::PriceRow, false}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// --- a run killed during a variant save -------------------------------------------------------

const QString KKilledSku = QStringLiteral("SKU-LOST-WITH-THE-RUN");

// Run by the test below in a process of its own, killed while the variant's save is held.
TEST_F(WinUnconfirmedVariants, DISABLED_SaveAVariantThenDie)
{
    // Disabled for the same reason as the other child test: it ends its own process.
    StartList();
    FocusVariants(RowIDs().value(2));
    // Needed for the record check below, as the record is found by the variant's id.
    const QString id = VariantID();
    ASSERT_EQ(TypeVariant(TVariantEntry::SkuCell, KKilledSku), QStringLiteral("sku"));
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    ClickApply();
    // The record is awaited before the request, so the file that outlives the process is sure to
    // name the variant.
    ASSERT_TRUE(WaitFor([&] { return VariantRecords(id) == 1; }));
    // Shows that the save is at the store and being held there, so the kill falls into the middle
    // of it.
    ASSERT_TRUE(WaitFor([&] { return !Calls(QStringLiteral("productVariantUpdate")).isEmpty(); }));
    ::kill(::getpid(), SIGKILL);
}

TEST_F(WinUnconfirmedVariants, AKilledVariantSaveIsReadFromTheStoreAtTheNextStart)
{
    const QString file =
        RunUntilKilled(QStringLiteral("WinUnconfirmedVariants.DISABLED_SaveAVariantThenDie"),
                       QStringLiteral("productVariantUpdate"));
    ASSERT_FALSE(HasFailure());
    // The killed run left the record of its variant, whose row holds the typed SKU.
    QString id;
    // The title of the variant's product, needed for the text of the warning at the next start.
    QString product;
    {
        // The connection and its query live inside this block so that they are gone when
        // removeDatabase runs.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("left_variant"));
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        // "unconfirmed.variants." also has 21 characters, so the variant's id starts at character
        // 22. The inner join drops a record without a cached variant, and the id then stays empty
        // and fails the check below.
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT v.id, v.sku, p.title FROM configuration c JOIN variants v ON v.id = "
            "substr(c.name, 22) LEFT JOIN products p ON p.id = v.id_parent WHERE c.name LIKE "
            "'unconfirmed.variants.%'")));
        while (q.next()) {
            id = q.value(0).toString();
            EXPECT_EQ(q.value(1).toString(), KKilledSku);
            product = q.value(2).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("left_variant"));
    ASSERT_FALSE(id.isEmpty());
    const QString storeSku = StoreVariant(id, QStringLiteral("sku"));
    // The typed SKU must not be in the store yet, or the value read back could not be told from
    // the lost one.
    ASSERT_NE(storeSku, KKilledSku);

    StartList();
    // The record disappears once the variant has been read from the store, so the cached SKU is
    // compared after that.
    ASSERT_TRUE(WaitFor([&] { return VariantRecords(id) == 0; }, 20000));
    EXPECT_EQ(CachedVariant(id, QStringLiteral("sku")), storeSku);
    EXPECT_TRUE(qel::TUnconfirmedChanges::Read(Cache(), KVariants).empty());
    // The start's warning names the product.
    const QString log = qel::ProgramLogText(DataRoot());
    // The single change has its own wording, "1 change" and "its product", and the message lists
    // the product's title, not the variant's.
    EXPECT_TRUE(log.contains(QStringLiteral("1 change did not reach the store before the program "
                                            "ended; its product shows what the store holds. "
                                            "Products: %1.")
                                 .arg(product)))
        << log.right(3000).toStdString();
}
} // namespace

// --- a mass change met by a passing failure ---------------------------------------------------

namespace {
struct TMassFaultCase
{
    const char *Name;
    const char *Fault;
    // Used for arming the fault and for waiting, so the test goes on once the request that it hits
    // has been sent.
    const char *Match; // the request it meets
};

void PrintTo(const TMassFaultCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinUnconfirmedMassFaults : public WinUnconfirmedChangesTest,
                                 public ::testing::WithParamInterface<TMassFaultCase>
{
protected:
    QString StoreVendor(const QString &AID) const
    {
        // Goes down through the reply step by step; a missing product ends in an empty string,
        // which never equals the typed vendor.
        return Emulator()
            .GraphQL(QStringLiteral("query($id: ID!) { product(id: $id) { vendor } }"),
                     {{QStringLiteral("id"), AID}})[QStringLiteral("data")][QStringLiteral(
                "product")][QStringLiteral("vendor")]
            .toString();
    }
};

TEST_P(WinUnconfirmedMassFaults, ATypedVendorOfTickedRowsReachesTheStore)
{
    // The vendor change of two ticked rows goes out as a bulk run after a staged upload, and the
    // fault meets one of these two requests. The run is expected twice if it was hit itself and
    // once if the upload's request was.
    const TMassFaultCase &c = GetParam();
    StartList();
    const QStringList ids = RowIDs();
    // Two ticks bring up the mass editor, which is waited for below so that the vendor is typed
    // for both rows and not for one product.
    Tick(1);
    Tick(2);
    ASSERT_TRUE(
        WaitFor([this] { return List()->ActiveViewID() == QStringLiteral("mass_editor"); }));
    ASSERT_TRUE(ShowTab(KDetails));
    auto *details = Tab<TFrameProductDetails>(KDetails);
    // Looked up after the mass editor is active and the tab is shown, because the editor belongs
    // to the frame shown then.
    QWidget *vendor = RowEditor(details->Grid(), "vendor");
    ASSERT_NE(vendor, nullptr);
    const QString typed = QStringLiteral("Harbour Through Faults");
    TypeInto(vendor, typed);
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), 1, QStringLiteral("/admin/"), 0,
                                 QString::fromLatin1(c.Match)));
    Mark();
    ClickApply();
    // The request must have gone out first, as Settled would also hold before the run began.
    ASSERT_TRUE(WaitFor([&] { return !Calls(QString::fromLatin1(c.Match)).isEmpty(); }, 20000));
    // Both products are waited for, since each has its own records.
    ASSERT_TRUE(Settled(ids.value(1)));
    ASSERT_TRUE(Settled(ids.value(2)));

    // The run reached the store once, and the cache holds what the store holds.
    EXPECT_EQ(Calls(QStringLiteral("bulkOperationRunMutation")).size(),
              QByteArray(c.Match) == "bulkOperationRunMutation" ? 2 : 1);
    for (const QString &id : {ids.value(1), ids.value(2)}) {
        EXPECT_EQ(StoreVendor(id), typed) << id.toStdString();
        EXPECT_EQ(Cached(id, QStringLiteral("vendor")).toString(), typed) << id.toStdString();
    }
    // Reads the records of the whole table, so a leftover for a product other than the two ticked
    // ones would be found too.
    EXPECT_TRUE(qel::TUnconfirmedChanges::Read(Cache(), KProducts).empty());
    ASSERT_TRUE(SaveScreenshot(
        QStringLiteral("WinUnconfirmedMassFaults.%1").arg(QString::fromLatin1(c.Name))));
}

// Two failures at each of the two requests. In all four cases the vendor must reach the store, so
// there is no Saved flag here.
INSTANTIATE_TEST_SUITE_P(
    Faults, WinUnconfirmedMassFaults,
    ::testing::Values(TMassFaultCase{"StagedTargetServerError", "500", "stagedUploadsCreate"},
                      TMassFaultCase{"StagedTargetThrottled", "throttled", "stagedUploadsCreate"},
                      TMassFaultCase{"RunServerError", "500", "bulkOperationRunMutation"},
                      TMassFaultCase{"RunThrottled", "throttled", "bulkOperationRunMutation"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
