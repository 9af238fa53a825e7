/*
 * Runs a TShopifyConnection against the store emulator and checks its endpoint address, request
 * bodies, error texts and throttle points. The fixture collects the error event's texts in FEvents
 * and the broadcast throttle values in FPoints, so a test can compare both with what the call
 * itself returned. A fault is armed on the emulator first and then hits the request that follows.
 * Two table-driven suites reuse the fixture, one for refused stores and tokens, one for other
 * failures.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Qel.HttpClient.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Types.h"
#include "Shopify.Classes.h"
#include "Shopify.ThrottleManager.h"
#include "StoreEmulator.h"

namespace {
// A target object that shows whether anything was loaded into it.
class TProductStub : public TApiObject
{
public:
    // A load would overwrite this marker, so finding it unchanged after a call proves that nothing
    // was written to the object.
    QString FTitle = QStringLiteral("untouched");
    QEL_JSON_FIELDS(TProductStub, TApiObject, QEL_FIELD(FTitle))
};

class EmuShopifyConnection : public qel::StoreEmulatorTest
{
protected:
    void SetUp() override
    {
        qel::StoreEmulatorTest::SetUp();
        // The emulator's address comes from the program settings, so they are in place before the
        // connection is made and used.
        UseProgramSettings();
        FConnection = std::make_shared<TShopifyConnection>();
        // Name and token are the emulator's own, so this connection is accepted. Tests that need a
        // refusal set other credentials later.
        FConnection->SetCredentials(TShopifyCredentials::Create(
            Emulator().StoreName(), QStringLiteral("api-key"), Emulator().Token()));
        // The text arrives by reference and a handler may change it; this one only records it. The
        // sender is compared by address, which shows that the event names the connection itself.
        FConnection->SetOnError([this](const void *ASender, TGraphQLResponse *, QString &AError) {
            EXPECT_EQ(ASender, static_cast<const void *>(FConnection.get()));
            FEvents << AError;
        });
        FThrottle = qel::TMessageSubscription::Make<TMessageThrottleSetNewValue>(
            [this](const void *, const TMessageThrottleSetNewValue &AMessage) {
                FPoints << AMessage.Value();
            });
    }
    void TearDown() override
    {
        // The handler appends to FPoints through the fixture, so the subscription ends before the
        // base class takes the rest down.
        FThrottle.Reset();
        qel::StoreEmulatorTest::TearDown();
    }
    QJsonObject LastApiRequest()
    {
        // The newest request is last in the log. With an empty log the result is an empty object,
        // because last() must not be called on an empty array.
        const QJsonArray requests = Emulator().Requests(QStringLiteral("/admin/api"));
        return requests.isEmpty() ? QJsonObject() : requests.last().toObject();
    }

    // Nothing creates Empty.ini in here, so settings read from that path have no entries.
    QTemporaryDir FDir;
    std::shared_ptr<TShopifyConnection> FConnection;
    qel::TMessageSubscription FThrottle;
    QStringList FEvents;
    // One entry for each broadcast: an empty list means that no value was sent, which is not the
    // same as a sent 0.
    QList<int> FPoints;
};

TEST_F(EmuShopifyConnection, EndpointOfTheStore)
{
    EXPECT_EQ(FConnection->GetEndpointURL(), Emulator().GraphQLUrl());
    // Without the setting: the store platform's own domain.
    qel::ProgramSettings::SetFileName(FDir.filePath(QStringLiteral("Empty.ini")));
    FConnection->SetCredentials(TShopifyCredentials::Create(
        QStringLiteral("shopname"), QStringLiteral("k"), QStringLiteral("t")));
    // The store name becomes the first label of the host: shopname gives shopname.myshopify.com.
    EXPECT_EQ(FConnection->GetEndpointURL(),
              QStringLiteral("https://shopname.myshopify.com/admin/api/2023-04/graphql.json"));
    FConnection->SetCredentials(TShopifyCredentials::Create(
        QStringLiteral("evil.example/x?"), QStringLiteral("k"), QStringLiteral("t")));
    // A slash or question mark would end the host part of the address, and the request would go to
    // the host evil.example. SetCredentials still takes such a name; the exception comes when the
    // address is asked for.
    EXPECT_THROW(FConnection->GetEndpointURL(), qel::EInvalidStoreName);
}

TEST_F(EmuShopifyConnection, TestWithTheRightToken)
{
    QString message;
    TShopifyShop shop;
    EXPECT_TRUE(FConnection->TestConnection(message, &shop));
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_FALSE(shop.Name().isEmpty());
    EXPECT_FALSE(shop.Email().isEmpty());
    EXPECT_TRUE(FEvents.isEmpty());
    // The expected body is joined as plain text, which works only while the test query holds
    // nothing that JSON must escape, such as a quote or a line break.
    EXPECT_EQ(LastApiRequest().value(QStringLiteral("body")).toString(),
              QStringLiteral(R"({"query":")") + TShopifyConnection::TestConnectionQuery() +
                  QStringLiteral(R"("})"));
}

// A store the platform does not know, or a token it refuses, in the merchant's
// words.
struct TRefusedConnectionCase
{
    const char *Name;
    const char *Store; // empty: the emulator's store
    const char *Token; // empty: the store's token
    const char *Fault; // empty: none
    const char *Text;  // %1 the store's name, %2 its host
};

class EmuShopifyConnectionRefused : public EmuShopifyConnection,
                                    public ::testing::WithParamInterface<TRefusedConnectionCase>
{
};

// Sends two requests under the same refusal, first through TestConnection and then through a
// loading GraphQL call, and expects one text from both.
TEST_P(EmuShopifyConnectionRefused, SaysWhatWasRefused)
{
    const TRefusedConnectionCase &c = GetParam();
    // An empty C string starts with its terminating zero, so the test on the first character picks
    // the emulator's own value.
    const QString store = *c.Store ? QString::fromLatin1(c.Store) : Emulator().StoreName();
    FConnection->SetCredentials(
        TShopifyCredentials::Create(store, QStringLiteral("api-key"),
                                    *c.Token ? QString::fromLatin1(c.Token) : Emulator().Token()));
    if (*c.Fault) {
        // The count of 1 lets the fault hit a single request under /admin/. TestConnection uses it
        // up, which is why it is armed again further down.
        ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), 1, QStringLiteral("/admin/")));
    }
    // For no-such-store, %1 becomes no-such-store and %2 the same name followed by the admin
    // domain.
    const QString expected =
        QString::fromLatin1(c.Text).arg(store, store + qel::ShopifyAdminDomain());
    QString message;
    EXPECT_FALSE(FConnection->TestConnection(message, nullptr));
    EXPECT_EQ(message, expected);
    // The event fires exactly once and carries the very text that the caller gets.
    EXPECT_EQ(FEvents, QStringList{message});
    // Only 2xx replies carry points.
    EXPECT_TRUE(FPoints.isEmpty());

    // A loading request says the same.
    QString error;
    TProductStub target;
    if (*c.Fault) {
        ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), 1, QStringLiteral("/admin/")));
    }
    EXPECT_FALSE(FConnection->GraphQL(QStringLiteral("{ shop { name } }"), QStringLiteral("shop"),
                                      &target, std::nullopt, &error));
    EXPECT_EQ(error, expected);
}

// Each row breaks one thing: the store name, the token, or the reply's status. The 403 row keeps
// valid credentials and still expects the text of a wrong token.
INSTANTIATE_TEST_SUITE_P(
    Emu, EmuShopifyConnectionRefused,
    ::testing::Values(TRefusedConnectionCase{"UnknownStoreName", "no-such-store", "", "",
                                             "No store named \"%1\" was found at %2."},
                      TRefusedConnectionCase{"WrongToken", "", "shpat_wrong", "",
                                             "The store \"%1\" at %2 refused the access token."},
                      TRefusedConnectionCase{"ForbiddenToken", "", "", "403",
                                             "The store \"%1\" at %2 refused the access token."}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuShopifyConnection, ErrorEventMayRewriteTheText)
{
    // This handler takes the place of the one from SetUp. It runs before the error text reaches
    // the caller, so \"Throttled\" comes back as \"rewritten: Throttled\".
    FConnection->SetOnError([](const void *, TGraphQLResponse *, QString &AError) {
        AError = QStringLiteral("rewritten: ") + AError;
    });
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("throttled")));
    QString error;
    TProductStub target;
    EXPECT_FALSE(FConnection->GraphQL(QStringLiteral("{ shop { name } }"), QStringLiteral("shop"),
                                      &target, std::nullopt, &error));
    EXPECT_EQ(error, QStringLiteral("rewritten: Throttled"));
}

struct TConnectionFailureCase
{
    const char *Name;
    QString Fault; // emulator fault before the request; empty: none
    QString Query;
    QString Error; // expected text; a trailing "*" matches a prefix
    // 0 for a request that got no HTTP reply at all: a dropped line is reported through the error
    // text only.
    int Events;
    bool SendsPoints; // a 2xx reply: a throttle value is broadcast
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const TConnectionFailureCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuShopifyConnectionFailure : public EmuShopifyConnection,
                                    public ::testing::WithParamInterface<TConnectionFailureCase>
{
};

// Sends one request and checks every trace it leaves: the returned text, the events, the throttle
// values and the target object.
TEST_P(EmuShopifyConnectionFailure, GivesItsTextAndEvents)
{
    const TConnectionFailureCase &testCase = GetParam();
    if (!testCase.Fault.isEmpty()) {
        ASSERT_TRUE(Emulator().Fault(testCase.Fault, 1, QStringLiteral("/admin/")));
    }
    QString error;
    TProductStub target;
    EXPECT_FALSE(FConnection->GraphQL(testCase.Query, QStringLiteral("shop"), &target, std::nullopt,
                                      &error));
    // The star is cut off and the rest compared as a prefix. A lone \"*\" leaves an empty prefix,
    // which fits any text, so the DroppedConnection row does not fix the wording.
    if (testCase.Error.endsWith(QLatin1Char('*'))) {
        EXPECT_TRUE(error.startsWith(testCase.Error.chopped(1))) << error.toStdString();
    } else {
        EXPECT_EQ(error, testCase.Error);
    }
    EXPECT_EQ(FEvents.size(), testCase.Events);
    if (testCase.Events > 0) {
        EXPECT_EQ(FEvents.last(), error);
    }
    // One request was sent, so there is at most one throttle value.
    EXPECT_EQ(FPoints.size(), testCase.SendsPoints ? 1 : 0);
    EXPECT_EQ(target.FTitle, QStringLiteral("untouched"));
}

const QString KShopQuery = QStringLiteral("{ shop { name } }");

// Http500 is no 2xx reply and so sends no points. MalformedJson and NodeMissing do get a 2xx reply
// and fail later: the first on cut-off JSON, the second because the reply has no \"shop\" node, as
// its query asks for productByHandle.
INSTANTIATE_TEST_SUITE_P(
    Emu, EmuShopifyConnectionFailure,
    ::testing::Values(
        TConnectionFailureCase{"Http500", QStringLiteral("500"), KShopQuery,
                               QStringLiteral("StatusCode: 500; StatusText: Internal Server Error"),
                               1, false},
        TConnectionFailureCase{"DroppedConnection", QStringLiteral("drop"), KShopQuery,
                               QStringLiteral("*"), 0, false},
        TConnectionFailureCase{
            "MalformedJson", QStringLiteral("malformed"), KShopQuery,
            QStringLiteral(R"(Response Error. Content: {"data":{"shop":{"name":"Tillora)"
                           R"( Demo)"),
            1, true},
        TConnectionFailureCase{"Throttled", QStringLiteral("throttled"), KShopQuery,
                               QStringLiteral("Throttled"), 1, true},
        TConnectionFailureCase{"NodeMissing", QString(),
                               QStringLiteral("{ productByHandle(handle: \"x\") "
                                              "{ id } }"),
                               QStringLiteral("Response Error. Content: *"), 1, true}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuShopifyConnection, DroppedConnectionReportsTheTransferError)
{
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("drop")));
    QString error;
    EXPECT_FALSE(
        FConnection->GraphQL(KShopQuery, QStringLiteral("shop"), nullptr, std::nullopt, &error));
    EXPECT_FALSE(error.isEmpty());
    // The token travels with each request, so the transfer error must not quote it.
    EXPECT_FALSE(error.contains(Emulator().Token()));
}

TEST_F(EmuShopifyConnection, UntrustedCertificateFails)
{
    // The system's store does not hold the emulator's test CA.
    qel::ProgramSettings::SetValue(QStringLiteral("Http/CAFile"),
                                   QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    QString error;
    // The connection fails before a request is sent, hence the empty request log below, and like a
    // dropped line it raises no error event.
    EXPECT_FALSE(FConnection->TestConnection(error, nullptr));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(FEvents.isEmpty());
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/api")).isEmpty());
}

TEST_F(EmuShopifyConnection, TwoErrorsAreJoinedWithCrLf)
{
    const QString query = QStringLiteral("{ shop { nameless emailless } }");
    // The emulator is asked directly for its raw errors, so the expected text follows its wording
    // instead of repeating it here.
    const QJsonArray expected = Emulator().GraphQL(query).value(QStringLiteral("errors")).toArray();
    ASSERT_EQ(expected.size(), 2);
    QString error;
    TGraphQLResponse response;
    // This overload returns true once a reply has arrived, even one full of errors; the caller has
    // to look at the response. The overload with a node name, used below, returns false for the
    // same reply.
    EXPECT_TRUE(FConnection->GraphQL(query, response, std::nullopt, &error));
    EXPECT_EQ(response.ErrorMessage(),
              expected.at(0).toObject().value(QStringLiteral("message")).toString() +
                  QStringLiteral("\r\n") +
                  expected.at(1).toObject().value(QStringLiteral("message")).toString());
    EXPECT_FALSE(response.IsThrottled());
    EXPECT_TRUE(FConnection->GraphQL(query, QString(), nullptr, std::nullopt, &error) == false);
    EXPECT_EQ(error, response.ErrorMessage());
}

// A null node is a valid answer for an unknown ID. The call returns true and leaves the target
// alone, so the return value does not tell a caller whether the object exists.
TEST_F(EmuShopifyConnection, NullNodeSucceedsAndLoadsNothing)
{
    QString error;
    TProductStub target;
    EXPECT_TRUE(FConnection->GraphQL(
        QStringLiteral("{ product(id: \"gid://shopify/Product/999999999\") { title } }"),
        QStringLiteral("product"), &target, std::nullopt, &error))
        << error.toStdString();
    EXPECT_EQ(target.FTitle, QStringLiteral("untouched"));
    EXPECT_TRUE(FEvents.isEmpty());
}

TEST_F(EmuShopifyConnection, BodyIsSentByteForByte)
{
    struct TBodyCase
    {
        QString Query;
        QString Variables;
        QString Body;
    };
    const TBodyCase cases[] = {
        {QStringLiteral("{ shop { name } }"), QString(),
         QStringLiteral(R"({"query":"{ shop { name } }"})")},
        {QStringLiteral("query Q($n: Int!) { products(first: $n) { edges { node "
                        "{ id } } } }"),
         QStringLiteral(R"({"n":2})"),
         QStringLiteral(R"({"query":"query Q($n: Int!) { products(first: $n) { edges { node { id )"
                        R"(} } } }","variables":{"n":2}})")},
        {QStringLiteral("# caf\u00e9\n{ shop { name } }"), QString(),
         QStringLiteral(R"({"query":"# caf\u00e9\u000a{ shop { name } }"})")},
    };
    for (const TBodyCase &testCase : cases) {
        QString error;
        TProductStub target;
        EXPECT_TRUE(
            FConnection->GraphQL(testCase.Query, QString(), &target, testCase.Variables, &error))
            << error.toStdString();
        EXPECT_EQ(LastApiRequest().value(QStringLiteral("body")).toString(), testCase.Body);
    }
}

TEST_F(EmuShopifyConnection, RepliesSetTheThrottlePoints)
{
    // The manager is never handed the response; it learns its points from the broadcast, so it
    // must exist before the request is sent.
    TThrottleManager manager(60000);
    ASSERT_TRUE(Emulator().SetBucket(300));
    TGraphQLResponse response;
    QString error;
    ASSERT_TRUE(FConnection->GraphQL(KShopQuery, response, std::nullopt, &error));
    const int reported = response.GqlResponse().CurrentlyAvailablePoints();
    // The emulator's bucket refills a little between the two calls.
    EXPECT_GT(reported, 200);
    // The bounds lie 100 on either side of the 300 set above, as the exact number depends on the
    // query's cost and on timing.
    EXPECT_LT(reported, 400);
    EXPECT_EQ(manager.AvailPoints(), reported);

    // A 2xx reply without throttle status sets the points to 0.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("malformed")));
    TGraphQLResponse broken;
    // True although the JSON is broken: a reply did arrive. The MalformedJson row above shows the
    // other overload failing on the same fault.
    EXPECT_TRUE(FConnection->GraphQL(KShopQuery, broken, std::nullopt, &error));
    EXPECT_EQ(manager.AvailPoints(), 0);
    EXPECT_FALSE(manager.CanExecute());
}

TEST_F(EmuShopifyConnection, ClientRunsOverTheConnection)
{
    TGraphQLClient client(FConnection);
    client.Request().SetRequestBody(
        QStringLiteral("query Q($n: Int!) { products(first: $n) { edges { node { id } } } }"));
    client.Request().SetRequestVariables(QStringLiteral(R"({"n":3})"));
    client.Execute();
    ASSERT_TRUE(client.Response().IsSuccessful());
    ASSERT_TRUE(client.Response().HasData());
    // The variables ask for three products, so three edges show that n reached the store.
    EXPECT_EQ((*client.Response().DataJson())["products"]["edges"].size(), 3u);
    // A second run replaces the reply rather than appending to it.
    client.Execute();
    EXPECT_TRUE(client.Response().HasData());
    EXPECT_FALSE(client.Response().HasErrors());
    EXPECT_TRUE(FEvents.isEmpty());

    ASSERT_TRUE(Emulator().Fault(QStringLiteral("drop")));
    // The client turns a failed transfer into an exception, where the connection itself returns
    // false.
    EXPECT_THROW(client.Execute(), qel::EHttpError);
}
} // namespace
