/*
 * Gives tests a local HTTP or HTTPS server, short-lived certificates for it and a reader for
 * multipart bodies. Start makes a LoopbackServerImpl on a thread of its own and returns once the
 * attempt to listen is over. Each accepted socket gets a Connection, which buffers bytes until a
 * whole request parses, passes it through LoopbackHttpServer::Handle to the handler set for its
 * path, and writes the reply. The test's thread and the server's thread share the handler map and
 * the request log under FLock, while FLoopLock covers start and stop.
 */
#include "LoopbackHttpServer.h"
#include "ChildProcess.h"

#include <mutex>

#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

namespace qeltest {
namespace {
quint32 Crc32(const QByteArray &AData)
{
    // Filled on the first call only; call_once makes a second thread wait until the table is
    // complete.
    static quint32 table[256] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    });
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : AData)
        crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Lowest byte first on any host: 0x12345678 is appended as 78 56 34 12.
void AppendLE32(QByteArray &AOut, quint32 AValue)
{
    for (int i = 0; i < 4; ++i)
        AOut.append(static_cast<char>((AValue >> (8 * i)) & 0xFF));
}

// qCompress gives a 4-byte length and a zlib stream; the deflate data inside becomes a gzip
// member.
QByteArray Gzip(const QByteArray &AData)
{
    const QByteArray zlib = qCompress(AData, 9);
    // Drops the 4-byte length, the 2-byte zlib header and the 4-byte checksum at the end: of 30
    // bytes from qCompress, the 20 from offset 6 on remain.
    const QByteArray deflate = zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4);
    // The length is given because the header holds zero bytes; without it the text would end at
    // the first one, after three bytes.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out += deflate;
    // The trailer describes the uncompressed data: its checksum, then its size modulo 2^32.
    AppendLE32(out, Crc32(AData));
    AppendLE32(out, static_cast<quint32>(AData.size()));
    return out;
}

// One connection: collects a request, hands it to the server, writes the reply.
class Connection final : public QObject
{
public:
    Connection(QTcpSocket *ASocket,
               const std::function<LoopbackReply(const LoopbackRequest &)> &AHandle)
        : FSocket(ASocket), FHandle(AHandle)
    {
        FSocket->setParent(this);
        connect(FSocket, &QTcpSocket::readyRead, this, [this] { Read(); });
        // This runs inside the socket's own signal, so the deletion waits for the event loop; a
        // plain delete would free the socket while it is still emitting.
        connect(FSocket, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
    }

private:
    // Bytes may arrive split at any point. Each call parses the whole buffer again into a fresh
    // request, so a failed attempt leaves nothing behind but FBuffer.
    void Read()
    {
        // Bytes after the served request, such as the blank line that ends a chunked body, are
        // dropped, so they neither pile up nor start a second request.
        if (FDone) {
            FSocket->readAll();
            return;
        }
        FBuffer += FSocket->readAll();
        LoopbackRequest request;
        if (!Parse(request))
            return;
        FDone = true;
        Reply(FHandle(request));
    }

    // Returns false while more bytes are needed, and may then leave ARequest half filled. FBuffer
    // is only read here.
    bool Parse(LoopbackRequest &ARequest)
    {
        const qsizetype end = FBuffer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        // Splitting at LF leaves a CR on the lines, which trimmed() removes. value() gives an
        // empty result for a missing item, so a short request line stays in range.
        const QList<QByteArray> lines = FBuffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        ARequest.Method = first.value(0);
        ARequest.Target = first.value(1);
        // Handlers and counts go by path, so the query is cut off: "/a?x=1" gives "/a".
        ARequest.Path =
            ARequest.Target.left(ARequest.Target.indexOf('?') < 0 ? ARequest.Target.size()
                                                                  : ARequest.Target.indexOf('?'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                ARequest.Headers.append(
                    {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        const QByteArray rest = FBuffer.mid(end + 4);
        if (ARequest.Header("Transfer-Encoding").toLower() == "chunked") {
            // Example: "5\r\nhello\r\n0\r\n\r\n". The size line ends at 1, the data starts at 3,
            // and the next size line starts at 3 + 5 + 2 = 10. The size 0 there ends the body as
            // "hello", without waiting for the last CR LF.
            qsizetype at = 0;
            QByteArray body;
            for (;;) {
                const qsizetype lineEnd = rest.indexOf("\r\n", at);
                if (lineEnd < 0)
                    return false;
                bool ok = false;
                // The size is hexadecimal, and an extension after ';' is cut off: "1a;x=y" means
                // 26 bytes.
                const qsizetype size =
                    rest.mid(at, lineEnd - at).split(';').value(0).toLongLong(&ok, 16);
                if (!ok)
                    return false;
                at = lineEnd + 2;
                if (size == 0)
                    break;
                if (rest.size() < at + size + 2)
                    return false;
                body += rest.mid(at, size);
                at += size + 2;
            }
            ARequest.Body = body;
            return true;
        }
        // Without a Content-Length this is 0, so the request is complete as soon as its head is.
        const qsizetype length = ARequest.Header("Content-Length").toLongLong();
        if (rest.size() < length)
            return false;
        ARequest.Body = rest.left(length);
        return true;
    }

    // A limit of 0 counts and sends the head alone; a negative one is off. If both limits are set,
    // StallAfter wins because it is tested first.
    void Reply(const LoopbackReply &AReply)
    {
        const QByteArray body = AReply.Gzip ? Gzip(AReply.Body) : AReply.Body;
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(AReply.Status) + ' ' + AReply.Reason + "\r\n";
        for (const auto &header : AReply.Headers)
            head += header.first + ": " + header.second + "\r\n";
        if (AReply.Gzip)
            head += "Content-Encoding: gzip\r\n";
        // Announces the full body, after any compression, even if less is sent: 100 bytes with
        // DropAfter 10 announce 100 and send 10, which lets the client notice the cut.
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        FSocket->write(head);
        if (AReply.StallAfter >= 0) {
            FSocket->write(body.left(AReply.StallAfter));
            // The socket stays open after this, until the client leaves or the server is deleted.
            FSocket->flush();
            return;
        }
        if (AReply.DropAfter >= 0) {
            FSocket->write(body.left(AReply.DropAfter));
            FSocket->disconnectFromHost();
            return;
        }
        FSocket->write(body);
        // Qt writes out what is still pending before it closes, so the end of the reply is not
        // lost.
        FSocket->disconnectFromHost();
    }

    QTcpSocket *FSocket = nullptr;
    std::function<LoopbackReply(const LoopbackRequest &)> FHandle;
    QByteArray FBuffer;
    bool FDone = false;
};
} // namespace

// Hands each accepted socket straight to a Connection. It calls back into FOwner, which has to
// outlive it; the owner's destructor joins the thread for that reason.
class LoopbackServerImpl final : public QTcpServer
{
public:
    explicit LoopbackServerImpl(LoopbackHttpServer *AOwner) : FOwner(AOwner) {}

    QSslCertificate FCert;
    QSslKey FKey;
    bool FTls = false;

protected:
    void incomingConnection(qintptr AHandle) override
    {
        QTcpSocket *socket = nullptr;
        if (FTls) {
            auto *ssl = new QSslSocket;
            // The descriptor, certificate and key have to be in place before startServerEncryption
            // begins the handshake.
            ssl->setSocketDescriptor(AHandle);
            ssl->setLocalCertificate(FCert);
            ssl->setPrivateKey(FKey);
            // A client that refuses the certificate simply goes away.
            connect(ssl, &QSslSocket::sslErrors, ssl, [ssl] { ssl->ignoreSslErrors(); });
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket;
            socket->setSocketDescriptor(AHandle);
        }
        auto *connection = new Connection(
            socket, [this](const LoopbackRequest &ARequest) { return FOwner->Handle(ARequest); });
        // Connections still open at shutdown, such as stalled ones, are freed with the server and
        // on its thread.
        connection->setParent(this);
    }

private:
    LoopbackHttpServer *FOwner;
};

// ---------------------------------------------------------------------------------------------

QByteArray LoopbackRequest::Header(const QByteArray &AName) const
{
    // Names compare without regard to case, as HTTP asks. The first of several equal headers wins,
    // and a missing one gives an empty result, just like an empty value.
    for (const auto &header : Headers)
        if (header.first.compare(AName, Qt::CaseInsensitive) == 0)
            return header.second;
    return QByteArray();
}

LoopbackReply LoopbackReply::Redirect(int AStatus, const QByteArray &ALocation)
{
    LoopbackReply reply;
    reply.Status = AStatus;
    reply.Reason = "Redirect";
    reply.Headers.append({"Location", ALocation});
    reply.Body = "moved";
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    Start(QString(), QString());
}

LoopbackHttpServer::LoopbackHttpServer(const QString &ACertFile, const QString &AKeyFile)
{
    Start(ACertFile, AKeyFile);
}

void LoopbackHttpServer::Start(const QString &ACertFile, const QString &AKeyFile)
{
    // The certificate path alone decides the scheme. It is set before the thread starts, so the
    // thread can read it without a lock.
    FTls = !ACertFile.isEmpty();
    // The server lives wholly on a thread of its own: made, listening and freed there, with
    // only the standard library's mutex and condition between the two threads, which
    // ThreadSanitizer follows (it cannot see the locks inside Qt's cross-thread calls).
    FThread = std::thread([this, ACertFile, AKeyFile] {
        QEventLoop loop;
        auto *server = new LoopbackServerImpl(this);
        if (FTls) {
            server->FTls = true;
            server->FCert = QSslCertificate::fromPath(ACertFile).value(0);
            // Start reads only an EC key without a passphrase, the kind that TestCertificates
            // makes.
            QFile key(AKeyFile);
            if (key.open(QIODevice::ReadOnly))
                server->FKey = QSslKey(key.readAll(), QSsl::Ec);
        }
        // Port 0 lets the system choose a free port, so tests running side by side do not clash.
        // On failure FPort stays 0, which IsListening reports.
        const bool listening = server->listen(QHostAddress(QHostAddress::LocalHost), 0);
        {
            // The port is stored before FLoop is set, under the same lock. Once Start sees FLoop,
            // the port is final and can be read without a lock.
            std::lock_guard guard(FLoopLock);
            FPort = listening ? server->serverPort() : 0;
            FLoop = &loop;
        }
        FLoopReady.notify_all();
        loop.exec();
        delete server;
    });
    std::unique_lock guard(FLoopLock);
    // The condition is tested before sleeping, so a notify that came earlier is not missed.
    FLoopReady.wait(guard, [this] { return FLoop != nullptr; });
}

// A queued quit also works if the thread has not yet entered exec(), where a direct call would be
// lost. The join has to end before the members go, since a running handler still uses them through
// Handle.
LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        std::lock_guard guard(FLoopLock);
        // Queued by name, so nothing of this thread's is read on the server's thread.
        QMetaObject::invokeMethod(FLoop, "quit", Qt::QueuedConnection);
    }
    FThread.join();
}

QString LoopbackHttpServer::Url(const QString &APath, const QString &AHost) const
{
    return (FTls ? QStringLiteral("https://") : QStringLiteral("http://")) + AHost +
           QLatin1Char(':') + QString::number(FPort) + APath;
}

void LoopbackHttpServer::On(const QByteArray &APath, LoopbackHandler AHandler)
{
    // A second handler for the same path replaces the first.
    std::lock_guard lock(FLock);
    FHandlers[APath] = std::move(AHandler);
}

QList<LoopbackRequest> LoopbackHttpServer::Requests() const
{
    // Returns a copy, so the caller can go through it while new requests come in.
    std::lock_guard lock(FLock);
    return FRequests;
}

qsizetype LoopbackHttpServer::RequestCount(const QByteArray &APath) const
{
    std::lock_guard lock(FLock);
    qsizetype count = 0;
    for (const LoopbackRequest &request : FRequests)
        count += request.Path == APath ? 1 : 0;
    return count;
}

// Logs the request before looking for a handler, so paths answered with 404 are counted too, and a
// handler that calls RequestCount finds its own request included.
LoopbackReply LoopbackHttpServer::Handle(const LoopbackRequest &ARequest)
{
    // The handler is copied under the lock but called without it, so it may itself call On or
    // Requests. With the lock held that would hang, as a thread cannot take a std::mutex twice.
    LoopbackHandler handler;
    {
        std::lock_guard lock(FLock);
        FRequests.append(ARequest);
        const auto found = FHandlers.find(ARequest.Path);
        if (found != FHandlers.end())
            handler = found->second;
    }
    if (handler)
        return handler(ARequest);
    LoopbackReply reply;
    reply.Status = 404;
    reply.Reason = "Not Found";
    reply.Body = "no such path";
    return reply;
}

// ---------------------------------------------------------------------------------------------

const TestCertificates &TestCertificates::Shared()
{
    static const TestCertificates certificates;
    return certificates;
}

// Runs in FDir, so the bare file names in the arguments land there. On failure Error gets the
// command line and the child's messages.
bool TestCertificates::Run(const QStringList &AArguments)
{
    const qel::test::TChildResult result =
        qel::test::RunChild(QStringLiteral("openssl"), AArguments, {}, FDir.path());
    if (!result.Ok()) {
        Error = QStringLiteral("openssl ") + AArguments.join(QLatin1Char(' ')) +
                QStringLiteral(": ") + result.Error + QLatin1Char(' ') +
                QString::fromLocal8Bit(result.Errors);
        return false;
    }
    return true;
}

// Each step uses files from earlier ones, so the first failure returns with Error filled and Ok
// still false. Check Ok before using the paths.
TestCertificates::TestCertificates()
{
    if (!FDir.isValid()) {
        Error = QStringLiteral("no temporary folder");
        return;
    }
    const auto path = [this](const char *AName) {
        return FDir.filePath(QString::fromLatin1(AName));
    };
    QFile ext(path("server.ext"));
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                                     "basicConstraints=CA:FALSE\n"
                                                     "keyUsage=digitalSignature,keyEncipherment\n"
                                                     "extendedKeyUsage=serverAuth\n") < 0) {
        Error = QStringLiteral("cannot write the extension file");
        return;
    }
    // Closed before openssl reads it, since buffered text would not be visible to another process.
    ext.close();
    const QStringList ecKey = {
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    const auto makeCa = [&](const char *AName, const char *ASubject) {
        return Run(
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
            QStringList{
                QStringLiteral("-keyout"), QString::fromLatin1(AName) + QStringLiteral(".key"),
                QStringLiteral("-out"), QString::fromLatin1(AName) + QStringLiteral(".pem"),
                QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-subj"),
                QString::fromLatin1(ASubject), QStringLiteral("-addext"),
                QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    };
    // "ca" signs the server certificate below; "other" does not, so a client that trusts only
    // "other" has no reason to accept the server.
    if (!makeCa("ca", "/CN=Loopback Test CA") || !makeCa("other", "/CN=Unrelated Test CA"))
        return;
    if (!Run(QStringList{QStringLiteral("req")} + ecKey +
             QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                         QStringLiteral("-out"), QStringLiteral("server.csr"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}))
        return;
    if (!Run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
              QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
              QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
              QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
              QStringLiteral("3"), QStringLiteral("-extfile"), QStringLiteral("server.ext")}))
        return;
    CAFile = path("ca.pem");
    OtherCAFile = path("other.pem");
    CertFile = path("server.pem");
    KeyFile = path("server.key");
    Ok = true;
}

// ---------------------------------------------------------------------------------------------

QList<FormPartSeen> ParseMultipart(const QByteArray &AContentType, const QByteArray &ABody)
{
    QList<FormPartSeen> parts;
    const qsizetype at = AContentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    // Later parameters and quotes are removed: boundary="ab"; x=y gives ab, and the delimiter is
    // --ab.
    QByteArray boundary = AContentType.mid(at + 9).split(';').value(0).trimmed();
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = ABody.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes right after the delimiter mark the end of the body.
        if (ABody.mid(pos, 2) == "--")
            break;
        pos += 2; // CR LF after the delimiter
        const qsizetype headEnd = ABody.indexOf("\r\n\r\n", pos);
        // The CR LF before a delimiter belongs to the delimiter, so it is searched for as well and
        // stays out of the part's data.
        const qsizetype next = ABody.indexOf(QByteArray("\r\n" + delimiter), headEnd);
        // A part that is cut off is left out; the parts found before it are still returned.
        if (headEnd < 0 || next < 0)
            break;
        FormPartSeen part;
        for (const QByteArray &line : ABody.mid(pos, headEnd - pos).split('\n')) {
            const QByteArray header = line.trimmed();
            if (header.toLower().startsWith("content-type:"))
                part.ContentType = header.mid(13).trimmed();
            if (header.toLower().startsWith("content-disposition:")) {
                for (const QByteArray &param : header.split(';')) {
                    const QByteArray item = param.trimmed();
                    const auto value = [&item](qsizetype AFrom) {
                        QByteArray v = item.mid(AFrom);
                        return v.startsWith('"') ? v.mid(1, v.size() - 2) : v;
                    };
                    // 5 and 9 are the lengths of the two prefixes. The match is at the start of
                    // the item, so "filename=" is not taken for "name=".
                    if (item.startsWith("name="))
                        part.Name = value(5);
                    else if (item.startsWith("filename="))
                        part.FileName = value(9);
                }
            }
        }
        part.Data = ABody.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Skips the CR LF so that pos is on the next delimiter, as the top of the loop expects.
        pos = next + 2;
    }
    return parts;
}
} // namespace qeltest
