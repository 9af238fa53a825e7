/*
 * Checks how API objects load from and save to JSON, and how a client carries a request through
 * its connection into a response, all without a network. The fakes form one chain: the client
 * wraps the request text in a JSON body, the connection keeps that body and writes a canned reply
 * into the response's content stream, and the response parses the stream into a fixture object.
 * The tests then look at both ends, the posted bytes and the parsed fields.
 */
#include <gtest/gtest.h>

#include <QTemporaryFile>

#include "JsonFixtures.h"
#include "Qel.JsonWriter.h"

using qel::TJson;

namespace {
class TFakeHTTPResponse final : public IHTTPResponse
{
public:
    TFakeHTTPResponse(int ACode, const QString &AText) : FCode(ACode), FText(AText) {}
    int StatusCode() const override { return FCode; }
    QString StatusText() const override { return FText; }
    qel::TNetHeaders Headers() const override { return {}; }

private:
    int FCode = 0;
    QString FText;
};

// An in-process connection: records what was posted and answers with a canned reply.
class TFakeConnection final : public TApiConnection
{
public:
    // Never contacted, because Post works in memory.
    QString GetEndpointURL() override { return QStringLiteral("http://127.0.0.1/api"); }
    qel::TNetHeaders GetRequestHeaders() override
    {
        return {{QStringLiteral("X-Test"), QStringLiteral("1")}};
    }
    std::shared_ptr<IHTTPResponse> Post(QIODevice &ASource, QIODevice &AResponseContent,
                                        const QString &AContentType) override
    {
        PostedBody = ASource.readAll();
        PostedContentType = AContentType;
        // AResponseContent is the response's own content stream, so what is written here is what
        // ParseResponse reads later.
        AResponseContent.write(Reply);
        return std::make_shared<TFakeHTTPResponse>(200, QStringLiteral("OK"));
    }

    QByteArray Reply;
    QByteArray PostedBody;
    QString PostedContentType;
};

// A response that reads its content into an object.
class TFixtureResponse final : public TApiResponse
{
public:
    void ParseResponse() override { Parsed.LoadFromStream(ContentStream()); }
    TFixture Parsed;
};

class TFixtureClient final : public TApiClient
{
public:
    using TApiClient::TApiClient;
    // The client gets a factory rather than an object; the test's dynamic_cast relies on it
    // producing a TFixtureResponse.
    TApiResponseClass ResponseClass() const override
    {
        return [] { return std::make_unique<TFixtureResponse>(); };
    }

protected:
    // The order matters: Post fills the content stream and yields the status, so parsing can only
    // come last.
    void ExecuteRequest() override
    {
        TJson body{{"query", Request().RequestBody().toStdString()}};
        QBuffer source;
        // QBuffer accepts new data only while it is closed, so setData has to precede open.
        source.setData(qel::JsonToText(body));
        source.open(QIODevice::ReadOnly);
        Response().SetHTTPResponse(Connection()->Post(source, Response().ContentStream(),
                                                      QStringLiteral("application/json")));
        Response().ParseResponse();
    }
};

// Records what the load hooks saw.
class TFixtureHooks final : public TApiObject
{
public:
    QString FName;
    int AfterLoadCalls = 0;
    std::string AfterLoadJsonText;

    void AfterLoadJson(const TJson &AJson) override
    {
        ++AfterLoadCalls;
        AfterLoadJsonText = qel::JsonToText(AJson).toStdString();
    }
    // Overwrites the field, so the saved text itself proves that the hook ran before the fields
    // were written.
    void BeforeSaveJson() override { FName = QStringLiteral("saved"); }

    // Only FName takes part in the JSON, under the key "name": the leading F goes and the next
    // letter becomes lower case. The counters stay out of it.
    QEL_JSON_FIELDS(TFixtureHooks, TApiObject, QEL_FIELD(FName))
};

TEST(ApiObject, ToInputJsonEscapesLineBreaksAndLetters)
{
    TFixtureEmptyable object;
    object.FProductType = QStringLiteral("a\nb \u00e9");
    // The expected text is a raw literal: both the line break and the accented letter must appear
    // as six-character escapes.
    EXPECT_EQ(object.ToInputJson(), QStringLiteral(R"({"productType":"a\u000ab \u00e9"})"));
}

TEST(ApiObject, HooksAroundLoadingAndSaving)
{
    TFixtureHooks object;
    object.LoadFromJson(TJson::parse(R"({"name":"n","extra":1})"));
    EXPECT_EQ(object.FName, QStringLiteral("n"));
    EXPECT_EQ(object.AfterLoadCalls, 1);
    // The hook receives the complete source object, including the key "extra" that no field takes.
    EXPECT_EQ(object.AfterLoadJsonText, R"({"name":"n","extra":1})");

    TFixtureHooks parsed;
    // ParseJson fills the fields but does not call AfterLoadJson, unlike LoadFromJson above.
    TApiObject::ParseJson(parsed, TJson::parse(R"({"name":"p"})"));
    EXPECT_EQ(parsed.FName, QStringLiteral("p"));
    EXPECT_EQ(parsed.AfterLoadCalls, 0);

    EXPECT_EQ(qel::JsonToText(object.ToJson()), QByteArray(R"({"name":"saved"})"));
    // Set anew because ToJson left "saved" behind; AsJson has to run the hook itself to give the
    // same text.
    object.FName = QStringLiteral("x");
    EXPECT_EQ(object.AsJson(), QStringLiteral(R"({"name":"saved"})"));
}

TEST(ApiObject, LoadFromStringSwallowsBadInputAndKeepsWhatWasFilled)
{
    // The first four texts fail before any field is set. In the last one productType is already
    // filled when the null tag raises, and it keeps its new value: a failed load is not rolled
    // back.
    const struct
    {
        const char *Text;
        const char *ProductType;
    } cases[] = {
        {"[1,2]", "unchanged"},
        {"", "unchanged"},
        {"{\"productType\":", "unchanged"},
        {"\"text\"", "unchanged"},
        {R"({"productType":"filled","tags":[null]})", "filled"},
    };
    for (const auto &c : cases) {
        TFixture object;
        object.FProductType = QStringLiteral("unchanged");
        EXPECT_NO_THROW(object.LoadFromString(QString::fromUtf8(c.Text))) << c.Text;
        EXPECT_EQ(object.FProductType, QString::fromUtf8(c.ProductType)) << c.Text;
    }
    // LoadFromJson passes the same error on.
    TFixture object;
    EXPECT_THROW(object.LoadFromJson(TJson::parse(R"({"tags":[null]})")), EConversionError);
}

TEST(ApiObject, LoadFromStreamReadsBuffersAndOtherDevices)
{
    // The accented letter is given as its two UTF-8 bytes, so both reads have to decode UTF-8.
    const QByteArray text = QByteArray(R"({"productType":"caf)") + "\xc3\xa9" + "\"}";

    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(buffer.size()); // the whole content is read, wherever the position is
    TFixture fromBuffer;
    fromBuffer.LoadFromStream(buffer);
    EXPECT_EQ(fromBuffer.FProductType, QStringLiteral("caf\u00e9"));

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(text);
    // Writing left the position at the end, so the file is rewound before it is read.
    file.seek(0);
    TFixture fromFile;
    fromFile.LoadFromStream(file);
    EXPECT_EQ(fromFile.FProductType, QStringLiteral("caf\u00e9"));
}

TEST(ApiClient, RunsARequestOverTheConnectionIntoItsOwnResponseClass)
{
    auto connection = std::make_shared<TFakeConnection>();
    connection->Reply = R"({"productType":"from reply"})";
    TFixtureClient client(connection);

    // Before Execute there is no HTTP response yet, which reads as status 0 and an empty text.
    EXPECT_EQ(client.Response().StatusCode(), 0);
    EXPECT_EQ(client.Response().StatusText(), QString());
    // Taken before Execute and read after it, so the client has to keep the same response object
    // throughout the run.
    auto *response = dynamic_cast<TFixtureResponse *>(&client.Response());
    ASSERT_NE(response, nullptr);

    client.Request().SetRequestBody(QStringLiteral("{ shop { name } }"));
    client.Execute();
    EXPECT_EQ(connection->PostedBody, QByteArray(R"({"query":"{ shop { name } }"})"));
    EXPECT_EQ(connection->PostedContentType, QStringLiteral("application/json"));
    EXPECT_EQ(client.Response().StatusCode(), 200);
    EXPECT_EQ(client.Response().StatusText(), QStringLiteral("OK"));
    EXPECT_EQ(response->Parsed.FProductType, QStringLiteral("from reply"));
    EXPECT_EQ(connection->Headers().size(), 1);

    // Clear drops both the status and the received bytes, returning to the state before Execute.
    client.Response().Clear();
    EXPECT_EQ(client.Response().StatusCode(), 0);
    EXPECT_TRUE(client.Response().ContentStream().data().isEmpty());
}

TEST(ApiClient, BaseConnectionRaisesForWhatItDoesNotImplement)
{
    // The base class can be created; its missing operations raise when called, while the request
    // headers are simply empty.
    TApiConnection connection;
    EXPECT_TRUE(connection.GetRequestHeaders().isEmpty());
    EXPECT_THROW(connection.GetEndpointURL(), EAbstractError);
    QBuffer source;
    QBuffer target;
    // Written out instead of EXPECT_THROW because the message is checked too; FAIL reports a Post
    // that returns normally.
    try {
        connection.Post(source, target, QString());
        FAIL();
    } catch (const EAbstractError &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Abstract Error"));
    }
    EXPECT_EQ(IApiConnection::IID(),
              QUuid(QStringLiteral("{34EF85A5-0AC6-4825-A94A-61A3CC47CB0E}")));
}
} // namespace
