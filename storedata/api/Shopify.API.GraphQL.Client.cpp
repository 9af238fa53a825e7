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

std::optional<qel::TJson> ParseVariables(const QString &AVariables)
{
    if (AVariables.trimmed().isEmpty())
        return std::nullopt;
    const QByteArray LText = AVariables.toUtf8();
    qel::TJson LJson = qel::TJson::parse(LText.begin(), LText.end(), nullptr, false);
    if (LJson.is_discarded())
        return std::nullopt;
    return LJson;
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
    default:
        return false;
    }
}

QByteArray qel::GraphQLRequestBody(const QString &AQuery, const std::optional<TJson> &AVariables)
{
    TJson LBody = TJson::object();
    LBody["query"] = AQuery.toStdString();
    if (AVariables)
        LBody["variables"] = *AVariables;
    return JsonToText(LBody);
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
    if (!IsSuccessful())
        return;
    FGqlResponse->Clear();
    FGqlResponse->LoadFromStream(ContentStream());
    TMessageManager::DefaultManager().SendMessage(
        this, new TMessageThrottleSetNewValue(FGqlResponse->CurrentlyAvailablePoints()));
}

QString TGraphQLResponse::ErrorMessage() const
{
    QString LText;
    for (const auto &LError : FGqlResponse->Errors()) {
        if (!LError || LError->Message().isEmpty())
            continue;
        if (!LText.isEmpty())
            LText += QStringLiteral("\r\n");
        LText += LError->Message();
    }
    return LText;
}

QString TGraphQLResponse::Content() const
{
    return QString::fromUtf8(const_cast<TGraphQLResponse *>(this)->ContentStream().data());
}

QString TGraphQLResponse::StatusFailureText() const
{
    return QStringLiteral("StatusCode: %1; StatusText: %2").arg(StatusCode()).arg(StatusText());
}

namespace {
// The start of a reply body, for messages: a reply that is no JSON may be of any size (a
// picture), and a message must stay short enough to be shown.
QString ContentExcerpt(TGraphQLResponse &AResponse)
{
    constexpr qsizetype cExcerptBytes = 1000;
    const QByteArray &content = AResponse.ContentStream().data();
    if (content.size() <= cExcerptBytes)
        return QString::fromUtf8(content);
    return QString::fromUtf8(content.left(cExcerptBytes)) +
           QStringLiteral("... (%1 bytes)").arg(content.size());
}
} // namespace

// ---------------------------------------------------------------------------------------------

QString TShopifyConnection::GetEndpointURL()
{
    const QString LStore = qel::CheckedStoreName(Credentials().FStoreName);
    return QStringLiteral("https://") + LStore + qel::ShopifyAdminDomain() +
           QStringLiteral("/admin/api/") + qel::ShopifyApiVersion + QStringLiteral("/graphql.json");
}

qel::TNetHeaders TShopifyConnection::GetRequestHeaders()
{
    const QString LToken = Credentials().FApiPass;
    for (const QChar LChar : LToken)
        if (LChar.unicode() < 32 || LChar.unicode() == 127)
            throw EShopifyConnectionError(
                QStringLiteral("The access token contains control characters"));
    return {{QStringLiteral("X-Shopify-Access-Token"), LToken}};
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
    std::lock_guard LLock(FLock);
    return FCredentials;
}

void TShopifyConnection::SetCredentials(const TShopifyCredentials &AValue)
{
    std::lock_guard LLock(FLock);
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

std::shared_ptr<IHTTPResponse> TShopifyConnection::Send(const QString &AQuery,
                                                        QIODevice &AResponseContent,
                                                        std::optional<qel::TJson> AVariables,
                                                        QString *AError,
                                                        qel::TStoreOutcome *AOutcome)
{
    try {
        QByteArray LBody = qel::GraphQLRequestBody(AQuery, AVariables);
        QBuffer LSource(&LBody);
        LSource.open(QIODevice::ReadOnly);
        return Post(LSource, AResponseContent, KJsonContentType);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("GraphQL"));
        if (AError)
            *AError = qel::ExceptionMessage(E);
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

bool TShopifyConnection::Request(const QString &AQuery, TGraphQLResponse &AResponse,
                                 std::optional<qel::TJson> AVariables, QString *AError,
                                 qel::TStoreOutcome *AOutcome)
{
    std::shared_ptr<IHTTPResponse> LHttp =
        Send(AQuery, AResponse.ContentStream(), std::move(AVariables), AError, AOutcome);
    if (!LHttp)
        return false;
    AResponse.SetHTTPResponse(LHttp);
    AResponse.ParseResponse();
    if (IsSuccess(LHttp->StatusCode()))
        return true;
    if (AOutcome) {
        AOutcome->Failure = qel::TStoreFailure::Status;
        AOutcome->StatusCode = LHttp->StatusCode();
    }
    QString LText = AResponse.StatusFailureText();
    DoError(&AResponse, LText);
    if (AError)
        *AError = LText;
    Log::e(LText);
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
    TGraphQLResponse LResponse;
    if (!Request(AQuery, LResponse, std::move(AVariables), AError, AOutcome))
        return false;
    const qel::TJson *LData = LResponse.DataJson();
    const bool LHasNode =
        ANodeName.isEmpty() || (LData && LData->contains(ANodeName.toStdString()));
    if (AOutcome)
        AOutcome->StatusCode = LResponse.StatusCode();
    if (!LResponse.IsSuccessful() || !LHasNode || LResponse.HasErrors()) {
        QString LText = LResponse.HasErrors() ? LResponse.ErrorMessage()
                                              : QStringLiteral("Response Error. Content: ") +
                                                    ContentExcerpt(LResponse);
        if (AOutcome)
            AOutcome->Failure = LResponse.IsThrottled() ? qel::TStoreFailure::Throttled
                                : LResponse.HasErrors() ? qel::TStoreFailure::Errors
                                                        : qel::TStoreFailure::Malformed;
        Log::e(LText);
        DoError(&LResponse, LText);
        if (AError)
            *AError = LText;
        return false;
    }
    if (!AResponseObj || !LData)
        return true;
    try {
        if (ANodeName.isEmpty()) {
            AResponseObj->LoadFromJson(*LData);
        } else {
            const qel::TJson &LNode = (*LData)[ANodeName.toStdString()];
            if (!LNode.is_null())
                AResponseObj->LoadFromJson(LNode);
        }
    } catch (const std::exception &E) {
        // A reply that does not fit the object is a failed request, not a crash.
        TUtils::ExceptionLog(this, E, QStringLiteral("GraphQL"));
        QString LText = QStringLiteral("Response Error. ") + qel::ExceptionMessage(E);
        if (AOutcome)
            AOutcome->Failure = qel::TStoreFailure::Malformed;
        DoError(&LResponse, LText);
        if (AError)
            *AError = LText;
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
    AOutcome = qel::TStoreOutcome();
    return Load(AQuery, ANodeName, AResponseObj, ParseVariables(AVariables), AError, &AOutcome);
}

QString TShopifyConnection::TestConnectionQuery()
{
    auto LRoot = TGraphQLObject::Query(QString());
    LRoot->EnterField(QStringLiteral("shop"))
        ->AddField(QStringList{QStringLiteral("id"), QStringLiteral("name"),
                               QStringLiteral("email"), QStringLiteral("url"),
                               QStringLiteral("currencyCode")})
        ->EnterField(QStringLiteral("domains"))
        ->AddField(
            QStringList{QStringLiteral("id"), QStringLiteral("host"), QStringLiteral("url")});
    return LRoot->ToString();
}

bool TShopifyConnection::TestConnection(QString &AResultMsg, TShopifyShop *AShopResponse)
{
    AResultMsg.clear();
    TGraphQLResponse LResponse;
    if (!GraphQL(TestConnectionQuery(), LResponse, std::nullopt, &AResultMsg))
        return false;
    if (LResponse.HasErrors()) {
        AResultMsg = QStringLiteral("Response Error Message: ") + LResponse.ErrorMessage();
        DoError(&LResponse, AResultMsg);
        return false;
    }
    const qel::TJson *LData = LResponse.DataJson();
    if (!LData || !LData->contains("shop")) {
        AResultMsg = QStringLiteral("Missing response data!");
        return false;
    }
    const qel::TJson &LShop = (*LData)["shop"];
    if (AShopResponse && LShop.is_object()) {
        try {
            AShopResponse->LoadFromJson(LShop);
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(this, E, QStringLiteral("TestConnection"));
        }
    }
    return true;
}

bool TShopifyConnection::TestConnection()
{
    QString LMessage;
    return TestConnection(LMessage, nullptr);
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
    return static_cast<TGraphQLResponse &>(TApiClient::Response());
}

void TGraphQLClient::ExecuteRequest()
{
    // A second run would otherwise append its reply to the first one's content.
    Response().Clear();
    std::optional<qel::TJson> LVariables;
    if (!Request().RequestVariables().isEmpty()) {
        const QByteArray LText = Request().RequestVariables().toUtf8();
        LVariables = qel::TJson::parse(LText.begin(), LText.end());
    }
    QByteArray LBody = qel::GraphQLRequestBody(Request().RequestBody(), LVariables);
    QBuffer LSource(&LBody);
    LSource.open(QIODevice::ReadOnly);
    TGraphQLResponse &LResponse = Response();
    std::shared_ptr<IHTTPResponse> LHttp =
        Connection()->Post(LSource, LResponse.ContentStream(), KJsonContentType);
    LResponse.SetHTTPResponse(LHttp);
    LResponse.ParseResponse();
}

namespace qel {
namespace {
// The HTTP client's reply as the API layer sees it.
class THttpClientResponse final : public IHTTPResponse
{
public:
    explicit THttpClientResponse(const qel::HttpResponse &AResponse)
        : FStatusCode(AResponse.StatusCode), FStatusText(AResponse.StatusText)
    {
        for (const auto &LHeader : AResponse.Headers)
            FHeaders.append(
                {QString::fromLatin1(LHeader.first), QString::fromLatin1(LHeader.second)});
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
    HttpRequest LRequest;
    LRequest.Method = "POST";
    LRequest.Url = AUrl;
    LRequest.Redirects = HttpRedirects::SameHost;
    for (const TNameValuePair &LHeader : AHeaders)
        LRequest.Headers.append({LHeader.first.toLatin1(), LHeader.second.toUtf8()});
    if (!AContentType.isEmpty())
        LRequest.Headers.append({"Content-Type", AContentType.toLatin1()});
    if (!ASource.isOpen())
        ASource.open(QIODevice::ReadOnly);
    LRequest.Body = ASource.readAll();
    LRequest.Cancel = std::move(ACancel);
    const HttpResponse LResponse = HttpClient::Execute(LRequest);
    if (!AResponseContent.isOpen())
        AResponseContent.open(QIODevice::ReadWrite);
    AResponseContent.write(LResponse.Body);
    return ApiResponseOf(LResponse);
}
} // namespace qel
