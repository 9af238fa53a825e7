// The store emulator as the program's HTTP layer meets it: through libcurl, over HTTPS with
// the test CA and the ".shop.localhost:PORT" admin domain, and over plain HTTP.
//
// The fixture (qel::StoreEmulatorTest) starts one emulator per test suite and resets its
// catalogue before every test; CTest runs every test in its own process, so each run gets its
// own emulator on free ports and the tests can run in parallel.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>

#include <ostream>

#include "StoreEmulator.h"

namespace {
// Not a multiple of the page size of 25, so paging ends on a short page (25 + 25 + 10), yet small
// enough for a single first: 100 query.
constexpr int kProducts = 60;
constexpr int kSeed = 5;

// Qt turns a missing key into an empty object at each step, so a reply without cost data makes the
// caller's comparison fail instead of crashing.
QJsonObject Cost(const QJsonObject &AReply)
{
    return AReply.value(QStringLiteral("extensions"))
        .toObject()
        .value(QStringLiteral("cost"))
        .toObject();
}

// Points left in the bucket as this reply reports them; 0 when the reply carries no throttle
// status.
int Available(const QJsonObject &AReply)
{
    return Cost(AReply)
        .value(QStringLiteral("throttleStatus"))
        .toObject()
        .value(QStringLiteral("currentlyAvailable"))
        .toInt();
}

// Expects "errors" to be an array of objects. An empty or missing array gives an empty string,
// because QJsonArray::at returns an undefined value when out of range.
QString FirstError(const QJsonObject &AReply)
{
    return AReply.value(QStringLiteral("errors"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("message"))
        .toString();
}

// Shares one emulator among its tests through a static pointer, which the static helpers need as
// they have no fixture instance. Tests that change the bucket, the catalogue or the request log
// set up what they rely on themselves.
class EmuStoreEmulator : public qel::StoreEmulatorTest
{
protected:
    // GoogleTest calls this once per suite, and again for the derived fault suite, which inherits
    // it. Emu can be taken only after StartSuite, since the emulator does not exist before.
    static void SetUpTestSuite()
    {
        qel::StoreEmulatorOptions options;
        options.Products = kProducts;
        options.Seed = kSeed;
        options.ExtraArguments = {QStringLiteral("--bulk-delay-ms"), QStringLiteral("100")};
        StartSuite(options);
        Emu = &Emulator();
    }

    // Polls currentBulkOperation until it has finished; its id, status and url.
    static QJsonObject WaitBulk(const QString &AType)
    {
        // At most 200 polls with 25 ms between them, so about 5 seconds plus the time of the
        // requests. FAILED ends the loop too, which lets the caller's status check fail at once.
        // On a timeout the result is an empty object, whose status is an empty string and so
        // matches neither end state.
        for (int i = 0; i < 200; ++i) {
            const QJsonObject op =
                Emu->GraphQL(
                       QStringLiteral("query { currentBulkOperation(type: %1) { id status url } }")
                           .arg(AType))
                    .value(QStringLiteral("data"))
                    .toObject()
                    .value(QStringLiteral("currentBulkOperation"))
                    .toObject();
            const QString status = op.value(QStringLiteral("status")).toString();
            if (status == QStringLiteral("COMPLETED") || status == QStringLiteral("FAILED"))
                return op;
            QThread::msleep(25);
        }
        return {};
    }

    // Uses EXPECT because GoogleTest's ASSERT macros need a function that returns void. After a
    // wrong status the body is still returned, and the caller's own checks go on.
    static QByteArray Download(const QString &AUrl)
    {
        qel::TestHttpRequest req;
        req.Url = AUrl;
        req.CAFile = Emu->CAFile();
        const qel::TestHttpReply reply = qel::TestHttp(req);
        EXPECT_EQ(reply.Status, 200) << AUrl.toStdString();
        return reply.Body;
    }

    static inline qel::StoreEmulator *Emu = nullptr;
};

TEST_F(EmuStoreEmulator, WrongTokenGetsThe401Reply)
{
    // Built by hand instead of through Emu->GraphQL, so that the request can carry a wrong token.
    qel::TestHttpRequest req;
    req.Method = "POST";
    req.Url = Emu->GraphQLUrl();
    req.CAFile = Emu->CAFile();
    req.Body = R"({"query":"{ shop { name } }"})";
    req.Headers = {{"Content-Type", "application/json"},
                   {"X-Shopify-Access-Token", "shpat_not_the_token"}};
    const qel::TestHttpReply reply = qel::TestHttp(req);
    EXPECT_EQ(reply.Status, 401);
    // Here "errors" is a plain string and not an array, so FirstError would find nothing in it.
    EXPECT_EQ(
        QJsonDocument::fromJson(reply.Body).object().value(QStringLiteral("errors")).toString(),
        QStringLiteral(
            "[API] Invalid API key or access token (unrecognized login or wrong password)"));
}

TEST_F(EmuStoreEmulator, ConnectionTestQueryAnswersTheShopOverHttps)
{
    ASSERT_TRUE(Emu->AdminDomain().startsWith(QStringLiteral(".shop.localhost:")));
    // Puts the address together from store name and admin domain and compares it with the
    // emulator's own, so the two cannot drift apart unnoticed.
    const QString url = QStringLiteral("https://") + Emu->StoreName() + Emu->AdminDomain() +
                        QStringLiteral("/admin/api/2023-04/graphql.json");
    EXPECT_EQ(url, Emu->GraphQLUrl());
    qel::TestHttpReply reply;
    const QJsonObject r = Emu->GraphQL(
        QStringLiteral("query { shop { id name email url currencyCode domains { id host url } } }"),
        {}, true, &reply);
    // Looked at before the status, so that a failed connection or certificate check is reported
    // with its own text.
    ASSERT_TRUE(reply.Error.isEmpty()) << reply.Error.toStdString();
    EXPECT_EQ(reply.Status, 200);
    const QJsonObject shop =
        r.value(QStringLiteral("data")).toObject().value(QStringLiteral("shop")).toObject();
    EXPECT_EQ(shop.value(QStringLiteral("name")).toString(), QStringLiteral("Tillora Demo Store"));
    EXPECT_FALSE(shop.value(QStringLiteral("email")).toString().isEmpty());
    EXPECT_EQ(Cost(r)
                  .value(QStringLiteral("throttleStatus"))
                  .toObject()
                  .value(QStringLiteral("maximumAvailable"))
                  .toInt(),
              1000);
}

TEST_F(EmuStoreEmulator, PagingWithCursorsReachesEveryProductOnce)
{
    QSet<QString> seen;
    int rows = 0;
    QString after;
    // The 60 products need three pages of 25. The limit of ten keeps the test from looping forever
    // should hasNextPage stay true.
    for (int page = 0; page < 10; ++page) {
        QJsonObject vars;
        // The first request leaves the nullable variable out, which starts the listing at its
        // beginning.
        if (!after.isEmpty())
            vars.insert(QStringLiteral("after"), after);
        const QJsonObject conn =
            Emu->GraphQL(QStringLiteral("query($after: String) { products(first: 25, after: "
                                        "$after) { pageInfo { hasNextPage hasPreviousPage } "
                                        "edges { cursor node { id title } } } }"),
                         vars)
                .value(QStringLiteral("data"))
                .toObject()
                .value(QStringLiteral("products"))
                .toObject();
        const QJsonArray edges = conn.value(QStringLiteral("edges")).toArray();
        for (const auto &e : edges) {
            seen.insert(e.toObject()
                            .value(QStringLiteral("node"))
                            .toObject()
                            .value(QStringLiteral("id"))
                            .toString());
            ++rows;
        }
        if (!conn.value(QStringLiteral("pageInfo"))
                 .toObject()
                 .value(QStringLiteral("hasNextPage"))
                 .toBool())
            break;
        // The last cursor of this page is where the next page continues.
        after = edges.last().toObject().value(QStringLiteral("cursor")).toString();
    }
    // Both counts are needed: rows alone would miss a product that came twice in place of another,
    // and the set alone would miss repeated rows.
    EXPECT_EQ(rows, kProducts);
    EXPECT_EQ(seen.size(), kProducts);
}

TEST_F(EmuStoreEmulator, CostlyQueryDrainsTheBucketAndPointsComeBack)
{
    const QString costly =
        QStringLiteral("{ products(first: 90) { edges { node { id } } } }"); // 92 points
    // With 100 points in the bucket the first query can pay its 92, and a second one straight
    // after it cannot.
    ASSERT_TRUE(Emu->SetBucket(100));
    const QJsonObject first = Emu->GraphQL(costly);
    EXPECT_FALSE(first.contains(QStringLiteral("errors")));
    EXPECT_EQ(Cost(first).value(QStringLiteral("requestedQueryCost")).toInt(), 92);

    const QJsonObject throttled = Emu->GraphQL(costly);
    EXPECT_EQ(FirstError(throttled), QStringLiteral("Throttled"));
    EXPECT_EQ(throttled.value(QStringLiteral("errors"))
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QStringLiteral("extensions"))
                  .toObject()
                  .value(QStringLiteral("code"))
                  .toString(),
              QStringLiteral("THROTTLED"));
    // The key has to be present with a JSON null; a missing key would be undefined, for which
    // isNull is false.
    EXPECT_TRUE(Cost(throttled).value(QStringLiteral("actualQueryCost")).isNull());
    EXPECT_FALSE(throttled.contains(QStringLiteral("data")));

    // This query has to be refused as well, since one that was paid for would lower the second
    // reading. At 50 points a second, 400 ms bring back about 20 points; the bounds of 10 and 40
    // leave room for rounding and a slow machine.
    const int before = Available(throttled);
    QThread::msleep(400); // 50 points a second
    const int after = Available(Emu->GraphQL(costly));
    EXPECT_GE(after - before, 10);
    EXPECT_LE(after - before, 40);
}

TEST_F(EmuStoreEmulator, BulkQueryYieldsJsonLinesOfTheCatalogue)
{
    // The inner query travels as a GraphQL block string in triple quotes, so it needs no escaping
    // of its own within the mutation.
    const QJsonObject run = Emu->GraphQL(QStringLiteral(
        "mutation { bulkOperationRunQuery(query: \"\"\"{ products(first: 100) { pageInfo { "
        "hasNextPage } "
        "edges { cursor node { id title variants { edges { node { id price } } } } } } }\"\"\") "
        "{ bulkOperation { id status } userErrors { field message } } }"));
    const QJsonObject payload = run.value(QStringLiteral("data"))
                                    .toObject()
                                    .value(QStringLiteral("bulkOperationRunQuery"))
                                    .toObject();
    ASSERT_TRUE(payload.value(QStringLiteral("userErrors")).toArray().isEmpty());
    // The reply only confirms that the operation exists; its result has to be polled for.
    EXPECT_EQ(payload.value(QStringLiteral("bulkOperation"))
                  .toObject()
                  .value(QStringLiteral("status"))
                  .toString(),
              QStringLiteral("CREATED"));

    const QJsonObject op = WaitBulk(QStringLiteral("QUERY"));
    ASSERT_EQ(op.value(QStringLiteral("status")).toString(), QStringLiteral("COMPLETED"));
    // The final newline is trimmed first, or split would add an empty last line that counts as a
    // product with an empty id.
    const QList<QByteArray> lines =
        Download(op.value(QStringLiteral("url")).toString()).trimmed().split('\n');
    QSet<QString> products;
    int variants = 0;
    for (const QByteArray &line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // Nested connections are flattened in the result: a variant has its own line and names its
        // product in __parentId. Looking the parent up in what was read so far also checks the
        // order, product before variant.
        if (o.contains(QStringLiteral("__parentId"))) {
            ++variants;
            EXPECT_TRUE(products.contains(o.value(QStringLiteral("__parentId")).toString()));
        } else {
            products.insert(o.value(QStringLiteral("id")).toString());
            EXPECT_FALSE(o.contains(QStringLiteral("variants")));
        }
    }
    EXPECT_EQ(products.size(), kProducts);
    // The number of variants per product is left open; the total must only reach the number of
    // products.
    EXPECT_GE(variants, kProducts);
}

// Follows the whole chain: ask for an upload target, post the variables file there, start the
// mutation with the returned key, wait for it, then read the products back.
TEST_F(EmuStoreEmulator, StagedUploadThenBulkMutationChangesTheProducts)
{
    // The input is declared as a list but sent as a single object, which GraphQL's input rules
    // accept as a list of one.
    const QJsonObject staged = Emu->GraphQL(
        QStringLiteral("mutation stagedUploadsCreate($input: [StagedUploadInput!]!) { "
                       "stagedUploadsCreate(input: $input) "
                       "{ stagedTargets { resourceUrl url parameters { name value } } userErrors { "
                       "field message } } }"),
        QJsonObject{
            {QStringLiteral("input"),
             QJsonObject{
                 {QStringLiteral("filename"), QStringLiteral("bulk_mutation_vars.json")},
                 {QStringLiteral("httpMethod"), QStringLiteral("POST")},
                 {QStringLiteral("mimeType"), QStringLiteral("text/json")},
                 {QStringLiteral("resource"), QStringLiteral("BULK_MUTATION_VARIABLES")}}}});
    const QJsonObject target = staged.value(QStringLiteral("data"))
                                   .toObject()
                                   .value(QStringLiteral("stagedUploadsCreate"))
                                   .toObject()
                                   .value(QStringLiteral("stagedTargets"))
                                   .toArray()
                                   .at(0)
                                   .toObject();
    // Without a target address the upload below would have nowhere to go, so the test ends here.
    ASSERT_FALSE(target.value(QStringLiteral("url")).toString().isEmpty());

    const QJsonArray edges =
        Emu->GraphQL(QStringLiteral("{ products(first: 3) { edges { node { id } } } }"))
            .value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("products"))
            .toObject()
            .value(QStringLiteral("edges"))
            .toArray();
    QByteArray jsonl;
    QJsonArray ids;
    for (const auto &e : edges) {
        const QString id = e.toObject()
                               .value(QStringLiteral("node"))
                               .toObject()
                               .value(QStringLiteral("id"))
                               .toString();
        ids.append(id);
        // One line holds the variables for one run of the mutation, such as
        // {"input":{"id":"...","vendor":"Mass Vendor"}}, and "input" must match its $input
        // variable. Compact output matters, because indented JSON would spread one object over
        // several lines.
        jsonl += QJsonDocument(QJsonObject{{QStringLiteral("input"),
                                            QJsonObject{{QStringLiteral("id"), id},
                                                        {QStringLiteral("vendor"),
                                                         QStringLiteral("Mass Vendor")}}}})
                     .toJson(QJsonDocument::Compact) +
                 '\n';
    }
    qel::TestHttpRequest upload;
    upload.Method = "POST";
    upload.Url = target.value(QStringLiteral("url")).toString();
    upload.CAFile = Emu->CAFile();
    QString key;
    // The parameters handed out with the target go back unchanged as form fields. The one named
    // "key" is kept as well, because the bulk mutation finds the uploaded file by it.
    for (const auto &p : target.value(QStringLiteral("parameters")).toArray()) {
        const QJsonObject o = p.toObject();
        upload.FormFields.append({o.value(QStringLiteral("name")).toString().toUtf8(),
                                  o.value(QStringLiteral("value")).toString().toUtf8()});
        if (o.value(QStringLiteral("name")).toString() == QStringLiteral("key"))
            key = o.value(QStringLiteral("value")).toString();
    }
    upload.FormFileField = "file";
    upload.FormFileName = "bulk_mutation_vars.json";
    upload.FormFileType = "text/json";
    upload.FormFileData = jsonl;
    EXPECT_EQ(qel::TestHttp(upload).Status, 201);

    // The mutation to repeat is passed as text in a variable, and stagedUploadPath takes the key,
    // not the upload address.
    const QJsonObject run = Emu->GraphQL(
        QStringLiteral(
            "mutation bulkOperationRunMutation($mutation: String!, $stagedUploadPath: String!) { "
            "bulkOperationRunMutation(mutation: $mutation, stagedUploadPath: $stagedUploadPath) "
            "{ bulkOperation { id url status } userErrors { field message } } }"),
        QJsonObject{
            {QStringLiteral("mutation"),
             QStringLiteral("mutation productUpdate($input: ProductInput!) { productUpdate(input: "
                            "$input) { product { id } userErrors { field message } } }")},
            {QStringLiteral("stagedUploadPath"), key}});
    ASSERT_TRUE(run.value(QStringLiteral("data"))
                    .toObject()
                    .value(QStringLiteral("bulkOperationRunMutation"))
                    .toObject()
                    .value(QStringLiteral("userErrors"))
                    .toArray()
                    .isEmpty());
    const QJsonObject op = WaitBulk(QStringLiteral("MUTATION"));
    ASSERT_EQ(op.value(QStringLiteral("status")).toString(), QStringLiteral("COMPLETED"));
    // Three input lines must give three result lines.
    EXPECT_EQ(Download(op.value(QStringLiteral("url")).toString()).trimmed().split('\n').size(), 3);

    // Reads the vendor from the catalogue itself, since a completed operation alone does not prove
    // that the products changed.
    const QJsonArray nodes =
        Emu->GraphQL(QStringLiteral(
                         "query($ids: [ID!]!) { nodes(ids: $ids) { ... on Product { vendor } } }"),
                     QJsonObject{{QStringLiteral("ids"), ids}})
            .value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("nodes"))
            .toArray();
    // Must stop the test on a mismatch: with an empty array the loop below would check nothing and
    // pass.
    ASSERT_EQ(nodes.size(), 3);
    for (const auto &n : nodes)
        EXPECT_EQ(n.toObject().value(QStringLiteral("vendor")).toString(),
                  QStringLiteral("Mass Vendor"));
}

// The price belongs to a variant, so asking a product for it is an error in the document itself.
// The whole query is refused, which is why the reply has no "data" at all, though it still states
// a cost.
TEST_F(EmuStoreEmulator, InvalidDocumentGetsTheRealValidationError)
{
    const QJsonObject r =
        Emu->GraphQL(QStringLiteral("{ products(first: 1) { edges { node { price } } } }"));
    EXPECT_FALSE(r.contains(QStringLiteral("data")));
    EXPECT_EQ(FirstError(r), QStringLiteral("Field 'price' doesn't exist on type 'Product'"));
    EXPECT_EQ(r.value(QStringLiteral("errors"))
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QStringLiteral("extensions"))
                  .toObject()
                  .value(QStringLiteral("code"))
                  .toString(),
              QStringLiteral("undefinedField"));
    EXPECT_TRUE(Cost(r).contains(QStringLiteral("requestedQueryCost")));

    // A valid field can be refused too: a connection needs a page size.
    const QJsonObject noFirst =
        Emu->GraphQL(QStringLiteral("{ products { edges { node { id } } } }"));
    EXPECT_EQ(FirstError(noFirst), QStringLiteral("you must provide one of first or last"));
}

TEST_F(EmuStoreEmulator, RequestsAreRecordedWithoutTheToken)
{
    // Earlier requests under /admin/ would spoil the exact count below.
    ASSERT_TRUE(Emu->ClearRequests());
    Emu->GraphQL(QStringLiteral("{ shop { name } }"));
    const QJsonArray recorded = Emu->Requests(QStringLiteral("/admin/"));
    ASSERT_EQ(recorded.size(), 1);
    const QJsonObject r = recorded.at(0).toObject();
    EXPECT_EQ(r.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    // The record keeps the headers, but the access token must not be among them.
    EXPECT_FALSE(r.value(QStringLiteral("headers"))
                     .toObject()
                     .contains(QStringLiteral("x-shopify-access-token")));
}

// One fault and what the client should see of it. Status, body and transfer error are separate
// because they vary independently: a stalled reply has status 200 and still fails as a transfer.
struct FaultCase
{
    const char *Name;
    // Handed to the emulator as the kind of fault, and compared below to pick out the throttled
    // case.
    const char *Type;
    long Status;        // expected HTTP status; 0 when no reply is expected
    bool JsonBody;      // the body parses as a JSON object
    bool TransferError; // libcurl reports a failed transfer
};

void PrintTo(const FaultCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuStoreEmulatorFaults : public EmuStoreEmulator,
                               public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(EmuStoreEmulatorFaults, HappensForTheNextRequestOnly)
{
    const FaultCase &c = GetParam();
    // Arms the fault for a single request whose path matches /admin/, so the query at the end of
    // the test must get through.
    ASSERT_TRUE(Emu->Fault(QString::fromLatin1(c.Type), 1, QStringLiteral("/admin/"), 300));
    qel::TestHttpRequest req;
    req.Method = "POST";
    req.Url = Emu->HttpGraphQLUrl();
    req.Body = R"({"query":"{ shop { name } }"})";
    req.Headers = {{"Content-Type", "application/json"},
                   {"X-Shopify-Access-Token", Emu->Token().toUtf8()}};
    // Bounds the request, so that a reply that does not finish cannot hang the test.
    req.TimeoutMs = 5000;
    const qel::TestHttpReply reply = qel::TestHttp(req);
    EXPECT_EQ(reply.Status, c.Status) << reply.Error.toStdString();
    // An empty or broken body parses to a null document, which is not an object, so one check
    // covers both.
    EXPECT_EQ(QJsonDocument::fromJson(reply.Body).isObject(), c.JsonBody);
    EXPECT_EQ(!reply.Error.isEmpty(), c.TransferError) << reply.Error.toStdString();
    // Throttling arrives with status 200, so only the error text in the body tells it from a
    // normal reply.
    if (QByteArray(c.Type) == "throttled") {
        EXPECT_EQ(FirstError(QJsonDocument::fromJson(reply.Body).object()),
                  QStringLiteral("Throttled"));
    }

    // Goes to the same /admin/ path; a normal answer shows that the fault was used up and that the
    // emulator survived it.
    const QJsonObject next = Emu->GraphQL(QStringLiteral("{ shop { name } }"));
    EXPECT_EQ(next.value(QStringLiteral("data"))
                  .toObject()
                  .value(QStringLiteral("shop"))
                  .toObject()
                  .value(QStringLiteral("name"))
                  .toString(),
              QStringLiteral("Tillora Demo Store"));
}

// MalformedJson and Stall both report 200: the first is a complete transfer with an unreadable
// body, the second an incomplete one. DroppedConnection has status 0, as no reply arrives.
INSTANTIATE_TEST_SUITE_P(
    Emu, EmuStoreEmulatorFaults,
    ::testing::Values(FaultCase{"Http500", "500", 500, false, false},
                      FaultCase{"Http502", "502", 502, false, false},
                      FaultCase{"MalformedJson", "malformed", 200, false, false},
                      FaultCase{"Throttled", "throttled", 200, true, false},
                      FaultCase{"DroppedConnection", "drop", 0, false, true},
                      FaultCase{"Stall", "stall", 200, false, true}),
    [](const ::testing::TestParamInfo<FaultCase> &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
