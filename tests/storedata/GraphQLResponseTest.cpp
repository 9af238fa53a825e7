/*
 * Feeds reply bodies to TGraphQLResponse and checks what it makes of them: whether there is data,
 * the joined error text, and the throttle value it broadcasts as a message. Each run writes the
 * body to the content stream and attaches a fake HTTP response with the status before it calls
 * ParseResponse, which works on both. Two further tests check the path and position of an error
 * and the JSON body of an outgoing request.
 */
#include <gtest/gtest.h>

#include "Qel.Messaging.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.Classes.h"

namespace {
// The HTTP side of a reply, without a network.
class TFakeHttpResponse final : public IHTTPResponse
{
public:
    explicit TFakeHttpResponse(int AStatus) : FStatus(AStatus) {}
    int StatusCode() const override { return FStatus; }
    QString StatusText() const override { return QString(); }
    qel::TNetHeaders Headers() const override { return {}; }

private:
    int FStatus;
};

struct TReplyCase
{
    const char *Name;
    int Status;
    QByteArray Body;
    // True as soon as the reply has a data object, even one whose only field is null.
    bool HasData;
    // Messages are joined by CR LF and empty ones are skipped: one, an empty text and two give
    // one\r\ntwo.
    QString Errors;
    // Holds currentlyAvailable from the reply. The list {0} means that one message with 0 was
    // sent, as for a successful reply without cost; an empty list means that none was sent.
    QList<int> Points; // broadcast throttle values
};

// GoogleTest finds this overload by the argument type, so a failed row is shown by its name and
// not as the bytes of the struct.
void PrintTo(const TReplyCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GraphQLReply : public ::testing::TestWithParam<TReplyCase>
{
};

TEST_P(GraphQLReply, IsReadAsTheStoreSentIt)
{
    QList<int> LPoints;
    // The handler writes to LPoints by reference, so the list is declared first and outlives the
    // subscription. The test compares it without waiting, so the message has to arrive during
    // ParseResponse.
    auto LSubscription = qel::TMessageSubscription::Make<TMessageThrottleSetNewValue>(
        [&LPoints](const void *, const TMessageThrottleSetNewValue &AMessage) {
            LPoints << AMessage.Value();
        });
    TGraphQLResponse LResponse;
    LResponse.ContentStream().write(GetParam().Body);
    // The status decides whether the body is read at all: the same error body gives its text with
    // 200, but no text and no message with 401.
    LResponse.SetHTTPResponse(std::make_shared<TFakeHttpResponse>(GetParam().Status));
    LResponse.ParseResponse();
    EXPECT_EQ(LResponse.HasData(), GetParam().HasData);
    EXPECT_EQ(LResponse.ErrorMessage(), GetParam().Errors);
    EXPECT_EQ(LPoints, GetParam().Points);
}

// The cost figures come in several shapes: whole numbers, 1000.0, a null actual cost, or only the
// one value that is broadcast. A body cut off in the middle reports neither data nor an error
// text, but still sends 0.
INSTANTIATE_TEST_SUITE_P(
    Replies, GraphQLReply,
    ::testing::Values(
        TReplyCase{"DataAndCost",
                   200,
                   R"({"data":{"shop":{"name":"x"}},"extensions":{"cost":{"requestedQueryCost":1,)"
                   R"("actualQueryCost":1,"throttleStatus":{"maximumAvailable":1000.0,)"
                   R"("currentlyAvailable":999,"restoreRate":50.0}}}})",
                   true,
                   QString(),
                   {999}},
        TReplyCase{"ThrottledWithNullCost",
                   200,
                   R"({"errors":[{"message":"Throttled","extensions":{"code":"THROTTLED"}}],)"
                   R"("extensions":{"cost":{"requestedQueryCost":70,"actualQueryCost":null,)"
                   R"("throttleStatus":{"maximumAvailable":1000,"currentlyAvailable":66,)"
                   R"("restoreRate":50}}}})",
                   false,
                   QStringLiteral("Throttled"),
                   {66}},
        TReplyCase{"ErrorsWithoutExtensions",
                   200,
                   R"({"errors":[{"message":"one"},{"message":""},{"message":"two"}]})",
                   false,
                   QStringLiteral("one\r\ntwo"),
                   {0}},
        TReplyCase{"ErrorPathWithPositions",
                   200,
                   R"({"data":{"products":null},"errors":[{"message":"Access denied",)"
                   R"("path":["products","edges",0,"node"]}],"extensions":{"cost":{)"
                   R"("throttleStatus":{"currentlyAvailable":500}}}})",
                   true,
                   QStringLiteral("Access denied"),
                   {500}},
        TReplyCase{"ErrorsAsOneText",
                   200,
                   R"({"errors":"[API] Invalid API key"})",
                   false,
                   QStringLiteral("[API] Invalid API key"),
                   {0}},
        TReplyCase{"Malformed", 200, R"({"data":{"shop":{"name":"Tillora)", false, QString(), {0}},
        TReplyCase{
            "NotSuccessful", 401, R"({"errors":"[API] Invalid API key"})", false, QString(), {}}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// An error path mixes field names with list positions; the position 0 has to come out as the text
// "0" in its place between the names.
TEST(GraphQLReplyPath, PositionsReadAsTexts)
{
    TGraphQLResponse LResponse;
    LResponse.ContentStream().write(R"({"errors":[{"message":"m","path":["products",0,"title"],)"
                                    R"("locations":[{"line":1,"column":3}]}]})");
    LResponse.SetHTTPResponse(std::make_shared<TFakeHttpResponse>(200));
    LResponse.ParseResponse();
    // Stops the test when there is no error, since front() of an empty list is undefined. The
    // count of the locations is asserted below for the same reason.
    ASSERT_TRUE(LResponse.HasErrors());
    const TShopifyGQLResponseErrors &LError = *LResponse.GqlResponse().Errors().front();
    EXPECT_EQ(LError.Path(), (qel::TList<QString>{QStringLiteral("products"), QStringLiteral("0"),
                                                  QStringLiteral("title")}));
    ASSERT_EQ(LError.Locations().Count(), 1);
    EXPECT_EQ(LError.Locations().Items(0)->Column(), 3);
}

TEST(GraphQLRequestBody, QueryThenVariablesInAscii)
{
    EXPECT_EQ(qel::GraphQLRequestBody(QStringLiteral("{ a }"), std::nullopt),
              QByteArray(R"({"query":"{ a }"})"));
    EXPECT_EQ(qel::GraphQLRequestBody(QStringLiteral("\u00fc\n"),
                                      qel::TJson{{"id", "gid://x/1"}, {"n", 1}}),
              QByteArray(R"({"query":"\u00fc\u000a","variables":{"id":"gid://x/1","n":1}})"));
}
} // namespace
