/*
 * Wraps the HTTP client in two one-call GET helpers that turn a std::exception into a log entry
 * and an empty or false result.
 */
#include "Qel.Net.h"

#include <exception>

#include <QIODevice>

#include "Qel.HttpClient.h"
#include "Qel.Logs.h"
#include "Qel.Net.Types.h"

QString THTTP::Get(const QString &AURL)
{
    try {
        return qel::HttpClient::Get(AURL).Text();
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("HttpGet"));
    }
    return QString();
}

bool THTTP::DownloadFile(const QString &AURL, QIODevice *AStream)
{
    try {
        qel::HttpRequest request;
        request.Url = AURL;
        request.OutputDevice = AStream;
        // A reply that Execute returns with status 404 gives false here, without an exception.
        return IsHttpSuccess(qel::HttpClient::Execute(request).StatusCode);
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("HttpGet"));
    }
    return false;
}
