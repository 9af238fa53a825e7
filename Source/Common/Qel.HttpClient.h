#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "Qel.Exceptions.h"

class QIODevice;

namespace qel {
// A transfer that failed before a complete reply arrived (name resolution, connect, TLS,
// stall, refused redirect, local file). The text never carries a query string.
QEL_DECLARE_EXCEPTION(EHttpError, EQelException);
// The transfer was stopped by its cancel token or by the process-wide shut-down.
QEL_DECLARE_EXCEPTION(EHttpCancelled, EHttpError);
// The reply's body passed HttpRequest::MaxBodyBytes (announced or received); the transfer was
// stopped there.
QEL_DECLARE_EXCEPTION(EHttpTooLarge, EHttpError);

// A download into HttpRequest::OutputFile whose final reply was not 2xx; the file is untouched.
class EHttpStatusError : public EHttpError
{
public:
    EHttpStatusError(int AStatusCode, const QString &AMessage)
        : EHttpError(AMessage), FStatusCode(AStatusCode)
    {
    }
    QString ClassName() const override { return QStringLiteral("EHttpStatusError"); }
    int StatusCode() const { return FStatusCode; }

private:
    int FStatusCode = 0;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Shared between the thread that runs a request and any thread that wants it stopped.
// Cancel wakes the running transfer, so it ends at once rather than at its next progress tick.
class HttpCancelToken final
{
public:
    HttpCancelToken() = default;
    Q_DISABLE_COPY_MOVE(HttpCancelToken)

    void Cancel();
    bool IsCancelled() const { return FCancelled.load(); }
    // Makes the token usable for a new request.
    void Reset() { FCancelled.store(false); }

private:
    friend class HttpTransfer;
    void Attach(void *AMulti);
    void Detach(void *AMulti);

    std::atomic<bool> FCancelled{false};
    std::mutex FLock;
    std::vector<void *> FMultis;
};

enum class HttpRedirects
{
    Follow,   // follow every redirect (never from https to http)
    SameHost, // a redirect to another host is not followed; its 3xx reply is the result
    None      // the first reply is the result
};

// One part of a multipart/form-data post: a plain field, a file read from disk, or file
// content held in memory.
struct HttpFormPart
{
    QByteArray Name;
    QByteArray Data;        // field value or in-memory file content
    QString FilePath;       // when set, the part's content is this file
    QString FileName;       // file name sent for the part (a file part defaults to its own)
    QByteArray ContentType; // empty: curl's choice

    static HttpFormPart Field(const QByteArray &AName, const QByteArray &AValue);
    static HttpFormPart File(const QByteArray &AName, const QString &AFilePath,
                             const QByteArray &AContentType = QByteArray(),
                             const QString &AFileName = QString());
    static HttpFormPart Bytes(const QByteArray &AName, const QByteArray &AData,
                              const QString &AFileName,
                              const QByteArray &AContentType = QByteArray());
};

struct HttpRequest
{
    QByteArray Method = "GET";
    QString Url;
    HttpHeaders Headers;
    QByteArray Body;
    QString BodyFile;               // request body streamed from this file (instead of Body)
    std::vector<HttpFormPart> Form; // non-empty: multipart/form-data, parts in this order

    HttpRedirects Redirects = HttpRedirects::Follow;
    int MaxRedirects = 10;

    QString CAFile;              // empty: the "Http/CAFile" setting (empty there: system store)
    int ConnectTimeoutSec = 0;   // 0: the "Http/ConnectTimeout" setting
    int StallSeconds = 0;        // 0: the "Http/StallSeconds" setting
    int StallBytesPerSecond = 0; // 0: the "Http/StallBytesPerSecond" setting
    int TotalTimeoutSec = 0;     // 0: no limit on the whole transfer

    // The body of the final reply goes here instead of into the response. OutputFile is
    // written through a temporary file and replaces the old one only when the transfer completes
    // with a 2xx reply; any other status raises EHttpStatusError (read an error body through
    // OutputDevice).
    QString OutputFile;
    QIODevice *OutputDevice = nullptr;
    // The largest body of the final reply taken (0: no limit): a longer announced length or
    // more bytes received stop the transfer with EHttpTooLarge (OutputFile stays untouched).
    qint64 MaxBodyBytes = 0;

    std::shared_ptr<HttpCancelToken> Cancel;
    // Bytes received so far and the expected total (0 when unknown); called on the
    // requesting thread.
    std::function<void(qint64, qint64)> OnProgress;
};

struct HttpResponse
{
    int StatusCode = 0;
    QString StatusText;
    HttpHeaders Headers; // of the final reply, in arrival order
    QByteArray Body;
    QString Url; // the address that gave the final reply

    bool IsSuccess() const { return StatusCode >= 200 && StatusCode <= 299; }
    // First header of that name, compared without regard to case.
    QByteArray Header(const QByteArray &AName) const;
    // Body decoded by the reply's character set (UTF-8 when none is given).
    QString Text() const;
};

// The synchronous HTTP client of the program; callable from any thread, each call its own
// transfer. Compressed replies are accepted and inflated, TLS is always verified. libcurl is
// loaded by the first request; where it cannot be, every request fails with EHttpError.
class HttpClient final
{
public:
    // Raises EHttpError (EHttpCancelled when stopped); an HTTP error status is a reply, not
    // an exception.
    static HttpResponse Execute(const HttpRequest &ARequest);

    static HttpResponse Get(const QString &AUrl, const HttpHeaders &AHeaders = HttpHeaders());
    static HttpResponse Post(const QString &AUrl, const QByteArray &ABody,
                             const HttpHeaders &AHeaders = HttpHeaders());

    // Process-wide stop at shut-down: running transfers end at once, new ones are refused.
    static void Shutdown();
    static void ResetShutdown();
    static bool IsShutdown();
};

// The standard reason phrase of a status code ("Not Found"); empty for an unknown code.
QString HttpReasonPhrase(int AStatusCode);

// The address as it may be logged: no user information, query or fragment.
QString HttpSafeUrl(const QString &AUrl);
} // namespace qel
