#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include <sys/types.h>

class QTemporaryDir;

namespace qel {
// One HTTP exchange through libcurl, for tests that talk to the emulator directly.
struct TestHttpReply
{
    long Status = 0; // 0 when no reply came (connection refused, dropped, timed out)
    QByteArray Body;
    QByteArray Headers; // the raw header block of the last reply
    QString Error;      // libcurl's message when the transfer failed
    double Seconds = 0;
};

struct TestHttpRequest
{
    QByteArray Method = "GET";
    QString Url;
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QString CAFile; // trust this CA for https (the emulator's test CA)
    long TimeoutMs = 30000;
    // A multipart form: fields in order, then the file part (name, file name, type, bytes).
    QList<QPair<QByteArray, QByteArray>> FormFields;
    QByteArray FormFileField;
    QByteArray FormFileName;
    QByteArray FormFileType;
    QByteArray FormFileData;
};

TestHttpReply TestHttp(const TestHttpRequest &ARequest);

struct StoreEmulatorOptions
{
    int Products = 50;
    int Seed = 1;
    QStringList ExtraArguments; // further command-line options, e.g. "--bucket-size", "100"
    int ReadyTimeoutMs = 30000; // a large catalogue on a busy host takes longer to make
};

// Starts tools/store-emulator (Node) on free loopback ports with a temporary folder, waits
// for its ready line and stops it with SIGTERM. The control API calls go over plain HTTP.
// The process is started with posix_spawn rather than QProcess, whose helper thread and
// signal handling hide the test's own synchronisation from ThreadSanitizer.
class StoreEmulator final
{
public:
    StoreEmulator();
    ~StoreEmulator();
    StoreEmulator(const StoreEmulator &) = delete;
    StoreEmulator &operator=(const StoreEmulator &) = delete;

    // False with a message when node or the emulator could not be started in time.
    bool Start(const StoreEmulatorOptions &AOptions = {}, QString *AError = nullptr);
    // Uses an emulator another process started, known by its ready line; Stop leaves it running.
    void Attach(const QJsonObject &AReady);
    bool IsAttached() const { return FAttached; }
    void Stop();
    bool IsRunning() const;

    // The ready line's values.
    const QJsonObject &ReadyInfo() const { return FReady; }
    int HttpPort() const;
    int HttpsPort() const;
    QString Token() const;
    QString StoreName() const;
    QString CAFile() const;
    QString AdminDomain() const; // ".shop.localhost:HTTPSPORT", the admin domain setting
    QString GraphQLUrl() const;  // https://STORE.shop.localhost:PORT/admin/api/2023-04/graphql.json
    QString HttpGraphQLUrl() const; // the same over plain HTTP on 127.0.0.1
    QString HttpBaseUrl() const;    // http://127.0.0.1:HTTPPORT
    QString HttpsBaseUrl() const;   // https://localhost:HTTPSPORT
    QString ProductUrl() const;     // the maker's web site (redirector below it)
    QString UpdateServiceUrl() const;
    QString InstallerUrl() const;
    QString AnalyticsHost() const;    // "localhost:HTTPSPORT"
    QString SigningPublicKey() const; // PEM file of the installer signature key

    // Control API. Each returns false (or an empty value) when the call failed.
    bool Reset(int ASeed, int AProducts);
    // Another store beside the first (or that store made anew): its values ("storeName",
    // "token", "graphqlUrl", "seed", "products"), empty when the call failed. The values fit
    // the ready values a test overrides to point a connection at that store.
    QJsonObject AddStore(const QString &AName, int ASeed, int AProducts);
    // AMatch (when given) limits the fault to requests whose body holds it.
    bool Fault(const QString &AType, int ACount = 1, const QString &APathPrefix = QString(),
               int AStallMs = 0, const QString &AMatch = QString());
    bool ClearFaults();
    QJsonArray Requests(const QString &APathPrefix = QString());
    bool ClearRequests();
    QJsonArray AnalyticsHits();
    bool SetBucket(int AAvailable, int AMaximum = -1, double ARestoreRate = -1);
    bool SetMaker(const QJsonObject &ASettings);
    QJsonObject Control(const QByteArray &AMethod, const QString &APath,
                        const QJsonObject &ABody = QJsonObject());

    // One GraphQL request with the store's token (over HTTPS to the store host when
    // ASecure, else plain HTTP); the reply's JSON object, empty when there was none.
    QJsonObject GraphQL(const QString &AQuery, const QJsonObject &AVariables = QJsonObject(),
                        bool ASecure = false, TestHttpReply *AReply = nullptr) const;
    // The same over HTTPS to the store AStore names (values of AddStore), with its token.
    QJsonObject StoreGraphQL(const QJsonObject &AStore, const QString &AQuery,
                             const QJsonObject &AVariables = QJsonObject()) const;

    static QString ScriptDir();

private:
    QString Text(const char *AKey) const;
    QJsonObject PostGraphQL(const QString &AUrl, const QString &AToken, const QString &AQuery,
                            const QJsonObject &AVariables, TestHttpReply *AReply) const;
    bool Spawn(const QString &ANode, const QStringList &AArguments, QString *AError);
    // Reads the first line of the emulator's output; empty when it ended or ADeadlineMs passed.
    QByteArray ReadFirstLine(int ADeadlineMs, QString *AError);
    bool HasExited() const;

    // A test's receivers may ask the emulator from a pool thread while the test asks it too.
    mutable std::mutex FProcessLock;
    mutable pid_t FPid = -1; // -1: no process, or it has been reaped
    mutable int FExitCode = -1;
    int FOutput = -1; // read end of the emulator's standard output
    std::unique_ptr<QTemporaryDir> FDir;
    QJsonObject FReady;
    bool FAttached = false;
};
// Base of the fixtures of Emu* suites: one emulator per test suite (CTest runs each test in
// its own process, so in practice one per test), its catalogue reset before every test.
// A suite that needs other options defines its own SetUpTestSuite calling StartSuite.
// A test process started by another test uses that test's emulator instead, as it stands,
// when the environment names it (AttachEnvironment, its ready line).
class StoreEmulatorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartSuite(StoreEmulatorOptions()); }
    static void TearDownTestSuite();
    static void StartSuite(const StoreEmulatorOptions &AOptions);
    void SetUp() override;
    void TearDown() override;

    static StoreEmulator &Emulator() { return *FSuiteEmulator; }
    // The environment variable that hands the emulator's ready line to a child test process.
    static constexpr const char *AttachEnvironment = "QEL_EMULATOR_READY";
    // Points the program settings at a "Tillora.ini" of this test that trusts the emulator's
    // CA and sends store requests to it; the settings file is released again after the test.
    void UseProgramSettings();

private:
    std::unique_ptr<QTemporaryDir> FSettingsDir;
    static inline StoreEmulator *FSuiteEmulator = nullptr;
    static inline StoreEmulatorOptions FSuiteOptions;
    static inline QString FSuiteError;
};
} // namespace qel
