/*
 * Runs HttpClient against a loopback server living in the same process and compares both ends of
 * every exchange they make. A typical test registers a handler with On(), builds an HttpRequest
 * around server.Url(), runs Execute() or Get(), then checks the returned response or the exception
 * against the requests the server recorded. Parameterised tests take their data from case tables
 * whose Name field becomes the test name suffix. The settings file name and the shut-down state
 * are set through static calls and outlive a single test, so tests that change them use the
 * HttpSettings fixture, which resets both before and after.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "LoopbackHttpServer.h"
#include "Qel.HttpClient.h"
#include "Qel.ProgramSettings.h"

using namespace qel;
using qeltest::LoopbackHttpServer;
using qeltest::LoopbackReply;
using qeltest::LoopbackRequest;

namespace {
// A linear congruential generator with a fixed seed, so a given size yields the same bytes on each
// run and a failure can be repeated. A shorter result is a prefix of a longer one. The bytes cover
// the binary range, zeros and line breaks included, which catches code that treats a body as text.
QByteArray Pseudorandom(qsizetype ASize)
{
    // Leaving the buffer unfilled is fine only because the loop below writes every one of its
    // bytes.
    QByteArray data(ASize, Qt::Uninitialized);
    quint32 x = 12345;
    for (qsizetype i = 0; i < ASize; ++i) {
        // Unsigned arithmetic wraps modulo 2^32 by definition; with a signed type the overflow
        // would be undefined.
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after very short
        // periods. The first step gives x = 3554416254, and shifted right by 24 that is 211, so
        // the data starts with 0xD3.
        data[i] = static_cast<char>(x >> 24);
    }
    return data;
}

// Sets the body and leaves the other fields at their defaults, so callers change only what their
// case is about. Tests that keep the default status expect 200.
LoopbackReply TextReply(const QByteArray &ABody)
{
    LoopbackReply reply;
    reply.Body = ABody;
    return reply;
}

// Points the program settings at a temporary "Tillora.ini" for one test.
class HttpSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GoogleTest builds a new fixture object for each test, so FDir is a new directory and no
        // values from an earlier test can be read back.
        ProgramSettings::SetFileName(FDir.filePath(QStringLiteral("Tillora.ini")));
        // A shut-down left behind by another test would make each transfer here end in
        // EHttpCancelled.
        HttpClient::ResetShutdown();
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's destructor, so the settings stop pointing into FDir
        // while that directory still exists.
        ProgramSettings::SetFileName(QString());
        HttpClient::ResetShutdown();
    }

    // Deletes the directory and the settings file in it when the fixture is destroyed.
    QTemporaryDir FDir;
};

// Elapsed seconds with their fraction. The steady clock never goes backwards, so a change of the
// system time cannot upset the limits checked with it.
double SecondsSince(std::chrono::steady_clock::time_point AStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}
} // namespace

// --- What is sent arrives exactly -----------------------------------------------------------

struct SendCase
{
    // Used as the test name suffix, so it must be unique within the table and made of letters,
    // digits and underscores only.
    const char *Name;
    QByteArray Method;
    // Sent as given and expected at the server with equal values. An empty list also switches on
    // the check that no Content-Type was added.
    HttpHeaders Headers;
    QByteArray Body;
};

// Needs no members: GetParam() supplies the whole case, and each test creates its own server.
class HttpSend : public ::testing::TestWithParam<SendCase>
{
};

// Sends one case and checks it in both directions: status, phrase, header and body on the way
// back, then method, target, headers and body as the server recorded them.
TEST_P(HttpSend, RequestArrivesExactly)
{
    const SendCase &c = GetParam();
    LoopbackHttpServer server;
    ASSERT_TRUE(server.IsListening());
    // The handler is registered for the bare path, while the request below carries a query. The
    // expected 201 shows that the query takes no part in choosing the handler.
    server.On("/echo", [](const LoopbackRequest &ARequest) {
        // Echoing the body behind a prefix proves that the reply was built from this request, and
        // that binary bytes survive the way back too.
        LoopbackReply reply = TextReply("got " + ARequest.Body);
        reply.Status = 201;
        reply.Reason = "Created";
        reply.Headers.append(qMakePair(QByteArray("X-Reply"), QByteArray("one")));
        return reply;
    });

    HttpRequest request;
    request.Method = c.Method;
    // The escaped space has to reach the server still written as %20. The target is compared as
    // raw bytes below, so decoding or encoding it again would fail the test.
    request.Url = server.Url(QStringLiteral("/echo?a=1&b=%20x"));
    request.Headers = c.Headers;
    request.Body = c.Body;
    const HttpResponse response = HttpClient::Execute(request);

    EXPECT_EQ(response.StatusCode, 201);
    EXPECT_EQ(response.StatusText, QStringLiteral("Created"));
    // Asked for in lower case although the server sends X-Reply, because header names are matched
    // without regard to case.
    EXPECT_EQ(response.Header("x-reply"), QByteArray("one"));
    EXPECT_EQ(response.Body, "got " + c.Body);

    const QList<LoopbackRequest> seen = server.Requests();
    // Has to be an ASSERT: it leaves the test when the count is wrong, and the lines below index
    // seen[0]. One request also means that nothing was sent twice.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Method, c.Method);
    EXPECT_EQ(seen[0].Target, QByteArray("/echo?a=1&b=%20x"));
    EXPECT_EQ(seen[0].Body, c.Body);
    for (const auto &header : c.Headers)
        EXPECT_EQ(seen[0].Header(header.first), header.second) << header.first.constData();
    // Nothing the caller did not ask for: no form content type, no waiting for 100-continue.
    if (c.Headers.isEmpty()) {
        EXPECT_TRUE(seen[0].Header("Content-Type").isEmpty());
    }
    EXPECT_TRUE(seen[0].Header("Expect").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpSend,
    ::testing::Values(
        SendCase{"GetWithHeaders",
                 "GET",
                 {{"X-Shopify-Access-Token", "shpat_secret"}, {"Accept", "application/json"}},
                 {}},
        SendCase{"PostJson",
                 "POST",
                 {{"Content-Type", "application/json"}},
                 R"({"query":"{ shop { name } }","x":"\u00e9"})"},
        SendCase{"PostBinaryWithoutContentType", "POST", {}, QByteArray("a\0b\r\nc\xff", 7)},
        SendCase{"PostEmpty", "POST", {}, {}},
        SendCase{"PutBody", "PUT", {{"Content-Type", "image/png"}}, Pseudorandom(300000)},
        SendCase{"DeleteWithoutBody", "DELETE", {{"X-Empty", ""}}, {}}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A line break inside a value would end that header line and make the rest, X-Injected, a header
// of its own. The request must be refused as a whole, so the server may not see any part of it.
TEST(HttpClient, HeaderWithLineBreakIsRefusedBeforeSending)
{
    LoopbackHttpServer server;
    HttpRequest request;
    request.Url = server.Url(QStringLiteral("/x"));
    request.Headers = {{"X-Bad", "a\r\nX-Injected: 1"}};
    EXPECT_THROW(HttpClient::Execute(request), EHttpError);
    EXPECT_TRUE(server.Requests().isEmpty());
}

// Covers two foreign schemes, a text without a scheme and an empty address. Each has to raise
// EHttpError rather than be passed on or give an empty response.
TEST(HttpClient, OnlyHttpAndHttpsAddressesAreAccepted)
{
    for (const char *url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not a url", ""})
        EXPECT_THROW(HttpClient::Get(QString::fromLatin1(url)), EHttpError) << url;
}

TEST(HttpClient, GzipReplyIsInflated)
{
    LoopbackHttpServer server;
    // 18 characters repeated 500 times make 9000 bytes, repetitive enough to compress well.
    const QByteArray body = QByteArray("compressible text ").repeated(500);
    server.On("/gz", [&body](const LoopbackRequest &) {
        LoopbackReply reply = TextReply(body);
        reply.Gzip = true;
        return reply;
    });
    const HttpResponse response = HttpClient::Get(server.Url(QStringLiteral("/gz")));
    EXPECT_EQ(response.StatusCode, 200);
    // Callers see the inflated bytes and need not know that the transfer was compressed.
    EXPECT_EQ(response.Body, body);
    // The test sets no Accept-Encoding, so the client must have offered gzip itself. value(0)
    // gives a default request when the list is empty, so a missing request fails the check instead
    // of reading past the end.
    EXPECT_TRUE(server.Requests().value(0).Header("Accept-Encoding").contains("gzip"));
}

// --- Status texts ---------------------------------------------------------------------------

struct StatusCase
{
    const char *Name;
    int Status;
    QByteArray Reason;
    // The server's own phrase when it sent one, otherwise the standard phrase for the code.
    QString Expected;
};

class HttpStatusText : public ::testing::TestWithParam<StatusCase>
{
};

// Checks that the phrase sent by the server wins and that the standard one only fills a gap.
TEST_P(HttpStatusText, ReasonOrStandardPhrase)
{
    const StatusCase &c = GetParam();
    LoopbackHttpServer server;
    server.On("/s", [&c](const LoopbackRequest &) {
        LoopbackReply reply = TextReply("x");
        reply.Status = c.Status;
        reply.Reason = c.Reason;
        return reply;
    });
    const HttpResponse response = HttpClient::Get(server.Url(QStringLiteral("/s")));
    EXPECT_EQ(response.StatusCode, c.Status);
    EXPECT_EQ(response.StatusText, c.Expected);
}

// "Fine Thanks" on a 200 must not be replaced by the usual OK. 299 has no standard phrase, so
// there the text stays empty instead of being made up.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpStatusText,
    ::testing::Values(
        StatusCase{"ServerPhraseKept", 200, "Fine Thanks", QStringLiteral("Fine Thanks")},
        StatusCase{"MissingPhrase404", 404, "", QStringLiteral("Not Found")},
        StatusCase{"MissingPhrase401", 401, "", QStringLiteral("Unauthorized")},
        StatusCase{"MissingPhrase429", 429, "", QStringLiteral("Too Many Requests")},
        StatusCase{"MissingPhrase500", 500, "", QStringLiteral("Internal Server Error")},
        StatusCase{"UnknownCodeNoPhrase", 299, "", QString()}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// --- Redirects ------------------------------------------------------------------------------

struct RedirectCase
{
    const char *Name;
    HttpRedirects Mode;
    QByteArray Method;
    int Status;
    // Names the target host localhost instead of the server's default host name. Both names lead
    // to the same server, yet the client has to treat them as different hosts.
    bool OtherHost;
    int ExpectedStatus;      // of the result
    QByteArray TargetMethod; // how the target was asked; empty: not asked
    // Whether the payload is sent again to the target. It goes together with the method: a POST
    // turned into a GET drops its body.
    bool TargetGotBody;
};

class HttpRedirect : public ::testing::TestWithParam<RedirectCase>
{
};

// Sends one request to /from, which redirects to /to, and compares the outcome with the redirect
// mode of the case. Both handlers sit on one server, so its list shows the two hops in order.
TEST_P(HttpRedirect, FollowsAsAsked)
{
    const RedirectCase &c = GetParam();
    LoopbackHttpServer server;
    // The same-host target is a relative reference, which also makes the client resolve it against
    // the address it asked. The other-host target has to be absolute to name a different host.
    const QString target = c.OtherHost
                               ? server.Url(QStringLiteral("/to?k=v"), QStringLiteral("localhost"))
                               : QStringLiteral("/to?k=v");
    server.On("/from", [&](const LoopbackRequest &) {
        return LoopbackReply::Redirect(c.Status, target.toUtf8());
    });
    server.On("/to", [](const LoopbackRequest &) { return TextReply("arrived"); });

    HttpRequest request;
    request.Method = c.Method;
    request.Url = server.Url(QStringLiteral("/from"));
    request.Headers = {{"X-Shopify-Access-Token", "secret"}};
    request.Body = c.Method == "POST" ? QByteArray("payload") : QByteArray();
    request.Redirects = c.Mode;
    const HttpResponse response = HttpClient::Execute(request);

    EXPECT_EQ(response.StatusCode, c.ExpectedStatus);
    const QList<LoopbackRequest> seen = server.Requests();
    // When the redirect is not followed, it is itself the result: its status, its own body "moved"
    // and the address first asked for.
    if (c.TargetMethod.isEmpty()) {
        EXPECT_EQ(server.RequestCount("/to"), 0);
        EXPECT_EQ(response.Body, QByteArray("moved"));
        EXPECT_TRUE(response.Url.endsWith(QStringLiteral("/from")));
        // The checks below need a second request, which does not exist in this case.
        return;
    }
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].Target, QByteArray("/to?k=v"));
    EXPECT_EQ(seen[1].Method, c.TargetMethod);
    EXPECT_EQ(seen[1].Body, c.TargetGotBody ? QByteArray("payload") : QByteArray());
    EXPECT_EQ(response.Body, QByteArray("arrived"));
    // The response reports the address that finally answered, query included, not the one the
    // caller gave.
    EXPECT_TRUE(response.Url.endsWith(QStringLiteral("/to?k=v")));
}

// 302 and 303 turn a POST into a GET without a body, while 307 and 308 repeat the method and the
// payload. SameHost hands a redirect to another host back to the caller as a 307 result instead of
// raising an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRedirect,
    ::testing::Values(
        RedirectCase{"FollowSameHost", HttpRedirects::Follow, "GET", 302, false, 200, "GET", false},
        RedirectCase{"FollowOtherHost", HttpRedirects::Follow, "GET", 301, true, 200, "GET", false},
        RedirectCase{"SameHostModeFollowsSameHost", HttpRedirects::SameHost, "POST", 307, false,
                     200, "POST", true},
        RedirectCase{"SameHostModeStopsAtOtherHost", HttpRedirects::SameHost, "POST", 307, true,
                     307, "", false},
        RedirectCase{"NoneReturnsTheRedirect", HttpRedirects::None, "GET", 302, false, 302, "",
                     false},
        RedirectCase{"PostBecomesGetOn303", HttpRedirects::Follow, "POST", 303, false, 200, "GET",
                     false},
        RedirectCase{"PostBecomesGetOn302", HttpRedirects::Follow, "POST", 302, false, 200, "GET",
                     false},
        RedirectCase{"PostKeptOn308", HttpRedirects::Follow, "POST", 308, true, 200, "POST", true}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Follows one redirect within the host and one to another host name with the same headers.
// Authorization and Cookie may travel only on the first, while an ordinary header goes along on
// both.
TEST(HttpClient, CredentialsAreNotSentOnToAnotherHost)
{
    LoopbackHttpServer server;
    const QByteArray other =
        server.Url(QStringLiteral("/to"), QStringLiteral("localhost")).toUtf8();
    server.On("/same", [](const LoopbackRequest &) { return LoopbackReply::Redirect(302, "/to"); });
    server.On("/other",
              [&other](const LoopbackRequest &) { return LoopbackReply::Redirect(302, other); });
    HttpRequest request;
    request.Headers = {{"Authorization", "Bearer secret"}, {"Cookie", "s=1"}, {"X-Kept", "yes"}};
    for (const char *path : {"/same", "/other"}) {
        request.Url = server.Url(QString::fromLatin1(path));
        // No handler exists for /to, so the 404 shows that the redirect was followed to its
        // target. It also shows that an error status comes back as a normal response here.
        EXPECT_EQ(HttpClient::Execute(request).StatusCode, 404);
    }
    const QList<LoopbackRequest> seen = server.Requests();
    // The order is /same, /to, /other, /to, so index 1 is the hop within the host and index 3 the
    // hop to the other one.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[1].Header("Authorization"), QByteArray("Bearer secret"));
    EXPECT_EQ(seen[1].Header("Cookie"), QByteArray("s=1"));
    EXPECT_TRUE(seen[3].Header("Authorization").isEmpty());
    EXPECT_TRUE(seen[3].Header("Cookie").isEmpty());
    EXPECT_EQ(seen[3].Header("X-Kept"), QByteArray("yes"));
}

// With MaxRedirects at 3 the server is asked four times: the first request and three followed
// redirects. The fourth redirect reply goes over the limit and raises the error.
TEST(HttpClient, RedirectLoopEndsWithAnError)
{
    LoopbackHttpServer server;
    server.On("/loop",
              [](const LoopbackRequest &) { return LoopbackReply::Redirect(302, "/loop"); });
    HttpRequest request;
    request.Url = server.Url(QStringLiteral("/loop"));
    request.MaxRedirects = 3;
    EXPECT_THROW(HttpClient::Execute(request), EHttpError);
    EXPECT_EQ(server.RequestCount("/loop"), 4);
}

// --- Stall, cancel, shut-down -----------------------------------------------------------------

struct StallCase
{
    const char *Name;
    // Chooses where the stall limits come from: the program settings when true, the fields of the
    // request when false.
    bool FromSetting;
};

// HttpSettings already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class HttpStall : public HttpSettings, public ::testing::WithParamInterface<StallCase>
{
};

// The server starts a 100000 byte reply and then falls silent with the connection still open. The
// client has to give up by itself and report an error, not a cancel and not a shortened body.
TEST_P(HttpStall, SilentReplyIsAborted)
{
    LoopbackHttpServer server;
    server.On("/stall", [](const LoopbackRequest &) {
        LoopbackReply reply = TextReply(QByteArray(100000, 'x'));
        reply.StallAfter = 10;
        return reply;
    });
    HttpRequest request;
    request.Url = server.Url(QStringLiteral("/stall"));
    // A high speed floor, so the first burst of bytes does not keep the average up for seconds.
    if (GetParam().FromSetting) {
        // The request's own stall fields stay untouched in this branch, so the limits can only
        // come from the settings.
        ProgramSettings::SetValue(QStringLiteral("Http/StallSeconds"), 1);
        ProgramSettings::SetValue(QStringLiteral("Http/StallBytesPerSecond"), 1000000);
    } else {
        request.StallSeconds = 1;
        request.StallBytesPerSecond = 1000000;
    }
    // Handlers are tried in the order written, so the cancel type is tested before the general
    // error. This keeps a wrongly reported cancel from being accepted as a stall.
    try {
        HttpClient::Execute(request);
        FAIL() << "a stalled reply gave a result";
    } catch (const EHttpCancelled &) {
        FAIL() << "a stall is not a cancel";
    } catch (const EHttpError &E) {
        // The message has to name the path, so that a log shows which transfer stalled.
        EXPECT_TRUE(E.Message().contains(QStringLiteral("/stall"))) << E.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpStall,
                         ::testing::Values(StallCase{"RequestLimit", false},
                                           StallCase{"SettingLimit", true}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Execute() blocks this thread, so the cancel has to come from a second one. The reply hangs for
// good, which leaves the token as the only quick way out.
TEST_F(HttpSettings, CancelFromAnotherThreadEndsTheTransferAtOnce)
{
    LoopbackHttpServer server;
    server.On("/hang", [](const LoopbackRequest &) {
        LoopbackReply reply = TextReply("never");
        reply.StallAfter = 0;
        return reply;
    });
    auto token = std::make_shared<HttpCancelToken>();
    HttpRequest request;
    request.Url = server.Url(QStringLiteral("/hang"));
    request.Cancel = token;
    // Set far above the 10 seconds allowed below, so that a stall abort cannot pass for a working
    // cancel.
    request.StallSeconds = 60;

    // The lambda copies the shared pointer, so the thread holds its own share of the token. The
    // delay gives the request time to reach the server first.
    std::thread canceller([token] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        token->Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(HttpClient::Execute(request), EHttpCancelled);
    const double seconds = SecondsSince(start);
    // Must be reached on every path, since destroying a joinable std::thread ends the program.
    // EXPECT_THROW also catches exceptions of other types, so a wrong one does not skip this line.
    canceller.join();
    // Well below the stall limit: the cancel, not the limit, ended it.
    EXPECT_LT(seconds, 10.0);
    // Shows that the request was already with the server, so a running transfer was cancelled and
    // not one that had yet to start.
    EXPECT_EQ(server.RequestCount("/hang"), 1);
}

// A cancel stays in force until Reset(). A request that starts with a cancelled token fails
// without reaching the server, and the same request object works again after the reset.
TEST_F(HttpSettings, CancelledTokenSendsNothingUntilReset)
{
    LoopbackHttpServer server;
    server.On("/x", [](const LoopbackRequest &) { return TextReply("ok"); });
    auto token = std::make_shared<HttpCancelToken>();
    token->Cancel();
    HttpRequest request;
    request.Url = server.Url(QStringLiteral("/x"));
    request.Cancel = token;
    EXPECT_THROW(HttpClient::Execute(request), EHttpCancelled);
    EXPECT_TRUE(server.Requests().isEmpty());
    token->Reset();
    EXPECT_EQ(HttpClient::Execute(request).Body, QByteArray("ok"));
}

// Shutdown() needs no token: it ends the transfer that is running and refuses later ones until
// ResetShutdown(). The second Get() must fail before anything is sent, which the count for /x
// proves.
TEST_F(HttpSettings, ShutdownStopsRunningAndLaterTransfers)
{
    LoopbackHttpServer server;
    server.On("/hang", [](const LoopbackRequest &) {
        LoopbackReply reply = TextReply("never");
        reply.StallAfter = 0;
        return reply;
    });
    server.On("/x", [](const LoopbackRequest &) { return TextReply("ok"); });
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        HttpClient::Shutdown();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(HttpClient::Get(server.Url(QStringLiteral("/hang"))), EHttpCancelled);
    EXPECT_LT(SecondsSince(start), 10.0);
    stopper.join();
    EXPECT_THROW(HttpClient::Get(server.Url(QStringLiteral("/x"))), EHttpCancelled);
    EXPECT_EQ(server.RequestCount("/x"), 0);
    HttpClient::ResetShutdown();
    EXPECT_EQ(HttpClient::Get(server.Url(QStringLiteral("/x"))).Body, QByteArray("ok"));
}

TEST(HttpClient, RefusedConnectionIsAnError)
{
    // The server in the inner block picks a port and gives it up when the block ends, leaving a
    // number on which nothing is expected to listen.
    quint16 port = 0;
    {
        LoopbackHttpServer gone;
        port = gone.Port();
    }
    EXPECT_THROW(HttpClient::Get(QStringLiteral("http://127.0.0.1:%1/x").arg(port)), EHttpError);
}

// --- Multipart and files ----------------------------------------------------------------------

TEST(HttpClient, MultipartPartsArriveInOrderWithFileContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bulk.jsonl"));
    // 70000 binary bytes, so line breaks and zeros in the file content must not confuse the
    // splitting into parts.
    const QByteArray content = Pseudorandom(70000);
    {
        // The inner block destroys the QFile, which flushes and closes it before the client opens
        // the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    LoopbackHttpServer server;
    server.On("/upload", [](const LoopbackRequest &) {
        LoopbackReply reply = TextReply("");
        // An upload answered with 204 has no reply body, and the client must accept that as a
        // complete response.
        reply.Status = 204;
        reply.Reason = "No Content";
        return reply;
    });

    HttpRequest request;
    request.Method = "POST";
    request.Url = server.Url(QStringLiteral("/upload"));
    // Parts must arrive in the order listed here. The second is a form field that merely has the
    // name Content-Type, and it must not be taken for a header of the request or of a part.
    request.Form = {
        HttpFormPart::Field("key", "tmp/123/bulk.jsonl"),
        HttpFormPart::Field("Content-Type", "text/jsonl"),
        HttpFormPart::Bytes("meta", "in memory", QStringLiteral("meta.txt"), "text/plain"),
        HttpFormPart::File("file", path, "text/jsonl")};
    EXPECT_EQ(HttpClient::Execute(request).StatusCode, 204);

    const LoopbackRequest seen = server.Requests().value(0);
    EXPECT_EQ(seen.Method, QByteArray("POST"));
    // The parser needs the request's Content-Type header because that is where the boundary
    // between the parts is given.
    const auto parts = qeltest::ParseMultipart(seen.Header("Content-Type"), seen.Body);
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0].Name, QByteArray("key"));
    EXPECT_EQ(parts[0].Data, QByteArray("tmp/123/bulk.jsonl"));
    EXPECT_EQ(parts[1].Name, QByteArray("Content-Type"));
    EXPECT_EQ(parts[1].Data, QByteArray("text/jsonl"));
    EXPECT_EQ(parts[2].Name, QByteArray("meta"));
    EXPECT_EQ(parts[2].FileName, QByteArray("meta.txt"));
    EXPECT_EQ(parts[2].Data, QByteArray("in memory"));
    EXPECT_EQ(parts[3].Name, QByteArray("file"));
    // No file name was passed for this part, so the client takes the last piece of the path and
    // does not send the local directory.
    EXPECT_EQ(parts[3].FileName, QByteArray("bulk.jsonl"));
    EXPECT_EQ(parts[3].ContentType, QByteArray("text/jsonl"));
    EXPECT_EQ(parts[3].Data, content);
}

// The file is checked before the request goes out, so a missing one cannot leave the server with
// half a form.
TEST(HttpClient, MissingFormFileIsAnErrorBeforeSending)
{
    LoopbackHttpServer server;
    HttpRequest request;
    request.Method = "POST";
    request.Url = server.Url(QStringLiteral("/upload"));
    request.Form = {HttpFormPart::File("file", QStringLiteral("/nonexistent/bulk.jsonl"))};
    EXPECT_THROW(HttpClient::Execute(request), EHttpError);
    EXPECT_TRUE(server.Requests().isEmpty());
}

// Only the recorded request matters here, so no handler is registered and the reply is ignored. An
// error status does not raise an exception without an OutputFile.
TEST(HttpClient, BodyStreamedFromFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.png"));
    const QByteArray content = Pseudorandom(200000);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    LoopbackHttpServer server;
    HttpRequest request;
    request.Method = "PUT";
    request.Url = server.Url(QStringLiteral("/put"));
    request.BodyFile = path;
    HttpClient::Execute(request);
    EXPECT_EQ(server.Requests().value(0).Method, QByteArray("PUT"));
    EXPECT_EQ(server.Requests().value(0).Body, content);
}

TEST(HttpClient, DownloadStreamsFinalBodyToFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("installer.bin"));
    const QByteArray content = Pseudorandom(1500000);
    LoopbackHttpServer server;
    server.On("/get",
              [](const LoopbackRequest &) { return LoopbackReply::Redirect(302, "/file"); });
    server.On("/file", [&content](const LoopbackRequest &) { return TextReply(content); });

    qint64 lastProgress = 0;
    HttpRequest request;
    request.Url = server.Url(QStringLiteral("/get"));
    request.OutputFile = path;
    // Keeps the latest count only. After the transfer it must equal the size of the final body, so
    // the bytes of the redirect reply may not be counted in.
    request.OnProgress = [&lastProgress](qint64 ANow, qint64) { lastProgress = ANow; };
    const HttpResponse response = HttpClient::Execute(request);

    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_TRUE(response.Body.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content); // the redirect's own body is not in it
    EXPECT_EQ(lastProgress, content.size());
}

// The caller opens the device and the client just writes to it. Truncating or rewinding it would
// lose the "head:" already stored there.
TEST(HttpClient, DownloadToDeviceKeepsWhatTheDeviceHeld)
{
    LoopbackHttpServer server;
    server.On("/file", [](const LoopbackRequest &) { return TextReply("body"); });
    QByteArray target("head:");
    QBuffer buffer(&target);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly | QIODevice::Append));
    HttpRequest request;
    request.Url = server.Url(QStringLiteral("/file"));
    request.OutputDevice = &buffer;
    HttpClient::Execute(request);
    EXPECT_EQ(target, QByteArray("head:body"));
}

// The server drops the connection part way through the body. The earlier file must keep its
// content, so the new data cannot be written straight over it.
TEST(HttpClient, BrokenDownloadLeavesTheOldFileUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("installer.bin"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("previous");
    }
    LoopbackHttpServer server;
    server.On("/file", [](const LoopbackRequest &) {
        LoopbackReply reply = TextReply(Pseudorandom(100000));
        reply.DropAfter = 5000;
        return reply;
    });
    HttpRequest request;
    request.Url = server.Url(QStringLiteral("/file"));
    request.OutputFile = path;
    EXPECT_THROW(HttpClient::Execute(request), EHttpError);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("previous"));
    // Only the old file may remain, so a partial download has to be removed as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// An error reply never replaces a good file: the old file stays, nothing is left beside it, and
// the caller learns the status.
struct ErrorDownloadCase
{
    const char *Name;
    int Status;
    // None lets a redirect reach the end of the transfer, where it has to be handled like any
    // other status that brings no file.
    HttpRedirects Redirects;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Failures then show the case name instead of the raw bytes of the object.
void PrintTo(const ErrorDownloadCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class HttpErrorDownload : public ::testing::TestWithParam<ErrorDownloadCase>
{
};

// Downloads over an existing file while the server answers with an error status. Execute() must
// raise EHttpStatusError with that status and leave both the file and its directory as they were.
TEST_P(HttpErrorDownload, LeavesTheOldFileAndRaises)
{
    const ErrorDownloadCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.jpg"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("good picture");
    }
    LoopbackHttpServer server;
    server.On("/file", [&c](const LoopbackRequest &) {
        // A 3xx case needs a real redirect reply with a target. Nothing is registered for
        // /elsewhere, and with HttpRedirects::None the client does not ask for it.
        if (c.Status >= 300 && c.Status < 400)
            return LoopbackReply::Redirect(c.Status, "/elsewhere");
        LoopbackReply reply = TextReply("<html>error page</html>");
        reply.Status = c.Status;
        reply.Reason = "Error";
        return reply;
    });
    HttpRequest request;
    request.Url = server.Url(QStringLiteral("/file"));
    request.OutputFile = path;
    request.Redirects = c.Redirects;
    try {
        HttpClient::Execute(request);
        // Unlike FAIL this does not leave the function, so the state of the file is still checked
        // when no exception came.
        ADD_FAILURE() << "no error raised";
    } catch (const EHttpStatusError &E) {
        EXPECT_EQ(E.StatusCode(), c.Status);
        EXPECT_TRUE(E.Message().contains(QString::number(c.Status)));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("good picture"));
    // Hidden files are counted too, so a leftover temporary file whose name starts with a dot
    // would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// An unfollowed 302 raises an error here, while without an OutputFile the same reply is returned
// as a normal response.
INSTANTIATE_TEST_SUITE_P(
    Statuses, HttpErrorDownload,
    ::testing::Values(ErrorDownloadCase{"NotFound", 404, HttpRedirects::Follow},
                      ErrorDownloadCase{"ServerError", 500, HttpRedirects::Follow},
                      ErrorDownloadCase{"Unauthorized", 401, HttpRedirects::Follow},
                      ErrorDownloadCase{"RedirectNotFollowed", 302, HttpRedirects::None}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A device belongs to the caller, so there is no old file to protect: the error body is written to
// it and the 404 is returned without an exception.
TEST(HttpClient, ErrorBodyStillReachesAnOutputDevice)
{
    LoopbackHttpServer server;
    server.On("/file", [](const LoopbackRequest &) {
        LoopbackReply reply = TextReply("error|no such version");
        reply.Status = 404;
        return reply;
    });
    QByteArray target;
    QBuffer buffer(&target);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    HttpRequest request;
    request.Url = server.Url(QStringLiteral("/file"));
    request.OutputDevice = &buffer;
    EXPECT_EQ(HttpClient::Execute(request).StatusCode, 404);
    EXPECT_EQ(target, QByteArray("error|no such version"));
}

// --- TLS --------------------------------------------------------------------------------------

struct TlsCase
{
    const char *Name;
    const char *SettingCA; // "ca", "other" or "" (system store)
    const char *RequestCA; // override, "" for none
    bool Succeeds;
};

// Built on HttpSettings because each case writes Http/CAFile, which must not carry over into other
// tests.
class HttpTls : public HttpSettings, public ::testing::WithParamInterface<TlsCase>
{
};

// The server uses one certificate throughout, and only the trusted CA file changes: first the one
// from the settings, then the one in the request, which takes precedence when given.
TEST_P(HttpTls, CertificateCheckedAgainstTheCAFile)
{
    const qeltest::TestCertificates &certs = qeltest::TestCertificates::Shared();
    ASSERT_TRUE(certs.Ok) << certs.Error.toStdString();
    // Turns the short words of the table into paths that are known only at run time. Any word
    // other than "ca" or "other" gives an empty path.
    const auto file = [&certs](const char *AWhich) {
        const QByteArray which(AWhich);
        return which == "ca" ? certs.CAFile : which == "other" ? certs.OtherCAFile : QString();
    };
    const TlsCase &c = GetParam();
    ProgramSettings::SetValue(QStringLiteral("Http/CAFile"), file(c.SettingCA));

    LoopbackHttpServer server(certs.CertFile, certs.KeyFile);
    ASSERT_TRUE(server.IsListening());
    server.On("/secure", [](const LoopbackRequest &) { return TextReply("secret data"); });
    HttpRequest request;
    request.Url = server.Url(QStringLiteral("/secure"));
    request.CAFile = file(c.RequestCA);
    if (c.Succeeds) {
        const HttpResponse response = HttpClient::Execute(request);
        EXPECT_EQ(response.StatusCode, 200);
        EXPECT_EQ(response.Body, QByteArray("secret data"));
    } else {
        EXPECT_THROW(HttpClient::Execute(request), EHttpError);
        // The certificate is refused during the TLS handshake, before the HTTP request is sent, so
        // the server must not have recorded one.
        EXPECT_TRUE(server.Requests().isEmpty());
    }
}

// The two override cases mirror each other: "other" in the setting with "ca" in the request
// succeeds, and the reverse fails. Together they show that the request's file replaces the setting
// and is not added to it.
INSTANTIATE_TEST_SUITE_P(Cases, HttpTls,
                         ::testing::Values(TlsCase{"SettingTrusts", "ca", "", true},
                                           TlsCase{"SettingDoesNotTrust", "other", "", false},
                                           TlsCase{"SystemStoreDoesNotTrust", "", "", false},
                                           TlsCase{"OverrideTrusts", "other", "ca", true},
                                           TlsCase{"OverrideDoesNotTrust", "ca", "other", false}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Tries a redirect from https to plain http, which must raise an error, and one from https to
// https under another host name, which must be followed. The second shows that the change of
// scheme is what is refused, not the change of host.
TEST(HttpClient, HttpsNeverRedirectsToHttp)
{
    const qeltest::TestCertificates &certs = qeltest::TestCertificates::Shared();
    ASSERT_TRUE(certs.Ok) << certs.Error.toStdString();
    LoopbackHttpServer plain;
    plain.On("/to", [](const LoopbackRequest &) { return TextReply("plain"); });
    LoopbackHttpServer secure(certs.CertFile, certs.KeyFile);
    secure.On("/down", [&plain](const LoopbackRequest &) {
        return LoopbackReply::Redirect(302, plain.Url(QStringLiteral("/to")).toUtf8());
    });
    secure.On("/up", [&secure](const LoopbackRequest &) {
        return LoopbackReply::Redirect(
            302, secure.Url(QStringLiteral("/to"), QStringLiteral("localhost")).toUtf8());
    });
    secure.On("/to", [](const LoopbackRequest &) { return TextReply("secure"); });

    HttpRequest request;
    request.CAFile = certs.CAFile;
    request.Url = secure.Url(QStringLiteral("/down"));
    try {
        HttpClient::Execute(request);
        FAIL() << "the downgrade was followed";
    } catch (const EHttpError &E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("https to http"))) << E.what();
    }
    // The error text alone would not prove that nothing was sent, so the plain server's own list
    // is checked too.
    EXPECT_TRUE(plain.Requests().isEmpty());

    // The same request is used again, so the CA file set above also applies to both hops of this
    // redirect.
    request.Url = secure.Url(QStringLiteral("/up"));
    EXPECT_EQ(HttpClient::Execute(request).Body, QByteArray("secure"));
}

// --- Texts ------------------------------------------------------------------------------------

TEST(HttpClient, SafeUrlDropsQueryUserAndFragment)
{
    // Each pair holds an address and the form fit for messages. The port 8080 stays, while user,
    // password, query and fragment go. The last entry has no scheme and must still lose its query.
    const struct
    {
        const char *Url;
        const char *Safe;
    } cases[] = {
        {"https://cdn.example.com/files/a.png?X-Goog-Signature=abc&x=1",
         "https://cdn.example.com/files/a.png"},
        {"https://user:pw@host.example/p#frag", "https://host.example/p"},
        {"http://127.0.0.1:8080/graphql.json", "http://127.0.0.1:8080/graphql.json"},
        {"host/p?token=1", "host/p"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HttpSafeUrl(QString::fromLatin1(c.Url)), QString::fromLatin1(c.Safe)) << c.Url;
}

// Provokes a connection error on a port whose server is gone. The message has to keep the path so
// the request can be recognised, but must drop the query, which may hold a signature.
TEST(HttpClient, ErrorTextCarriesNoQuery)
{
    quint16 port = 0;
    {
        LoopbackHttpServer gone;
        port = gone.Port();
    }
    try {
        HttpClient::Get(QStringLiteral("http://127.0.0.1:%1/x?sig=SECRET").arg(port));
        FAIL();
    } catch (const EHttpError &E) {
        EXPECT_FALSE(E.Message().contains(QStringLiteral("SECRET"))) << E.what();
        EXPECT_TRUE(E.Message().contains(QStringLiteral("/x"))) << E.what();
    }
}

struct CharsetCase
{
    const char *Name;
    QByteArray ContentType;
    // The bytes as they would come over the wire, before any decoding.
    QByteArray Body;
    QString Expected;
};

class HttpCharset : public ::testing::TestWithParam<CharsetCase>
{
};

// Needs no server: Text() works from the headers and the body alone, so the response is filled in
// by hand.
TEST_P(HttpCharset, TextDecodedByCharset)
{
    HttpResponse response;
    response.Headers = {{"Content-Type", GetParam().ContentType}};
    response.Body = GetParam().Body;
    EXPECT_EQ(response.Text(), GetParam().Expected);
}

// The same letter arrives as C3 A9 in UTF-8 and as the single byte E9 in the other two charsets,
// and byte 80 is the euro sign in windows-1252. The headers also vary in form, with a quoted name
// and with no space after the semicolon. A missing or unknown charset falls back to UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpCharset,
    ::testing::Values(
        CharsetCase{"NoCharsetIsUtf8", "text/plain", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        CharsetCase{"Utf8", "text/html; charset=UTF-8", "\xe2\x82\xac", QStringLiteral("\u20ac")},
        CharsetCase{"Windows1252", "text/plain; charset=\"windows-1252\"", "\x80 caf\xe9",
                    QStringLiteral("\u20ac caf\u00e9")},
        CharsetCase{"Latin1", "text/plain;charset=ISO-8859-1", "caf\xe9",
                    QStringLiteral("caf\u00e9")},
        CharsetCase{"UnknownFallsBackToUtf8", "text/plain; charset=x-unknown", "caf\xc3\xa9",
                    QStringLiteral("caf\u00e9")}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Eight threads send five requests each at the same time. The server echoes the target, which
// differs for every pair of t and i, so a reply handed to the wrong caller would be noticed.
TEST(HttpClient, ManyThreadsAtOnce)
{
    LoopbackHttpServer server;
    server.On("/n", [](const LoopbackRequest &ARequest) { return TextReply(ARequest.Target); });
    constexpr int KThreads = 8;
    constexpr int KEach = 5;
    // Raised by all the threads at once, so a plain int would be a data race.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < KThreads; ++t)
        threads.emplace_back([&server, &good, t] {
            for (int i = 0; i < KEach; ++i) {
                const QString path = QStringLiteral("/n?t=%1&i=%2").arg(t).arg(i);
                // An exception leaving a thread function would end the whole program. Swallowed
                // here, it still shows as a missing count at the end.
                try {
                    if (HttpClient::Get(server.Url(path)).Body == path.toUtf8())
                        ++good;
                } catch (const std::exception &) {
                }
            }
        });
    // The threads hold references to server and good, so all must finish before the count is read
    // and those objects are destroyed.
    for (std::thread &thread : threads)
        thread.join();
    // 8 times 5 gives 40, so a single failed or mixed-up reply is enough to fail the test.
    EXPECT_EQ(good.load(), KThreads * KEach);
}
