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
    const QString program = dir.filePath(QStringLiteral("Tillora"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QEL_TILLORA_BINARY), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString dataRoot = dir.filePath(QStringLiteral("AppData"));
    ASSERT_TRUE(QDir().mkpath(dataRoot));
    ASSERT_TRUE(WriteSettingsTo(dataRoot));
    const QString runtime = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(Emulator().ClearRequests());

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(10000));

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
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QString log = qel::ProgramLogText(dataRoot);
    EXPECT_TRUE(log.contains(QStringLiteral("\"TMainView\" FormClose")));
    EXPECT_TRUE(log.contains(QStringLiteral("Tillora finalizing...")));
}
} // namespace
