#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

class QEventLoop;

namespace qeltest {
using LoopbackHeaders = QList<QPair<QByteArray, QByteArray>>;

struct LoopbackRequest
{
    QByteArray Method;
    QByteArray Target; // path and query as sent
    QByteArray Path;
    LoopbackHeaders Headers;
    QByteArray Body; // chunked bodies already joined

    QByteArray Header(const QByteArray &AName) const;
};

struct LoopbackReply
{
    int Status = 200;
    QByteArray Reason = "OK"; // sent as it is, so an empty one tests a missing phrase
    LoopbackHeaders Headers;
    QByteArray Body;
    bool Gzip = false;         // send the body gzip-compressed with Content-Encoding
    qsizetype StallAfter = -1; // send only this many body bytes, then keep the line silent
    qsizetype DropAfter = -1;  // send only this many body bytes, then close the connection

    static LoopbackReply Redirect(int AStatus, const QByteArray &ALocation);
};

using LoopbackHandler = std::function<LoopbackReply(const LoopbackRequest &)>;

class LoopbackServerImpl;

// A small HTTP/1.1 server on 127.0.0.1 with a thread of its own, so a test can run blocking
// requests against it. Every connection serves one request; replies close the connection.
// Handlers run on the server's thread.
class LoopbackHttpServer final
{
public:
    // Plain HTTP, or HTTPS with the given PEM certificate and key.
    LoopbackHttpServer();
    LoopbackHttpServer(const QString &ACertFile, const QString &AKeyFile);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    bool IsListening() const { return FPort != 0; }
    quint16 Port() const { return FPort; }
    // "http(s)://HOST:PORT" + APath.
    QString Url(const QString &APath, const QString &AHost = QStringLiteral("127.0.0.1")) const;

    void On(const QByteArray &APath, LoopbackHandler AHandler);
    QList<LoopbackRequest> Requests() const;
    qsizetype RequestCount(const QByteArray &APath) const;

private:
    friend class LoopbackServerImpl;
    void Start(const QString &ACertFile, const QString &AKeyFile);
    LoopbackReply Handle(const LoopbackRequest &ARequest);

    bool FTls = false;
    quint16 FPort = 0;
    std::thread FThread;
    std::mutex FLoopLock;
    std::condition_variable FLoopReady;
    QEventLoop *FLoop = nullptr; // the server thread's, set once it listens
    mutable std::mutex FLock;
    std::map<QByteArray, LoopbackHandler> FHandlers;
    QList<LoopbackRequest> FRequests;
};

// A test CA with a server certificate for 127.0.0.1 and localhost, and a second, unrelated CA,
// made once per process with the openssl program.
class TestCertificates final
{
public:
    static const TestCertificates &Shared();

    bool Ok = false;
    QString Error;
    QString CAFile;
    QString OtherCAFile;
    QString CertFile;
    QString KeyFile;

private:
    TestCertificates();
    bool Run(const QStringList &AArguments);

    QTemporaryDir FDir;
};

// The parts of a multipart/form-data body, in order.
struct FormPartSeen
{
    QByteArray Name;
    QByteArray FileName;
    QByteArray ContentType;
    QByteArray Data;
};
QList<FormPartSeen> ParseMultipart(const QByteArray &AContentType, const QByteArray &ABody);
} // namespace qeltest
