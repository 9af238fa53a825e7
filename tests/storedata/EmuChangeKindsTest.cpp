/*
 * Sends changes to an emulated store while one request fails, then reads the store back to see
 * what landed. The first suite pairs a table of kinds with a table of faults: a test arms the
 * fault, lets the kind queue its change, waits for the queue to go idle, asks the kind's probe for
 * the outcome and counts the unconfirmed records left. The queuing and probing functions share
 * file-level variables, so the queuing one has to run first. The second suite sends one bulk
 * adjustment and strikes its staged target, its file upload or the run itself.
 */
#include <functional>

#include <QJsonArray>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "MutationTestFixture.h"
#include "Qel.MainThread.h"
#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.Model.API.InventoryItem.h"
#include "Shopify.Model.API.InventoryLevels.h"
#include "Shopify.Model.API.Product.Media.h"
#include "Shopify.Model.API.Product.h"
#include "Shopify.Model.API.Variant.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.Model.Entity.h"

// Every kind of change the program sends, met by one fault of the store: a change that sets
// values is sent again, one that must not be made twice is looked for in the store first, and
// each lands exactly once (or, where the store refused it, not at all), its record settled.
namespace {
// The product a change is made to: its ID, its first variant's and that variant's item's.
struct TChangedProduct
{
    QString ID;
    QString VariantID;
    QString InventoryItemID;
};

// What a kind does to the store, and how the test sees it landed.
struct TKind
{
    // Joined with the fault's name to form the test's name, so it must be unique and hold nothing
    // but letters, digits and underscores.
    const char *Name;
    // Text the fault looks for in a request, which ties it to this kind's own mutation and lets
    // other requests pass.
    const char *Mutation;
    // Queues the change of AProduct; the probe tells whether the store holds it exactly once
    // (true), not at all (false), or in another state (an empty optional).
    std::function<void(const TChangedProduct &AProduct)> Queue;
    std::function<std::optional<bool>(const TChangedProduct &AProduct)> Landed;
    // Together with RecordID this is the key under which the test counts unconfirmed changes. It
    // is a pointer, so the table's name is read when the test runs, not when the list of kinds is
    // built.
    const QString *Table;
    // The record's ID of AProduct's change.
    std::function<QString(const TChangedProduct &AProduct)> RecordID;
    // Affects the expected result with the malformed reply alone; under the other five faults both
    // sorts of change have to land.
    bool SetsValues; // sent again blindly; an unreadable reply is final
};

struct TFault
{
    const char *Name;
    // Passed to the emulator as it stands. The test also compares it with "malformed", so that
    // spelling has to stay the same in both places.
    const char *Type;
    int StallMs;
};

// The stall time is non-zero just for the stalled reply. A row added here is picked up by the
// suite through std::size.
const TFault cFaults[] = {
    {"ServerError", "500", 0}, {"DroppedConnection", "drop", 0}, {"Stalled", "stall", 300},
    {"CutReply", "cut", 0},    {"Throttled", "throttled", 0},    {"MalformedReply", "malformed", 0},
};

// Builds an entity as if a user had edited one field: the ID tells which row it is and stays
// unmarked, and the edited field alone is flagged as modified. The caller owns the result.
std::unique_ptr<TEntityBase> Edited(const QString &ATable, const QString &AID, const char *AField,
                                    const QVariant &AValue)
{
    auto entity = std::make_unique<TEntityBase>(ATable);
    entity->CreateField(QStringLiteral("id"))->SetFieldValue(AID);
    TEntityField *field = entity->CreateField(QString::fromLatin1(AField));
    field->SetFieldValue(AValue);
    field->SetIsModified(true);
    return entity;
}

// The typed values must differ from what the store holds at the start, or the probe would report a
// change that never landed.
const QString KTypedTitle = QStringLiteral("Title through a fault");
const QString KTypedSku = QStringLiteral("SKU-THROUGH-A-FAULT");
// Must not be zero: the probe tells the landed state from the untouched one by this difference.
constexpr int KDelta = 5;
// What the store held when the change was queued, per test.
int GLevelBefore = 0;
// The functions in Kinds() receive just the product and cannot reach the fixture, so what Queue
// learns is handed to Landed through these variables. Each Queue that needs them sets all those
// its own probe reads, so nothing left by an earlier test counts.
QString GLevel;
QString GLocation;
int GMediaBefore = 0;
QString GMedium;

class EmuChangeKinds : public qel::test::EmuMutationTest,
                       public ::testing::WithParamInterface<std::tuple<int, int>>
{
public:
    // Public and static because the suite's instantiation below calls it outside any test, for the
    // number of kinds and for their names.
    static const std::vector<TKind> &Kinds();

protected:
    static int MediaCount(const QString &AProductID)
    {
        // A missing or non-numeric count becomes -1, which cannot be mistaken for a product with
        // no media.
        return NodeField(AProductID, QStringLiteral("Product"),
                         QStringLiteral("mediaCount"))[QStringLiteral("mediaCount")]
            .toInt(-1);
    }
    static QString FirstMedium(const QString &AProductID)
    {
        // The id is asked for on images alone, so the result is empty when the product has no
        // media or when its first medium is of another type.
        return NodeField(
                   AProductID, QStringLiteral("Product"),
                   QStringLiteral("media(first: 1) { edges { node { ... on MediaImage { "
                                  "id } } } }"))[QStringLiteral("media")][QStringLiteral("edges")]
                                                [0][QStringLiteral("node")][QStringLiteral("id")]
                                                    .toString();
    }
    // An active location the item is not stocked at; empty when there is none.
    static QString UnstockedLocation(const QString &AItemID)
    {
        // Collects the IDs of the locations the item has a level at, then returns the first active
        // location of the shop that is not among them. Both lists are read up to 50 entries, with
        // no further page.
        QStringList stocked;
        for (const QJsonValue &edge :
             NodeField(
                 AItemID, QStringLiteral("InventoryItem"),
                 QStringLiteral(
                     "inventoryLevels(first: 50) { edges { node { location { "
                     "id } } } }"))[QStringLiteral("inventoryLevels")][QStringLiteral("edges")]
                 .toArray())
            stocked
                << edge[QStringLiteral("node")][QStringLiteral("location")][QStringLiteral("id")]
                       .toString();
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("{ locations(first: 50) { edges { node { id isActive } } } }"));
        for (const QJsonValue &edge :
             reply[QStringLiteral("data")][QStringLiteral("locations")][QStringLiteral("edges")]
                 .toArray()) {
            // The first match in the reply's order wins. The LocationAdded probe calls this again
            // and compares, so it counts on the order staying the same between two calls.
            const QJsonValue node = edge[QStringLiteral("node")];
            if (node[QStringLiteral("isActive")].toBool() &&
                !stocked.contains(node[QStringLiteral("id")].toString()))
                return node[QStringLiteral("id")].toString();
        }
        return QString();
    }
    static int Available(const QString &ALevelID)
    {
        // As with the media count, -1 stands for a level that could not be read, for instance one
        // that is gone.
        return NodeField(ALevelID, QStringLiteral("InventoryLevel"),
                         QStringLiteral("available"))[QStringLiteral("available")]
            .toInt(-1);
    }
    static QString FirstLevel(const QString &AItemID)
    {
        return NodeField(AItemID, QStringLiteral("InventoryItem"),
                         QStringLiteral("inventoryLevels(first: 1) { edges { node { id } } }"))
            [QStringLiteral("inventoryLevels")][QStringLiteral("edges")][0][QStringLiteral("node")]
            [QStringLiteral("id")]
                .toString();
    }
};

const std::vector<TKind> &EmuChangeKinds::Kinds()
{
    // Built once, on the first call, and shared by all tests. The tests refer to an entry by its
    // index, and the order of the initialisers must follow the fields of TKind.
    static const std::vector<TKind> kinds{
        {"ProductTitle", "productUpdate",
         [](const TChangedProduct &AProduct) {
             // The entity is destroyed when this function returns, before the test waits for the
             // queue, so Update must have taken what it needs by then.
             auto entity = Edited(QStringLiteral("products"), AProduct.ID, "title", KTypedTitle);
             TModelProductApiData().Update(entity.get());
         },
         [](const TChangedProduct &AProduct) -> std::optional<bool> {
             // Setting the same title twice leaves the same state as setting it once, so this
             // probe answers true or false and has no third state to report.
             return NodeField(AProduct.ID, QStringLiteral("Product"),
                              QStringLiteral("title"))[QStringLiteral("title")]
                        .toString() == KTypedTitle;
         },
         &qel::KProductRows, [](const TChangedProduct &AProduct) { return AProduct.ID; }, true},
        {"ProductDeleted", "productDelete",
         [](const TChangedProduct &AProduct) { TModelProductApiData().Delete({AProduct.ID}); },
         [](const TChangedProduct &AProduct) -> std::optional<bool> {
             // A deleted product is no longer found by its ID, so the node itself comes back null.
             return NodeField(AProduct.ID, QStringLiteral("Product"), QStringLiteral("id"))
                 .isNull();
         },
         &qel::KProductRows, [](const TChangedProduct &AProduct) { return AProduct.ID; }, false},
        {"VariantSku", "productVariantUpdate",
         [](const TChangedProduct &AProduct) {
             auto entity = Edited(QStringLiteral("variants"), AProduct.VariantID, "sku", KTypedSku);
             TModelVariantApiData().Update(entity.get());
         },
         [](const TChangedProduct &AProduct) -> std::optional<bool> {
             return NodeField(AProduct.VariantID, QStringLiteral("ProductVariant"),
                              QStringLiteral("sku"))[QStringLiteral("sku")]
                        .toString() == KTypedSku;
         },
         &qel::KVariantRows, [](const TChangedProduct &AProduct) { return AProduct.VariantID; },
         true},
        {"CountryOfOrigin", "inventoryItemUpdate",
         [](const TChangedProduct &AProduct) {
             // The change is addressed to the inventory item, not to the variant or the product,
             // and its record is looked up under the same ID.
             auto entity = Edited(QStringLiteral("inventory_items"), AProduct.InventoryItemID,
                                  "countryCodeOfOrigin", QStringLiteral("NZ"));
             TModelInventoryItemApiData().Update(entity.get());
         },
         [](const TChangedProduct &AProduct) -> std::optional<bool> {
             return NodeField(AProduct.InventoryItemID, QStringLiteral("InventoryItem"),
                              QStringLiteral(
                                  "countryCodeOfOrigin"))[QStringLiteral("countryCodeOfOrigin")]
                        .toString() == QLatin1String("NZ");
         },
         &qel::KInventoryItemRows,
         [](const TChangedProduct &AProduct) { return AProduct.InventoryItemID; }, true},
        {"AdjustmentByADelta", "inventoryAdjustQuantity",
         [](const TChangedProduct &AProduct) {
             // The level and its quantity are read before the change is queued, since the probe
             // needs the starting point. The fault is armed by now, but it waits for the
             // mutation's name, which these reads do not carry.
             GLevel = FirstLevel(AProduct.InventoryItemID);
             GLevelBefore = Available(GLevel);
             TModelInventoryLevelsApiData::AdjustQuantity(GLevel, GLevelBefore, KDelta);
         },
         [](const TChangedProduct &) -> std::optional<bool> {
             // With 10 available before, 15 means landed once and 10 not at all. Sent twice it
             // would be 20, which matches neither and gives the empty optional, so the test fails.
             const int now = Available(GLevel);
             if (now == GLevelBefore + KDelta)
                 return true;
             if (now == GLevelBefore)
                 return false;
             return std::nullopt;
         },
         &qel::KLevelRows, [](const TChangedProduct &AProduct) { return AProduct.InventoryItemID; },
         false},
        {"LocationRemoved", "inventoryDeactivate",
         [](const TChangedProduct &AProduct) {
             // The level's ID has to be kept now: once it is removed, asking for the item's first
             // level would give another one or none.
             GLevel = FirstLevel(AProduct.InventoryItemID);
             TModelInventoryLevelsApiData::Deactivate(GLevel, QStringLiteral("Shop"));
         },
         [](const TChangedProduct &) -> std::optional<bool> {
             return NodeField(GLevel, QStringLiteral("InventoryLevel"), QStringLiteral("id"))
                 .isNull();
         },
         &qel::KLevelRows, [](const TChangedProduct &AProduct) { return AProduct.InventoryItemID; },
         false},
        {"MediaAdded", "productCreateMedia",
         [](const TChangedProduct &AProduct) {
             // Counted before queuing, because one more medium than this is the proof that the
             // addition was made once.
             GMediaBefore = MediaCount(AProduct.ID);
             TModelProductMediaApiData().AddMediaURL(
                 AProduct.ID, {QStringLiteral("https://images.example.com/shop/lamp.png")});
         },
         [](const TChangedProduct &AProduct) -> std::optional<bool> {
             // Starting from 3 media, 4 is landed and 3 is not landed; 5 would mean the medium was
             // added twice and gives the empty optional.
             const int now = MediaCount(AProduct.ID);
             if (now == GMediaBefore + 1)
                 return true;
             if (now == GMediaBefore)
                 return false;
             return std::nullopt;
         },
         &qel::KMediaRows, [](const TChangedProduct &AProduct) { return AProduct.ID; }, false},
        {"MediaRemoved", "productDeleteMedia",
         [](const TChangedProduct &AProduct) {
             GMediaBefore = MediaCount(AProduct.ID);
             GMedium = FirstMedium(AProduct.ID);
             TModelProductMediaApiData().RemoveMedia(AProduct.ID, {GMedium});
         },
         [](const TChangedProduct &AProduct) -> std::optional<bool> {
             // Both signs must agree. From 3 media, the chosen one gone and 2 left is landed; the
             // chosen one present and 3 left is not landed. Gone with 1 left means another medium
             // went too, and gives the empty optional.
             const int now = MediaCount(AProduct.ID);
             const bool gone =
                 NodeField(GMedium, QStringLiteral("MediaImage"), QStringLiteral("id")).isNull();
             if (gone && now == GMediaBefore - 1)
                 return true;
             if (!gone && now == GMediaBefore)
                 return false;
             return std::nullopt;
         },
         &qel::KMediaRows, [](const TChangedProduct &AProduct) { return AProduct.ID; }, false},
        {"LocationAdded", "inventoryActivate",
         [](const TChangedProduct &AProduct) {
             // Picks the target before the activation, as afterwards the same search would pass
             // over it.
             GLocation = UnstockedLocation(AProduct.InventoryItemID);
             TModelInventoryLevelsApiData::Activate(AProduct.InventoryItemID, GLocation,
                                                    QStringLiteral("Warehouse"));
         },
         [](const TChangedProduct &AProduct) -> std::optional<bool> {
             // Suppose L1, L2 and L3 are active and the item is stocked at L1: Queue picks L2.
             // Once that lands the search gives L3, so the probe is true; if it did not land the
             // search gives L2 again and the probe is false. An empty choice means there was
             // nothing to activate and never counts as landed.
             return !GLocation.isEmpty() &&
                    UnstockedLocation(AProduct.InventoryItemID) != GLocation;
         },
         &qel::KLevelRows, [](const TChangedProduct &AProduct) { return AProduct.InventoryItemID; },
         true},
    };
    return kinds;
}

TEST_P(EmuChangeKinds, AChangeMetByOneFaultLandsOnceOrIsReadBack)
{
    // The parameter is a pair of indexes: first the kind, then the fault.
    const TKind &kind = Kinds().at(size_t(std::get<0>(GetParam())));
    const TFault &fault = cFaults[std::get<1>(GetParam())];
    // Takes the second product listed. If there are fewer, value() gives an empty entry and the
    // assertion on the item's ID stops the test before anything is queued.
    const auto listed = StoreProducts(2).value(1);
    const TChangedProduct product{listed.ID, listed.VariantID, listed.InventoryItemID};
    ASSERT_FALSE(product.InventoryItemID.isEmpty());
    // Armed for a single request and before the change is queued, as the queue may start sending
    // at once.
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(fault.Type), 1, QStringLiteral("/admin/"),
                                 fault.StallMs, QString::fromLatin1(kind.Mutation)));
    kind.Queue(product);
    ASSERT_TRUE(WaitIdle());

    // An unreadable reply to a change that sets values is final; every other fault passes.
    const bool lands = !(kind.SetsValues && QByteArray(fault.Type) == "malformed");
    // An empty optional equals neither expectation, so a change made twice fails here whatever the
    // fault. False is expected for 4 of the 54 pairs: the four kinds that set values, each with
    // the malformed reply.
    EXPECT_EQ(kind.Landed(product), std::optional<bool>(lands))
        << Errors().join(QLatin1Char('\n')).toStdString() << '\n'
        << CallNames().join(QLatin1Char(' ')).toStdString();
    // A deletion's record settles on the main thread, after the queue went idle.
    EXPECT_TRUE(TMainThread::WaitFor(
        [&] {
            // Checked for refused changes as well: a final failure must not leave a record that
            // still looks unconfirmed.
            return qel::TUnconfirmedChanges::Count(Data(), *kind.Table, kind.RecordID(product)) ==
                   0;
        },
        5000));
    // A change that got through after a fault has to do so silently; a refused one is reported
    // exactly once, not once per attempt.
    if (lands)
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
    else
        EXPECT_EQ(Errors().size(), 1);
}

// Combine makes each pair of indexes, 9 kinds by 6 faults, and the ranges exclude their upper end.
// Both limits come from the tables, so a new row needs no change here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EmuChangeKinds,
    ::testing::Combine(::testing::Range(0, int(EmuChangeKinds::Kinds().size())),
                       ::testing::Range(0, int(std::size(cFaults)))),
    [](const auto &AInfo) {
        // The pair (0, 0) becomes ProductTitleServerError, so a failing test names both halves of
        // its case.
        return std::string(EmuChangeKinds::Kinds().at(size_t(std::get<0>(AInfo.param))).Name) +
               cFaults[std::get<1>(AInfo.param)].Name;
    });
} // namespace

// ---- a bulk run -------------------------------------------------------------------------------

namespace {
// A fault on one request of a bulk run: the staged target, the file's upload or the run.
struct TBulkFault
{
    const char *Name;
    const char *Type;
    int StallMs;
    const char *Path;  // under which the fault is armed
    const char *Match; // in the request's body; empty for any
};

// Six rows strike the run, two the staged target and two the file's upload. The upload goes to a
// path of its own, which is how its fault is kept apart from the API requests under /admin/.
const TBulkFault cBulkFaults[] = {
    {"RunServerError", "500", 0, "/admin/", "bulkOperationRunMutation"},
    {"RunDropped", "drop", 0, "/admin/", "bulkOperationRunMutation"},
    {"RunStalled", "stall", 300, "/admin/", "bulkOperationRunMutation"},
    {"RunCutReply", "cut", 0, "/admin/", "bulkOperationRunMutation"},
    {"RunThrottled", "throttled", 0, "/admin/", "bulkOperationRunMutation"},
    {"RunMalformedReply", "malformed", 0, "/admin/", "bulkOperationRunMutation"},
    {"StagedTargetServerError", "500", 0, "/admin/", "stagedUploadsCreate"},
    {"StagedTargetThrottled", "throttled", 0, "/admin/", "stagedUploadsCreate"},
    {"FileUploadServerError", "500", 0, "/__staged/", ""},
    {"FileUploadDropped", "drop", 0, "/__staged/", ""},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TBulkFault. Without it a parameter would be printed as raw bytes.
void PrintTo(const TBulkFault &AFault, std::ostream *AOut)
{
    *AOut << AFault.Name;
}

// A separate fixture type is needed because the parameter here is the fault itself, not a pair of
// indexes.
class EmuBulkRunFaults : public qel::test::EmuMutationTest,
                         public ::testing::WithParamInterface<TBulkFault>
{
};

// Every line adjusts a level by one: run twice, the store would hold two more.
TEST_P(EmuBulkRunFaults, ABulkRunMetByOneFaultLandsExactlyOnce)
{
    const TBulkFault &fault = GetParam();
    const QString item = StoreProducts(1).value(0).InventoryItemID;
    const QString level =
        NodeField(item, QStringLiteral("InventoryItem"),
                  QStringLiteral("inventoryLevels(first: 1) { edges { node { id } } }"))
            [QStringLiteral("inventoryLevels")][QStringLiteral("edges")][0][QStringLiteral("node")]
            [QStringLiteral("id")]
                .toString();
    // Used before and after the run, so both figures are read in the same way; -1 stands for an
    // unreadable level.
    const auto available = [&level] {
        return NodeField(level, QStringLiteral("InventoryLevel"),
                         QStringLiteral("available"))[QStringLiteral("available")]
            .toInt(-1);
    };
    // Read before the fault is armed, so this request cannot use it up.
    const int before = available();
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(fault.Type), 1,
                                 QString::fromLatin1(fault.Path), fault.StallMs,
                                 QString::fromLatin1(fault.Match)));

    auto bulk = FController->CreateItemOf<TMutationBulkOperationRunMutation>();
    bulk->SetMutation(TModelInventoryLevelsApiData::AdjustQuantityDocument());
    // The variables are in JSON Lines form, one object per line and one execution of the mutation
    // for each. There is a single line with a delta of 1, so the level moves by one in total.
    bulk->Vars() = TModelInventoryLevelsApiData::AdjustQuantityVariables(level, 1).toUtf8() + '\n';
    // The controller takes ownership, so bulk must not be used after this.
    ASSERT_TRUE(FController->AddItem(std::move(bulk)));
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(available(), before + 1) << Errors().join(QLatin1Char('\n')).toStdString() << '\n'
                                       << FoldedCallNames().join(QLatin1Char(' ')).toStdString();
    // Unlike in the first suite, no fault is expected to be final here: even the malformed reply
    // to the run must end without an error.
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, EmuBulkRunFaults, ::testing::ValuesIn(cBulkFaults),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
