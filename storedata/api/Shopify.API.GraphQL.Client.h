#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QIODevice>
#include <QString>
#include <QUuid>

#include "Qel.API.Types.h"
#include "Shopify.API.GraphQL.Response.h"
#include "Shopify.Types.h"

namespace qel {
struct HttpResponse;
class HttpCancelToken;
// The HTTP client's reply as the API layer sees it (status and headers).
std::shared_ptr<IHTTPResponse> ApiResponseOf(const HttpResponse &AResponse);
// The store's POST: the body of ASource to AUrl with AHeaders, the reply's body into
// AResponseContent. Redirects stay on the same host, so the token never leaves it.
std::shared_ptr<IHTTPResponse> PostStoreRequest(const QString &AUrl, const TNetHeaders &AHeaders,
                                                QIODevice &ASource, QIODevice &AResponseContent,
                                                const QString &AContentType,
                                                std::shared_ptr<HttpCancelToken> ACancel = {});
} // namespace qel

class TShopifyShop;

namespace qel {
// The Admin API version in every endpoint address.
inline const QString ShopifyApiVersion = QStringLiteral("2023-04");
// The store platform's admin domain: setting "Store/AdminDomain", with its leading ".".
QString ShopifyAdminDomain();
// A GraphQL request body: "query", then "variables" when given; ASCII with \u escapes.
QByteArray GraphQLRequestBody(const QString &AQuery, const std::optional<TJson> &AVariables);

// How a store request ended, for a caller that decides whether sending it again can help.
enum class TStoreFailure
{
    None,      // the reply was read
    Cancelled, // stopped from this side (a stop, the shut-down)
    Transfer,  // no whole reply: refused, dropped or stalled connection
    Status,    // a reply with a status other than 2xx
    Throttled, // the point budget was too low
    Errors,    // the store's errors in the reply, or a request that could not be made
    Malformed  // a 2xx reply that cannot be read
};

struct TStoreOutcome
{
    TStoreFailure Failure = TStoreFailure::None;
    int StatusCode = 0;    // of the reply, 0 when none came
    int RequestedCost = 0; // the store's requestedQueryCost, 0 when the reply had none

    // A cause that passes: a server error (5xx), too many requests, a lost connection or the
    // point budget; the store refused nothing.
    bool Passing() const;
};

// The merchant's words for a reply that is no success: a store name the platform does not
// know (404) and an access token it refuses (401, 403) say so, with the store's name and host;
// any other status gives "StatusCode: %d; StatusText: %s".
QString StatusFailureMessage(int AStatusCode, const QString &AStatusText,
                             const QString &AStoreName);
} // namespace qel

// A reply of the GraphQL endpoint, parsed when its status is 2xx.
class TGraphQLResponse : public TApiResponse
{
public:
    TGraphQLResponse();
    ~TGraphQLResponse() override;
    Q_DISABLE_COPY_MOVE(TGraphQLResponse)

    void Clear() override;
    // For a 2xx status: reads the body and broadcasts its available points (0 when the reply
    // has none) as TMessageThrottleSetNewValue on the calling thread.
    void ParseResponse() override;

    TShopifyGQLResponse &GqlResponse() { return *FGqlResponse; }
    bool HasData() const { return FGqlResponse->HasData(); }
    bool HasErrors() const { return FGqlResponse->HasErrors(); }
    const qel::TJson *DataJson() const { return FGqlResponse->DataJson(); }
    // The error messages in order, joined with CR LF; empty messages are left out.
    QString ErrorMessage() const;
    bool IsThrottled() const { return ErrorMessage().contains(QLatin1String("Throttled")); }
    bool IsSuccessful() const { return StatusCode() >= 200 && StatusCode() <= 299; }
    // "StatusCode: %d; StatusText: %s", the text of a reply that is no success.
    QString StatusFailureText() const;
    // The reply body as text.
    QString Content() const;

private:
    std::unique_ptr<TShopifyGQLResponse> FGqlResponse;
};

// The store API connection with its credentials.
class IShopifyConnection : public virtual IApiConnection
{
    QEL_INTERFACE(IShopifyConnection, "{091D32AB-CE90-4297-BD9A-3CB7823C0F81}")
public:
    virtual TShopifyCredentials Credentials() const = 0;
    virtual void SetCredentials(const TShopifyCredentials &AValue) = 0;
    // The loading request: the node ANodeName of the reply's data (the whole data object for an
    // empty name) is loaded into AResponseObj. False with the reason in AError on failure.
    virtual bool GraphQL(const QString &AQuery, const QString &ANodeName, TApiObject *AResponseObj,
                         std::optional<qel::TJson> AVariables, QString *AError) = 0;
    // The same with variables as JSON text; an empty or invalid text gives no variables.
    virtual bool GraphQL(const QString &AQuery, const QString &ANodeName, TApiObject *AResponseObj,
                         const QString &AVariables, QString *AError) = 0;
    // The same, telling in AOutcome how a failed request failed.
    virtual bool GraphQL(const QString &AQuery, const QString &ANodeName, TApiObject *AResponseObj,
                         const QString &AVariables, QString *AError,
                         qel::TStoreOutcome &AOutcome) = 0;
    // Asks for the shop; false with the reason in AResultMsg.
    virtual bool TestConnection(QString &AResultMsg, TShopifyShop *AShopResponse) = 0;
    virtual bool TestConnection() = 0;
};

// The transport to the store's Admin GraphQL endpoint and the one place where failed requests
// raise the error event. It holds no per-request state: every call makes its own HTTP
// transfer, so calls run on any thread at once.
class TShopifyConnection : public IShopifyConnection
{
public:
    // The handler may change AError; the caller then receives the changed text.
    using TErrorEvent =
        std::function<void(const void *ASender, TGraphQLResponse *AResponse, QString &AError)>;

    TShopifyConnection() = default;
    ~TShopifyConnection() override = default;
    Q_DISABLE_COPY_MOVE(TShopifyConnection)

    // "https://" + store name + admin domain + "/admin/api/2023-04/graphql.json". Raises
    // qel::EInvalidStoreName unless the store name is one DNS label.
    QString GetEndpointURL() override;
    // Exactly one header: the access token. Raises EShopifyConnectionError for a token with
    // control characters (it would break the header).
    qel::TNetHeaders GetRequestHeaders() override;
    // Posts ASource to the endpoint; the body of the reply goes into AResponseContent. A
    // redirect to another host is not followed, so the token never leaves the store's host.
    // Transfer failures raise qel::EHttpError.
    std::shared_ptr<IHTTPResponse> Post(QIODevice &ASource, QIODevice &AResponseContent,
                                        const QString &AContentType) override;

    TShopifyCredentials Credentials() const override;
    void SetCredentials(const TShopifyCredentials &AValue) override;

    // Posts the request; nullptr on an exception (logged, its message in AError).
    std::shared_ptr<IHTTPResponse> GraphQL(const QString &AQuery, QIODevice &AResponseContent,
                                           std::optional<qel::TJson> AVariables, QString *AError);
    // The response request: true for a 2xx status. Another status raises the error event with
    // "StatusCode: %d; StatusText: %s".
    bool GraphQL(const QString &AQuery, TGraphQLResponse &AResponse,
                 std::optional<qel::TJson> AVariables, QString *AError);
    bool GraphQL(const QString &AQuery, const QString &ANodeName, TApiObject *AResponseObj,
                 std::optional<qel::TJson> AVariables, QString *AError) override;
    bool GraphQL(const QString &AQuery, const QString &ANodeName, TApiObject *AResponseObj,
                 const QString &AVariables, QString *AError) override;
    bool GraphQL(const QString &AQuery, const QString &ANodeName, TApiObject *AResponseObj,
                 const QString &AVariables, QString *AError, qel::TStoreOutcome &AOutcome) override;

    bool TestConnection(QString &AResultMsg, TShopifyShop *AShopResponse) override;
    bool TestConnection() override;
    // The document of the connection test.
    static QString TestConnectionQuery();

    const TErrorEvent &OnError() const { return FOnError; }
    void SetOnError(TErrorEvent AValue) { FOnError = std::move(AValue); }

protected:
    // Raises the error event when one is assigned, on the requesting thread.
    virtual void DoError(TGraphQLResponse *AResponse, QString &AError);

private:
    std::shared_ptr<IHTTPResponse> Send(const QString &AQuery, QIODevice &AResponseContent,
                                        std::optional<qel::TJson> AVariables, QString *AError,
                                        qel::TStoreOutcome *AOutcome);
    bool Request(const QString &AQuery, TGraphQLResponse &AResponse,
                 std::optional<qel::TJson> AVariables, QString *AError,
                 qel::TStoreOutcome *AOutcome);
    bool Load(const QString &AQuery, const QString &ANodeName, TApiObject *AResponseObj,
              std::optional<qel::TJson> AVariables, QString *AError, qel::TStoreOutcome *AOutcome);

    mutable std::mutex FLock; // credentials are replaced on the main thread while requests run
    TShopifyCredentials FCredentials;
    TErrorEvent FOnError;
};

QEL_DECLARE_EXCEPTION(EShopifyConnectionError, EQelException);

// Runs one request over any API connection and keeps the reply in a TGraphQLResponse. Failures
// of the transfer pass on to the caller; the error event is not raised here.
class TGraphQLClient : public TApiClient
{
public:
    explicit TGraphQLClient(std::shared_ptr<IApiConnection> AConnection);
    Q_DISABLE_COPY_MOVE(TGraphQLClient)

    TApiResponseClass ResponseClass() const override;
    TGraphQLResponse &Response() override;

protected:
    void ExecuteRequest() override;
};
