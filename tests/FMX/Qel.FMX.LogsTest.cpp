/*
 * Sends Qt messages through the platform's logging service into a file logger and reads the file
 * back. Services are registered first, then the message handler, and they are removed again before
 * the file is checked.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "Qel.FMX.Logs.h"
#include "Qel.FMX.Platform.h"
#include "Qel.Logger.FileStream.h"
#include "Qel.Logs.h"
#include "Qel.Services.h"

namespace {
TEST(FmxLogs, QtMessagesBecomeDebugEntries)
{
    QTemporaryDir dir;
    auto logger = std::make_shared<TQelLoggerFile>(dir.path());
    TQelServices::Add<ILoggingService>(logger);
    PlatformServiceReplace(IFMXLoggingService::IID(), std::make_shared<TQelFMXLoggerService>());
    qel::InstallQtMessageHandler();
    qel::InstallQtMessageHandler(); // once is enough

    // The text holds its own percent signs, which must reach the file unchanged instead of being
    // formatted a second time.
    qWarning("%s", "disk 100% full %s");
    qel::HLog(QStringLiteral("TFoo"), QStringLiteral("Bar"), QStringLiteral("trace only"));

    PlatformServiceRemove(IFMXLoggingService::IID());
    // The platform service is already gone, so this warning must not add a second line.
    qWarning("not in the file");
    TQelServices::Remove(ILoggingService::IID());
    // Finalizing comes before reading, so that the entry count is taken from a finished file.
    Log::Finalize();

    QFile file(logger->LogFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.endsWith(" [DEBUG] - disk 100% full %s\r\n")) << text.constData();
    EXPECT_EQ(text.count('\n'), 1);
    EXPECT_FALSE(text.contains("trace only"));
}
} // namespace
