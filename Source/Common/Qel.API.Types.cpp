/*
 * Moves API objects between JSON and their fields, and holds the plain parts of a request, a
 * response and the client that joins them. Text from a string or a stream passes through one
 * parsing routine into the virtual LoadFromJson, so a descendant's override runs there too. Both
 * ways of saving call BeforeSaveJson first. The client owns its request from construction but
 * makes its response on first use, once the descendant that picks the class is fully built.
 */
#include "Qel.API.Types.h"

#include <cstdio>

#include <QTextStream>

#include "Qel.JsonWriter.h"
#include "Qel.Logs.h"

namespace {
// Developer trace to standard error, never to the log file.
void Trace(const char *AClass, const QString &AMethod, const QString &AText)
{
    std::fprintf(stderr, "%s.%s: %s\n", AClass, AMethod.toUtf8().constData(),
                 AText.toUtf8().constData());
}
} // namespace

void TApiObject::Assign(const TApiObject &)
{
}

void TApiObject::AfterLoadJson(const qel::TJson &)
{
}

void TApiObject::BeforeSaveJson()
{
}

void TApiObject::LoadFromJson(const qel::TJson &AJson)
{
    TQelJson::JsonToObject(*this, AJson, LoadJsonOptions);
    AfterLoadJson(AJson);
}

void TApiObject::ParseJson(TApiObject &AObject, const qel::TJson &AJson)
{
    // Bypasses the virtual LoadFromJson, so an override in the class of AObject does not run, and
    // errors reach the caller.
    TQelJson::JsonToObject(AObject, AJson, LoadJsonOptions);
}

void TApiObject::AfterSaveJson(qel::TJson &)
{
}

qel::TJson TApiObject::ToJson()
{
    BeforeSaveJson();
    qel::TJson json = TQelJson::ObjectToJsonValue(this, ToJsonOptions);
    AfterSaveJson(json);
    return json;
}

QString TApiObject::ToInputJson()
{
    return qel::JsonToString(ToJson());
}

QString TApiObject::AsJson()
{
    // AfterSaveJson is not called on this route, so what a descendant adds there shows up in
    // ToJson but not here.
    BeforeSaveJson();
    qel::TJson value = TQelJson::ObjectToJsonValueByGeneralRules(this, AsJsonOptions);
    qel::RemoveEmptyMembers(value, true, true);
    return qel::JsonToString(value);
}

void TApiObject::LoadFromUtf8(const QByteArray &AText, const char *AMethodName)
{
    const QString method = QString::fromLatin1(AMethodName);
    try {
        const qel::TJson value = qel::TJson::parse(AText.begin(), AText.end());
        // Valid JSON is not enough: [1] parses but is turned away here with a warning, while
        // broken or empty text throws in parse and lands in the first handler.
        if (!value.is_object()) {
            Log::w(method + QStringLiteral(": JSON object expected"));
            return;
        }
        LoadFromJson(value);
    } catch (const nlohmann::json::exception &E) {
        Log::Exception(E, method);
    } catch (const EQelException &E) {
        Log::Exception(E, method);
    }
}

void TApiObject::LoadFromString(const QString &AStr)
{
    LoadFromUtf8(AStr.toUtf8(), "TApiObject.LoadFromString");
}

void TApiObject::LoadFromStream(QIODevice &AStream)
{
    // The buffer's data is taken whole, whatever its read position and even when it is closed, so
    // the open check below does not concern it.
    if (auto *buffer = qobject_cast<QBuffer *>(&AStream)) {
        LoadFromUtf8(buffer->data(), "TApiObject.LoadFromStream");
        return;
    }
    if (!AStream.isOpen() && !AStream.open(QIODevice::ReadOnly)) {
        Log::w(QStringLiteral("TApiObject.LoadFromStream: the stream cannot be read"));
        return;
    }
    QTextStream reader(&AStream);
    LoadFromUtf8(reader.readAll().toUtf8(), "TApiObject.LoadFromStream");
}

QString TApiConnection::GetEndpointURL()
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

std::shared_ptr<IHTTPResponse> TApiConnection::Post(QIODevice &, QIODevice &, const QString &)
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

void TApiRequest::HLog(const QString &AMethod, const QString &AText) const
{
    Trace("TApiRequest", AMethod, AText);
}

TApiResponse::TApiResponse()
{
    Clear();
}

void TApiResponse::Clear()
{
    FHTTPResponse.reset();
    // QBuffer refuses setData while it is open, so it is closed first and then reopened, empty,
    // for the next reply.
    if (FContentStream.isOpen())
        FContentStream.close();
    FContentStream.setData(QByteArray());
    FContentStream.open(QIODevice::ReadWrite);
}

void TApiResponse::ParseResponse()
{
}

void TApiResponse::HLog(const QString &AMethod, const QString &AText) const
{
    Trace("TApiResponse", AMethod, AText);
}

TApiClient::TApiClient(std::shared_ptr<IApiConnection> AConnection)
    : FConnection(std::move(AConnection)), FRequest(std::make_unique<TApiRequest>())
{
}

TApiClient::~TApiClient()
{
    FResponse.reset();
    FRequest.reset();
    FConnection.reset();
}

TApiResponseClass TApiClient::ResponseClass() const
{
    return [] { return std::make_unique<TApiResponse>(); };
}

TApiResponse &TApiClient::Response()
{
    if (!FResponse)
        FResponse = ResponseClass()();
    return *FResponse;
}

void TApiClient::Execute()
{
    ExecuteRequest();
}

void TApiClient::HLog(const QString &AMethod, const QString &AText) const
{
    Trace("TApiClient", AMethod, AText);
}
