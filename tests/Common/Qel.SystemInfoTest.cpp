/*
 * Points TQelSystemInfoLinux at a folder that takes the place of the system root, so its readings
 * can be compared with fixed values. Two fixture folders and an empty one cover normal data,
 * fallbacks and unreadable sources. The last test uses the machine it runs on and therefore checks
 * only what holds on any Linux system.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "Qel.SystemInfo.Linux.h"

namespace {
QString Fixture(const char *AName)
{
    return QStringLiteral(QEL_TEST_DATA_DIR "/Common/") + QLatin1String(AName);
}

TEST(SystemInfo, ReadsTheFixtureMachine)
{
    TQelSystemInfoLinux info(Fixture("sysinfo"));
    EXPECT_EQ(info.NumberOfCPU(), 2);
    EXPECT_EQ(info.CPUName(), QStringLiteral("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz"));
    EXPECT_EQ(info.CPUHz(), 2111);
    EXPECT_EQ(info.TotalMemSize(), 16318480LL * 1024);
    // 16318480 / 1024 is a little over 15936, and the integer division drops the rest.
    EXPECT_EQ(info.TotalMemSize() / 1048576, 15936);
    EXPECT_EQ(info.AvailMemSize(), 8159240LL * 1024);
    EXPECT_EQ(info.KernelVersion(), QStringLiteral("Major: 6, Minor: 1, Build: 0"));
    EXPECT_EQ(info.DeviceSerialNumber(), QStringLiteral("CZC1234XYZ"));
    // 62.5 days of uptime: far past the 49.7 days a 32-bit tick count holds.
    const qint64 ageSecs = info.OSTimeStarted().secsTo(QDateTime::currentDateTime());
    // 62.5 * 86400 = 5400000 seconds; the tolerance covers the time that passes between the clock
    // readings.
    EXPECT_NEAR(double(ageSecs), 5400000.0, 5.0);
}

TEST(SystemInfo, FallbacksOfOtherMachines)
{
    TQelSystemInfoLinux arm(Fixture("sysinfo-arm"));
    EXPECT_EQ(arm.NumberOfCPU(), 2);
    EXPECT_EQ(arm.CPUName(), QString());
    EXPECT_EQ(arm.CPUHz(), 1800); // sysfs kHz
    EXPECT_EQ(arm.AvailMemSize(), (1000000LL + 24000 + 500000) * 1024);
    EXPECT_EQ(arm.DeviceSerialNumber(), QString());
}

TEST(SystemInfo, EmptyValuesWhenNothingIsReadable)
{
    QTemporaryDir empty;
    TQelSystemInfoLinux info(empty.path());
    EXPECT_EQ(info.CPUHz(), 0);
    EXPECT_EQ(info.CPUName(), QString());
    EXPECT_EQ(info.TotalMemSize(), 0);
    EXPECT_EQ(info.KernelVersion(), QString());
    EXPECT_FALSE(info.OSTimeStarted().isValid());
    // The processor count never falls to 0, even with nothing to read.
    EXPECT_GE(info.NumberOfCPU(), 1);
}

TEST(SystemInfo, KernelReleaseForms)
{
    // Only the first three numbers count; a missing third one is shown as 0.
    EXPECT_EQ(
        TQelSystemInfoLinux::KernelVersionText(QStringLiteral("5.15.90.1-microsoft-standard")),
        QStringLiteral("Major: 5, Minor: 15, Build: 90"));
    EXPECT_EQ(TQelSystemInfoLinux::KernelVersionText(QStringLiteral("6.8")),
              QStringLiteral("Major: 6, Minor: 8, Build: 0"));
    EXPECT_EQ(TQelSystemInfoLinux::KernelVersionText(QStringLiteral("garbage")), QString());
}

TEST(SystemInfo, RealMachine)
{
    const auto info = TQelSystemInfo::CreatePlatformSystemInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->KernelVersion().startsWith(QStringLiteral("Major: ")));
    EXPECT_GT(info->TotalMemSize(), 0);
    const passwd *pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    // The expected name belongs to the effective user, not the one who logged in.
    EXPECT_EQ(info->CurrentUser(), QString::fromLocal8Bit(pw->pw_name));
    EXPECT_LT(info->OSTimeStarted(), QDateTime::currentDateTime());
}
} // namespace
