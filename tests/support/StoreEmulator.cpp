/*
 * Runs the store emulator as a child node process, talks to it over HTTP and gives test suites a
 * fixture around it. Start spawns node with its standard output on a pipe and reads one JSON line
 * from it; that object, FReady, supplies the ports, URLs and token for later requests. Control and
 * GraphQL calls both end in TestHttp, one blocking libcurl transfer each. FPid is positive only
 * until the child is reaped, and the code that reaps it sets it back to -1. The fixture needs
 * StartSuite before SetUp, which resets the catalogue unless the emulator is attached.
 */
#include "StoreEmulator.h"

#include "Qel.Platform.Posix.h"
#include "Qel.ProgramSettings.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Spawn passes it on, so node inherits the test's
// environment.
extern char **environ;

namespace qel {
namespace {
// libcurl's callback for both the body and the header lines; ATarget must point to a QByteArray.
// It may run many times per transfer, so it appends. libcurl aborts the transfer when the returned
// count differs from the bytes it handed over.
size_t AppendTo(char *AData, size_t ASize, size_t ACount, void *ATarget)
{
    static_cast<QByteArray *>(ATarget)->append(AData, static_cast<qsizetype>(ASize * ACount));
    return ASize * ACount;
}

// curl_global_init must not race with other libcurl calls on every libcurl build, and tests may
// send requests from several threads, so the first caller runs it and the others wait for it.
void EnsureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

// Sends one request on a handle of its own and blocks until the reply or a timeout. An HTTP error
// status is not a transfer error: a 500 gives Status 500 and an empty Error. A transfer that
// breaks off in the body can leave both a Status and an Error.
TestHttpReply TestHttp(const TestHttpRequest &ARequest)
{
    EnsureCurl();
    TestHttpReply reply;
    CURL *curl = curl_easy_init();
    if (!curl) {
        reply.Error = QStringLiteral("curl_easy_init failed");
        return reply;
    }
    const QByteArray url = ARequest.Url.toUtf8();
    const QByteArray ca = ARequest.CAFile.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Keeps libcurl from using signals for its timeouts, which does not go together with requests
    // from several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // curl_easy_setopt is variadic and reads a long here, hence the long field and the L suffixes
    // around it; a plain int would be read wrongly where the sizes differ.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, ARequest.TimeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.Body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &AppendTo);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.Headers);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());

    curl_slist *headers = nullptr;
    // curl_slist_append copies the string, so the temporary may go at once. The list itself is not
    // copied by the handle and is freed only after the transfer.
    for (const auto &h : ARequest.Headers)
        headers = curl_slist_append(headers, QByteArray(h.first + ": " + h.second).constData());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    curl_mime *mime = nullptr;
    // The file field decides the form: FormFields without a FormFileField are not sent. A form
    // also takes precedence over Body, which is then ignored.
    if (!ARequest.FormFileField.isEmpty()) {
        mime = curl_mime_init(curl);
        for (const auto &f : ARequest.FormFields) {
            curl_mimepart *part = curl_mime_addpart(mime);
            curl_mime_name(part, f.first.constData());
            // The explicit size lets a value hold zero bytes; curl_mime_data copies the bytes into
            // the part.
            curl_mime_data(part, f.second.constData(), static_cast<size_t>(f.second.size()));
        }
        curl_mimepart *part = curl_mime_addpart(mime);
        curl_mime_name(part, ARequest.FormFileField.constData());
        curl_mime_filename(part, ARequest.FormFileName.constData());
        if (!ARequest.FormFileType.isEmpty())
            curl_mime_type(part, ARequest.FormFileType.constData());
        curl_mime_data(part, ARequest.FormFileData.constData(),
                       static_cast<size_t>(ARequest.FormFileData.size()));
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    } else if (ARequest.Method == "POST" || ARequest.Method == "PUT" || !ARequest.Body.isEmpty()) {
        // libcurl keeps only this pointer, so the body must live until the transfer ends; ARequest
        // does. The size set next keeps a body with zero bytes whole, and an empty POST goes out
        // with length 0.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, ARequest.Body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(ARequest.Body.size()));
    }
    // libcurl chooses GET by itself, or POST once a body or form is set. Other methods replace
    // just the word in the request line: DELETE without a body is a GET transfer that says DELETE,
    // PUT is a POST transfer that says PUT.
    if (ARequest.Method != "GET" && ARequest.Method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, ARequest.Method.constData());

    const CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK)
        reply.Error = QString::fromUtf8(curl_easy_strerror(rc));
    // Read after failures too: Status stays 0 if no response line arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.Status);
    curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &reply.Seconds);
    if (mime)
        curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

StoreEmulator::StoreEmulator() = default;

StoreEmulator::~StoreEmulator()
{
    Stop();
}

// The path is fixed at compile time, so the source tree must still be there when the tests run.
QString StoreEmulator::ScriptDir()
{
    return QStringLiteral(QEL_SOURCE_DIR "/tools/store-emulator");
}

// Ends any earlier emulator first, then goes from folder to process to ready line. FReady is
// filled last, so IsRunning stays false after a failure at any step.
bool StoreEmulator::Start(const StoreEmulatorOptions &AOptions, QString *AError)
{
    auto fail = [AError](const QString &AMessage) {
        if (AError)
            *AError = AMessage;
        return false;
    };
    Stop();
    // QEL_NODE names the node program to use and goes before the search on PATH.
    QString node = qEnvironmentVariable("QEL_NODE");
    if (node.isEmpty())
        node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return fail(QStringLiteral("node was not found on PATH (install nodejs)"));

    FDir = std::make_unique<QTemporaryDir>();
    if (!FDir->isValid())
        return fail(QStringLiteral("cannot make a temporary folder"));

    // With port 0 the numbers are not known here; HttpPort and HttpsPort take them from the ready
    // line.
    QStringList args{ScriptDir(),
                     QStringLiteral("--http-port"),
                     QStringLiteral("0"),
                     QStringLiteral("--https-port"),
                     QStringLiteral("0"),
                     QStringLiteral("--products"),
                     QString::number(AOptions.Products),
                     QStringLiteral("--seed"),
                     QString::number(AOptions.Seed),
                     QStringLiteral("--dir"),
                     FDir->path()};
    args += AOptions.ExtraArguments;

    if (!Spawn(node, args, AError))
        return false;
    QString error;
    const QByteArray line = ReadFirstLine(AOptions.ReadyTimeoutMs, &error);
    if (line.isEmpty()) {
        Stop();
        return fail(error);
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
    // A line that is not valid JSON gives a null document, which fails isObject and so lands here
    // too.
    if (!doc.isObject() ||
        doc.object().value(QStringLiteral("event")).toString() != QStringLiteral("ready")) {
        Stop();
        return fail(QStringLiteral("unexpected first line from the store emulator: ") +
                    QString::fromUtf8(line));
    }
    FReady = doc.object();
    return true;
}

bool StoreEmulator::Spawn(const QString &ANode, const QStringList &AArguments, QString *AError)
{
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the dup2 below gives it a standard
    // output without that flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (AError)
            *AError =
                QStringLiteral("cannot make a pipe: ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    const TSpawnArgs args(ANode, AArguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO); // standard error is shared
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args.Program(), &actions, nullptr, args.Argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child must hold the only write end. With this copy open, read would never report the end
    // of output if node died early, and ReadFirstLine would wait out its whole deadline.
    close(fds[1]);
    // posix_spawn returns the error number itself, so the message uses rc and not errno.
    if (rc != 0) {
        close(fds[0]);
        if (AError)
            *AError = QStringLiteral("cannot start node: ") + QString::fromLocal8Bit(strerror(rc));
        return false;
    }
    FPid = pid;
    FExitCode = -1;
    FOutput = fds[0];
    return true;
}

// Collects chunks until a newline arrives. A line may come in several reads, so the loop tests the
// whole buffer and not the last chunk.
QByteArray StoreEmulator::ReadFirstLine(int ADeadlineMs, QString *AError)
{
    QByteArray line;
    const QDeadlineTimer deadline(ADeadlineMs);
    while (!line.contains('\n')) {
        if (deadline.hasExpired()) {
            *AError = QStringLiteral("the store emulator was not ready within %1 s")
                          .arg(ADeadlineMs / 1000);
            return {};
        }
        pollfd wait{FOutput, POLLIN, 0};
        // Waits at most 200 ms at a time, or less near the end: with 50 ms left it waits 50. A
        // timeout and an interrupted poll both go back to the deadline check.
        const int ready =
            poll(&wait, 1, static_cast<int>(qMin<qint64>(deadline.remainingTime(), 200)));
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = read(FOutput, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            waitpid(FPid, &FExitCode, 0);
            *AError = QStringLiteral("the store emulator exited before it was ready (exit code %1)")
                          .arg(WIFEXITED(FExitCode) ? WEXITSTATUS(FExitCode) : -1);
            // The child has been reaped, so its number may be given to another process; -1 keeps
            // the Stop that Start calls next from signalling it.
            FPid = -1;
            return {};
        }
        line.append(chunk, n);
    }
    // The emulator writes nothing after its ready line; the pipe stays open until Stop.
    return line.left(line.indexOf('\n'));
}

void StoreEmulator::Attach(const QJsonObject &AReady)
{
    Stop();
    FReady = AReady;
    FAttached = true;
}

// Const for its callers, yet it reaps the child and records its status, hence the mutable fields.
// The mutex is not recursive, so it must not be called with FProcessLock held. The FPid check
// comes first because waitpid with -1 would take any child of the test.
bool StoreEmulator::HasExited() const
{
    std::lock_guard guard(FProcessLock);
    if (FPid <= 0)
        return true;
    if (waitpid(FPid, &FExitCode, WNOHANG) == FPid) {
        FPid = -1;
        return true;
    }
    return false;
}

void StoreEmulator::Stop()
{
    if (!HasExited()) {
        kill(FPid, SIGTERM); // the emulator closes its servers and exits 0
        // Allows 5 s for a normal exit, looked at every 10 ms; the HasExited call that sees the
        // exit also reaps the child.
        const QDeadlineTimer deadline(5000);
        while (!HasExited() && !deadline.hasExpired())
            usleep(10000);
        if (!HasExited()) {
            std::lock_guard guard(FProcessLock);
            kill(FPid, SIGKILL);
            waitpid(FPid, &FExitCode, 0);
            FPid = -1;
        }
    }
    if (FOutput >= 0) {
        close(FOutput);
        FOutput = -1;
    }
    FReady = QJsonObject();
    FAttached = false;
    // Deletes the temporary folder last, as the process was using it through --dir.
    FDir.reset();
}

// An attached emulator is not this process's child and cannot be waited for, so it counts as
// running as long as its ready values are not empty.
bool StoreEmulator::IsRunning() const
{
    return !FReady.isEmpty() && (FAttached || !HasExited());
}

// A missing key, or no ready line at all, gives an empty string here and 0 for the ports.
QString StoreEmulator::Text(const char *AKey) const
{
    return FReady.value(QLatin1String(AKey)).toString();
}

int StoreEmulator::HttpPort() const
{
    return FReady.value(QStringLiteral("httpPort")).toInt();
}
int StoreEmulator::HttpsPort() const
{
    return FReady.value(QStringLiteral("httpsPort")).toInt();
}
QString StoreEmulator::Token() const
{
    return Text("token");
}
QString StoreEmulator::StoreName() const
{
    return Text("storeName");
}
QString StoreEmulator::CAFile() const
{
    return Text("caFile");
}
QString StoreEmulator::AdminDomain() const
{
    return Text("adminDomain");
}
QString StoreEmulator::GraphQLUrl() const
{
    return Text("graphqlUrl");
}
QString StoreEmulator::ProductUrl() const
{
    return Text("productUrl");
}
QString StoreEmulator::UpdateServiceUrl() const
{
    return Text("updateServiceUrl");
}
QString StoreEmulator::InstallerUrl() const
{
    return Text("installerUrl");
}
QString StoreEmulator::AnalyticsHost() const
{
    return Text("analyticsHost");
}
QString StoreEmulator::SigningPublicKey() const
{
    return Text("signingPublicKey");
}

QString StoreEmulator::HttpBaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(HttpPort());
}

QString StoreEmulator::HttpsBaseUrl() const
{
    return QStringLiteral("https://localhost:%1").arg(HttpsPort());
}

QString StoreEmulator::HttpGraphQLUrl() const
{
    return HttpBaseUrl() + QStringLiteral("/admin/api/2023-04/graphql.json");
}

// Returns an empty object when the emulator is not running, the status is not 200 or the reply is
// not a JSON object. The bool calls below test for just that, so they report success only for a
// reply with at least one member.
QJsonObject StoreEmulator::Control(const QByteArray &AMethod, const QString &APath,
                                   const QJsonObject &ABody)
{
    if (!IsRunning())
        return {};
    TestHttpRequest req;
    req.Method = AMethod;
    req.Url = HttpBaseUrl() + QStringLiteral("/__emulator/") + APath;
    if (!ABody.isEmpty()) {
        req.Body = QJsonDocument(ABody).toJson(QJsonDocument::Compact);
        req.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    }
    const TestHttpReply reply = TestHttp(req);
    if (reply.Status != 200)
        return {};
    return QJsonDocument::fromJson(reply.Body).object();
}

bool StoreEmulator::Reset(int ASeed, int AProducts)
{
    return !Control("POST", QStringLiteral("reset"),
                    QJsonObject{{QStringLiteral("seed"), ASeed},
                                {QStringLiteral("products"), AProducts}})
                .isEmpty();
}

QJsonObject StoreEmulator::AddStore(const QString &AName, int ASeed, int AProducts)
{
    return Control("POST", QStringLiteral("stores"),
                   QJsonObject{{QStringLiteral("name"), AName},
                               {QStringLiteral("seed"), ASeed},
                               {QStringLiteral("products"), AProducts}});
}

// Leaves out what was not given: type "x" with count 2 sends only those two members, and a stall
// of 0 is not sent.
bool StoreEmulator::Fault(const QString &AType, int ACount, const QString &APathPrefix,
                          int AStallMs, const QString &AMatch)
{
    QJsonObject body{{QStringLiteral("type"), AType}, {QStringLiteral("count"), ACount}};
    if (!AMatch.isEmpty())
        body.insert(QStringLiteral("match"), AMatch);
    if (!APathPrefix.isEmpty())
        body.insert(QStringLiteral("path"), APathPrefix);
    if (AStallMs > 0)
        body.insert(QStringLiteral("stallMs"), AStallMs);
    return !Control("POST", QStringLiteral("fault"), body).isEmpty();
}

bool StoreEmulator::ClearFaults()
{
    return !Control("DELETE", QStringLiteral("fault")).isEmpty();
}

// An empty array can mean no matching requests or a failed call. The prefix is encoded as a query
// item, so a space in it goes out as %20.
QJsonArray StoreEmulator::Requests(const QString &APathPrefix)
{
    QString path = QStringLiteral("requests");
    if (!APathPrefix.isEmpty()) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("path"), APathPrefix);
        path += QLatin1Char('?') + q.toString(QUrl::FullyEncoded);
    }
    return Control("GET", path).value(QStringLiteral("requests")).toArray();
}

bool StoreEmulator::ClearRequests()
{
    return !Control("DELETE", QStringLiteral("requests")).isEmpty();
}

QJsonArray StoreEmulator::AnalyticsHits()
{
    return Control("GET", QStringLiteral("analytics")).value(QStringLiteral("hits")).toArray();
}

// Zero is a real value for AAvailable and is sent; a maximum or restore rate of 0 or less is left
// out.
bool StoreEmulator::SetBucket(int AAvailable, int AMaximum, double ARestoreRate)
{
    QJsonObject body{{QStringLiteral("available"), AAvailable}};
    if (AMaximum > 0)
        body.insert(QStringLiteral("maximum"), AMaximum);
    if (ARestoreRate > 0)
        body.insert(QStringLiteral("restoreRate"), ARestoreRate);
    return !Control("POST", QStringLiteral("bucket"), body).isEmpty();
}

bool StoreEmulator::SetMaker(const QJsonObject &ASettings)
{
    return !Control("POST", QStringLiteral("maker"), ASettings).isEmpty();
}

QJsonObject StoreEmulator::GraphQL(const QString &AQuery, const QJsonObject &AVariables,
                                   bool ASecure, TestHttpReply *AReply) const
{
    return PostGraphQL(ASecure ? GraphQLUrl() : HttpGraphQLUrl(), Token(), AQuery, AVariables,
                       AReply);
}

QJsonObject StoreEmulator::StoreGraphQL(const QJsonObject &AStore, const QString &AQuery,
                                        const QJsonObject &AVariables) const
{
    return PostGraphQL(AStore.value(QStringLiteral("graphqlUrl")).toString(),
                       AStore.value(QStringLiteral("token")).toString(), AQuery, AVariables,
                       nullptr);
}

// Unlike Control, this returns the JSON of a reply with any status, so a test can read an error
// body; AReply gives the status. The CA file is this emulator's also for a store made by AddStore,
// and plain HTTP does not use it.
QJsonObject StoreEmulator::PostGraphQL(const QString &AUrl, const QString &AToken,
                                       const QString &AQuery, const QJsonObject &AVariables,
                                       TestHttpReply *AReply) const
{
    QJsonObject body{{QStringLiteral("query"), AQuery}};
    if (!AVariables.isEmpty())
        body.insert(QStringLiteral("variables"), AVariables);
    TestHttpRequest req;
    req.Method = "POST";
    req.Url = AUrl;
    req.CAFile = CAFile();
    req.Body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    req.Headers = {{"Content-Type", "application/json"},
                   {"X-Shopify-Access-Token", AToken.toUtf8()}};
    const TestHttpReply reply = TestHttp(req);
    if (AReply)
        *AReply = reply;
    return QJsonDocument::fromJson(reply.Body).object();
}

// Nothing is asserted here: a failed start stays in FSuiteError, and SetUp then fails each test
// with it. When attaching, AOptions has no effect, since SetUp skips the reset that would use it.
void StoreEmulatorTest::StartSuite(const StoreEmulatorOptions &AOptions)
{
    TearDownTestSuite();
    FSuiteOptions = AOptions;
    FSuiteEmulator = new StoreEmulator;
    FSuiteError.clear();
    const QByteArray ready = qgetenv(AttachEnvironment);
    if (!ready.isEmpty()) {
        FSuiteEmulator->Attach(QJsonDocument::fromJson(ready).object());
        return;
    }
    // Start can fail without a message, for example when the first output line is blank:
    // ReadFirstLine then returns nothing and sets no error.
    if (!FSuiteEmulator->Start(AOptions, &FSuiteError) && FSuiteError.isEmpty())
        FSuiteError = QStringLiteral("the store emulator did not start");
}

void StoreEmulatorTest::TearDownTestSuite()
{
    delete FSuiteEmulator;
    FSuiteEmulator = nullptr;
}

void StoreEmulatorTest::SetUp()
{
    // A missing node or emulator is a failure, never a skip.
    ASSERT_NE(FSuiteEmulator, nullptr);
    ASSERT_TRUE(FSuiteEmulator->IsRunning()) << FSuiteError.toStdString();
    // An emulator of another test keeps that test's catalogue.
    if (!FSuiteEmulator->IsAttached()) {
        ASSERT_TRUE(FSuiteEmulator->Reset(FSuiteOptions.Seed, FSuiteOptions.Products));
    }
}

// The file name is set before the values so that they go to this test's file. A failed assertion
// only leaves this method; the calling test goes on.
void StoreEmulatorTest::UseProgramSettings()
{
    FSettingsDir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(FSettingsDir->isValid());
    ProgramSettings::SetFileName(FSettingsDir->filePath(QStringLiteral("Tillora.ini")));
    ProgramSettings::SetValue(QStringLiteral("Http/CAFile"), Emulator().CAFile());
    ProgramSettings::SetValue(QStringLiteral("Store/AdminDomain"), Emulator().AdminDomain());
}

void StoreEmulatorTest::TearDown()
{
    // Lets go of the file name before its folder is deleted, and only if UseProgramSettings made
    // one.
    if (FSettingsDir)
        ProgramSettings::SetFileName(QString());
    FSettingsDir.reset();
}
} // namespace qel
