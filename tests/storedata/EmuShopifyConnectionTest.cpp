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
    QString FTitle = QStringLiteral("untouched");
    QEL_JSON_FIELDS(TProductStub, TApiObject, QEL_FIELD(FTitle))
};

class EmuShopifyConnection : public qel::StoreEmulatorTest
{
protected:
    void SetUp() override
    {
        qel::StoreEmulatorTest::SetUp();
        UseProgramSettings();
        FConnection = std::make_shared<TShopifyConnection>();
        FConnection->SetCredentials(TShopifyCredentials::Create(
            Emulator().StoreName(), QStringLiteral("api-key"), Emulator().Token()));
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
        FThrottle.Reset();
        qel::StoreEmulatorTest::TearDown();
    }
    QJsonObject LastApiRequest()
    {
        const QJsonArray LRequests = Emulator().Requests(QStringLiteral("/admin/api"));
        return LRequests.isEmpty() ? QJsonObject() : LRequests.last().toObject();
    }

    QTemporaryDir FDir;
    std::shared_ptr<TShopifyConnection> FConnection;
    qel::TMessageSubscription FThrottle;
    QStringList FEvents;
    QList<int> FPoints;
};

TEST_F(EmuShopifyConnection, EndpointOfTheStore)
{
    EXPECT_EQ(FConnection->GetEndpointURL(), Emulator().GraphQLUrl());
    // Without the setting: the store platform's own domain.
    qel::ProgramSettings::SetFileName(FDir.filePath(QStringLiteral("Empty.ini")));
    FConnection->SetCredentials(TShopifyCredentials::Create(
        QStringLiteral("shopname"), QStringLiteral("k"), QStringLiteral("t")));
    EXPECT_EQ(FConnection->GetEndpointURL(),
              QStringLiteral("https://shopname.myshopify.com/admin/api/2023-04/graphql.json"));
    FConnection->SetCredentials(TShopifyCredentials::Create(
        QStringLiteral("evil.example/x?"), QStringLiteral("k"), QStringLiteral("t")));
    EXPECT_THROW(FConnection->GetEndpointURL(), qel::EInvalidStoreName);
}

TEST_F(EmuShopifyConnection, TestWithTheRightToken)
{
    QString LMessage;
    TShopifyShop LShop;
    EXPECT_TRUE(FConnection->TestConnection(LMessage, &LShop));
    EXPECT_TRUE(LMessage.isEmpty()) << LMessage.toStdString();
    EXPECT_FALSE(LShop.Name().isEmpty());
    EXPECT_FALSE(LShop.Email().isEmpty());
    EXPECT_TRUE(FEvents.isEmpty());
    EXPECT_EQ(LastApiRequest().value(QStringLiteral("body")).toString(),
              QStringLiteral(R"({"query":")") + TShopifyConnection::TestConnectionQuery() +
                  QStringLiteral(R"("})"));
}

TEST_F(EmuShopifyConnection, TestWithAWrongTokenFailsWithTheStatus)
{
    FConnection->SetCredentials(TShopifyCredentials::Create(
        Emulator().StoreName(), QStringLiteral("api-key"), QStringLiteral("shpat_wrong")));
    QString LMessage;
    EXPECT_FALSE(FConnection->TestConnection(LMessage, nullptr));
    EXPECT_EQ(LMessage, QStringLiteral("StatusCode: 401; StatusText: Unauthorized"));
    EXPECT_EQ(FEvents, QStringList{LMessage});
    // Only 2xx replies carry points.
    EXPECT_TRUE(FPoints.isEmpty());
}

TEST_F(EmuShopifyConnection, ErrorEventMayRewriteTheText)
{
    FConnection->SetOnError([](const void *, TGraphQLResponse *, QString &AError) {
        AError = QStringLiteral("rewritten: ") + AError;
    });
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("throttled")));
    QString LError;
    TProductStub LTarget;
    EXPECT_FALSE(FConnection->GraphQL(QStringLiteral("{ shop { name } }"), QStringLiteral("shop"),
                                      &LTarget, std::nullopt, &LError));
    EXPECT_EQ(LError, QStringLiteral("rewritten: Throttled"));
}

struct TConnectionFailureCase
{
    const char *Name;
    QString Fault; // emulator fault before the request; empty: none
    QString Query;
    QString Error; // expected text; a trailing "*" matches a prefix
    int Events;
    bool SendsPoints; // a 2xx reply: a throttle value is broadcast
};

void PrintTo(const TConnectionFailureCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuShopifyConnectionFailure : public EmuShopifyConnection,
                                    public ::testing::WithParamInterface<TConnectionFailureCase>
{
};

TEST_P(EmuShopifyConnectionFailure, GivesItsTextAndEvents)
{
    const TConnectionFailureCase &LCase = GetParam();
    if (!LCase.Fault.isEmpty()) {
        ASSERT_TRUE(Emulator().Fault(LCase.Fault, 1, QStringLiteral("/admin/")));
    }
    QString LError;
    TProductStub LTarget;
    EXPECT_FALSE(
        FConnection->GraphQL(LCase.Query, QStringLiteral("shop"), &LTarget, std::nullopt, &LError));
    if (LCase.Error.endsWith(QLatin1Char('*'))) {
        EXPECT_TRUE(LError.startsWith(LCase.Error.chopped(1))) << LError.toStdString();
    } else {
        EXPECT_EQ(LError, LCase.Error);
    }
    EXPECT_EQ(FEvents.size(), LCase.Events);
    if (LCase.Events > 0) {
        EXPECT_EQ(FEvents.last(), LError);
    }
    EXPECT_EQ(FPoints.size(), LCase.SendsPoints ? 1 : 0);
    EXPECT_EQ(LTarget.FTitle, QStringLiteral("untouched"));
}

const QString KShopQuery = QStringLiteral("{ shop { name } }");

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
    QString LError;
    EXPECT_FALSE(
        FConnection->GraphQL(KShopQuery, QStringLiteral("shop"), nullptr, std::nullopt, &LError));
    EXPECT_FALSE(LError.isEmpty());
    EXPECT_FALSE(LError.contains(Emulator().Token()));
}

TEST_F(EmuShopifyConnection, UntrustedCertificateFails)
{
    // The system's store does not hold the emulator's test CA.
    qel::ProgramSettings::SetValue(QStringLiteral("Http/CAFile"),
                                   QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    QString LError;
    EXPECT_FALSE(FConnection->TestConnection(LError, nullptr));
    EXPECT_FALSE(LError.isEmpty());
    EXPECT_TRUE(FEvents.isEmpty());
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/api")).isEmpty());
}

TEST_F(EmuShopifyConnection, TwoErrorsAreJoinedWithCrLf)
{
    const QString LQuery = QStringLiteral("{ shop { nameless emailless } }");
    const QJsonArray LExpected =
        Emulator().GraphQL(LQuery).value(QStringLiteral("errors")).toArray();
    ASSERT_EQ(LExpected.size(), 2);
    QString LError;
    TGraphQLResponse LResponse;
    EXPECT_TRUE(FConnection->GraphQL(LQuery, LResponse, std::nullopt, &LError));
    EXPECT_EQ(LResponse.ErrorMessage(),
              LExpected.at(0).toObject().value(QStringLiteral("message")).toString() +
                  QStringLiteral("\r\n") +
                  LExpected.at(1).toObject().value(QStringLiteral("message")).toString());
    EXPECT_FALSE(LResponse.IsThrottled());
    EXPECT_TRUE(FConnection->GraphQL(LQuery, QString(), nullptr, std::nullopt, &LError) == false);
    EXPECT_EQ(LError, LResponse.ErrorMessage());
}

TEST_F(EmuShopifyConnection, NullNodeSucceedsAndLoadsNothing)
{
    QString LError;
    TProductStub LTarget;
    EXPECT_TRUE(FConnection->GraphQL(
        QStringLiteral("{ product(id: \"gid://shopify/Product/999999999\") { title } }"),
        QStringLiteral("product"), &LTarget, std::nullopt, &LError))
        << LError.toStdString();
    EXPECT_EQ(LTarget.FTitle, QStringLiteral("untouched"));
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
    const TBodyCase LCases[] = {
        {QStringLiteral("{ shop { name } }"), QString(),
         QStringLiteral(R"({"query":"{ shop { name } }"})")},
        {QStringLiteral("query Q($n: Int!) { products(first: $n) { edges { node { id } } } }"),
         QStringLiteral(R"({"n":2})"),
         QStringLiteral(R"({"query":"query Q($n: Int!) { products(first: $n) { edges { node { id )"
                        R"(} } } }","variables":{"n":2}})")},
        {QStringLiteral("# caf\u00e9\n{ shop { name } }"), QString(),
         QStringLiteral(R"({"query":"# caf\u00e9\u000a{ shop { name } }"})")},
    };
    for (const TBodyCase &LCase : LCases) {
        QString LError;
        TProductStub LTarget;
        EXPECT_TRUE(
            FConnection->GraphQL(LCase.Query, QString(), &LTarget, LCase.Variables, &LError))
            << LError.toStdString();
        EXPECT_EQ(LastApiRequest().value(QStringLiteral("body")).toString(), LCase.Body);
    }
}

TEST_F(EmuShopifyConnection, RepliesSetTheThrottlePoints)
{
    TThrottleManager LManager(60000);
    ASSERT_TRUE(Emulator().SetBucket(300));
    TGraphQLResponse LResponse;
    QString LError;
    ASSERT_TRUE(FConnection->GraphQL(KShopQuery, LResponse, std::nullopt, &LError));
    const int LReported = LResponse.GqlResponse().CurrentlyAvailablePoints();
    // The emulator's bucket refills a little between the two calls.
    EXPECT_GT(LReported, 200);
    EXPECT_LT(LReported, 400);
    EXPECT_EQ(LManager.AvailPoints(), LReported);

    // A 2xx reply without throttle status sets the points to 0.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("malformed")));
    TGraphQLResponse LBroken;
    EXPECT_TRUE(FConnection->GraphQL(KShopQuery, LBroken, std::nullopt, &LError));
    EXPECT_EQ(LManager.AvailPoints(), 0);
    EXPECT_FALSE(LManager.CanExecute());
}

TEST_F(EmuShopifyConnection, ClientRunsOverTheConnection)
{
    TGraphQLClient LClient(FConnection);
    LClient.Request().SetRequestBody(
        QStringLiteral("query Q($n: Int!) { products(first: $n) { edges { node { id } } } }"));
    LClient.Request().SetRequestVariables(QStringLiteral(R"({"n":3})"));
    LClient.Execute();
    ASSERT_TRUE(LClient.Response().IsSuccessful());
    ASSERT_TRUE(LClient.Response().HasData());
    EXPECT_EQ((*LClient.Response().DataJson())["products"]["edges"].size(), 3u);
    // A second run replaces the reply rather than appending to it.
    LClient.Execute();
    EXPECT_TRUE(LClient.Response().HasData());
    EXPECT_FALSE(LClient.Response().HasErrors());
    EXPECT_TRUE(FEvents.isEmpty());

    ASSERT_TRUE(Emulator().Fault(QStringLiteral("drop")));
    EXPECT_THROW(LClient.Execute(), qel::EHttpError);
}
} // namespace
