/*
 * Performs blocking HTTP and HTTPS requests through a libcurl that is loaded at run time, and
 * turns failures into exceptions. HttpClient hands the request to an HttpTransfer, which sets up
 * one hop, drives it on a multi handle and repeats while the header callback has decided to follow
 * a redirect. Reply bytes go to memory, to the caller's device or to a file that is replaced only
 * on success. A cancel token and a process-wide shutdown flag can end a waiting transfer from
 * another thread: the flag is set first, then the registered multi handles are woken.
 */
#include "Qel.HttpClient.h"

#include <exception>
#include <set>

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

#include "Qel.Curl.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Windows1252.h"

namespace qel {
namespace {
// The three defaults apply when neither the request nor the program settings give a positive
// value. Taken together, the last two end a transfer that stays below 1 byte per second for 60
// seconds.
constexpr int KDefaultConnectTimeoutSec = 30;
constexpr int KDefaultStallSeconds = 60;
constexpr int KDefaultStallBytesPerSecond = 1;

// Every running transfer, so the shut-down can wake them all.
std::mutex GActiveLock;
// A handle is in the set only while Perform drives it, and leaves before the transfer's destructor
// cleans it up.
std::set<CURLM *> GActive;
// Stays set until ResetShutdown. Meanwhile a new request ends as cancelled before the library is
// even asked for.
std::atomic<bool> GShutdown{false};

// The statuses DecideNext may follow. Other 3xx replies, such as 304, go back to the caller as
// they are.
bool IsRedirectStatus(int AStatus)
{
    return AStatus == 301 || AStatus == 302 || AStatus == 303 || AStatus == 307 || AStatus == 308;
}

// A CR or LF would begin a new header line within the request, and a zero byte would cut the text
// short because slist_append takes a C string.
bool HasLineBreak(const QByteArray &AText)
{
    return AText.contains('\r') || AText.contains('\n') || AText.contains('\0');
}

int EffectivePort(const QUrl &AUrl)
{
    return AUrl.port(AUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                             : 80);
}

// Builds the start of the exception messages. The address passes through HttpSafeUrl, so its user
// info and query stay out of them when it parses with a scheme.
QString Describe(const QByteArray &AMethod, const QString &AUrl)
{
    return QString::fromLatin1(AMethod) + QLatin1Char(' ') + HttpSafeUrl(AUrl);
}
} // namespace

// ---------------------------------------------------------------------------------------------

void HttpCancelToken::Cancel()
{
    // The flag must be set before the wake-up. Perform attaches first and checks afterwards, so a
    // transfer either is in the list and gets woken, or attaches later and finds the flag already
    // set.
    FCancelled.store(true);
    // Held during the wake-ups, so Detach has to wait and no handle can be cleaned up while it is
    // being woken.
    std::lock_guard lock(FLock);
    // A multi handle exists only once libcurl is loaded.
    for (void *multi : FMultis)
        curl::Library().Api.multi_wakeup(static_cast<CURLM *>(multi));
}

void HttpCancelToken::Attach(void *AMulti)
{
    std::lock_guard lock(FLock);
    // The token keeps a list, so one token can cancel several transfers at once. The handles still
    // belong to their transfers.
    FMultis.push_back(AMulti);
}

void HttpCancelToken::Detach(void *AMulti)
{
    std::lock_guard lock(FLock);
    std::erase(FMultis, AMulti);
}

// ---------------------------------------------------------------------------------------------

HttpFormPart HttpFormPart::Field(const QByteArray &AName, const QByteArray &AValue)
{
    // File name and content type stay empty, and SetUpForm then leaves both off the part.
    HttpFormPart part;
    part.Name = AName;
    part.Data = AValue;
    return part;
}

HttpFormPart HttpFormPart::File(const QByteArray &AName, const QString &AFilePath,
                                const QByteArray &AContentType, const QString &AFileName)
{
    HttpFormPart part;
    part.Name = AName;
    part.FilePath = AFilePath;
    // Without a name from the caller the server is told the last path component: "/tmp/a.txt" is
    // sent as "a.txt". The file itself is not opened here; SetUpForm checks it for each hop that
    // sends the form.
    part.FileName = AFileName.isEmpty() ? QFileInfo(AFilePath).fileName() : AFileName;
    part.ContentType = AContentType;
    return part;
}

HttpFormPart HttpFormPart::Bytes(const QByteArray &AName, const QByteArray &AData,
                                 const QString &AFileName, const QByteArray &AContentType)
{
    // FilePath stays empty, which is what makes SetUpForm send Data. The file name makes the part
    // look like an upload to the server.
    HttpFormPart part;
    part.Name = AName;
    part.Data = AData;
    part.FileName = AFileName;
    part.ContentType = AContentType;
    return part;
}

// ---------------------------------------------------------------------------------------------

QByteArray HttpResponse::Header(const QByteArray &AName) const
{
    // The first match wins when a header occurs several times. A missing header and one with an
    // empty value both give an empty result.
    for (const auto &header : Headers)
        if (header.first.compare(AName, Qt::CaseInsensitive) == 0)
            return header.second;
    return QByteArray();
}

QString HttpResponse::Text() const
{
    QByteArray charset;
    const QList<QByteArray> params = Header("Content-Type").split(';');
    // Starts at 1 because entry 0 is the media type. For text/html; Charset="UTF-8" the parameter
    // is matched without regard to case, the 8 characters of the key are cut, then the quotes,
    // which leaves utf-8. If several charsets are given, the last one counts.
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray param = params.at(i).trimmed();
        if (param.toLower().startsWith("charset=")) {
            charset = param.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
            charset = charset.toLower();
        }
    }
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8")
        return QString::fromUtf8(Body);
    // Handled before QStringDecoder, whose support for code pages beyond Unicode and Latin-1
    // depends on how Qt was built.
    if (charset == "windows-1252" || charset == "cp1252" || charset == "x-cp1252")
        return Windows1252ToString(Body);
    QStringDecoder decoder(charset.constData());
    // A charset Qt does not know is read as UTF-8 rather than reported as an error.
    if (!decoder.isValid())
        return QString::fromUtf8(Body);
    return decoder.decode(Body);
}

// ---------------------------------------------------------------------------------------------

// One request with its redirects on one curl handle.
class HttpTransfer final
{
public:
    explicit HttpTransfer(const HttpRequest &ARequest) : FRequest(ARequest) {}
    ~HttpTransfer();
    // The object's address is handed to curl as callback data, and its error buffer is written
    // through a pointer, so it must not move.
    Q_DISABLE_COPY_MOVE(HttpTransfer)

    HttpResponse Run();

private:
    // What to do with the reply once its headers are complete: hand it to the caller, request
    // FTarget next, or fail because the redirect would leave https.
    enum class TNext
    {
        Return,
        Follow,
        Refuse
    };

    void SetUpHop();
    void SetUpBody();
    void SetUpForm();
    void Perform();
    bool IsCancelled() const;
    void HeaderLine(const char *AData, size_t ASize);
    void DecideNext();
    // The current reply's Content-Length; 0 when it gives none.
    qint64 AnnouncedLength() const;
    size_t Write(const char *AData, size_t ASize);
    [[noreturn]] void Fail(const QString &AText) const;

    // Plain static functions, because curl is a C library. Each one gets the transfer back from
    // the user pointer set in SetUpHop or SetUpBody.
    static size_t OnHeader(char *AData, size_t ASize, size_t ACount, void *AThis);
    static size_t OnWrite(char *AData, size_t ASize, size_t ACount, void *AThis);
    static size_t OnRead(char *AData, size_t ASize, size_t ACount, void *AThis);
    static int OnSeek(void *AThis, curl_off_t AOffset, int AOrigin);
    static int OnProgress(void *AThis, curl_off_t ADlTotal, curl_off_t ADlNow, curl_off_t,
                          curl_off_t);

    // Not a copy: the request must outlive the transfer. Execute ensures this by running the
    // transfer to its end before it returns.
    const HttpRequest &FRequest;
    const curl::TApi *FCurl = nullptr; // set once the library is loaded
    CURL *FEasy = nullptr;
    CURLM *FMulti = nullptr;
    curl_slist *FHeaderList = nullptr;
    curl_mime *FMime = nullptr;
    // Open only during a hop that sends a body file. Perform closes it, and SetUpBody opens it
    // anew for the next hop.
    std::unique_ptr<QFile> FBodyFile;
    // Writes to a temporary file. If an exception leaves Run before the commit, the destructor
    // discards it and the existing target stays as it was.
    std::unique_ptr<QSaveFile> FSaveFile;
    // Not owned: points to FSaveFile or to the caller's device. When null, the reply is collected
    // in FBody.
    QIODevice *FOut = nullptr;
    // Carries an exception from the progress callback past curl's C frames, which it must not
    // unwind through. Perform throws it again.
    std::exception_ptr FCallbackError;
    QString FWriteError;
    qint64 FBodyBytes = 0; // of the current hop's reply
    bool FTooLarge = false;
    char FErrorBuffer[CURL_ERROR_SIZE] = {};

    // The current hop.
    QString FUrl;
    QByteArray FMethod;
    // Turned off when a redirect changes the request to GET, and never turned on again in this
    // transfer.
    bool FSendBody = true;
    int FStatus = 0;
    QByteArray FReason;
    HttpHeaders FHeaders;
    bool FHeadersDone = false;
    // Set when the header block ends, thus before the first body byte. Write, OnProgress and Run
    // all act on it.
    TNext FNext = TNext::Return;
    QString FTarget;
    QByteArray FBody;
};

// Also runs after an early failure, when some or all handles are still null. FCurl is set before
// the first handle is made, so a non-null handle implies a usable FCurl.
HttpTransfer::~HttpTransfer()
{
    if (FMime)
        FCurl->mime_free(FMime);
    if (FHeaderList)
        FCurl->slist_free_all(FHeaderList);
    if (FMulti)
        FCurl->multi_cleanup(FMulti);
    if (FEasy)
        FCurl->easy_cleanup(FEasy);
}

void HttpTransfer::Fail(const QString &AText) const
{
    throw EHttpError(Describe(FMethod, FUrl) + QStringLiteral(" failed: ") + AText);
}

bool HttpTransfer::IsCancelled() const
{
    return GShutdown.load() || (FRequest.Cancel && FRequest.Cancel->IsCancelled());
}

// Checks the request before loading the library, then runs hop after hop until a reply is to be
// returned. An HTTP error status is an ordinary result here, except when the reply goes to
// OutputFile.
HttpResponse HttpTransfer::Run()
{
    FUrl = FRequest.Url;
    FMethod = FRequest.Method.trimmed().toUpper();
    if (FMethod.isEmpty())
        FMethod = FRequest.Form.empty() ? QByteArray("GET") : QByteArray("POST");
    if (IsCancelled())
        throw EHttpCancelled(Describe(FMethod, FUrl) + QStringLiteral(" cancelled"));
    const QUrl url(FUrl);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        Fail(QStringLiteral("not an http or https address"));
    // A colon in the name would move the border between name and value, so it is rejected along
    // with line breaks.
    for (const auto &header : FRequest.Headers)
        if (header.first.isEmpty() || HasLineBreak(header.first) || header.first.contains(':') ||
            HasLineBreak(header.second))
            Fail(QStringLiteral("invalid request header"));

    const curl::TLibrary &library = curl::Library();
    if (!library.IsLoaded())
        Fail(library.Error);
    FCurl = &library.Api;
    FEasy = FCurl->easy_init();
    // The multi handle serves all hops, so a redirect to the same host can reuse the open
    // connection. It is also what allows another thread to interrupt the wait.
    FMulti = FCurl->multi_init();
    if (!FEasy || !FMulti)
        Fail(QStringLiteral("out of memory"));

    // OutputFile takes precedence over OutputDevice. With either of them the Body of the response
    // stays empty. A caller's device also receives the body of an error reply.
    if (!FRequest.OutputFile.isEmpty()) {
        FSaveFile = std::make_unique<QSaveFile>(FRequest.OutputFile);
        if (!FSaveFile->open(QIODevice::WriteOnly))
            Fail(QStringLiteral("cannot write the file ") + FRequest.OutputFile);
        FOut = FSaveFile.get();
    } else if (FRequest.OutputDevice)
        FOut = FRequest.OutputDevice;

    for (int hop = 0;; ++hop) {
        SetUpHop();
        Perform();
        if (FNext == TNext::Refuse)
            Fail(QStringLiteral("redirect from https to http refused"));
        if (FNext == TNext::Return)
            break;
        // Checked only when another request is due. With MaxRedirects 2, hops 0 and 1 may redirect
        // and a redirect from hop 2 fails, so at most three requests are sent. With 0, the first
        // redirect to be followed fails.
        if (hop >= FRequest.MaxRedirects)
            Fail(QStringLiteral("too many redirects"));
        // Browsers' rules: 303 always, and 301/302 after a POST, go on as GET without a body.
        if ((FStatus == 303 && FMethod != "HEAD") ||
            ((FStatus == 301 || FStatus == 302) && FMethod == "POST")) {
            // Both changes last for the remaining hops, so a later 307 does not bring the body
            // back. A 307 or 308 itself changes neither, and the request is sent again in full.
            FMethod = "GET";
            FSendBody = false;
        }
        FUrl = FTarget;
    }

    if (FSaveFile) {
        // An error page never replaces the file.
        if (FStatus < 200 || FStatus > 299) {
            FSaveFile->cancelWriting();
            FSaveFile.reset();
            throw EHttpStatusError(FStatus, Describe(FMethod, FUrl) +
                                                QStringLiteral(" failed: HTTP ") +
                                                QString::number(FStatus) + QLatin1Char(' ') +
                                                HttpReasonPhrase(FStatus));
        }
        // Only here does the new content take the place of the target file.
        if (!FSaveFile->commit())
            Fail(QStringLiteral("cannot write the file ") + FRequest.OutputFile);
    }

    HttpResponse response;
    response.StatusCode = FStatus;
    response.StatusText = QString::fromLatin1(FReason).trimmed();
    // HTTP/2 and later send no reason phrase, so the standard one is filled in where the table has
    // it.
    if (response.StatusText.isEmpty())
        response.StatusText = HttpReasonPhrase(FStatus);
    response.Headers = FHeaders;
    response.Body = FBody;
    // The address that gave this reply, which after redirects differs from the one requested.
    response.Url = FUrl;
    return response;
}

// Brings the handle and the per-hop fields back to a fresh state. The reset drops the options of
// the previous hop, so each option has to be set again here.
void HttpTransfer::SetUpHop()
{
    // Comes before the two frees below, so the handle no longer refers to the form and the header
    // list when they go.
    FCurl->easy_reset(FEasy);
    if (FMime) {
        FCurl->mime_free(FMime);
        FMime = nullptr;
    }
    if (FHeaderList) {
        FCurl->slist_free_all(FHeaderList);
        FHeaderList = nullptr;
    }
    FStatus = 0;
    FReason.clear();
    FHeaders.clear();
    FHeadersDone = false;
    FNext = TNext::Return;
    FTarget.clear();
    FBody.clear();
    FBodyBytes = 0;
    FErrorBuffer[0] = '\0';

    // curl copies string options, so this local and the ones below may end with the function.
    // CURLOPT_POSTFIELDS is an exception, see SetUpBody.
    const QByteArray url = QUrl(FUrl).toEncoded();
    FCurl->easy_setopt(FEasy, CURLOPT_URL, url.constData());
    FCurl->easy_setopt(FEasy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its timeouts, which is not sound in a program with several
    // threads.
    FCurl->easy_setopt(FEasy, CURLOPT_NOSIGNAL, 1L);
    FCurl->easy_setopt(FEasy, CURLOPT_ERRORBUFFER, FErrorBuffer);
    FCurl->easy_setopt(FEasy, CURLOPT_ACCEPT_ENCODING, "");
    // Redirects are followed by Run instead, where the https rule, the same-host rule and the
    // withholding of credentials can be applied to each hop.
    FCurl->easy_setopt(FEasy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps the header lines of a proxy's CONNECT reply away from HeaderLine, which would
    // otherwise take its status for one of the server's.
    FCurl->easy_setopt(FEasy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Loopback never goes through a proxy from the environment.
    QByteArray noProxy = qgetenv("no_proxy");
    if (noProxy.isEmpty())
        noProxy = qgetenv("NO_PROXY");
    if (noProxy.trimmed() != "*") {
        noProxy += noProxy.isEmpty() ? "" : ",";
        noProxy += "localhost,127.0.0.1,::1";
    }
    FCurl->easy_setopt(FEasy, CURLOPT_NOPROXY, noProxy.constData());

    FCurl->easy_setopt(FEasy, CURLOPT_SSL_VERIFYPEER, 1L);
    FCurl->easy_setopt(FEasy, CURLOPT_SSL_VERIFYHOST, 2L);
    const QString caFile = FRequest.CAFile.isEmpty()
                               ? ProgramSettings::Text(QStringLiteral("Http/CAFile"))
                               : FRequest.CAFile;
    if (!caFile.isEmpty()) {
        const QByteArray path = QFile::encodeName(caFile);
        FCurl->easy_setopt(FEasy, CURLOPT_CAINFO, path.constData());
    }

    // The request's value wins if positive, then the setting, then the default. A request value of
    // 0 with a setting of -5 and a default of 60 gives 60. It returns long because the variadic
    // easy_setopt reads these options as long.
    const auto orSetting = [](int AValue, const char *AKey, int ADefault) -> long {
        if (AValue > 0)
            return AValue;
        const int value = ProgramSettings::Int(QString::fromLatin1(AKey), ADefault);
        return value > 0 ? value : ADefault;
    };
    FCurl->easy_setopt(
        FEasy, CURLOPT_CONNECTTIMEOUT,
        orSetting(FRequest.ConnectTimeoutSec, "Http/ConnectTimeout", KDefaultConnectTimeoutSec));
    FCurl->easy_setopt(FEasy, CURLOPT_LOW_SPEED_TIME,
                       orSetting(FRequest.StallSeconds, "Http/StallSeconds", KDefaultStallSeconds));
    FCurl->easy_setopt(FEasy, CURLOPT_LOW_SPEED_LIMIT,
                       orSetting(FRequest.StallBytesPerSecond, "Http/StallBytesPerSecond",
                                 KDefaultStallBytesPerSecond));
    if (FRequest.TotalTimeoutSec > 0)
        FCurl->easy_setopt(FEasy, CURLOPT_TIMEOUT, static_cast<long>(FRequest.TotalTimeoutSec));

    FCurl->easy_setopt(FEasy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    FCurl->easy_setopt(FEasy, CURLOPT_HEADERDATA, this);
    FCurl->easy_setopt(FEasy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnWrite);
    FCurl->easy_setopt(FEasy, CURLOPT_WRITEDATA, this);
    FCurl->easy_setopt(FEasy, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::OnProgress);
    FCurl->easy_setopt(FEasy, CURLOPT_XFERINFODATA, this);
    // Progress calls are off by default, and without them OnProgress could not end a transfer on
    // cancel.
    FCurl->easy_setopt(FEasy, CURLOPT_NOPROGRESS, 0L);

    // Credentials stay with the host they were meant for, as browsers keep them.
    const QUrl first(FRequest.Url);
    const QUrl current(FUrl);
    const bool otherHost = first.host().compare(current.host(), Qt::CaseInsensitive) != 0 ||
                           EffectivePort(first) != EffectivePort(current);
    bool hasContentType = false;
    bool hasExpect = false;
    for (const auto &header : FRequest.Headers) {
        if (otherHost && (header.first.compare("Authorization", Qt::CaseInsensitive) == 0 ||
                          header.first.compare("Cookie", Qt::CaseInsensitive) == 0))
            continue;
        hasContentType |= header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        hasExpect |= header.first.compare("Expect", Qt::CaseInsensitive) == 0;
        // "Name;" is curl's form for a header with an empty value.
        const QByteArray line = header.second.isEmpty()
                                    ? QByteArray(header.first + ';')
                                    : QByteArray(header.first + ": " + header.second);
        FHeaderList = FCurl->slist_append(FHeaderList, line.constData());
    }
    // A waiting "100-continue" costs a second against servers that ignore it.
    if (!hasExpect)
        FHeaderList = FCurl->slist_append(FHeaderList, "Expect:");

    const bool hasForm = FSendBody && !FRequest.Form.empty();
    // A POST counts as having a body even when there is nothing to send, so it goes out with
    // length 0. Other methods need content, and a form takes precedence over a body.
    const bool hasBody =
        !hasForm && ((FSendBody && (!FRequest.Body.isEmpty() || !FRequest.BodyFile.isEmpty())) ||
                     FMethod == "POST");
    // curl would label a body as a web form; a body is sent with the caller's type or none.
    if (hasBody && !hasContentType)
        FHeaderList = FCurl->slist_append(FHeaderList, "Content-Type:");

    if (hasForm) {
        SetUpForm();
        // CURLOPT_CUSTOMREQUEST changes only the method word. How the exchange runs is still
        // decided by the POST, form or GET mode chosen beside it.
        if (FMethod != "POST")
            FCurl->easy_setopt(FEasy, CURLOPT_CUSTOMREQUEST, FMethod.constData());
    } else if (hasBody) {
        SetUpBody();
        if (FMethod != "POST")
            FCurl->easy_setopt(FEasy, CURLOPT_CUSTOMREQUEST, FMethod.constData());
    } else if (FMethod == "HEAD")
        FCurl->easy_setopt(FEasy, CURLOPT_NOBODY, 1L);
    else {
        FCurl->easy_setopt(FEasy, CURLOPT_HTTPGET, 1L);
        if (FMethod != "GET")
            FCurl->easy_setopt(FEasy, CURLOPT_CUSTOMREQUEST, FMethod.constData());
    }
    // Set last, since slist_append may return a new list head. curl does not copy the list, so it
    // is kept until the next hop or the destructor.
    FCurl->easy_setopt(FEasy, CURLOPT_HTTPHEADER, FHeaderList);
}

void HttpTransfer::SetUpBody()
{
    FCurl->easy_setopt(FEasy, CURLOPT_POST, 1L);
    if (FSendBody && !FRequest.BodyFile.isEmpty()) {
        FBodyFile = std::make_unique<QFile>(FRequest.BodyFile);
        if (!FBodyFile->open(QIODevice::ReadOnly))
            Fail(QStringLiteral("cannot read the file ") + FRequest.BodyFile);
        FCurl->easy_setopt(FEasy, CURLOPT_READFUNCTION, &HttpTransfer::OnRead);
        FCurl->easy_setopt(FEasy, CURLOPT_READDATA, this);
        // curl needs to seek when it has to send the body again from the start, for instance after
        // a reused connection turned out to be closed.
        FCurl->easy_setopt(FEasy, CURLOPT_SEEKFUNCTION, &HttpTransfer::OnSeek);
        FCurl->easy_setopt(FEasy, CURLOPT_SEEKDATA, this);
        FCurl->easy_setopt(FEasy, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(FBodyFile->size()));
    } else {
        // curl keeps the pointer given as CURLOPT_POSTFIELDS and does not copy the data. It stays
        // valid after this local is gone because the QByteArray shares its buffer with
        // FRequest.Body.
        const QByteArray &body = FSendBody ? FRequest.Body : QByteArray();
        FCurl->easy_setopt(FEasy, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(body.size()));
        FCurl->easy_setopt(FEasy, CURLOPT_POSTFIELDS, body.isEmpty() ? "" : body.constData());
    }
}

void HttpTransfer::SetUpForm()
{
    FMime = FCurl->mime_init(FEasy);
    for (const HttpFormPart &item : FRequest.Form) {
        curl_mimepart *part = FCurl->mime_addpart(FMime);
        FCurl->mime_name(part, item.Name.constData());
        if (!item.FilePath.isEmpty()) {
            // Checked up front so that the error names the file. curl opens and reads it itself,
            // without loading it whole.
            if (!QFileInfo(item.FilePath).isReadable() || !QFileInfo(item.FilePath).isFile())
                Fail(QStringLiteral("cannot read the file ") + item.FilePath);
            FCurl->mime_filedata(part, QFile::encodeName(item.FilePath).constData());
        } else
            FCurl->mime_data(part, item.Data.constData(), static_cast<size_t>(item.Data.size()));
        // Must follow mime_filedata, which sets the part's file name from the path; the name
        // chosen by the caller then replaces it.
        if (!item.FileName.isEmpty())
            FCurl->mime_filename(part, item.FileName.toUtf8().constData());
        if (!item.ContentType.isEmpty())
            FCurl->mime_type(part, item.ContentType.constData());
    }
    FCurl->easy_setopt(FEasy, CURLOPT_MIMEPOST, FMime);
}

// Drives the hop to its end and throws on cancel or transport failure. A normal return means a
// reply was received, whatever its HTTP status.
void HttpTransfer::Perform()
{
    struct TRegistration
    {
        HttpTransfer *Transfer;
        explicit TRegistration(HttpTransfer *ATransfer) : Transfer(ATransfer)
        {
            {
                // Released before Attach takes the token's lock. The two locks are never held
                // together here, so there is no lock order to keep.
                std::lock_guard lock(GActiveLock);
                GActive.insert(Transfer->FMulti);
            }
            if (Transfer->FRequest.Cancel)
                Transfer->FRequest.Cancel->Attach(Transfer->FMulti);
        }
        ~TRegistration()
        {
            if (Transfer->FRequest.Cancel)
                Transfer->FRequest.Cancel->Detach(Transfer->FMulti);
            std::lock_guard lock(GActiveLock);
            GActive.erase(Transfer->FMulti);
        }
        Q_DISABLE_COPY_MOVE(TRegistration)
    };

    FCurl->multi_add_handle(FMulti, FEasy);
    bool cancelled = false;
    CURLMcode multiCode = CURLM_OK;
    {
        // The inner scope ends the registration before anything below can throw, so no wake-up can
        // reach the handle once the transfer is being destroyed.
        const TRegistration registration(this);
        for (;;) {
            // Checked after the registration, so a cancel can never slip between check and wait.
            if (IsCancelled()) {
                cancelled = true;
                break;
            }
            int running = 0;
            multiCode = FCurl->multi_perform(FMulti, &running);
            if (multiCode != CURLM_OK || running == 0)
                break;
            // Waits up to a second for network activity or a wake-up. A wake-up sent just before
            // the call is remembered by curl and makes it return at once.
            multiCode = FCurl->multi_poll(FMulti, nullptr, 0, 1000, nullptr);
            if (multiCode != CURLM_OK)
                break;
        }
    }
    CURLcode code = CURLE_OK;
    int queued = 0;
    // The transfer's own result arrives as a message, while multiCode covers only the driving
    // loop. If the loop ended early there is no such message and code stays CURLE_OK, so the
    // checks on cancelled and multiCode must come before the one on code.
    while (CURLMsg *msg = FCurl->multi_info_read(FMulti, &queued))
        if (msg->msg == CURLMSG_DONE)
            code = msg->data.result;
    // The easy handle has to leave the multi handle before SetUpHop resets it and the next Perform
    // adds it again.
    FCurl->multi_remove_handle(FMulti, FEasy);
    if (FBodyFile)
        FBodyFile.reset();

    if (FCallbackError)
        std::rethrow_exception(FCallbackError);
    // A cancel seen by OnProgress surfaces as an abort by callback. One that comes after the
    // transfer has completed does not discard the result.
    if (cancelled || (code == CURLE_ABORTED_BY_CALLBACK && IsCancelled()))
        throw EHttpCancelled(Describe(FMethod, FUrl) + QStringLiteral(" cancelled"));
    if (multiCode != CURLM_OK)
        Fail(QString::fromUtf8(FCurl->multi_strerror(multiCode)));
    if (code == CURLE_WRITE_ERROR && FTooLarge)
        throw EHttpTooLarge(Describe(FMethod, FUrl) +
                            QStringLiteral(" failed: the reply is larger than %1 bytes")
                                .arg(FRequest.MaxBodyBytes));
    // Both this case and the size limit reach curl as a short write, so the recorded text tells
    // what really happened.
    if (code == CURLE_WRITE_ERROR && !FWriteError.isEmpty())
        Fail(FWriteError);
    if (code != CURLE_OK)
        Fail(FErrorBuffer[0] ? QString::fromUtf8(FErrorBuffer)
                             : QString::fromUtf8(FCurl->easy_strerror(code)));
}

// Called once per header line. It collects headers until the blank line, where the fate of the
// reply is decided before any body byte arrives.
void HttpTransfer::HeaderLine(const char *AData, size_t ASize)
{
    QByteArray line(AData, static_cast<qsizetype>(ASize));
    if (line.startsWith("HTTP/")) {
        // A new status line: an interim reply (100) or the reply after it starts afresh.
        FHeaders.clear();
        FHeadersDone = false;
        // "HTTP/1.1 404 Not Found" gives the tail "404 Not Found", so status 404 and reason "Not
        // Found". "HTTP/2 200" has no second space and leaves the reason empty.
        const QByteArray rest = line.trimmed();
        const qsizetype space = rest.indexOf(' ');
        const QByteArray tail = space < 0 ? QByteArray() : rest.mid(space + 1);
        const qsizetype space2 = tail.indexOf(' ');
        FStatus = (space2 < 0 ? tail : tail.left(space2)).toInt();
        FReason = space2 < 0 ? QByteArray() : tail.mid(space2 + 1).trimmed();
        return;
    }
    line = line.trimmed();
    if (line.isEmpty()) {
        // Interim 1xx replies decide nothing. FHeadersDone keeps a later blank line, such as one
        // after trailers, from deciding a second time.
        if (FStatus >= 200 && !FHeadersDone) {
            FHeadersDone = true;
            DecideNext();
            // A result announced past the limit stops at its first bytes.
            FTooLarge = FNext == TNext::Return && FRequest.MaxBodyBytes > 0 &&
                        AnnouncedLength() > FRequest.MaxBodyBytes;
        }
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        FHeaders.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
}

// Each early return without a set FNext hands the redirect reply itself to the caller: redirects
// switched off, no usable Location, or another host under SameHost.
void HttpTransfer::DecideNext()
{
    FNext = TNext::Return;
    if (FRequest.Redirects == HttpRedirects::None || !IsRedirectStatus(FStatus))
        return;
    QByteArray location;
    for (const auto &header : FHeaders)
        if (header.first.compare("Location", Qt::CaseInsensitive) == 0)
            location = header.second;
    if (location.isEmpty())
        return;
    const QUrl current(FUrl);
    const QUrl target = current.resolved(QUrl::fromEncoded(location));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    // Tested before the same-host rule, so a step down from https to http makes the request fail
    // in either following mode.
    if (current.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        scheme == QLatin1String("http")) {
        FNext = TNext::Refuse;
        return;
    }
    // The port is part of the comparison, so a change from http to https on default ports counts
    // as another host and the reply is returned.
    if (FRequest.Redirects == HttpRedirects::SameHost &&
        (target.host().compare(current.host(), Qt::CaseInsensitive) != 0 ||
         EffectivePort(target) != EffectivePort(current)))
        return;
    FNext = TNext::Follow;
    FTarget = target.toString(QUrl::FullyEncoded);
}

// A value that is not a number also gives 0, which leaves the limit to the counting in Write. The
// header gives the size as sent, before decompression.
qint64 HttpTransfer::AnnouncedLength() const
{
    for (const auto &header : FHeaders)
        if (header.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            return header.second.trimmed().toLongLong();
    return 0;
}

// Returning anything but ASize makes curl stop with CURLE_WRITE_ERROR; FTooLarge or FWriteError
// then tells Perform why. A skipped body therefore still reports its full size.
size_t HttpTransfer::Write(const char *AData, size_t ASize)
{
    // The body of a reply that is followed or refused is not the result.
    if (FNext != TNext::Return)
        return ASize;
    if (FRequest.MaxBodyBytes > 0) {
        // Counted as decoded, so a small compressed reply cannot unfold past the limit either.
        FBodyBytes += static_cast<qint64>(ASize);
        // A reply of exactly the limit passes: with 1000, byte 1001 is the first to fail.
        // FTooLarge may already be set from the announced length, and then nothing is stored.
        if (FTooLarge || FBodyBytes > FRequest.MaxBodyBytes) {
            FTooLarge = true;
            return 0;
        }
    }
    if (!FOut) {
        FBody.append(AData, static_cast<qsizetype>(ASize));
        return ASize;
    }
    if (FOut->write(AData, static_cast<qint64>(ASize)) != static_cast<qint64>(ASize)) {
        FWriteError = QStringLiteral("cannot write the reply: ") + FOut->errorString();
        return 0;
    }
    return ASize;
}

size_t HttpTransfer::OnHeader(char *AData, size_t ASize, size_t ACount, void *AThis)
{
    static_cast<HttpTransfer *>(AThis)->HeaderLine(AData, ASize * ACount);
    return ASize * ACount;
}

size_t HttpTransfer::OnWrite(char *AData, size_t ASize, size_t ACount, void *AThis)
{
    return static_cast<HttpTransfer *>(AThis)->Write(AData, ASize * ACount);
}

size_t HttpTransfer::OnRead(char *AData, size_t ASize, size_t ACount, void *AThis)
{
    auto *self = static_cast<HttpTransfer *>(AThis);
    const qint64 read = self->FBodyFile->read(AData, static_cast<qint64>(ASize * ACount));
    // A read of 0 bytes means end of file to curl, so an error must be reported as an abort and
    // not as 0.
    return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(read);
}

int HttpTransfer::OnSeek(void *AThis, curl_off_t AOffset, int AOrigin)
{
    auto *self = static_cast<HttpTransfer *>(AThis);
    if (AOrigin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    return self->FBodyFile->seek(AOffset) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// A non-zero result aborts the transfer. curl calls this regularly, also when little or no data
// moves, so a cancel is noticed here as well as in Perform's loop.
int HttpTransfer::OnProgress(void *AThis, curl_off_t ADlTotal, curl_off_t ADlNow, curl_off_t,
                             curl_off_t)
{
    auto *self = static_cast<HttpTransfer *>(AThis);
    if (self->IsCancelled())
        return 1;
    // Bodies of followed or refused redirects are not reported, as they are no part of the result.
    if (self->FRequest.OnProgress && self->FNext == TNext::Return) {
        try {
            self->FRequest.OnProgress(ADlNow, ADlTotal);
        } catch (...) {
            self->FCallbackError = std::current_exception();
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------

HttpResponse HttpClient::Execute(const HttpRequest &ARequest)
{
    // Blocks the calling thread until the reply is complete or an exception is thrown. Each call
    // has handles of its own, so calls on different threads share only the registry and the
    // shutdown flag.
    HttpTransfer transfer(ARequest);
    return transfer.Run();
}

HttpResponse HttpClient::Get(const QString &AUrl, const HttpHeaders &AHeaders)
{
    HttpRequest request;
    request.Url = AUrl;
    request.Headers = AHeaders;
    return Execute(request);
}

// No content type is assumed for the body: unless AHeaders names one, the request goes out without
// that header.
HttpResponse HttpClient::Post(const QString &AUrl, const QByteArray &ABody,
                              const HttpHeaders &AHeaders)
{
    HttpRequest request;
    request.Method = "POST";
    request.Url = AUrl;
    request.Body = ABody;
    request.Headers = AHeaders;
    return Execute(request);
}

void HttpClient::Shutdown()
{
    // Set before the wake-ups for the same reason as in HttpCancelToken::Cancel. The call does not
    // wait for the transfers; each ends on its own thread with EHttpCancelled.
    GShutdown.store(true);
    std::lock_guard lock(GActiveLock);
    // Asked only for running transfers, so a shut-down before any request loads nothing.
    for (CURLM *multi : GActive)
        curl::Library().Api.multi_wakeup(multi);
}

void HttpClient::ResetShutdown()
{
    // Allows new requests again. A transfer that has not yet looked at the flag since Shutdown
    // would simply carry on, so let the running ones end first.
    GShutdown.store(false);
}

bool HttpClient::IsShutdown()
{
    return GShutdown.load();
}

// ---------------------------------------------------------------------------------------------

QString HttpReasonPhrase(int AStatusCode)
{
    static constexpr struct
    {
        int Code;
        const char *Phrase;
    } KPhrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {103, "Early Hints"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {207, "Multi-Status"},
        {208, "Already Reported"},
        {226, "IM Used"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Content Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    for (const auto &entry : KPhrases)
        if (entry.Code == AStatusCode)
            return QString::fromLatin1(entry.Phrase);
    // An unknown code gives an empty text, so StatusText can be empty too.
    return QString();
}

QString HttpSafeUrl(const QString &AUrl)
{
    const QUrl url(AUrl);
    if (!url.isValid() || url.scheme().isEmpty()) {
        // Not parseable: keep only what stands before any query or fragment.
        qsizetype end = AUrl.size();
        for (const QChar c : {QLatin1Char('?'), QLatin1Char('#')}) {
            const qsizetype at = AUrl.indexOf(c);
            if (at >= 0 && at < end)
                end = at;
        }
        QString text = AUrl.left(end);
        const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
        if (at >= 0)
            text = text.mid(at + 1);
        return text;
    }
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}
} // namespace qel
