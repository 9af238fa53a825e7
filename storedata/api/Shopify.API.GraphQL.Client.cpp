/*
 * Sends GraphQL documents to a store's Admin endpoint and turns the replies into objects, error
 * texts and a failure kind. In TShopifyConnection the work is layered: Load calls Request, which
 * calls Send, which calls Post, and the checks go from transfer to status to the reply's content.
 * The GraphQL overloads are thin entries into these layers. TGraphQLClient goes straight to Post
 * and lets exceptions through. On both paths a parsed 2xx reply broadcasts the store's remaining
 * points, which TThrottleManager listens for. Credentials are shared between threads and so are
 * copied under FLock.
 */
#include "Shopify.API.GraphQL.Client.h"

#include <QBuffer>

#include "Qel.GraphQL.h"
#include "Qel.HttpClient.h"
#include "Qel.JsonWriter.h"
#include "Qel.Logs.h"
#include "Qel.Messaging.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Task.h"
#include "Shopify.API.Types.h"
#include "Shopify.Classes.h"

namespace {
const QString KJsonContentType = QStringLiteral("application/json");

bool IsSuccess(int AStatusCode)
{
    return AStatusCode >= 200 && AStatusCode <= 299;
}

// Parses without exceptions: broken text gives a discarded value and so no variables, just like
// blank text, and the request is then sent without them.
std::optional<qel::TJson> ParseVariables(const QString &AVariables)
{
    if (AVariables.trimmed().isEmpty())
        return std::nullopt;
    const QByteArray text = AVariables.toUtf8();
    qel::TJson json = qel::TJson::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}
} // namespace

QString qel::ShopifyAdminDomain()
{
    return ProgramSettings::Text(QStringLiteral("Store/AdminDomain"),
                                 QStringLiteral(".myshopify.com"));
}

bool qel::TStoreOutcome::Passing() const
{
    switch (Failure) {
    case TStoreFailure::Transfer:
    case TStoreFailure::Throttled:
        return true;
    case TStoreFailure::Status:
        return StatusCode >= 500 || StatusCode == 429;
    // Status 503 or 429 passes and 404 does not. A cancelled request, the store's own errors and
    // an unreadable reply also end up as false.
    default:
        return false;
    }
}

QByteArray qel::GraphQLRequestBody(const QString &AQuery, const std::optional<TJson> &AVariables)
{
    TJson body = TJson::object();
    body["query"] = AQuery.toStdString();
    // Without variables the key is left out of the body rather than sent as null.
    if (AVariables)
        body["variables"] = *AVariables;
    return JsonToText(body);
}

// ---------------------------------------------------------------------------------------------

TGraphQLResponse::TGraphQLResponse() : FGqlResponse(std::make_unique<TShopifyGQLResponse>())
{
}

TGraphQLResponse::~TGraphQLResponse() = default;

void TGraphQLResponse::Clear()
{
    TApiResponse::Clear();
    if (FGqlResponse)
        FGqlResponse->Clear();
}

void TGraphQLResponse::ParseResponse()
{
    TApiResponse::ParseResponse();
    // Another status leaves FGqlResponse as it was and broadcasts no points, so HasErrors says
    // nothing about such a reply.
    if (!IsSuccessful())
        return;
    FGqlResponse->Clear();
    FGqlResponse->LoadFromStream(ContentStream());
    // TThrottleManager takes this value as its new count and refills from there, so the reply must
    // be loaded first.
    TMessageManager::DefaultManager().SendMessage(
        this, new TMessageThrottleSetNewValue(FGqlResponse->CurrentlyAvailablePoints()));
}

QString TGraphQLResponse::ErrorMessage() const
{
    QString text;
    for (const auto &error : FGqlResponse->Errors()) {
        if (!error || error->Message().isEmpty())
            continue;
        // The separator goes in only between texts: the messages "A", "" and "B" give "A", CR LF,
        // "B".
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += error->Message();
    }
    return text;
}

QString TGraphQLResponse::Content() const
{
    // The cast is there to reach the non-const accessor; the body is read and not changed.
    return QString::fromUtf8(const_cast<TGraphQLResponse *>(this)->ContentStream().data());
}

namespace {
QString RawStatusText(int AStatusCode, const QString &AStatusText)
{
    // The status text is filled in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("StatusCode: %1; StatusText: %2").arg(AStatusCode).arg(AStatusText);
}
} // namespace

QString qel::StatusFailureMessage(int AStatusCode, const QString &AStatusText,
                                  const QString &AStoreName)
{
    // The name and the domain are joined with nothing between them, the same way as in
    // GetEndpointURL, so the message shows the host that was asked.
    const QString host = AStoreName + ShopifyAdminDomain();
    if (AStatusCode == 404)
        return QStringLiteral("No store named \"%1\" was found at %2.").arg(AStoreName, host);
    if (AStatusCode == 401 || AStatusCode == 403)
        return QStringLiteral("The store \"%1\" at %2 refused the access token.")
            .arg(AStoreName, host);
    return RawStatusText(AStatusCode, AStatusText);
}

QString TGraphQLResponse::StatusFailureText() const
{
    return RawStatusText(StatusCode(), StatusText());
}

namespace {
// The start of a reply body, for messages: a reply that is no JSON may be of any size (a
// picture), and a message must stay short enough to be shown.
QString ContentExcerpt(TGraphQLResponse &AResponse)
{
    constexpr qsizetype KExcerptBytes = 1000;
    const QByteArray &content = AResponse.ContentStream().data();
    if (content.size() <= KExcerptBytes)
        return QString::fromUtf8(content);
    // A body of 1500 bytes gives its first 1000 and then "... (1500 bytes)". The cut counts bytes,
    // so a character split by it is shown as a replacement character.
    return QString::fromUtf8(content.left(KExcerptBytes)) +
           QStringLiteral("... (%1 bytes)").arg(content.size());
}
} // namespace

// ---------------------------------------------------------------------------------------------

QString TShopifyConnection::GetEndpointURL()
{
    // Checked before it becomes part of the host name; a name with a slash or a dot in it could
    // otherwise take the token to another host.
    const QString store = qel::CheckedStoreName(Credentials().FStoreName);
    return QStringLiteral("https://") + store + qel::ShopifyAdminDomain() +
           QStringLiteral("/admin/api/") + qel::ShopifyApiVersion + QStringLiteral("/graphql.json");
}

qel::TNetHeaders TShopifyConnection::GetRequestHeaders()
{
    const QString token = Credentials().FApiPass;
    // Codes 0 to 31 and 127 are refused, so a token pasted with its line break (10) fails here,
    // before anything is sent. A space (32) passes.
    for (const QChar ch : token)
        if (ch.unicode() < 32 || ch.unicode() == 127)
            throw EShopifyConnectionError(
                QStringLiteral("The access token contains control characters"));
    return {{QStringLiteral("X-Shopify-Access-Token"), token}};
}

std::shared_ptr<IHTTPResponse> TShopifyConnection::Post(QIODevice &ASource,
                                                        QIODevice &AResponseContent,
                                                        const QString &AContentType)
{
    return qel::PostStoreRequest(GetEndpointURL(), GetRequestHeaders(), ASource, AResponseContent,
                                 AContentType);
}

TShopifyCredentials TShopifyConnection::Credentials() const
{
    // The caller gets a copy made under the lock, so a request can go on using it while
    // SetCredentials replaces the original.
    std::lock_guard lock(FLock);
    return FCredentials;
}

void TShopifyConnection::SetCredentials(const TShopifyCredentials &AValue)
{
    std::lock_guard lock(FLock);
    FCredentials = AValue;
}

void TShopifyConnection::DoError(TGraphQLResponse *AResponse, QString &AError)
{
    if (FOnError)
        FOnError(this, AResponse, AError);
}

std::shared_ptr<IHTTPResponse> TShopifyConnection::GraphQL(const QString &AQuery,
                                                           QIODevice &AResponseContent,
                                                           std::optional<qel::TJson> AVariables,
                                                           QString *AError)
{
    return Send(AQuery, AResponseContent, std::move(AVariables), AError, nullptr);
}

// Turns a std::exception from building or posting the request into nullptr, so callers test the
// pointer instead of catching. DoError is not called on this path; the failure shows in the log,
// AError and AOutcome.
std::shared_ptr<IHTTPResponse> TShopifyConnection::Send(const QString &AQuery,
                                                        QIODevice &AResponseContent,
                                                        std::optional<qel::TJson> AVariables,
                                                        QString *AError,
                                                        qel::TStoreOutcome *AOutcome)
{
    try {
        QByteArray body = qel::GraphQLRequestBody(AQuery, AVariables);
        // The buffer works on body itself, so body has to live until Post returns.
        QBuffer source(&body);
        source.open(QIODevice::ReadOnly);
        return Post(source, AResponseContent, KJsonContentType);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("GraphQL"));
        if (AError)
            *AError = qel::ExceptionMessage(E);
        // Cancelled is tested first, so it keeps its own kind even where it is an EHttpError as
        // well. Other exceptions, such as a refused store name or access token, count as Errors,
        // for which Passing is false.
        if (AOutcome)
            AOutcome->Failure =
                dynamic_cast<const qel::EHttpCancelled *>(&E) ? qel::TStoreFailure::Cancelled
                : dynamic_cast<const qel::EHttpError *>(&E)   ? qel::TStoreFailure::Transfer
                                                              : qel::TStoreFailure::Errors;
    }
    return nullptr;
}

bool TShopifyConnection::GraphQL(const QString &AQuery, TGraphQLResponse &AResponse,
                                 std::optional<qel::TJson> AVariables, QString *AError)
{
    return Request(AQuery, AResponse, std::move(AVariables), AError, nullptr);
}

// Judges by the status alone: true means 2xx, and the reply may still carry GraphQL errors, which
// Load and TestConnection check for themselves. AResponse has to be new or cleared, because the
// body is written into its stream without emptying it first.
bool TShopifyConnection::Request(const QString &AQuery, TGraphQLResponse &AResponse,
                                 std::optional<qel::TJson> AVariables, QString *AError,
                                 qel::TStoreOutcome *AOutcome)
{
    std::shared_ptr<IHTTPResponse> http =
        Send(AQuery, AResponse.ContentStream(), std::move(AVariables), AError, AOutcome);
    if (!http)
        return false;
    // ParseResponse decides by the status, so the HTTP reply has to be attached before it runs.
    AResponse.SetHTTPResponse(http);
    AResponse.ParseResponse();
    if (AOutcome)
        AOutcome->RequestedCost = AResponse.GqlResponse().Extensions().Cost().RequestedQueryCost();
    if (IsSuccess(http->StatusCode()))
        return true;
    if (AOutcome) {
        AOutcome->Failure = qel::TStoreFailure::Status;
        AOutcome->StatusCode = http->StatusCode();
    }
    QString text = qel::StatusFailureMessage(http->StatusCode(), AResponse.StatusText(),
                                             Credentials().FStoreName);
    // The handler may rewrite text, so AError is filled after this call. The log below gets the
    // plain status and an excerpt of the body instead.
    DoError(&AResponse, text);
    if (AError)
        *AError = text;
    Log::e(AResponse.StatusFailureText());
    Log::e(QStringLiteral("Response error content: ") + ContentExcerpt(AResponse));
    return false;
}

bool TShopifyConnection::GraphQL(const QString &AQuery, const QString &ANodeName,
                                 TApiObject *AResponseObj, std::optional<qel::TJson> AVariables,
                                 QString *AError)
{
    return Load(AQuery, ANodeName, AResponseObj, std::move(AVariables), AError, nullptr);
}

bool TShopifyConnection::Load(const QString &AQuery, const QString &ANodeName,
                              TApiObject *AResponseObj, std::optional<qel::TJson> AVariables,
                              QString *AError, qel::TStoreOutcome *AOutcome)
{
    TGraphQLResponse response;
    if (!Request(AQuery, response, std::move(AVariables), AError, AOutcome))
        return false;
    const qel::TJson *data = response.DataJson();
    // An empty node name asks for the whole data object, so no key is looked up.
    const bool hasNode = ANodeName.isEmpty() || (data && data->contains(ANodeName.toStdString()));
    if (AOutcome)
        AOutcome->StatusCode = response.StatusCode();
    // A single error fails the request even when the wanted node came along with it, so partial
    // data is not loaded.
    if (!response.IsSuccessful() || !hasNode || response.HasErrors()) {
        QString text = response.HasErrors()
                           ? response.ErrorMessage()
                           : QStringLiteral("Response Error. Content: ") + ContentExcerpt(response);
        // A throttled reply has errors too, so it is tested first: the message "Throttled" gives
        // Throttled, for which Passing is true, while another error text gives Errors, for which
        // it is false. A missing node without errors is Malformed.
        if (AOutcome)
            AOutcome->Failure = response.IsThrottled() ? qel::TStoreFailure::Throttled
                                : response.HasErrors() ? qel::TStoreFailure::Errors
                                                       : qel::TStoreFailure::Malformed;
        // Logged before DoError, so the log keeps this text even if the handler changes it for the
        // caller.
        Log::e(text);
        DoError(&response, text);
        if (AError)
            *AError = text;
        return false;
    }
    // With an empty node name data may be missing here; that counts as success with nothing
    // loaded.
    if (!AResponseObj || !data)
        return true;
    try {
        if (ANodeName.isEmpty()) {
            AResponseObj->LoadFromJson(*data);
        } else {
            // Reading a const object by key requires that the key exists, which hasNode has
            // established.
            const qel::TJson &node = (*data)[ANodeName.toStdString()];
            // A null node, as for an id the store does not know, leaves AResponseObj untouched and
            // still returns true.
            if (!node.is_null())
                AResponseObj->LoadFromJson(node);
        }
    } catch (const std::exception &E) {
        // A reply that does not fit the object is a failed request, not a crash.
        TUtils::ExceptionLog(this, E, QStringLiteral("GraphQL"));
        QString text = QStringLiteral("Response Error. ") + qel::ExceptionMessage(E);
        // Loading may have stopped halfway, so AResponseObj must not be relied on after false.
        if (AOutcome)
            AOutcome->Failure = qel::TStoreFailure::Malformed;
        DoError(&response, text);
        if (AError)
            *AError = text;
        return false;
    }
    return true;
}

bool TShopifyConnection::GraphQL(const QString &AQuery, const QString &ANodeName,
                                 TApiObject *AResponseObj, const QString &AVariables,
                                 QString *AError)
{
    return GraphQL(AQuery, ANodeName, AResponseObj, ParseVariables(AVariables), AError);
}

bool TShopifyConnection::GraphQL(const QString &AQuery, const QString &ANodeName,
                                 TApiObject *AResponseObj, const QString &AVariables,
                                 QString *AError, qel::TStoreOutcome &AOutcome)
{
    // A reused AOutcome would otherwise keep an older failure, since on success Load writes the
    // status and the cost but leaves Failure alone.
    AOutcome = qel::TStoreOutcome();
    return Load(AQuery, ANodeName, AResponseObj, ParseVariables(AVariables), AError, &AOutcome);
}

QString TShopifyConnection::TestConnectionQuery()
{
    // The chain below moves on into nested fields, so root is kept to print the whole document
    // from the top.
    auto root = TGraphQLObject::Query(QString());
    root->EnterField(QStringLiteral("shop"))
        ->AddField(QStringList{QStringLiteral("id"), QStringLiteral("name"),
                               QStringLiteral("email"), QStringLiteral("url"),
                               QStringLiteral("currencyCode")})
        ->EnterField(QStringLiteral("domains"))
        ->AddField(
            QStringList{QStringLiteral("id"), QStringLiteral("host"), QStringLiteral("url")});
    return root->ToString();
}

bool TShopifyConnection::TestConnection(QString &AResultMsg, TShopifyShop *AShopResponse)
{
    AResultMsg.clear();
    TGraphQLResponse response;
    // A transfer or status failure has already put its reason into AResultMsg.
    if (!GraphQL(TestConnectionQuery(), response, std::nullopt, &AResultMsg))
        return false;
    if (response.HasErrors()) {
        AResultMsg = QStringLiteral("Response Error Message: ") + response.ErrorMessage();
        // Request raises the error event for a bad status only, so errors inside a 2xx reply are
        // raised here.
        DoError(&response, AResultMsg);
        return false;
    }
    const qel::TJson *data = response.DataJson();
    if (!data || !data->contains("shop")) {
        AResultMsg = QStringLiteral("Missing response data!");
        return false;
    }
    const qel::TJson &shop = (*data)["shop"];
    // The shop's details are an extra: if shop is null or does not load, the test still passes,
    // because the store has answered the query.
    if (AShopResponse && shop.is_object()) {
        try {
            AShopResponse->LoadFromJson(shop);
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(this, E, QStringLiteral("TestConnection"));
        }
    }
    return true;
}

bool TShopifyConnection::TestConnection()
{
    QString message;
    // Without a target object the shop is asked for but not loaded.
    return TestConnection(message, nullptr);
}

// ---------------------------------------------------------------------------------------------

TGraphQLClient::TGraphQLClient(std::shared_ptr<IApiConnection> AConnection)
    : TApiClient(std::move(AConnection))
{
}

TApiResponseClass TGraphQLClient::ResponseClass() const
{
    return [] { return std::make_unique<TGraphQLResponse>(); };
}

TGraphQLResponse &TGraphQLClient::Response()
{
    // The cast holds because ResponseClass has the base class create a TGraphQLResponse; the two
    // methods must change together.
    return static_cast<TGraphQLResponse &>(TApiClient::Response());
}

void TGraphQLClient::ExecuteRequest()
{
    // A second run would otherwise append its reply to the first one's content.
    Response().Clear();
    std::optional<qel::TJson> variables;
    // Unlike ParseVariables, this parse throws on broken text, before anything is sent. Text made
    // of blanks is not empty, so it throws as well.
    if (!Request().RequestVariables().isEmpty()) {
        const QByteArray text = Request().RequestVariables().toUtf8();
        variables = qel::TJson::parse(text.begin(), text.end());
    }
    QByteArray body = qel::GraphQLRequestBody(Request().RequestBody(), variables);
    QBuffer source(&body);
    source.open(QIODevice::ReadOnly);
    TGraphQLResponse &response = Response();
    std::shared_ptr<IHTTPResponse> http =
        Connection()->Post(source, response.ContentStream(), KJsonContentType);
    // A status other than 2xx raises nothing here; the caller has to look at Response() to learn
    // how the request ended.
    response.SetHTTPResponse(http);
    response.ParseResponse();
}

namespace qel {
namespace {
// The HTTP client's reply as the API layer sees it.
class THttpClientResponse final : public IHTTPResponse
{
public:
    // Copies the status and headers, so this object can outlive the client's reply. The body is
    // not kept here, as PostStoreRequest writes it to the caller's device.
    explicit THttpClientResponse(const qel::HttpResponse &AResponse)
        : FStatusCode(AResponse.StatusCode), FStatusText(AResponse.StatusText)
    {
        for (const auto &header : AResponse.Headers)
            FHeaders.append(
                {QString::fromLatin1(header.first), QString::fromLatin1(header.second)});
    }
    int StatusCode() const override { return FStatusCode; }
    QString StatusText() const override { return FStatusText; }
    qel::TNetHeaders Headers() const override { return FHeaders; }

private:
    int FStatusCode = 0;
    QString FStatusText;
    qel::TNetHeaders FHeaders;
};
} // namespace

std::shared_ptr<IHTTPResponse> ApiResponseOf(const HttpResponse &AResponse)
{
    return std::make_shared<THttpClientResponse>(AResponse);
}

std::shared_ptr<IHTTPResponse> PostStoreRequest(const QString &AUrl, const TNetHeaders &AHeaders,
                                                QIODevice &ASource, QIODevice &AResponseContent,
                                                const QString &AContentType,
                                                std::shared_ptr<HttpCancelToken> ACancel)
{
    HttpRequest request;
    request.Method = "POST";
    request.Url = AUrl;
    request.Redirects = HttpRedirects::SameHost;
    for (const TNameValuePair &header : AHeaders)
        request.Headers.append({header.first.toLatin1(), header.second.toUtf8()});
    if (!AContentType.isEmpty())
        request.Headers.append({"Content-Type", AContentType.toLatin1()});
    if (!ASource.isOpen())
        ASource.open(QIODevice::ReadOnly);
    // Reading starts at the current position, so a source that is already open sends only what is
    // left of it.
    request.Body = ASource.readAll();
    // TShopifyConnection::Post gives no cancel token, so its transfers cannot be stopped through
    // one; a direct caller can pass its own.
    request.Cancel = std::move(ACancel);
    const HttpResponse response = HttpClient::Execute(request);
    // Opened for reading too, because the response parses the body from the same device after this
    // write.
    if (!AResponseContent.isOpen())
        AResponseContent.open(QIODevice::ReadWrite);
    AResponseContent.write(response.Body);
    return ApiResponseOf(response);
}
} // namespace qel
