/*
 * Starts the built program as a separate process and checks its whole run from outside. The
 * program gets its settings from a temporary data root, and its request at the emulated store must
 * be the connection test. Its log then has to show the main view before SIGTERM is sent. A clean
 * end means exit code 0 and the closing entries in the log, which is read again after the exit.
 */
#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include "Shopify.API.GraphQL.Client.h"
#include "WinHarness.h"

namespace {
// The built program itself, as the merchant starts it: a copy beside its own portable
// "AppData", a runtime folder of its own (its single-instance lock), the demo settings.
class WinSmokeTest : public qel::WinHarnessTest
{
};

TEST_F(WinSmokeTest, BinaryTestsTheStoreAndEndsCleanlyOnSigterm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dataRoot = dir.filePath(QStringLiteral("AppData"));
    ASSERT_TRUE(QDir().mkpath(dataRoot));
    ASSERT_TRUE(WriteSettingsTo(dataRoot));
    // Emptied before the start, so the first request looked at below comes from this run.
    ASSERT_TRUE(Emulator().ClearRequests());

    QProcess process;
    ASSERT_TRUE(StartProgramCopy(process, QStringLiteral(QEL_TILLORA_BINARY), dir.path(),
                                 dir.filePath(QStringLiteral("run"))));

    ASSERT_TRUE(WaitFor([this] { return !StoreRequests().isEmpty(); }, 30000));
    EXPECT_EQ(QueryOf(StoreRequests().first()), TShopifyConnection::TestConnectionQuery());
    ASSERT_TRUE(WaitFor(
        [&] {
            return qel::ProgramLogText(dataRoot).contains(
                QStringLiteral("\"TMainView\" FormShow complete"));
        },
        30000));
    Pump(500);

    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    // A SIGTERM left to its default action would end the process as a crash exit, so NormalExit
    // shows that the program handled the signal.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QString log = qel::ProgramLogText(dataRoot);
    EXPECT_TRUE(log.contains(QStringLiteral("\"TMainView\" FormClose")));
    EXPECT_TRUE(log.contains(QStringLiteral("Tillora finalizing...")));
}
} // namespace
