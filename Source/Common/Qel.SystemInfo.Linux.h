#pragma once

#include "Qel.SystemInfo.h"

// Linux: /proc/cpuinfo, /proc/meminfo, /proc/uptime, the kernel release ("Major: x, Minor: y,
// Build: z"), getpwuid and /sys/class/dmi/id/chassis_serial. Files are read under a root
// folder ("/" by default) so tests can use fixture trees.
class TQelSystemInfoLinux : public TQelSystemInfo
{
public:
    explicit TQelSystemInfoLinux(const QString &ARootDir = QStringLiteral("/"));

    int NumberOfCPU() override;
    QString KernelVersion() override;
    int CPUHz() override;
    QString CPUName() override;
    qint64 TotalMemSize() override;
    qint64 AvailMemSize() override;
    QDateTime OSTimeStarted() override;
    QString CurrentUser() override;
    QString DeviceSerialNumber() override;

    // "Major: x, Minor: y, Build: z" of a kernel release text such as "6.1.0-13-amd64".
    static QString KernelVersionText(const QString &ARelease);

private:
    QString ReadFile(const QString &ARelativePath) const;
    QString CpuInfoValue(const QString &AKey) const;
    qint64 MemInfoBytes(const QString &AKey) const;

    QString FRootDir;
};
