/*
 * Checks the lookup models, which load vendors, collections, product options and search results
 * from the store, against an emulator that can also be told to fail. A loading test calls Refresh,
 * waits for a state, a callback or a listener code, and then compares the model's data with the
 * answer to a query the test sends itself. Failure tests arm a fault between two loads to see what
 * the model keeps. The last tests free models, or start a second search, while requests are still
 * running, so the fixture drains the thread pool and the main thread's queue before the store
 * layer is torn down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include "Qel.GraphQL.h"
#include "Qel.MainThread.h"
#include "Shopify.API.Types.h"
#include "Shopify.Classes.h"
#include "Shopify.Model.API.QueryProducts.h"
#include "Shopify.Model.Collection.Manual.h"
#include "Shopify.Model.Collection.Products.h"
#include "Shopify.Model.Collection.SortOrder.h"
#include "Shopify.Model.Product.Data.h"
#include "Shopify.Model.Product.Options.h"
#include "StoreCoreFixture.h"
#include "TestTexts.h"

namespace {

// Upper limit for each wait. The waits end as soon as their condition holds, so a passing test
// does not take this long.
const int KWaitMs = 20000;

// The listener codes a model sent, in order.
class TCodeRecorder
{
public:
    // Sender and code are appended together, so the same index in both lists belongs to one
    // message. The message object itself is not kept.
    void OnMsg(void *Sender, TQelMessageID AMsgID, TMessageBase *)
    {
        Senders << Sender;
        Codes << AMsgID;
    }
    QList<void *> Senders;
    QList<int> Codes;
};

// For connections whose node is a plain string, such as productVendors. A node that is an object
// would give an empty string; use NodeOf for those.
QStringList EdgeNodes(const QJsonObject &AConnection)
{
    QStringList result;
    for (const QJsonValue &edge : AConnection.value(QStringLiteral("edges")).toArray())
        result << edge.toObject().value(QStringLiteral("node")).toString();
    return result;
}

// A missing or null "edges" gives an empty array, so loops over the result simply do not run.
// Tests therefore check separately that they have something to compare.
QJsonArray Edges(const QJsonObject &AConnection)
{
    return AConnection.value(QStringLiteral("edges")).toArray();
}

QJsonObject NodeOf(const QJsonValue &AEdge)
{
    return AEdge.toObject().value(QStringLiteral("node")).toObject();
}

// Takes the column's index by field name once and then reads row by row, so the order of the list
// is the row order. Comparing such a list with the store's answer checks count, order and values
// at once.
QStringList ColumnOf(TQelDataSet &ADataSet, const QString &AField)
{
    QStringList result;
    const int field = ADataSet.FieldByName(AField)->Index();
    for (int row = 0; row < ADataSet.RowCount(); ++row)
        result << ADataSet.RowValue(row, field).toString();
    return result;
}

class EmuLookupModels : public qel::test::EmuStoreCoreTest
{
protected:
    void TearDown() override
    {
        // Requests still running would reach a torn-down store layer.
        WaitForPoolIdle();
        qel::test::EmuStoreCoreTest::TearDown();
    }

    // The returned value tells whether the condition came true within the limit. Callers assert on
    // it, since the data is not ready to be read otherwise.
    static bool WaitUntil(const std::function<bool()> &ADone)
    {
        return TMainThread::WaitFor(ADone, KWaitMs);
    }
    static void WaitForPoolIdle()
    {
        // The order matters: a worker may queue its result for the main thread just before it
        // ends. Once no worker is active, the queue is run so that those results are delivered or
        // dropped before the caller goes on.
        TMainThread::WaitFor([] { return TTask::Pool().activeThreadCount() == 0; }, KWaitMs);
        TMainThread::ProcessQueued();
    }

    // The data of a query the test sends itself, with variables.
    static QJsonObject Data(const QString &AQuery, const QJsonObject &AVariables = QJsonObject())
    {
        // Over the store's host, as the program asks, so picture addresses match.
        const QJsonObject reply = Emulator().GraphQL(AQuery, AVariables, true);
        // A non-fatal check, because gtest's ASSERT macros work only in functions returning void.
        // After an error the function goes on and returns whatever "data" held, possibly an empty
        // object.
        EXPECT_FALSE(reply.contains(QStringLiteral("errors")))
            << QJsonDocument(reply).toJson().toStdString();
        return reply.value(QStringLiteral("data")).toObject();
    }

    // The documents the models sent, in order.
    static QStringList SentDocuments()
    {
        // The log keeps a request body as text, so it is parsed a second time to reach the GraphQL
        // document in its "query" member. A body that is not JSON adds an empty string and still
        // counts as a request.
        QStringList result;
        for (const QJsonValue &request : Emulator().Requests(QStringLiteral("/admin/api"))) {
            const QJsonObject body =
                QJsonDocument::fromJson(
                    request.toObject().value(QStringLiteral("body")).toString().toUtf8())
                    .object();
            result << body.value(QStringLiteral("query")).toString();
        }
        return result;
    }

    // The products the store finds for a search text sent as a variable.
    static QStringList SearchIDs(const QString &AText)
    {
        // Here the text travels as a variable and never becomes part of the document, so no
        // quoting is involved. That makes the result a reference for models that write the text
        // into the document.
        QStringList result;
        for (const QJsonValue &edge :
             Edges(Data(QStringLiteral("query($q: String!) { products(first: 50, query: $q) "
                                       "{ edges { node { id } } } }"),
                        QJsonObject{{QStringLiteral("q"), AText}})
                       .value(QStringLiteral("products"))
                       .toObject()))
            result << NodeOf(edge).value(QStringLiteral("id")).toString();
        return result;
    }
    // The cast is to a reference, so an item of another type throws std::bad_cast instead of
    // yielding a null pointer.
    static QStringList ItemIDs(const TModelQueryProducts &AModel)
    {
        QStringList result;
        for (const auto &item : AModel.Items())
            result << dynamic_cast<const TShopifyProduct &>(*item).ID();
        return result;
    }

    // A product of the catalogue with at least two options.
    static QJsonObject ProductWithOptions()
    {
        const QJsonObject data =
            Data(QStringLiteral("{ products(first: 50) { edges { node { id options { id name "
                                "position values } } } } }"));
        // Returns the first match in the store's order. If none is found, the failure is recorded
        // but the test continues with an empty object, whose ID is an empty string.
        for (const QJsonValue &edge : Edges(data.value(QStringLiteral("products")).toObject()))
            if (NodeOf(edge).value(QStringLiteral("options")).toArray().size() >= 2)
                return NodeOf(edge);
        ADD_FAILURE() << "no product with two options";
        return QJsonObject();
    }

    // The custom collection with the most products.
    static QString FullestCustomCollection()
    {
        const QJsonObject data =
            Data(QStringLiteral("{ collections(first: 50, query: \"collection_type:custom\") "
                                "{ edges { node { id productsCount } } } }"));
        // Starting from 0 with a strict comparison skips empty collections and keeps the first one
        // on a tie: counts 3, 7, 7 select the second collection. Without any filled custom
        // collection the ID stays empty and the check below fails.
        QString id;
        int most = 0;
        for (const QJsonValue &edge : Edges(data.value(QStringLiteral("collections")).toObject()))
            if (NodeOf(edge).value(QStringLiteral("productsCount")).toInt() > most) {
                most = NodeOf(edge).value(QStringLiteral("productsCount")).toInt();
                id = NodeOf(edge).value(QStringLiteral("id")).toString();
            }
        EXPECT_GT(most, 0);
        return id;
    }
};

// --- shared models -----------------------------------------------------------------------------

TEST_F(EmuLookupModels, ProductDataHoldsTheShopsVendorsTagsAndTypesAndAnnouncesThem)
{
    TModelProductData model;
    QList<const void *> senders;
    auto subscription = qel::TMessageSubscription::Make<TMessageProductDataRefresh>(
        [&](const void *ASender, const TMessageProductDataRefresh &) { senders << ASender; });

    model.Refresh();
    // The state changes inside Refresh itself, before any reply. This is what lets the second call
    // see that a load is already running.
    EXPECT_EQ(model.State(), TModelState::Working);
    model.Refresh(); // ignored while the first runs
    ASSERT_TRUE(WaitUntil([&] { return model.State() == TModelState::Done; }));

    const QStringList sent = SentDocuments();
    // One document for two Refresh calls shows that the second was dropped, not queued.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first(), TModelProductData::GetQueryText());
    EXPECT_TRUE(sent.first().contains(QStringLiteral("productVendors(first: 250)")));
    // Comparing the whole list checks two things: the refresh was broadcast once, and the sender
    // was this model.
    EXPECT_EQ(senders, QList<const void *>{&model});

    const QJsonObject shop =
        Data(QStringLiteral("{ shop { productVendors(first: 250) { edges { node } } "
                            "productTags(first: 250) { edges { node } } productTypes(first: 250) { "
                            "edges { node } } } }"))
            .value(QStringLiteral("shop"))
            .toObject();
    EXPECT_EQ(model.Vendors(), EdgeNodes(shop.value(QStringLiteral("productVendors")).toObject()));
    EXPECT_EQ(model.ProductTags(), EdgeNodes(shop.value(QStringLiteral("productTags")).toObject()));
    EXPECT_EQ(model.ProductTypes(),
              EdgeNodes(shop.value(QStringLiteral("productTypes")).toObject()));
    // Guards the three comparisons above, which two empty lists would also pass.
    EXPECT_FALSE(model.Vendors().isEmpty());
    EXPECT_FALSE(model.ProductTags().isEmpty());
    EXPECT_FALSE(model.ProductTypes().isEmpty());

    // Setting Empty from outside clears the lists. A failed reload also ends in Empty but keeps
    // them, as the failure test further down shows.
    model.SetState(TModelState::Empty);
    EXPECT_TRUE(model.Vendors().isEmpty());
    EXPECT_TRUE(model.ProductTags().isEmpty());
    EXPECT_TRUE(model.ProductTypes().isEmpty());
}

TEST_F(EmuLookupModels, ManualCollectionsHoldTheCustomCollectionsOnly)
{
    TModelCollectionManual model;
    int announced = 0;
    auto subscription = qel::TMessageSubscription::Make<TMessageCollectionsManualRefresh>(
        [&](const void *ASender, const TMessageCollectionsManualRefresh &) {
            EXPECT_EQ(ASender, &model);
            ++announced;
        });

    model.Refresh();
    EXPECT_EQ(model.State(), TModelState::Working);
    ASSERT_TRUE(WaitUntil([&] { return model.State() == TModelState::Done; }));
    // The broadcast has already been delivered by the time the state is seen as Done.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(SentDocuments(), QStringList{TModelCollectionManual::GetQueryText()});

    const QJsonObject custom =
        Data(QStringLiteral("{ collections(first: 100, query: \"collection_type:custom\") "
                            "{ edges { node { id title } } } }"))
            .value(QStringLiteral("collections"))
            .toObject();
    // Keyed by collection ID with the title as value, so two collections with the same title would
    // both be kept.
    TModelCollectionManual::TManualCollections expected;
    for (const QJsonValue &edge : Edges(custom))
        expected.insert(NodeOf(edge).value(QStringLiteral("id")).toString(),
                        NodeOf(edge).value(QStringLiteral("title")).toString());
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(model.ManualCollections(), expected);

    // The map's values come in the order of their IDs, so they are sorted here. QString's
    // operator< compares code units, which puts "Z" before "a"; the model's array has to follow
    // the same order.
    QStringList titles = expected.values();
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(model.ManualColectionsArray(), titles);
    EXPECT_FALSE(model.ManualColectionsArray().contains(QStringLiteral("On Sale"))); // smart

    const QString id = expected.firstKey();
    const QString title = expected.first();
    EXPECT_EQ(model.GetManualColectionID(title), id);
    // The lookup is case-sensitive. A title that is not found gives an empty string and not an
    // error.
    EXPECT_EQ(model.GetManualColectionID(title.toUpper()), QString());
    EXPECT_EQ(model.GetManualColectionID(QStringLiteral("No such collection")), QString());
}

// One row of the failure test: which model to load and which fault the emulator plays on its
// second load. Name also becomes part of the test's name.
struct TLookupFailureCase
{
    const char *Name;
    bool Collections; // else product data
    const char *Fault;
};

// gtest finds this function by argument lookup and uses it to print the parameter. Without it, a
// failure message would show the struct as raw bytes.
void PrintTo(const TLookupFailureCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuLookupModelsFailure : public EmuLookupModels,
                               public ::testing::WithParamInterface<TLookupFailureCase>
{
};

// A failed reload leaves the loaded data as it was and only returns the state to Empty.
TEST_P(EmuLookupModelsFailure, AFailedLoadReturnsTheModelToEmptyAndKeepsItsData)
{
    // The test works through the base class, which has Refresh and State but not the loaded data.
    // The count function fills that gap, and each branch below binds it to its own model type.
    std::unique_ptr<TModelBase> model;
    std::function<int()> count;
    int announced = 0;
    // Assigned in one of the two branches but declared out here, so that it stays subscribed until
    // the test ends.
    qel::TMessageSubscription subscription;
    if (GetParam().Collections) {
        auto manual = std::make_unique<TModelCollectionManual>();
        // The raw pointer is taken before the unique_ptr is moved. Moving hands over ownership
        // without relocating the object, so the pointer stays valid as long as model lives.
        count = [m = manual.get()] { return int(m->ManualCollections().size()); };
        model = std::move(manual);
        subscription = qel::TMessageSubscription::Make<TMessageCollectionsManualRefresh>(
            [&](const void *, const TMessageCollectionsManualRefresh &) { ++announced; });
    } else {
        auto data = std::make_unique<TModelProductData>();
        count = [d = data.get()] { return int(d->Vendors().size()); };
        model = std::move(data);
        subscription = qel::TMessageSubscription::Make<TMessageProductDataRefresh>(
            [&](const void *, const TMessageProductDataRefresh &) { ++announced; });
    }
    model->Refresh();
    ASSERT_TRUE(WaitUntil([&] { return model->State() == TModelState::Done; }));
    // Remembered before the fault, as the size that must survive the failed reload. It has to be
    // above 0, or lost data could not be told from kept data.
    const int loaded = count();
    ASSERT_GT(loaded, 0);

    // Armed after the first load and for one request, so it hits the second Refresh and leaves the
    // third alone.
    ASSERT_TRUE(
        Emulator().Fault(QString::fromUtf8(GetParam().Fault), 1, QStringLiteral("/admin/")));
    model->Refresh();
    // Seeing Working first proves that the Empty awaited next comes from the failed load and was
    // not there before.
    EXPECT_EQ(model->State(), TModelState::Working);
    ASSERT_TRUE(WaitUntil([&] { return model->State() == TModelState::Empty; }));
    EXPECT_EQ(count(), loaded);
    // Still 1 from the first load: a failed reload is not broadcast. The successful third load
    // raises it to 2.
    EXPECT_EQ(announced, 1);

    // Not stuck: the next refresh loads again.
    model->Refresh();
    ASSERT_TRUE(WaitUntil([&] { return model->State() == TModelState::Done; }));
    EXPECT_EQ(announced, 2);
}

// The last argument turns Name into the test name suffix, which gtest allows to hold only letters,
// digits and underscores and which must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    EmuFaults, EmuLookupModelsFailure,
    ::testing::Values(TLookupFailureCase{"ProductDataServerError", false, "500"},
                      TLookupFailureCase{"ProductDataMalformedReply", false, "malformed"},
                      TLookupFailureCase{"CollectionsServerError", true, "500"},
                      TLookupFailureCase{"CollectionsDroppedConnection", true, "drop"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuLookupModels, SortOrdersAreEightFixedRowsWithoutARequest)
{
    TModelCollectionSortOrder model;
    model.Refresh();
    model.Refresh();
    // No wait is needed here: the rows are fixed in the program, so Refresh fills them before it
    // returns. Calling it twice must still give eight rows and not sixteen.
    EXPECT_EQ(model.State(), TModelState::Done);
    // The reference is used again after SetState, which must therefore empty this same data set
    // and not replace it with another.
    TQelDataSet &data = *model.ViewData();
    EXPECT_EQ(ColumnOf(data, QStringLiteral("sortOrder")),
              qel::Texts({"BEST_SELLING", "ALPHA_ASC", "ALPHA_DESC", "PRICE_DESC", "PRICE_ASC",
                          "CREATED_DESC", "CREATED", "MANUAL"}));
    EXPECT_EQ(ColumnOf(data, QStringLiteral("sort_order_title")),
              qel::Texts({"By best-selling products", "Alphabetically, in ascending order (A - Z)",
                          "Alphabetically, in descending order (Z - A)",
                          "By price, in descending order (highest - lowest)",
                          "By price, in ascending order (lowest - highest)",
                          "By date created, in descending order (newest - oldest)",
                          "By date created, in ascending order (oldest - newest)",
                          "In the order set manually by the merchant"}));
    // Views read the rows through the bind source, so it has to report the same number as the data
    // set.
    EXPECT_EQ(model.BindSourceDB()->rowCount(), 8);
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/")).isEmpty());

    model.SetState(TModelState::Empty);
    EXPECT_EQ(data.RecordCount(), 0);
}

TEST_F(EmuLookupModels, RefreshAllOfTheFactoryLoadsTheSharedModels)
{
    // The three models are requested before RefreshAll, so they already exist when the factory
    // goes through its models.
    TModelFactory factory;
    auto *data = factory.ModelOf<TModelProductData>();
    auto *manual = factory.ModelOf<TModelCollectionManual>();
    auto *orders = factory.ModelOf<TModelCollectionSortOrder>();
    factory.RefreshAll();
    // The sort orders are complete as soon as RefreshAll returns, while the other two models need
    // a reply and are waited for.
    EXPECT_EQ(orders->ViewData()->RecordCount(), 8);
    ASSERT_TRUE(WaitUntil([&] {
        return data->State() == TModelState::Done && manual->State() == TModelState::Done;
    }));
    EXPECT_FALSE(data->Vendors().isEmpty());
    EXPECT_FALSE(manual->ManualCollections().isEmpty());
    // Two models ask the store once each; the sort orders send nothing.
    EXPECT_EQ(SentDocuments().size(), 2);
}

// --- per-view models ---------------------------------------------------------------------------

TEST_F(EmuLookupModels, OptionsOfAProductFillTheTableAndRaiseOnChangeData)
{
    const QJsonObject product = ProductWithOptions();
    TModelProductOptions model;
    int changes = 0;
    model.SetOnChangeData([&](void *ASender) {
        EXPECT_EQ(ASender, &model);
        ++changes;
    });
    model.Refresh({{QStringLiteral("ProductID"), product.value(QStringLiteral("id")).toString()}});
    // The callback count is the signal to wait for, because the table may be read only after the
    // reply has been written into it.
    ASSERT_TRUE(WaitUntil([&] { return changes == 1; }));

    const QJsonArray options = product.value(QStringLiteral("options")).toArray();
    TQelDataSet &table = *model.ViewData();
    ASSERT_EQ(table.RecordCount(), options.size());
    for (int i = 0; i < options.size(); ++i) {
        const QJsonObject option = options.at(i).toObject();
        QStringList values;
        for (const QJsonValue &value : option.value(QStringLiteral("values")).toArray())
            values << value.toString();
        SCOPED_TRACE(option.value(QStringLiteral("name")).toString().toStdString());
        // Columns are read by position: 0 is the ID, 1 the name, 2 the position and 3 the values
        // joined by commas. An option with the values Red and Blue is stored as "Red,Blue", and
        // GetValues returns that same text for its name.
        EXPECT_EQ(table.RowValue(i, 0).toString(), option.value(QStringLiteral("id")).toString());
        EXPECT_EQ(table.RowValue(i, 1).toString(), option.value(QStringLiteral("name")).toString());
        EXPECT_EQ(table.RowValue(i, 2).toInt(), option.value(QStringLiteral("position")).toInt());
        EXPECT_EQ(table.RowValue(i, 3).toString(), values.join(QLatin1Char(',')));
        EXPECT_EQ(model.GetValues(option.value(QStringLiteral("name")).toString()),
                  values.join(QLatin1Char(',')));
    }
    const QString name = options.at(0).toObject().value(QStringLiteral("name")).toString();
    // Option names are matched exactly, so the lower-case form finds nothing. An unknown name
    // gives an empty string as well.
    EXPECT_EQ(model.GetValues(name.toLower()), QString());
    EXPECT_EQ(model.GetValues(QStringLiteral("No such option")), QString());
    EXPECT_EQ(model.ProductID(), product.value(QStringLiteral("id")).toString());
}

TEST_F(EmuLookupModels, OptionsOfALocalProductKeepTheRowsAndSendNothing)
{
    const QJsonObject product = ProductWithOptions();
    TModelProductOptions model;
    int changes = 0;
    model.SetOnChangeData([&](void *) { ++changes; });
    model.Refresh({{QStringLiteral("ProductID"), product.value(QStringLiteral("id")).toString()}});
    ASSERT_TRUE(WaitUntil([&] { return changes == 1; }));
    const int rows = model.ViewData()->RecordCount();
    ASSERT_GT(rows, 0);
    // Drops the query of the helper and the first load from the log, so that the final check
    // covers just the three IDs below.
    Emulator().ClearRequests();

    // None of these is an ID the store could know: one has the newid_ prefix, one is the fixed
    // word mass_editor and one is blank. For each, Refresh returns without sending, and the rows
    // of the earlier product stay.
    for (const char *id : {"newid_1700000000", "mass_editor", "   "}) {
        model.Refresh({{QStringLiteral("ProductID"), QString::fromUtf8(id)}});
        // Nothing will signal the end of a Refresh that does nothing. Waiting for an idle pool
        // gives a request sent by mistake the time to appear in the log or change the rows.
        WaitForPoolIdle();
        EXPECT_EQ(model.ViewData()->RecordCount(), rows) << id;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/")).isEmpty());
}

TEST_F(EmuLookupModels, OptionsWhoseRequestFailsKeepTheRowsAndStillRaiseOnChangeData)
{
    const QJsonObject product = ProductWithOptions();
    TModelProductOptions model;
    int changes = 0;
    model.SetOnChangeData([&](void *) { ++changes; });
    const TModelArgs args{
        {QStringLiteral("ProductID"), product.value(QStringLiteral("id")).toString()}};
    model.Refresh(args);
    ASSERT_TRUE(WaitUntil([&] { return changes == 1; }));
    const int rows = model.ViewData()->RecordCount();

    // Armed after the first load has finished, so the single fault falls on the second Refresh.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("500"), 1, QStringLiteral("/admin/")));
    model.Refresh(args);
    // The callback is raised for a failed request too, so a view waiting for it is not left
    // hanging. The old rows remain readable at that moment.
    ASSERT_TRUE(WaitUntil([&] { return changes == 2; }));
    EXPECT_EQ(model.ViewData()->RecordCount(), rows);
}

TEST_F(EmuLookupModels, CollectionProductsFillTheTableAndSendCode3)
{
    const QString collection = FullestCustomCollection();
    TModelCollectionProducts model;
    TCodeRecorder recorder;
    // Subscribed before Refresh, so that the code for the first load cannot be missed.
    model.Subscribe(TQelMessageListenerEvent(&recorder, &TCodeRecorder::OnMsg));
    model.Refresh({{QStringLiteral("CollectionID"), collection}});
    ASSERT_TRUE(WaitUntil([&] { return !recorder.Codes.isEmpty(); }));
    EXPECT_EQ(recorder.Codes, QList<int>{TModelCollectionProducts::MsgProductsLoaded});
    EXPECT_EQ(recorder.Senders, QList<void *>{&model});
    // Pins the number itself, so that renumbering the constant fails here even though the
    // comparison above would still pass.
    EXPECT_EQ(TModelCollectionProducts::MsgProductsLoaded, 3);

    const QJsonObject expected =
        Data(QStringLiteral(
                 "query($id: ID!) { collection(id: $id) { products(first: 50) "
                 "{ edges { node { id title status "
                 "featuredImage { transformedSrc(maxWidth: 80, maxHeight: 80) } } } } } }"),
             QJsonObject{{QStringLiteral("id"), collection}})
            .value(QStringLiteral("collection"))
            .toObject()
            .value(QStringLiteral("products"))
            .toObject();
    // Four parallel lists, one for each column compared below; index i in each belongs to the same
    // product.
    QStringList ids, titles, statuses, images;
    for (const QJsonValue &edge : Edges(expected)) {
        const QJsonObject node = NodeOf(edge);
        ids << node.value(QStringLiteral("id")).toString();
        titles << node.value(QStringLiteral("title")).toString();
        statuses << node.value(QStringLiteral("status")).toString();
        // A product without a picture has null here. The chained lookups turn that into an empty
        // string, which is also what the table's cell must read as.
        images << node.value(QStringLiteral("featuredImage"))
                      .toObject()
                      .value(QStringLiteral("transformedSrc"))
                      .toString();
    }
    TQelDataSet &table = *model.ViewData();
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_EQ(ColumnOf(table, QStringLiteral("id")), ids);
    EXPECT_EQ(ColumnOf(table, QStringLiteral("title")), titles);
    EXPECT_EQ(ColumnOf(table, QStringLiteral("status")), statuses);
    EXPECT_EQ(ColumnOf(table, QStringLiteral("featuredImage")), images);
    EXPECT_EQ(model.CollectionID(), collection);

    // A failed reload keeps the rows and still tells the listeners.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("502"), 1, QStringLiteral("/admin/")));
    model.Refresh({{QStringLiteral("CollectionID"), collection}});
    // The second code is the only sign that the failed reload is over, so the rows are compared
    // after it. They must equal the list from the first load.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Codes.size() == 2; }));
    EXPECT_EQ(ColumnOf(table, QStringLiteral("id")), ids);
}

TEST_F(EmuLookupModels, ProductSearchHoldsTheProductsFoundWithTheirCollectionAnswer)
{
    const QString collection = FullestCustomCollection();
    const QString search = QStringLiteral("status:active");
    TModelQueryProducts model;
    TCodeRecorder recorder;
    model.Subscribe(TQelMessageListenerEvent(&recorder, &TCodeRecorder::OnMsg));
    // ColID adds the question whether each product found belongs to that collection. It does not
    // narrow the search, so products outside the collection are listed too.
    model.Refresh({{QStringLiteral("QueryArgs"), search}, {QStringLiteral("ColID"), collection}});
    ASSERT_TRUE(WaitUntil([&] { return !recorder.Codes.isEmpty(); }));
    EXPECT_EQ(recorder.Codes, QList<int>{TModelQueryProducts::MsgSearchDone});
    EXPECT_EQ(TModelQueryProducts::MsgSearchDone, 1002);

    // Asks with the same picture size limit and page size, so titles, pictures and flags can be
    // compared item by item in the store's order.
    const QJsonArray expected =
        Edges(Data(QStringLiteral(
                       "query($q: String!, $c: ID!) { products(first: 50, query: $q) "
                       "{ edges { node { id title inCollection(id: $c) "
                       "featuredImage { transformedSrc(maxWidth: 80, maxHeight: 80) } } } } }"),
                   QJsonObject{{QStringLiteral("q"), search}, {QStringLiteral("c"), collection}})
                  .value(QStringLiteral("products"))
                  .toObject());
    ASSERT_EQ(model.Items().Count(), expected.size());
    int inCollection = 0;
    for (int i = 0; i < expected.size(); ++i) {
        const QJsonObject node = NodeOf(expected.at(i));
        // The pointer form of the cast gives null for an item of another type, which the next line
        // turns into a test failure instead of an exception.
        const auto *product = dynamic_cast<const TShopifyProduct *>(model.Items().Items(i));
        ASSERT_NE(product, nullptr);
        EXPECT_EQ(product->ID(), node.value(QStringLiteral("id")).toString());
        EXPECT_EQ(product->Title(), node.value(QStringLiteral("title")).toString());
        EXPECT_EQ(product->InCollection(), node.value(QStringLiteral("inCollection")).toBool());
        EXPECT_EQ(product->FeaturedImageFileName(), node.value(QStringLiteral("featuredImage"))
                                                        .toObject()
                                                        .value(QStringLiteral("transformedSrc"))
                                                        .toString());
        inCollection += product->InCollection() ? 1 : 0;
    }
    // Both limits are needed: some products found are in the collection and some are not, so a
    // flag stuck at one value could not pass.
    EXPECT_GT(inCollection, 0);
    EXPECT_LT(inCollection, expected.size());

    // Without "ColID" the document does not ask; a blank search sends nothing and keeps Items.
    model.Refresh({{QStringLiteral("QueryArgs"), search}});
    ASSERT_TRUE(WaitUntil([&] { return recorder.Codes.size() == 2; }));
    // Looks at the last document, because the first search did ask for inCollection.
    EXPECT_FALSE(SentDocuments().last().contains(QStringLiteral("inCollection")));
    // Taken after the second search, as the state that the blank search must leave untouched: the
    // same items, no new document and no third code.
    const qsizetype found = model.Items().Count();
    const qsizetype sent = SentDocuments().size();
    model.Refresh({{QStringLiteral("QueryArgs"), QStringLiteral("  ")}});
    WaitForPoolIdle();
    EXPECT_EQ(model.Items().Count(), found);
    EXPECT_EQ(SentDocuments().size(), sent);
    EXPECT_EQ(recorder.Codes.size(), 2);
}

TEST_F(EmuLookupModels, ASearchThatFailsLeavesNoItemsAndStillSendsCode1002)
{
    TModelQueryProducts model;
    TCodeRecorder recorder;
    model.Subscribe(TQelMessageListenerEvent(&recorder, &TCodeRecorder::OnMsg));
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("500"), 1, QStringLiteral("/admin/")));
    model.Refresh({{QStringLiteral("QueryArgs"), QStringLiteral("status:active")}});
    // A failed search still sends its code, so a listener waiting for the end of the search is
    // released and finds an empty list.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Codes.size() == 1; }));
    EXPECT_EQ(model.Items().Count(), 0);
}

// One search text for the quoting test. Text is written with C++ escapes and read as UTF-8, so its
// real content is shorter than it looks in the source.
struct TSearchTextCase
{
    const char *Name;
    const char *Text;
};

void PrintTo(const TSearchTextCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuLookupModelsSearchText : public EmuLookupModels,
                                  public ::testing::WithParamInterface<TSearchTextCase>
{
};

// The search text reaches the store as one string value: whatever it holds, the store runs the
// same search as for the text sent as a variable, and the document differs from that of a
// plain text only in that string.
TEST_P(EmuLookupModelsSearchText, TheSearchTextCannotChangeTheDocument)
{
    const QString text = QString::fromUtf8(GetParam().Text);
    TModelQueryProducts model;
    TCodeRecorder recorder;
    model.Subscribe(TQelMessageListenerEvent(&recorder, &TCodeRecorder::OnMsg));
    model.Refresh({{QStringLiteral("QueryArgs"), text}});
    ASSERT_TRUE(WaitUntil([&] { return recorder.Codes.size() == 1; }));

    // A second model searches for a harmless word to supply the reference document. Replacing its
    // quoted word with the quoted form of the tested text must reproduce the first model's
    // document exactly, so nothing outside that string may differ.
    TModelQueryProducts plain;
    plain.Refresh({{QStringLiteral("QueryArgs"), QStringLiteral("plain")}});
    WaitForPoolIdle();
    const QString document = model.GetQueryText();
    EXPECT_EQ(document, plain.GetQueryText().replace(qel::GraphQLQuoted(QStringLiteral("plain")),
                                                     qel::GraphQLQuoted(text)));
    // The tested model had finished before the plain one started, so its document is the first in
    // the log.
    EXPECT_EQ(SentDocuments().first(), document);

    const QStringList expected = SearchIDs(text);
    // Each text has to find something, since two empty results would match even if the store had
    // read the text differently.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(ItemIDs(model), expected);
}

// Each case strains the quoting in its own way. After the C++ escapes, Backslashes holds
// North\wind, with one backslash, and title:\\*, with two. BreakOut holds a quote, closing braces,
// a second operation and a comment sign, which would become GraphQL syntax if the string ended
// early. ControlCharacters has a line feed, a tab, a carriage return and the codes 1 and 31, which
// may not stand raw in a quoted string.
INSTANTIATE_TEST_SUITE_P(
    EmuTexts, EmuLookupModelsSearchText,
    ::testing::Values(TSearchTextCase{"DoubleQuotes", "vendor:\"Northwind Goods\""},
                      TSearchTextCase{"Backslashes", "vendor:\"North\\wind Goods\" OR title:\\\\*"},
                      TSearchTextCase{
                          "BreakOut",
                          "vendor:Northwind* OR \"x\\\") { id } } mutation { productDelete(input: "
                          "{id: \\\"gid://shopify/Product/1\\\"}) { deletedProductId } } #\""},
                      TSearchTextCase{"ControlCharacters", "vendor:Northwind*\n\t\r OR \x01\x1f"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// --- a model freed while its request runs ------------------------------------------------------

TEST_F(EmuLookupModels, ALateReplyNeverReachesARequestOwnerThatIsGone)
{
    // Runs once for each way of handing the result to the main thread, since both have to notice
    // that the owner is gone.
    for (const qel::TLookupHandOver handOver :
         {qel::TLookupHandOver::Queue, qel::TLookupHandOver::Sync}) {
        bool reached = false;
        // Kept on the heap so that the test can destroy it at a chosen moment, here right after
        // the request has started.
        auto requests = std::make_unique<qel::TLookupRequests>();
        // Both callbacks set the flag, so it shows any call back into the test, whether for a
        // result or otherwise. They hold a reference to reached, which outlives the task because
        // of the Wait below.
        ITask task = qel::RunLookupQuery<TShopifyShop>(
            *requests, FConnection, QStringLiteral("{ shop { name } }"), QStringLiteral("shop"),
            handOver, [&](std::unique_ptr<TShopifyShop>, bool) { reached = true; },
            [&] { reached = true; });
        requests.reset();
        // The worker must end although its owner no longer exists. The queue is run afterwards,
        // because a queued hand-over would reach its callback only then.
        ASSERT_TRUE(task->Wait(KWaitMs));
        TMainThread::ProcessQueued();
        EXPECT_FALSE(reached);
    }
    // One request per round: freeing the owner drops the reply but does not take back the request.
    EXPECT_EQ(SentDocuments().size(), 2);
}

TEST_F(EmuLookupModels, ModelsFreedWhileTheirRequestsRunAreLeftAlone)
{
    const QJsonObject product = ProductWithOptions();
    const QString collection = FullestCustomCollection();
    // Removes the two helper queries, so that the count at the end covers the models alone.
    Emulator().ClearRequests();
    {
        // The inner block exists to destroy the five models while their requests may still be
        // running. Nothing in it waits for a reply.
        TModelProductData data;
        TModelCollectionManual manual;
        TModelProductOptions options;
        TModelCollectionProducts products;
        TModelQueryProducts search;
        // This handler belongs to the test and not to the model, so it can report a call made on
        // behalf of a model that has already been destroyed.
        options.SetOnChangeData([](void *) { ADD_FAILURE() << "options of a freed model"; });
        data.Refresh();
        manual.Refresh();
        options.Refresh(
            {{QStringLiteral("ProductID"), product.value(QStringLiteral("id")).toString()}});
        products.Refresh({{QStringLiteral("CollectionID"), collection}});
        search.Refresh({{QStringLiteral("QueryArgs"), QStringLiteral("status:active")}});
    }
    // The late replies are worked off here, after the models are gone. Touching one of them would
    // show up as a crash or as the failure recorded above.
    WaitForPoolIdle();
    // One request from each of the five models, sent even though no model was left to take the
    // reply.
    EXPECT_EQ(SentDocuments().size(), 5);
}

// Two quick searches: only the later one fills the list, whatever order the replies come in.
TEST_F(EmuLookupModels, TwoQuickSearchesNeverMixTheirProducts)
{
    TModelQueryProducts model;
    TCodeRecorder recorder;
    model.Subscribe(TQelMessageListenerEvent(&recorder, &TCodeRecorder::OnMsg));
    // The second Refresh follows without a wait. Unlike the product data model, this one does not
    // ignore a call made while a search runs.
    model.Refresh({{QStringLiteral("QueryArgs"), QStringLiteral("status:active")}});
    model.Refresh({{QStringLiteral("QueryArgs"), QStringLiteral("vendor:\"Northwind Goods\"")}});
    // Each search sends its code, the outdated one too. Waiting for two means that both replies
    // have been handled before the items are read.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Codes.size() == 2; }));

    const QStringList expected = SearchIDs(QStringLiteral("vendor:\"Northwind Goods\""));
    ASSERT_FALSE(expected.isEmpty());
    // The two searches must find different products, otherwise the comparison below could not tell
    // which of them filled the list.
    EXPECT_NE(expected, SearchIDs(QStringLiteral("status:active")));
    // Compares the whole list in order, so a product left over from the first search, or one added
    // twice, would fail it.
    EXPECT_EQ(ItemIDs(model), expected);
}

} // namespace
