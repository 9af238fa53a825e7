#include "StoreEmulator.h"

#include "Qel.ProgramSettings.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <curl/curl.h>

#include <mutex>

namespace qel
{
namespace
{
size_t AppendTo(char *AData, size_t ASize, size_t ACount, void *ATarget)
{
    static_cast<QByteArray *>(ATarget)->append(AData, static_cast<qsizetype>(ASize * ACount));
    return ASize * ACount;
}

void EnsureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

TestHttpReply TestHttp(const TestHttpRequest &ARequest)
{
    EnsureCurl();
    TestHttpReply reply;
    CURL *curl = curl_easy_init();
    if (!curl)
    {
        reply.Error = QStringLiteral("curl_easy_init failed");
        return reply;
    }
    const QByteArray url = ARequest.Url.toUtf8();
    const QByteArray ca = ARequest.CAFile.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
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
    for (const auto &h : ARequest.Headers)
        headers = curl_slist_append(headers, QByteArray(h.first + ": " + h.second).constData());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    curl_mime *mime = nullptr;
    if (!ARequest.FormFileField.isEmpty())
    {
        mime = curl_mime_init(curl);
        for (const auto &f : ARequest.FormFields)
        {
            curl_mimepart *part = curl_mime_addpart(mime);
            curl_mime_name(part, f.first.constData());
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
    }
    else if (ARequest.Method == "POST" || ARequest.Method == "PUT" || !ARequest.Body.isEmpty())
    {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, ARequest.Body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(ARequest.Body.size()));
    }
    if (ARequest.Method != "GET" && ARequest.Method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, ARequest.Method.constData());

    const CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK)
        reply.Error = QString::fromUtf8(curl_easy_strerror(rc));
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

QString StoreEmulator::ScriptDir()
{
    return QStringLiteral(QEL_SOURCE_DIR "/tools/store-emulator");
}

bool StoreEmulator::Start(const StoreEmulatorOptions &AOptions, QString *AError)
{
    auto fail = [AError](const QString &AMessage) {
        if (AError)
            *AError = AMessage;
        return false;
    };
    Stop();
    QString node = qEnvironmentVariable("QEL_NODE");
    if (node.isEmpty())
        node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return fail(QStringLiteral("node was not found on PATH (install nodejs)"));

    FDir = std::make_unique<QTemporaryDir>();
    if (!FDir->isValid())
        return fail(QStringLiteral("cannot make a temporary folder"));

    QStringList args{ScriptDir(),
                     QStringLiteral("--http-port"), QStringLiteral("0"),
                     QStringLiteral("--https-port"), QStringLiteral("0"),
                     QStringLiteral("--products"), QString::number(AOptions.Products),
                     QStringLiteral("--seed"), QString::number(AOptions.Seed),
                     QStringLiteral("--dir"), FDir->path()};
    args += AOptions.ExtraArguments;

    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess->start(node, args);
    if (!FProcess->waitForStarted(10000))
        return fail(QStringLiteral("cannot start node: ") + FProcess->errorString());

    QByteArray line;
    const QDeadlineTimer deadline(30000);
    while (!line.contains('\n'))
    {
        if (FProcess->state() != QProcess::Running && FProcess->bytesAvailable() == 0)
            return fail(QStringLiteral("the store emulator exited before it was ready (exit code %1)")
                            .arg(FProcess->exitCode()));
        if (deadline.hasExpired())
        {
            Stop();
            return fail(QStringLiteral("the store emulator was not ready within 30 s"));
        }
        if (FProcess->bytesAvailable() == 0)
            FProcess->waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 200)));
        line += FProcess->readAllStandardOutput();
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(line.left(line.indexOf('\n')), &err);
    if (!doc.isObject() || doc.object().value(QStringLiteral("event")).toString() != QStringLiteral("ready"))
    {
        Stop();
        return fail(QStringLiteral("unexpected first line from the store emulator: ") +
                    QString::fromUtf8(line));
    }
    FReady = doc.object();
    return true;
}

void StoreEmulator::Stop()
{
    if (FProcess)
    {
        if (FProcess->state() != QProcess::NotRunning)
        {
            FProcess->terminate(); // SIGTERM: the emulator closes its servers and exits 0
            if (!FProcess->waitForFinished(5000))
            {
                FProcess->kill();
                FProcess->waitForFinished(2000);
            }
        }
        FProcess.reset();
    }
    FReady = QJsonObject();
    FDir.reset();
}

bool StoreEmulator::IsRunning() const
{
    return FProcess && FProcess->state() == QProcess::Running && !FReady.isEmpty();
}

QString StoreEmulator::Text(const char *AKey) const
{
    return FReady.value(QLatin1String(AKey)).toString();
}

int StoreEmulator::HttpPort() const { return FReady.value(QStringLiteral("httpPort")).toInt(); }
int StoreEmulator::HttpsPort() const { return FReady.value(QStringLiteral("httpsPort")).toInt(); }
QString StoreEmulator::Token() const { return Text("token"); }
QString StoreEmulator::StoreName() const { return Text("storeName"); }
QString StoreEmulator::CAFile() const { return Text("caFile"); }
QString StoreEmulator::AdminDomain() const { return Text("adminDomain"); }
QString StoreEmulator::GraphQLUrl() const { return Text("graphqlUrl"); }
QString StoreEmulator::ProductUrl() const { return Text("productUrl"); }
QString StoreEmulator::UpdateServiceUrl() const { return Text("updateServiceUrl"); }
QString StoreEmulator::InstallerUrl() const { return Text("installerUrl"); }
QString StoreEmulator::AnalyticsHost() const { return Text("analyticsHost"); }
QString StoreEmulator::SigningPublicKey() const { return Text("signingPublicKey"); }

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

QJsonObject StoreEmulator::Control(const QByteArray &AMethod, const QString &APath,
                                   const QJsonObject &ABody)
{
    if (!IsRunning())
        return {};
    TestHttpRequest req;
    req.Method = AMethod;
    req.Url = HttpBaseUrl() + QStringLiteral("/__emulator/") + APath;
    if (!ABody.isEmpty())
    {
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
                    QJsonObject{{QStringLiteral("seed"), ASeed}, {QStringLiteral("products"), AProducts}})
                .isEmpty();
}

bool StoreEmulator::Fault(const QString &AType, int ACount, const QString &APathPrefix, int AStallMs)
{
    QJsonObject body{{QStringLiteral("type"), AType}, {QStringLiteral("count"), ACount}};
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

QJsonArray StoreEmulator::Requests(const QString &APathPrefix)
{
    QString path = QStringLiteral("requests");
    if (!APathPrefix.isEmpty())
    {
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
    QJsonObject body{{QStringLiteral("query"), AQuery}};
    if (!AVariables.isEmpty())
        body.insert(QStringLiteral("variables"), AVariables);
    TestHttpRequest req;
    req.Method = "POST";
    req.Url = ASecure ? GraphQLUrl() : HttpGraphQLUrl();
    req.CAFile = CAFile();
    req.Body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    req.Headers = {{"Content-Type", "application/json"}, {"X-Shopify-Access-Token", Token().toUtf8()}};
    const TestHttpReply reply = TestHttp(req);
    if (AReply)
        *AReply = reply;
    return QJsonDocument::fromJson(reply.Body).object();
}

void StoreEmulatorTest::StartSuite(const StoreEmulatorOptions &AOptions)
{
    TearDownTestSuite();
    FSuiteOptions = AOptions;
    FSuiteEmulator = new StoreEmulator;
    FSuiteError.clear();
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
    ASSERT_TRUE(FSuiteEmulator->Reset(FSuiteOptions.Seed, FSuiteOptions.Products));
}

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
    if (FSettingsDir)
        ProgramSettings::SetFileName(QString());
    FSettingsDir.reset();
}
} // namespace qel
