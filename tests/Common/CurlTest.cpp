#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Qel.Curl.h"
#include "Qel.HttpClient.h"

using namespace qel;

namespace {
struct LoadFailureCase
{
    const char *Name;
    const char *FileName;
    QString Missing; // what the error text must name
};

class CurlLoadFailure : public ::testing::TestWithParam<LoadFailureCase>
{
};
} // namespace

TEST_P(CurlLoadFailure, NamesWhatIsMissing)
{
    const LoadFailureCase &c = GetParam();
    const curl::TLibrary library = curl::LoadFrom(c.FileName);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_TRUE(library.Error.startsWith(QStringLiteral("libcurl could not be loaded: ")))
        << library.Error.toStdString();
    EXPECT_TRUE(library.Error.contains(c.Missing)) << library.Error.toStdString();
    // Nothing half-loaded is handed out.
    EXPECT_EQ(library.Api.global_init, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, CurlLoadFailure,
                         ::testing::Values(LoadFailureCase{"NoSuchLibrary", "libcurl-absent.so.4",
                                                           QStringLiteral("libcurl-absent.so.4")},
                                           // Present, but without libcurl's functions.
                                           LoadFailureCase{"LibraryWithoutCurl", "libc.so.6",
                                                           QStringLiteral("curl_global_init")}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A fresh process, so no earlier test has loaded libcurl: closing the program before it sent
// anything must not load the library just to find that nothing is running.
TEST(CurlLoad, ShutdownBeforeAnyRequestLoadsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HttpClient::Shutdown();
            try {
                HttpClient::Get(QStringLiteral("http://127.0.0.1:9/"));
            } catch (const EHttpCancelled &) {
            }
            std::fputs(curl::LoadAttempted() ? "libcurl loaded" : "nothing loaded", stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "nothing loaded");
}
