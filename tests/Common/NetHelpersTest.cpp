/*
 * Checks the web helpers: status classification, the browser user agent, plain HTTP requests and
 * the addresses built for the program's online actions. Requests go to a loopback server whose
 * handlers are registered per path, so no outside network is needed. The address tests share a
 * fixture that fixes the product data and puts the settings into a temporary file. Those two are
 * global state, set before each of these tests and reset after it.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include "LoopbackHttpServer.h"
#include "Qel.Net.Types.h"
#include "Qel.Net.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Redirector.h"

using qeltest::LoopbackHttpServer;
using qeltest::LoopbackReply;
using qeltest::LoopbackRequest;

TEST(NetTypes, HttpSuccessIsTwoHundreds)
{
    // The cases sit on both sides of each bound: 199 and 300 fail, 200 and 299 pass. Status 0 is
    // no success either.
    const struct
    {
        int Status;
        bool Success;
    } cases[] = {{199, false}, {200, true}, {204, true}, {299, true}, {300, false}, {0, false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsHttpSuccess(c.Status), c.Success) << c.Status;
}

TEST(NetTypes, BrowserUserAgent)
{
    // The arguments give the two parts of the Windows version and whether the 64-bit marks are
    // added: 10, 0, true yields "Windows NT 10.0; Win64; x64", while 6, 1, false yields just
    // "Windows NT 6.1". The two blanks before AppleWebKit are part of the expected text.
    EXPECT_EQ(qel::BuildWindowsUserAgent(10, 0, true),
              QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64)  AppleWebKit/537.36 "
                             "(KHTML, like Gecko) Chrome/107.0.0.0 Safari/537.36"));
    EXPECT_EQ(qel::BuildWindowsUserAgent(6, 1, false),
              QStringLiteral("Mozilla/5.0 (Windows NT 6.1)  AppleWebKit/537.36 "
                             "(KHTML, like Gecko) Chrome/107.0.0.0 Safari/537.36"));
    // The part in brackets depends on the machine running the test, so only the fixed start and
    // end are compared.
    const QString agent = BuildBrowserUserAgent();
    EXPECT_TRUE(agent.startsWith(QStringLiteral("Mozilla/5.0 ("))) << agent.toStdString();
    EXPECT_TRUE(agent.endsWith(QStringLiteral(")  AppleWebKit/537.36 (KHTML, like Gecko) "
                                              "Chrome/107.0.0.0 Safari/537.36")))
        << agent.toStdString();
}

TEST(NetHttp, GetReturnsBodyWhateverTheStatus)
{
    LoopbackHttpServer server;
    server.On("/ok", [](const LoopbackRequest &) {
        LoopbackReply reply;
        reply.Headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=windows-1252")));
        // The byte E9 is "é" in windows-1252 but is not valid UTF-8 on its own, so the expected
        // text comes out only if the charset from the header is used for decoding.
        reply.Body = "caf\xe9";
        return reply;
    });
    server.On("/moved",
              [](const LoopbackRequest &) { return LoopbackReply::Redirect(302, "/ok"); });
    // The 302 answer must be followed to /ok; the text returned is that of the final reply.
    EXPECT_EQ(THTTP::Get(server.Url(QStringLiteral("/moved"))), QStringLiteral("caf\u00e9"));
    // No handler is registered for this path, so the text is the server's own fallback reply,
    // returned like any other body.
    EXPECT_EQ(THTTP::Get(server.Url(QStringLiteral("/missing"))), QStringLiteral("no such path"));
}

TEST(NetHttp, GetOfUnreachableHostIsEmpty)
{
    // The port is taken from a server that is destroyed before the request, which leaves an
    // address where nothing is expected to listen.
    quint16 port = 0;
    {
        LoopbackHttpServer gone;
        port = gone.Port();
    }
    EXPECT_TRUE(THTTP::Get(QStringLiteral("http://127.0.0.1:%1/x").arg(port)).isEmpty());
}

TEST(NetHttp, DownloadFileWritesBodyAndReportsSuccess)
{
    LoopbackHttpServer server;
    server.On("/file", [](const LoopbackRequest &) {
        LoopbackReply reply;
        // The high byte, the CR LF pair and the control character would not survive text decoding
        // or newline conversion, so an equal result shows that the body is written byte for byte.
        reply.Body = QByteArray("\x89PNG\r\n\x1a\n", 8);
        return reply;
    });
    QByteArray data;
    QBuffer buffer(&data);
    // The device is opened by the caller; the download only gets a pointer to it.
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(THTTP::DownloadFile(server.Url(QStringLiteral("/file")), &buffer));
    EXPECT_EQ(data, QByteArray("\x89PNG\r\n\x1a\n", 8));

    QByteArray missing;
    QBuffer missingBuffer(&missing);
    ASSERT_TRUE(missingBuffer.open(QIODevice::WriteOnly));
    // Unlike Get, which hands back the body of such a reply, a download from an unknown path
    // reports failure.
    EXPECT_FALSE(THTTP::DownloadFile(server.Url(QStringLiteral("/none")), &missingBuffer));

    quint16 port = 0;
    {
        LoopbackHttpServer gone;
        port = gone.Port();
    }
    EXPECT_FALSE(THTTP::DownloadFile(QStringLiteral("http://127.0.0.1:%1/x").arg(port), &buffer));
}

// Gives each test a new, empty settings file and a fixed product, so the expected addresses can be
// written out in full.
class URLManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qel::ProgramSettings::SetFileName(FDir.filePath(QStringLiteral("Tillora.ini")));
        qel::SetURLProductSource([] {
            return qel::TURLProduct{QStringLiteral("kd_shopify"),
                                    QStringLiteral("https://product.example")};
        });
    }
    void TearDown() override
    {
        // Both settings outlive the fixture, and the file name points into a folder that is
        // deleted with FDir, so they are reset here for the tests that follow.
        qel::SetURLProductSource(nullptr);
        qel::ProgramSettings::SetFileName(QString());
    }

    QTemporaryDir FDir;
};

TEST_F(URLManager, AddressesOfTheActions)
{
    // Must come before the table, because the addresses are built while the table is being
    // initialised.
    qel::ProgramSettings::SetValue(QStringLiteral("Web/UpdateServiceUrl"),
                                   QStringLiteral("https://update.example/service.php"));
    // Help and FAQ use the product's address, the version check and the update use the service
    // address from the settings. Values are percent-encoded: in "a&b=c d+e#f" the characters
    // become %26, %3D, %20, %2B and %23, so a tag can neither start another parameter nor cut the
    // query short. An empty action still leaves "action=" in place.
    const struct
    {
        QString Url;
        const char *Expected;
    } cases[] = {
        {TURLManager::BuildURL(QStringLiteral("get_help")),
         "https://product.example/kd_redirector.php?product_code=kd_shopify&action=get_help"},
        {TURLManager::BuildURL(QString()),
         "https://product.example/kd_redirector.php?product_code=kd_shopify&action="},
        {TURLManager::Help(QStringLiteral("settings")),
         "https://product.example/kd_redirector.php?product_code=kd_shopify&action=get_help"
         "&tag=settings"},
        {TURLManager::FAQ(QStringLiteral("a&b=c d+e#f")),
         "https://product.example/kd_redirector.php?product_code=kd_shopify&action=get_faq"
         "&tag=a%26b%3Dc%20d%2Be%23f"},
        {TURLManager::CheckNewVersion(QStringLiteral("1.2.3")),
         "https://update.example/service.php?product_code=kd_shopify&action=check_new_version"
         "&version=1.2.3"},
        {TURLManager::DownloadUpdate(QStringLiteral("1.2")),
         "https://update.example/service.php?product_code=kd_shopify&action=get_update"
         "&version=1.2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Url, QString::fromLatin1(c.Expected));
}

TEST_F(URLManager, ServiceAddressWithQueryAndDefaults)
{
    // Has to run before the values are set below: the settings file is still empty, so this reads
    // the built-in defaults.
    EXPECT_TRUE(
        TURLManager::CheckNewVersion(QStringLiteral("1.0")).startsWith(QStringLiteral("https://")));
    EXPECT_FALSE(TURLManager::CompanyURL().isEmpty());
    // The address already has a query, so the parameters must be joined to it with "&" instead of
    // a second "?".
    qel::ProgramSettings::SetValue(QStringLiteral("Web/UpdateServiceUrl"),
                                   QStringLiteral("https://update.example/s?channel=beta"));
    qel::ProgramSettings::SetValue(QStringLiteral("Web/CompanyUrl"),
                                   QStringLiteral("https://maker.example"));
    EXPECT_EQ(TURLManager::CheckNewVersion(QStringLiteral("1.0")),
              QStringLiteral("https://update.example/s?channel=beta&product_code=kd_shopify"
                             "&action=check_new_version&version=1.0"));
    EXPECT_EQ(TURLManager::CompanyURL(), QStringLiteral("https://maker.example"));
}
