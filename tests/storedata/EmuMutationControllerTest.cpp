/*
 * Drives the mutation controller against an emulated store and checks what the store received,
 * which events fired and which errors were reported. Most tests follow one path: create an item,
 * set its document, variables and events, move it into the controller with AddItem, wait with
 * WaitIdle, then compare recorded calls with the values the events captured. Events write to
 * locals of the test body, so a test has to wait for idle or destroy the controller before those
 * locals go out of scope. Bulk tests also follow the broadcast bulk count and the result file, and
 * the shutdown suite destroys the controller while work is still pending.
 */
#include <atomic>
#include <thread>

#include <QSqlRecord>

#include <gtest/gtest.h>

#include "MutationTestFixture.h"
#include "Qel.HttpClient.h"
#include "Qel.Messaging.h"
#include "Shopify.Classes.h"
#include "Shopify.Model.API.Product.h"
#include "TestTexts.h"

namespace {
using qel::Texts;
using qel::test::TRecordedCall;

const QString cTitleUpdate = QStringLiteral(
    "mutation productUpdate($input: ProductInput!) { productUpdate(input: $input) { product { id "
    "title } userErrors { field message } } }");

// Compact form puts the whole object on one line, since line breaks inside strings are escaped.
// QueueTitles depends on this: it adds one '\n' per object to build a file with one JSON object
// per line.
QString Vars(const QJsonObject &AObject)
{
    return QString::fromUtf8(QJsonDocument(AObject).toJson(QJsonDocument::Compact));
}

// Gives {"input":{"id":AID,"title":ATitle}}, the shape that the $input variable of cTitleUpdate
// expects. A null ATitle is written as an empty string, which one of the refusal tests uses as a
// blank title.
QString TitleVars(const QString &AID, const QString &ATitle)
{
    return Vars({{QStringLiteral("input"),
                  QJsonObject{{QStringLiteral("id"), AID}, {QStringLiteral("title"), ATitle}}}});
}

// Records every broadcast bulk count.
class TBulkCounts
{
public:
    TBulkCounts()
        : FSubscription(qel::TMessageSubscription::Make<TMessageBulkChanged>(
              [this](const void *, const TMessageBulkChanged &AMessage) {
                  // The lock pairs with the one in Values(), so a broadcast from another thread
                  // cannot change the list while the test copies it.
                  std::lock_guard lock(FLock);
                  FValues << AMessage.Value();
              }))
    {
    }
    QList<int> Values()
    {
        std::lock_guard lock(FLock);
        return FValues;
    }

private:
    std::mutex FLock;
    QList<int> FValues;
    // Declared last so that it is built after the mutex and the list its handler uses, and
    // destroyed before them. Moving it up would let a message reach members that do not exist yet
    // or no longer do.
    qel::TMessageSubscription FSubscription;
};

class EmuMutationController : public qel::test::EmuMutationTest
{
protected:
    // Returns an item that is ready to queue but still owned by the caller. Events and checks have
    // to be set before it is moved into AddItem, because the caller's pointer is empty afterwards.
    std::unique_ptr<TMutationItem> TitleItem(const QString &AID, const QString &ATitle)
    {
        auto item = FController->CreateItem();
        item->SetMutationName(QStringLiteral("productUpdate"));
        item->SetID(AID);
        item->SetInputQuery(cTitleUpdate);
        item->SetInputVariable(TitleVars(AID, ATitle));
        return item;
    }
};

// Order is proven twice: by the IDs in the order of the finish events, and by the titles in the
// order the store recorded them.
TEST_F(EmuMutationController, MutationsReachTheStoreOneAtATimeInQueueOrder)
{
    const auto products = StoreProducts(3);
    ASSERT_EQ(products.size(), 3);
    // Drops what the setup recorded, so the call counts below start from zero.
    Emulator().ClearRequests();

    QStringList finished;
    QList<int> sentAtFinish;
    const QStringList titles = Texts({"First", "Second", "Third"});
    for (int i = 0; i < 3; ++i) {
        auto item = TitleItem(products[i].ID, titles[i]);
        // The index is captured by value because the event runs after the loop has moved on, while
        // the lists are captured by reference and outlive the wait. ASSERT_NE leaves only this
        // lambda, so a payload of the wrong type also shows up later as a missing entry in
        // finished.
        item->SetOnFinish([&, i](TShopifyMutation *ASender, TShopifyPayload *APayload) {
            EXPECT_TRUE(TMainThread::IsMainThread());
            auto *payload = dynamic_cast<TShopifyProductUpdatePayload *>(APayload);
            ASSERT_NE(payload, nullptr);
            EXPECT_EQ(payload->Product().Title(), titles[i]);
            finished << ASender->ID();
            // The next one is sent only after this event.
            sentAtFinish << int(CallsOf(QStringLiteral("productUpdate")).size());
        });
        ASSERT_TRUE(FController->AddItem(std::move(item)));
    }
    EXPECT_TRUE(FController->IsWorking());
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(finished, QStringList({products[0].ID, products[1].ID, products[2].ID}));
    // Each finish sees only its own send and the earlier ones: 1, then 2, then 3. If the items
    // were sent without waiting for each other, the first finish could already count 2 or 3.
    EXPECT_EQ(sentAtFinish, QList<int>({1, 2, 3}));
    QStringList sentTitles;
    for (const TRecordedCall &call : CallsOf(QStringLiteral("productUpdate")))
        sentTitles << call.Variables[QStringLiteral("input")][QStringLiteral("title")].toString();
    EXPECT_EQ(sentTitles, titles);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

struct TErrorCase
{
    const char *Name;
    const char *MutationName;
    const char *Query;
    const char *Variables;
    const char *Error; // the whole error text; empty: no error
};

// Two user errors of one reply are expected as a single text joined with "\r\n", not as two
// errors. PRODUCT in the last case is a placeholder that the test replaces with the ID of an
// existing product.
const TErrorCase cErrorCases[] = {
    {"TwoUserErrorsAreOneText", "productCreate",
     "mutation productCreate($input: ProductInput!) { productCreate(input: $input) { product { "
     "id } userErrors { field message } } }",
     R"({"input": {"id": "gid://shopify/Product/1", "title": ""}})",
     "Title can't be blank\r\nCannot specify an ID when creating a product"},
    {"RejectedDocument", "productUpdate",
     "mutation productUpdate($input: ProductInput!) { productUpdate(input: $input) { product { "
     "price } } }",
     R"({"input": {"id": "gid://shopify/Product/1"}})",
     "Field 'price' doesn't exist on type 'Product'"},
    {"UnregisteredNameRunsWithUserErrors", "tagsAdd",
     "mutation tagsAdd($id: ID!, $tags: [String!]!) { tagsAdd(id: $id, tags: $tags) { userErrors "
     "{ field message } } }",
     R"({"id": "PRODUCT", "tags": ["x"]})", ""},
};

class EmuMutationErrors : public EmuMutationController,
                          public ::testing::WithParamInterface<TErrorCase>
{
};

// The same list is expected from the item's own error event and from the fixture's Errors(), so a
// text that is reported twice, or to only one of them, fails. The finish event has to come in all
// three cases, even when the store rejects the document.
TEST_P(EmuMutationErrors, ErrorsReachBothErrorEventsAndTheItemStillFinishes)
{
    const TErrorCase &c = GetParam();
    const QString id = StoreProducts(1).value(0).ID;
    auto item = FController->CreateItem();
    item->SetMutationName(QString::fromUtf8(c.MutationName));
    item->SetInputQuery(QString::fromUtf8(c.Query));
    item->SetInputVariable(QString::fromUtf8(c.Variables).replace(QStringLiteral("PRODUCT"), id));
    QStringList itemErrors;
    item->SetOnError([&](TShopifyMutation *, const QString &AMessage) { itemErrors << AMessage; });
    bool finished = false;
    bool userErrorsPayload = false;
    item->SetOnFinish([&](TShopifyMutation *, TShopifyPayload *APayload) {
        finished = true;
        // dynamic_cast gives null both for a null payload and for another payload type, so the
        // flag stays false in either case.
        userErrorsPayload = dynamic_cast<TShopifyUserErrorsPayload *>(APayload) != nullptr;
    });
    ASSERT_TRUE(FController->AddItem(std::move(item)));
    ASSERT_TRUE(WaitIdle());

    EXPECT_TRUE(finished);
    EXPECT_TRUE(userErrorsPayload);
    // Looks at the first character: an empty Error means an empty list. A list holding one empty
    // string would not compare equal to "no errors".
    const QStringList expected = *c.Error ? QStringList{QString::fromUtf8(c.Error)} : QStringList();
    EXPECT_EQ(itemErrors, expected);
    EXPECT_EQ(Errors(), expected);
}

// The Name of each case becomes part of the test name, so it has to be unique within the table and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EmuMutationErrors, ::testing::ValuesIn(cErrorCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// What the check before a second send answers after a failing reply, and what follows.
struct TCheckCase
{
    const char *Name;
    // What the check answers: true for applied, false for not applied, and no value when it cannot
    // tell.
    std::optional<bool> Applied;
    // Total productUpdate calls the store should record, counting the first one that fails.
    int Sends;
    TMutationResult Result;
    bool NotKnownText;
};

// Only a definite "not applied" leads to a second send. With false the calls are the failed one
// and a successful repeat, so 2 sends and Confirmed; with true the first send counts as done, so 1
// send and Confirmed. Without an answer a repeat could apply the change twice, so the item ends
// Failed after 1 send.
const TCheckCase cCheckCases[] = {
    {"AppliedIsNotSentAgain", true, 1, TMutationResult::Confirmed, false},
    {"NotAppliedIsSentAgain", false, 2, TMutationResult::Confirmed, false},
    {"NotKnownIsNotSentAgainAndSaysSo", std::nullopt, 1, TMutationResult::Failed, true},
};

class EmuMutationCheck : public EmuMutationController,
                         public ::testing::WithParamInterface<TCheckCase>
{
};

// The first productUpdate is made to fail with HTTP 500, which leaves open whether the store
// applied it. The item's applied check then decides between confirming, repeating and giving up.
TEST_P(EmuMutationCheck, AFailedSendIsCheckedBeforeItIsSentAgain)
{
    const TCheckCase &c = GetParam();
    const QString id = StoreProducts(1).value(0).ID;
    Emulator().ClearRequests();
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("500"), 1, QStringLiteral("/admin/"), 0,
                                 QStringLiteral("productUpdate")));
    auto item = TitleItem(id, QStringLiteral("Checked title"));
    item->SetFailureText(QStringLiteral("Title not saved"));
    int checks = 0;
    // The counter shows that the check is asked once per failed send: even in the case with two
    // sends it stays at 1, because the second send succeeds.
    item->SetAppliedCheck([&](TMutationItem &, TShopifyPayload &) {
        ++checks;
        return c.Applied;
    });
    // Starts with a value that none of the cases expects, so an answered event that never comes
    // fails the comparison below.
    TMutationResult result = TMutationResult::Cancelled;
    item->SetOnAnswered([&](TMutationItem &AItem, TShopifyPayload *) { result = AItem.Result(); });
    ASSERT_TRUE(FController->AddItem(std::move(item)));
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(checks, 1);
    EXPECT_EQ(int(CallsOf(QStringLiteral("productUpdate")).size()), c.Sends);
    EXPECT_EQ(result, c.Result);
    const QString errors = Errors().join(QLatin1Char('\n'));
    EXPECT_EQ(errors.contains(QStringLiteral("not known whether the change was saved")),
              c.NotKnownText)
        << errors.toStdString();
    // The item's failure text leads the report only in the unknown case. In the two confirmed
    // cases the error text must not start with it, although the first send did fail.
    EXPECT_EQ(errors.startsWith(QStringLiteral("Title not saved")), c.NotKnownText);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuMutationCheck, ::testing::ValuesIn(cCheckCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// All twelve items change the same product, so the title left in the store also shows which item
// was sent last.
TEST_F(EmuMutationController, TwelveItemsQueuedFromTheMainThreadNeverHoldItUp)
{
    const QString id = StoreProducts(1).value(0).ID;
    QStringList finished;
    for (int i = 0; i < 12; ++i) {
        auto item = TitleItem(id, QStringLiteral("Title %1").arg(i));
        item->SetOnFinish(
            [&, i](TShopifyMutation *, TShopifyPayload *) { finished << QString::number(i); });
        // A full queue does not make the caller wait, nor run finish events inside the call.
        ASSERT_TRUE(FController->AddItem(std::move(item)));
        // Finish events run on the main thread, which this loop keeps busy, so none can have run
        // yet. An entry here would mean that AddItem ran events itself or waited for earlier
        // items.
        EXPECT_TRUE(finished.isEmpty());
    }
    ASSERT_TRUE(WaitIdle(60000));
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << QString::number(i);
    EXPECT_EQ(finished, expected);
    // The items carry "Title 0" to "Title 11"; the last one queued has to win, which also rules
    // out a late or repeated send of an earlier one.
    EXPECT_EQ(
        NodeField(id, QStringLiteral("Product"), QStringLiteral("title"))[QStringLiteral("title")]
            .toString(),
        QStringLiteral("Title 11"));
}

// Follows one bulk mutation from the variables file to the changed products: wait for a free slot,
// stage the upload, post the file, start the run, poll it, then read its outcome.
TEST_F(EmuMutationController, BulkMutationStagesUploadsRunsAndPolls)
{
    const auto products = StoreProducts(3);
    ASSERT_EQ(products.size(), 3);
    Emulator().ClearRequests();
    TBulkCounts counts;
    // The count belongs to the class and not to one controller, so the test compares with the
    // value found at the start instead of assuming zero.
    const int before = TBulkController::BulkCount();

    auto item = FController->CreateItemOf<TMutationBulkOperationRunMutation>();
    item->SetMutation(QStringLiteral(
        "mutation call($input: ProductInput!) { productUpdate(input: $input) { product { id } "
        "userErrors { field message } } }"));
    // Builds the upload with one JSON object per line, each ended by '\n'. The store runs the
    // mutation once per line, so three lines change three products.
    for (const auto &product : products)
        item->Vars() +=
            QJsonDocument(
                QJsonObject{{QStringLiteral("input"),
                             QJsonObject{{QStringLiteral("id"), product.ID},
                                         {QStringLiteral("vendor"), QStringLiteral("Bulk Co")}}}})
                .toJson(QJsonDocument::Compact) +
            '\n';
    // Copied now because the item is moved into the controller below and can no longer be read
    // afterwards; the copy is compared with the uploaded body.
    const QByteArray lines = item->Vars();
    QString operationID;
    item->SetOnFinish([&](TShopifyMutation *, TShopifyPayload *APayload) {
        EXPECT_TRUE(TMainThread::IsMainThread());
        auto *payload = dynamic_cast<TShopifyBulkOperationRunMutationPayload *>(APayload);
        ASSERT_NE(payload, nullptr);
        ASSERT_NE(payload->BulkOperation(), nullptr);
        operationID = payload->BulkOperation()->ID();
    });
    std::atomic<bool> done{false};
    item->SetOnDone([&](TMutationItem *) { done = true; });
    ASSERT_TRUE(FController->AddItem(std::move(item)));
    // Checked before any waiting: the count is already raised and broadcast when AddItem returns,
    // not only when the item starts to run.
    EXPECT_EQ(counts.Values(), QList<int>({before + 1}));
    ASSERT_TRUE(WaitIdle());

    EXPECT_TRUE(done);
    EXPECT_FALSE(operationID.isEmpty());
    // Exactly one raise and one drop, so the count is back where it was and no intermediate value
    // was broadcast.
    EXPECT_EQ(counts.Values(), QList<int>({before + 1, before}));
    EXPECT_EQ(TBulkController::LastStatus(qel::BulkOperationMutation), qel::BulkStatusCompleted);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();

    // Then the operation's own outcome and its result file are read.
    const QStringList names = FoldedCallNames();
    // The size is asserted first because the checks below index up to names[6]. Repeated polls in
    // a row appear as one name here, so the list does not depend on how long the store takes.
    ASSERT_EQ(names.size(), 7) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(names.mid(0, 6),
              Texts({"currentBulkOperation", "stagedUploadsCreate", "POST /__staged/upload",
                     "bulkOperationRunMutation", "currentBulkOperation", "node"}));
    EXPECT_TRUE(names[6].startsWith(QLatin1String("GET /__files/bulk-"))) << names[6].toStdString();
    const TRecordedCall staged = CallsOf(QStringLiteral("stagedUploadsCreate")).value(0);
    EXPECT_EQ(staged.Variables[QStringLiteral("input")][QStringLiteral("resource")].toString(),
              QStringLiteral("BULK_MUTATION_VARIABLES"));
    const TRecordedCall upload = CallsOf(QStringLiteral("POST /__staged/upload")).value(0);
    EXPECT_EQ(upload.Status, 201);
    // The file contents have to arrive byte for byte within the upload body; the file name is
    // checked separately since it belongs to the form part around them.
    EXPECT_TRUE(upload.Body.contains(QString::fromUtf8(lines)));
    EXPECT_TRUE(upload.Body.contains(QLatin1String("filename=\"bulk_mutation_vars.json\"")));
    const TRecordedCall run = CallsOf(QStringLiteral("bulkOperationRunMutation")).value(0);
    EXPECT_TRUE(run.Variables[QStringLiteral("stagedUploadPath")].toString().startsWith(
        QLatin1String("tmp/")));
    for (const auto &product : products)
        EXPECT_EQ(NodeField(product.ID, QStringLiteral("Product"),
                            QStringLiteral("vendor"))[QStringLiteral("vendor")]
                      .toString(),
                  QStringLiteral("Bulk Co"));
}

// Without an uploaded file there is nothing to run, so the item has to stop after the upload step.
// It still finishes, reports one error and gives its place in the bulk count back.
TEST_F(EmuMutationController, FailedStagedUploadSkipsTheBulkRunAndStillLowersTheCount)
{
    TBulkCounts counts;
    const int before = TBulkController::BulkCount();
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("403"), 1, QStringLiteral("/__staged/")));
    auto item = FController->CreateItemOf<TMutationBulkOperationRunMutation>();
    item->SetMutation(cTitleUpdate);
    item->Vars() = "{\"input\":{\"id\":\"gid://shopify/Product/1\",\"title\":\"x\"}}\n";
    bool finished = false;
    // Starts as true, so only a finish event that really passes a null payload can turn it false.
    bool withPayload = true;
    item->SetOnFinish([&](TShopifyMutation *, TShopifyPayload *APayload) {
        finished = true;
        withPayload = APayload != nullptr;
    });
    ASSERT_TRUE(FController->AddItem(std::move(item)));
    ASSERT_TRUE(WaitIdle());

    EXPECT_TRUE(finished);
    EXPECT_FALSE(withPayload);
    EXPECT_TRUE(CallsOf(QStringLiteral("bulkOperationRunMutation")).isEmpty());
    EXPECT_EQ(counts.Values(), QList<int>({before + 1, before}));
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors().first().startsWith(QLatin1String("Bulk file upload failed: HTTP 403")));
}

// Two events are read: the finish event already knows the operation's ID, while the result
// operation with its URL and status is taken in the done event.
TEST_F(EmuMutationController, BulkQueryHandsOverTheResultOperation)
{
    TBulkCounts counts;
    const int before = TBulkController::BulkCount();
    auto owned = FController->CreateItemOf<TMutationBulkOperationRunQuery>();
    owned->SetMutation(QStringLiteral("{ products { edges { node { id title } } } }"));
    QString url;
    QString status;
    QString finishedID;
    owned->SetOnFinish([&](TShopifyMutation *ASender, TShopifyPayload *) {
        finishedID = static_cast<TMutationBulkOperationRunQuery *>(ASender)->OperationID();
    });
    owned->SetOnDone([&](TMutationItem *ASender) {
        // The cast holds because this handler is set only on an item created with that type. Url
        // and status are copied out, since the test no longer owns the item.
        auto *item = static_cast<TMutationBulkOperationRunQuery *>(ASender);
        if (item->ResultOperation()) {
            url = item->ResultOperation()->Url();
            status = item->ResultOperation()->Status();
        }
    });
    ASSERT_TRUE(FController->AddItem(std::move(owned)));
    ASSERT_TRUE(WaitIdle());

    EXPECT_FALSE(finishedID.isEmpty());
    EXPECT_EQ(status, qel::BulkStatusCompleted);
    ASSERT_FALSE(url.isEmpty());
    EXPECT_EQ(counts.Values(), QList<int>({before + 1, before}));
    EXPECT_EQ(FoldedCallNames(), Texts({"currentBulkOperation", "bulkOperationRunQuery",
                                        "currentBulkOperation", "node"}));
    // The URL is fetched directly, which shows that it can be read without the controller.
    const qel::HttpResponse result = qel::HttpClient::Get(url);
    ASSERT_EQ(result.StatusCode, 200);
    EXPECT_EQ(result.Body.count('\n'), 50); // one line per product of the demo store
}

// The first operation is started straight at the emulator, so the controller has no record of it
// and can learn about it only by polling the store.
TEST_F(EmuMutationController, BulkItemStartsOnlyAfterTheStoresRunningOperationFinished)
{
    const QJsonObject running = Emulator().GraphQL(QStringLiteral(
        "mutation { bulkOperationRunQuery(query: \"{ products { edges { node { id } } } }\") { "
        "bulkOperation { id } userErrors { message } } }"));
    ASSERT_TRUE(running[QStringLiteral("data")][QStringLiteral("bulkOperationRunQuery")]
                       [QStringLiteral("userErrors")]
                           .toArray()
                           .isEmpty());
    // Removes the call that started the foreign operation; otherwise its bulkOperationRunQuery
    // would be mixed up with the one the item sends.
    Emulator().ClearRequests();
    auto item = FController->CreateItemOf<TMutationBulkOperationRunQuery>();
    item->SetMutation(QStringLiteral("{ products { edges { node { id } } } }"));
    ASSERT_TRUE(FController->AddItem(std::move(item)));
    ASSERT_TRUE(WaitIdle());

    // The store would refuse a second bulk query while the first runs.
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
    const QStringList names = CallNames();
    // An index of 2 or more means at least two polls came before the run: one that still found the
    // foreign operation running, and a later one that found it finished. The folded list below
    // shows these polls as one name.
    EXPECT_GE(names.indexOf(QStringLiteral("bulkOperationRunQuery")), 2);
    EXPECT_EQ(FoldedCallNames(), Texts({"currentBulkOperation", "bulkOperationRunQuery",
                                        "currentBulkOperation", "node"}));
}

// Uses the unfolded call names, so a second poll would be seen. With no operation in the store the
// wait ends at once and the last status stays empty.
TEST_F(EmuMutationController, WaitReadyWithoutAnOperationPollsOnce)
{
    Emulator().ClearRequests();
    TBulkController::WaitReady(qel::BulkOperationMutation);
    EXPECT_EQ(CallNames(), Texts({"currentBulkOperation"}));
    EXPECT_TRUE(TBulkController::LastStatus(qel::BulkOperationMutation).isEmpty());
}

// The query is placed inside a GraphQL block string, which three quotes would end. Each """ in the
// query therefore becomes \""", and only the outer pair is left to open and close the string.
TEST(MutationControllerDocuments, BulkQueryKeepsItsBlockStringClosed)
{
    const QString document = TMutationBulkOperationRunQuery::BulkQueryDocument(
        QStringLiteral("{ a(q: \"\"\"x\"\"\") }"));
    EXPECT_EQ(document, QStringLiteral("mutation bulkOperationRunQuery { bulkOperationRunQuery("
                                       "query: \"\"\"{ a(q: \\\"\"\"x\\\"\"\") }\"\"\") { "
                                       "bulkOperation { id status } userErrors { field message } "
                                       "} }"));
    // Store IDs are quoted by the GraphQL grammar.
    EXPECT_TRUE(TMutationBulkOperationRunQuery::OperationQuery(QStringLiteral("a\"b"))
                    .contains(QLatin1String("node(id: \"a\\\"b\")")));
}

// Parameter names are compared without regard to case and the last match wins: "key" gives
// "first", then "KEY" replaces it with "last", and "acl" is passed over. A target without
// parameters gives an empty path.
TEST(MutationControllerDocuments, StagedUploadPathIsTheLastKeyParameter)
{
    TShopifyStagedTargets target;
    target.LoadFromString(QStringLiteral(
        R"({"url": "u", "parameters": [{"name": "key", "value": "first"},
            {"name": "acl", "value": "private"}, {"name": "KEY", "value": "last"}]})"));
    EXPECT_EQ(TMutationBulkOperationRunMutation::StagedUploadPath(target), QStringLiteral("last"));
    EXPECT_EQ(TMutationBulkOperationRunMutation::StagedUploadPath(TShopifyStagedTargets()),
              QString());
}

// ---- bulk outcome ----------------------------------------------------------------------------

class EmuBulkOutcome : public EmuMutationController
{
protected:
    // Cached rows as a mass edit leaves them before the store answers.
    void CacheTitles(const QList<TStoreProduct> &AProducts, const QString &ATitle)
    {
        // The row number goes into the title, so "Typed %1" is stored as "Typed 0", "Typed 1" and
        // so on. These texts differ from both the store's titles and the ones sent, which lets a
        // test tell which source a cached row came from.
        for (int i = 0; i < AProducts.size(); ++i)
            ASSERT_TRUE(
                Data().ExecSQL(QStringLiteral("INSERT INTO products (id, title) VALUES (?, ?)"),
                               {AProducts[i].ID, ATitle.arg(i)}));
    }
    // Reads the local database only. A missing row and an empty title both come back as an empty
    // string.
    QString CachedTitle(const QString &AID)
    {
        std::vector<QSqlRecord> rows;
        Data().OpenRows(QStringLiteral("SELECT title FROM products WHERE id = ?"), rows, {AID});
        return rows.empty() ? QString() : rows.front().value(0).toString();
    }
    static QString StoreTitle(const QString &AID)
    {
        return NodeField(AID, QStringLiteral("Product"),
                         QStringLiteral("title"))[QStringLiteral("title")]
            .toString();
    }
    // A bulk title update of one line per (product, title), re-reading what the store refused.
    bool QueueTitles(const QList<QPair<QString, QString>> &ALines)
    {
        auto item = FController->CreateItemOf<TMutationBulkOperationRunMutation>();
        item->SetMutation(cTitleUpdate);
        for (const auto &[id, title] : ALines)
            item->Vars() += TitleVars(id, title).toUtf8() + '\n';
        // The watch has to be attached while the item is still owned here, before it is moved into
        // the controller on the next line.
        TModelProductApiData::WatchRefusals(*item);
        return FController->AddItem(std::move(item));
    }
};

// One accepted and two refused lines in a single run. Only the refused ones may have their cached
// rows replaced, because there the typed title never reached the store.
TEST_F(EmuBulkOutcome, RefusedLinesAreReportedAndTheirCachedRowsReRead)
{
    const auto products = StoreProducts(3);
    ASSERT_EQ(products.size(), 3);
    // The titles are read before anything is sent; they are what the cache has to return to after
    // the refusals.
    const QString original1 = StoreTitle(products[1].ID);
    const QString original2 = StoreTitle(products[2].ID);
    CacheTitles(products, QStringLiteral("Typed %1"));
    Emulator().ClearRequests();

    ASSERT_TRUE(QueueTitles({{products[0].ID, QStringLiteral("Accepted")},
                             {products[1].ID, QStringLiteral(" ")},
                             {products[2].ID, QString()}}));
    ASSERT_TRUE(WaitIdle());

    // Each refused line adds its own message, joined with "; ", and equal texts are not merged.
    // That is why the same sentence appears twice for 2 of 3.
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("The store refused 2 of 3 bulk changes: Title "
                                                   "can't be blank; Title can't be blank")});
    EXPECT_EQ(StoreTitle(products[0].ID), QStringLiteral("Accepted"));
    EXPECT_EQ(CachedTitle(products[0].ID), QStringLiteral("Typed 0")); // the store took it
    EXPECT_EQ(CachedTitle(products[1].ID), original1);
    EXPECT_EQ(CachedTitle(products[2].ID), original2);
    const QList<TRecordedCall> reloads = CallsOf(QStringLiteral("nodes"));
    // Both refused products are fetched in one call with two IDs, not one call per row, and the
    // accepted product is not among them.
    ASSERT_EQ(reloads.size(), 1);
    EXPECT_EQ(reloads[0].Variables[QStringLiteral("ids")].toArray().size(), 2);
}

struct TOutcomeCase
{
    const char *Name;
    const char *Next;
    // Null when the outcome has no error code; the test then leaves the key out, and the report
    // ends without the part in brackets.
    const char *ErrorCode;
    const char *Reported;
    bool Applied; // the store ran the line
};

// EXPIRED differs from the other two: the store did run the lines, so its titles are the sent ones
// although the operation did not end as completed. Re-reading the rows is therefore needed in
// either direction, not just to undo an edit.
const TOutcomeCase cOutcomeCases[] = {
    {"Failed", "FAILED", "TIMEOUT", "ended FAILED (TIMEOUT)", false},
    {"Canceled", "CANCELED", nullptr, "ended CANCELED", false},
    {"Expired", "EXPIRED", nullptr, "ended EXPIRED", true},
};

class EmuBulkUnfinished : public EmuBulkOutcome, public ::testing::WithParamInterface<TOutcomeCase>
{
};

TEST_P(EmuBulkUnfinished, AnOperationThatDidNotCompleteIsReportedAndItsRowsReRead)
{
    const TOutcomeCase &c = GetParam();
    const auto products = StoreProducts(2);
    ASSERT_EQ(products.size(), 2);
    const QStringList originals{StoreTitle(products[0].ID), StoreTitle(products[1].ID)};
    CacheTitles(products, QStringLiteral("Typed %1"));
    QJsonObject next{{QStringLiteral("next"), QString::fromUtf8(c.Next)}};
    if (c.ErrorCode)
        next[QStringLiteral("errorCode")] = QString::fromUtf8(c.ErrorCode);
    // The outcome is set before the item is queued, since it applies to an operation that has yet
    // to start.
    ASSERT_FALSE(Emulator().Control("POST", QStringLiteral("bulk"), next).isEmpty());

    ASSERT_TRUE(QueueTitles(
        {{products[0].ID, QStringLiteral("Sent 0")}, {products[1].ID, QStringLiteral("Sent 1")}}));
    ASSERT_TRUE(WaitIdle());

    ASSERT_EQ(Errors().size(), 1);
    // Only the start and the end are compared, as the operation's number between them is assigned
    // by the store.
    EXPECT_TRUE(
        Errors().first().startsWith(QLatin1String("Bulk operation gid://shopify/BulkOperation/")));
    EXPECT_TRUE(Errors().first().endsWith(QString::fromUtf8(c.Reported)))
        << Errors().first().toStdString();
    // Store and cache have to agree on the same value. For FAILED and CANCELED that is the
    // original title; for EXPIRED it is "Sent 0" and "Sent 1". "Typed 0" is wrong in all cases.
    for (int i = 0; i < 2; ++i) {
        const QString expected = c.Applied ? QStringLiteral("Sent %1").arg(i) : originals[i];
        EXPECT_EQ(StoreTitle(products[i].ID), expected);
        EXPECT_EQ(CachedTitle(products[i].ID), expected); // re-read: the store's, not the typed one
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuBulkUnfinished, ::testing::ValuesIn(cOutcomeCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(MutationControllerDocuments, RefusedLinesAreReadFromTheResultFile)
{
    // The blank second line is skipped and takes no number, so five IDs come out. The ID is taken
    // from inside "input" or, as in the InventoryItem line, from the top level.
    const QByteArray vars = "{\"input\":{\"id\":\"gid://shopify/Product/1\",\"title\":\"a\"}}\n"
                            "\n"
                            "{\"id\":\"gid://shopify/InventoryItem/2\",\"input\":{}}\n"
                            "{\"input\":{\"id\":\"gid://shopify/Product/3\"}}\n"
                            "{\"input\":{\"id\":\"gid://shopify/Product/4\"}}\n"
                            "{\"input\":{\"id\":\"gid://shopify/Product/5\"}}\n";
    const QList<TShopifyID> ids = TMutationBulkOperationRunMutation::LineIDs(vars);
    EXPECT_EQ(ids, QList<TShopifyID>({QStringLiteral("gid://shopify/Product/1"),
                                      QStringLiteral("gid://shopify/InventoryItem/2"),
                                      QStringLiteral("gid://shopify/Product/3"),
                                      QStringLiteral("gid://shopify/Product/4"),
                                      QStringLiteral("gid://shopify/Product/5")}));
    // Lines come in any order; a line of GraphQL errors counts as refused too.
    const QByteArray result =
        "{\"data\":{\"x\":{\"userErrors\":[{\"field\":[\"title\"],\"message\":\"B\"}]}},\"__"
        "lineNumber\":3}\n"
        "{\"data\":{\"x\":{\"userErrors\":[]}},\"__lineNumber\":0}\n"
        "not json\n"
        "{\"errors\":[{\"message\":\"E1\"},{\"message\":\"E2\"}],\"__lineNumber\":1}\n"
        "{\"data\":{\"x\":{\"userErrors\":[{\"message\":\"C\"}]}},\"__lineNumber\":4}\n"
        "{\"data\":{\"x\":{\"userErrors\":[{\"message\":\"A\"}]}},\"__lineNumber\":2}\n";
    const auto refused = TMutationBulkOperationRunMutation::RefusedLines(result, ids);
    ASSERT_EQ(refused.size(), 4u);
    EXPECT_EQ(refused[0].Line, 1);
    EXPECT_EQ(refused[0].ID, QStringLiteral("gid://shopify/InventoryItem/2"));
    EXPECT_EQ(refused[0].Messages, QStringList({QStringLiteral("E1"), QStringLiteral("E2")}));
    EXPECT_EQ(refused[3].ID, QStringLiteral("gid://shopify/Product/5"));
    // Messages of one line are joined with a comma, lines with a semicolon. Three lines are
    // spelled out (1: E1, E2; 2: A; 3: B), and the fourth is only counted as "1 more".
    EXPECT_EQ(TMutationBulkOperationRunMutation::RefusedText(refused, int(ids.size())),
              QStringLiteral("The store refused 4 of 5 bulk changes: E1, E2; A; B; and 1 more "
                             "(see the log)"));
}

// A bulk operation that stays running in the store for the whole test.
class EmuMutationShutdown : public qel::test::EmuMutationTest
{
protected:
    static void SetUpTestSuite()
    {
        qel::StoreEmulatorOptions options;
        // 600000 ms is ten minutes, far longer than the waits in these tests, so the operation is
        // still running when the controller is destroyed.
        options.ExtraArguments = Texts({"--bulk-delay-ms", "600000"});
        StartSuite(options);
    }
};

// Records that the item reached its finish, before the hand-over to the main thread.
class TProbeItem : public TMutationItem
{
public:
    void DoFinish(TShopifyPayload *APayload) override
    {
        // Set before the base call, because that call is where the hand-over begins. Setting it
        // afterwards could leave the test waiting for a flag that comes only once the main thread
        // is free.
        Reached = true;
        TMutationItem::DoFinish(APayload);
    }
    // Static because the test gives the item away and cannot ask it later; atomic because the test
    // reads it while the item may be running on another thread. It keeps its value between tests,
    // so it has to be cleared before use.
    inline static std::atomic<bool> Reached{false};
};

// Three items are pending at the end: a bulk query that waits for the foreign operation, and two
// updates queued behind it. None of them may send its mutation or fire an event once the
// controller is gone.
TEST_F(EmuMutationShutdown, DestroyingTheControllerStopsAPollingItemAndDropsTheQueue)
{
    const QString id = StoreProducts(1).value(0).ID;
    const QJsonObject running = Emulator().GraphQL(QStringLiteral(
        "mutation { bulkOperationRunQuery(query: \"{ products { edges { node { id } } } }\") { "
        "bulkOperation { id } userErrors { message } } }"));
    ASSERT_FALSE(running[QStringLiteral("data")][QStringLiteral("bulkOperationRunQuery")]
                        [QStringLiteral("bulkOperation")][QStringLiteral("id")]
                            .toString()
                            .isEmpty());
    Emulator().ClearRequests();
    const int before = TBulkController::BulkCount();

    bool events = false;
    auto bulk = FController->CreateItemOf<TMutationBulkOperationRunQuery>();
    bulk->SetMutation(QStringLiteral("{ products { edges { node { id } } } }"));
    bulk->SetOnFinish([&](TShopifyMutation *, TShopifyPayload *) { events = true; });
    bulk->SetOnDone([&](TMutationItem *) { events = true; });
    ASSERT_TRUE(FController->AddItem(std::move(bulk)));
    for (int i = 0; i < 2; ++i) {
        auto item = FController->CreateItem();
        item->SetMutationName(QStringLiteral("productUpdate"));
        item->SetInputQuery(cTitleUpdate);
        item->SetInputVariable(TitleVars(id, QStringLiteral("Never")));
        item->SetOnFinish([&](TShopifyMutation *, TShopifyPayload *) { events = true; });
        ASSERT_TRUE(FController->AddItem(std::move(item)));
    }
    EXPECT_EQ(TBulkController::BulkCount(), before + 1);
    // Three recorded polls prove that the item is in its waiting loop, so the controller is
    // destroyed in the middle of polling and not before the item has started.
    ASSERT_TRUE(TMainThread::WaitFor(
        [] { return CallsOf(QStringLiteral("currentBulkOperation")).size() >= 3; }, 20000));

    // Core and the fixture each hold the controller, so both pointers are cleared here; one left
    // over could keep it alive.
    Core().FMutationController.reset();
    FController.reset(); // returns although the store's operation never ends

    EXPECT_FALSE(events);
    EXPECT_TRUE(CallsOf(QStringLiteral("productUpdate")).isEmpty());
    EXPECT_TRUE(CallsOf(QStringLiteral("bulkOperationRunQuery")).isEmpty());
    // The bulk item raised the count when it was queued and never ran its query, so stopping it
    // has to lower the count again.
    EXPECT_EQ(TBulkController::BulkCount(), before);
}

// Covers the case where the item's thread has its answer and is waiting for the main thread to run
// the finish event, while the main thread does not take hand-overs. Destruction has to end that
// wait by itself.
TEST_F(EmuMutationShutdown, DestroyingTheControllerEndsAnItemWaitingForTheMainThread)
{
    const QString id = StoreProducts(1).value(0).ID;
    TProbeItem::Reached = false;
    auto item = FController->CreateItemOf<TProbeItem>();
    item->SetMutationName(QStringLiteral("productUpdate"));
    item->SetInputQuery(cTitleUpdate);
    item->SetInputVariable(TitleVars(id, QStringLiteral("Late")));
    std::atomic<bool> finished{false};
    item->SetOnFinish([&](TShopifyMutation *, TShopifyPayload *) { finished = true; });
    ASSERT_TRUE(FController->AddItem(std::move(item)));

    // The main thread stays busy (no hand-overs run) while the controller goes away elsewhere.
    for (int i = 0; i < 2000 && !TProbeItem::Reached; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(TProbeItem::Reached);
    // Ownership moves to a local, so that after Core's pointer is cleared the reset in the other
    // thread is the one that destroys the controller.
    std::shared_ptr<TMutationController> controller = std::move(FController);
    Core().FMutationController.reset();
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        controller.reset();
        destroyed = true;
    });
    for (int i = 0; i < 2000 && !destroyed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Taken before the rescue below, which may still let the destruction complete; reading
    // destroyed later would hide that it had been stuck.
    const bool ended = destroyed;
    if (!ended)
        TMainThread::WaitFor([&] { return destroyed.load(); }); // let the test end either way
    // The lambda uses locals of this test by reference, so the thread has to be joined before they
    // go. A std::thread destroyed while still joinable would end the whole program.
    destroyer.join();
    EXPECT_TRUE(ended);

    // Runs what is still queued after the controller is gone, and does so while finished still
    // exists. The event must not fire even now.
    TMainThread::ProcessQueued(); // the abandoned hand-over does nothing now
    EXPECT_FALSE(finished);
}
} // namespace
