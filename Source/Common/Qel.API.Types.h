#pragma once

#include <functional>
#include <memory>

#include <QBuffer>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>

#include "Qel.Exceptions.h"
#include "Qel.Rest.JSON.h"
#include "Qel.SysUtils.h"

// Raised by an operation that a class declares but does not implement.
QEL_DECLARE_EXCEPTION(EAbstractError, EQelException);

namespace qel {
using TNameValuePair = QPair<QString, QString>;
using TNetHeaders = QList<TNameValuePair>;
} // namespace qel

// Base of every object read from or written to JSON: store objects, inputs, payloads, replies.
class TApiObject : public qel::TJsonReflected
{
public:
    // Ignore empty strings, arrays and objects; UTC ISO 8601 dates; byte arrays; camel case.
    static constexpr quint32 ToJsonOptions = 8855;
    // UTC ISO 8601 dates; byte arrays; camel case.
    static constexpr quint32 LoadJsonOptions = 660;
    // Ignore empty strings and arrays; UTC ISO 8601 dates.
    static constexpr quint32 AsJsonOptions = 23;

    TApiObject() = default;
    ~TApiObject() override = default;

    // Copies from ASource; the base copies nothing.
    virtual void Assign(const TApiObject &ASource);
    // Called after the fields were filled, with the same JSON object.
    virtual void AfterLoadJson(const qel::TJson &AJson);
    // Called before the object is written.
    virtual void BeforeSaveJson();
    // Called with the JSON object ToJson wrote, for what the field rules cannot say.
    virtual void AfterSaveJson(qel::TJson &AJson);
    // Fills the fields from AJson (a JSON object), then calls AfterLoadJson. Errors pass on.
    virtual void LoadFromJson(const qel::TJson &AJson);
    // The general-rules form, empty texts and arrays removed afterwards; the form the cache
    // keeps a collection's rule set in.
    virtual QString AsJson();

    // A new JSON object with the ToJson options.
    qel::TJson ToJson();
    // ToJson as text with every character below 32 and above 127 escaped.
    QString ToInputJson();

    // Parse and fill; a text that is no JSON object or an error while filling is logged and
    // swallowed, and the object keeps what was filled before.
    void LoadFromString(const QString &AStr);
    // A QBuffer's whole content is read as UTF-8; any other device is read to its end as text.
    void LoadFromStream(QIODevice &AStream);

    // Fills AObject from AJson with the load options, without AfterLoadJson.
    static void ParseJson(TApiObject &AObject, const qel::TJson &AJson);

private:
    void LoadFromUtf8(const QByteArray &AText, const char *AMethodName);
};

// The platform's HTTP response as the API layer sees it.
class IHTTPResponse
{
public:
    virtual ~IHTTPResponse() = default;
    virtual int StatusCode() const = 0;
    virtual QString StatusText() const = 0;
    virtual qel::TNetHeaders Headers() const = 0;
};

// The transport of one API.
class IApiConnection : public virtual IInterface
{
    QEL_INTERFACE(IApiConnection, "{34EF85A5-0AC6-4825-A94A-61A3CC47CB0E}")
public:
    // The address the requests go to.
    virtual QString GetEndpointURL() = 0;
    // Extra HTTP headers of every request.
    virtual qel::TNetHeaders GetRequestHeaders() = 0;
    // Sends the body read from ASource with AContentType, writing the reply body into
    // AResponseContent.
    virtual std::shared_ptr<IHTTPResponse> Post(QIODevice &ASource, QIODevice &AResponseContent,
                                                const QString &AContentType) = 0;

    QString BaseURL() { return GetEndpointURL(); }
    qel::TNetHeaders Headers() { return GetRequestHeaders(); }
};

// Base implementation: no extra headers; address and post are for descendants.
class TApiConnection : public IApiConnection
{
public:
    TApiConnection() = default;
    ~TApiConnection() override = default;
    Q_DISABLE_COPY_MOVE(TApiConnection)

    QString GetEndpointURL() override;
    qel::TNetHeaders GetRequestHeaders() override { return {}; }
    std::shared_ptr<IHTTPResponse> Post(QIODevice &ASource, QIODevice &AResponseContent,
                                        const QString &AContentType) override;
};

// The body and variables of one request.
class TApiRequest
{
public:
    TApiRequest() = default;
    virtual ~TApiRequest() = default;
    Q_DISABLE_COPY_MOVE(TApiRequest)

    virtual QString RequestBody() const { return FRequestBody; }
    virtual QString RequestVariables() const { return FRequestVariables; }
    void SetRequestBody(const QString &AValue) { FRequestBody = AValue; }
    void SetRequestVariables(const QString &AValue) { FRequestVariables = AValue; }

    static bool HAssigned(const TApiRequest *AObject) { return AObject != nullptr; }
    void HLog(const QString &AMethod, const QString &AText) const;

private:
    QString FRequestBody;
    QString FRequestVariables;
};

// The HTTP response of one request: content, status code and text.
class TApiResponse
{
public:
    TApiResponse();
    virtual ~TApiResponse() = default;
    Q_DISABLE_COPY_MOVE(TApiResponse)

    // Drops the HTTP response and empties the content.
    virtual void Clear();
    // Hook after a request; the base does nothing.
    virtual void ParseResponse();

    const std::shared_ptr<IHTTPResponse> &HTTPResponse() const { return FHTTPResponse; }
    void SetHTTPResponse(std::shared_ptr<IHTTPResponse> AValue)
    {
        FHTTPResponse = std::move(AValue);
    }
    QBuffer &ContentStream() { return FContentStream; }
    // 0 and an empty text while there is no response.
    int StatusCode() const { return FHTTPResponse ? FHTTPResponse->StatusCode() : 0; }
    QString StatusText() const { return FHTTPResponse ? FHTTPResponse->StatusText() : QString(); }

    static bool HAssigned(const TApiResponse *AObject) { return AObject != nullptr; }
    void HLog(const QString &AMethod, const QString &AText) const;

private:
    std::shared_ptr<IHTTPResponse> FHTTPResponse;
    QBuffer FContentStream;
};

// Makes the response a client keeps.
using TApiResponseClass = std::function<std::unique_ptr<TApiResponse>()>;

// Runs one request over a connection and keeps the response.
class TApiClient
{
public:
    explicit TApiClient(std::shared_ptr<IApiConnection> AConnection);
    // Frees the response, then the request, then releases the connection.
    virtual ~TApiClient();
    Q_DISABLE_COPY_MOVE(TApiClient)

    // The class of the response; descendants return their own.
    virtual TApiResponseClass ResponseClass() const;
    // Made from ResponseClass on first use (a constructor cannot reach a descendant's class).
    virtual TApiResponse &Response();
    TApiRequest &Request() { return *FRequest; }
    const std::shared_ptr<IApiConnection> &Connection() const { return FConnection; }

    // Runs the request runner. The response is not cleared between runs.
    void Execute();

    static bool HAssigned(const TApiClient *AObject) { return AObject != nullptr; }
    void HLog(const QString &AMethod, const QString &AText) const;

protected:
    // Builds the body from Request, posts it, stores the HTTP response in Response and calls
    // its ParseResponse.
    virtual void ExecuteRequest() = 0;

private:
    std::shared_ptr<IApiConnection> FConnection;
    std::unique_ptr<TApiRequest> FRequest;
    std::unique_ptr<TApiResponse> FResponse;
};
