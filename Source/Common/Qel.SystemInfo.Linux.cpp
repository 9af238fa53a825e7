/*
 * Answers questions about the machine by reading kernel text files below a root folder, with
 * system calls or the base class as fallback. Every getter but CurrentUser goes through ReadFile,
 * several of them by way of a key lookup in cpuinfo or meminfo. Nothing is cached, so each call
 * reads its file again. A file that cannot be opened looks like an empty one, which the getters
 * turn into a fallback or an empty value.
 */
#include "Qel.SystemInfo.Linux.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>

TQelSystemInfoLinux::TQelSystemInfoLinux(const QString &ARootDir) : FRootDir(ARootDir)
{
    // ReadFile joins root and path by plain concatenation, so the root must end in a slash; an
    // empty root becomes "/".
    if (!FRootDir.endsWith(QLatin1Char('/')))
        FRootDir += QLatin1Char('/');
}

QString TQelSystemInfoLinux::ReadFile(const QString &ARelativePath) const
{
    QFile file(FRootDir + ARelativePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString TQelSystemInfoLinux::CpuInfoValue(const QString &AKey) const
{
    const QStringList lines = ReadFile(QStringLiteral("proc/cpuinfo")).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Blank lines between processors have no colon (-1) and are skipped. The first match wins,
        // so the value is that of the first processor listed.
        if (colon > 0 && line.left(colon).trimmed() == AKey)
            return line.mid(colon + 1).trimmed();
    }
    return QString();
}

qint64 TQelSystemInfoLinux::MemInfoBytes(const QString &AKey) const
{
    // "MemTotal:   2048 kB" is captured as MemTotal and 2048, which gives 2097152 bytes.
    static const QRegularExpression re(QStringLiteral("^(\\w+):\\s+(\\d+)\\s*kB"),
                                       QRegularExpression::MultilineOption);
    const QString text = ReadFile(QStringLiteral("proc/meminfo"));
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        if (match.captured(1) == AKey)
            return match.captured(2).toLongLong() * 1024;
    }
    // -1 tells a missing key from a real 0; AvailMemSize relies on the difference.
    return -1;
}

int TQelSystemInfoLinux::NumberOfCPU()
{
    const QStringList lines = ReadFile(QStringLiteral("proc/cpuinfo")).split(QLatin1Char('\n'));
    int count = 0;
    for (const QString &line : lines)
        if (line.section(QLatin1Char(':'), 0, 0).trimmed() == QLatin1String("processor"))
            ++count;
    // The fallback counts the running machine's processors, even under a fixture root.
    return count > 0 ? count : TQelSystemInfo::NumberOfCPU();
}

QString TQelSystemInfoLinux::KernelVersionText(const QString &ARelease)
{
    // Minor and build are optional: "5.15-rc1" gives major 5, minor 15, build 0.
    static const QRegularExpression re(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto match = re.match(ARelease.trimmed());
    if (!match.hasMatch())
        return QString();
    auto number = [&](int AGroup) {
        return match.captured(AGroup).isEmpty() ? QStringLiteral("0")
                                                : QString::number(match.captured(AGroup).toInt());
    };
    return QStringLiteral("Major: ") + number(1) + QStringLiteral(", Minor: ") + number(2) +
           QStringLiteral(", Build: ") + number(3);
}

QString TQelSystemInfoLinux::KernelVersion()
{
    QString release = ReadFile(QStringLiteral("proc/sys/kernel/osrelease")).trimmed();
    // uname describes the running kernel, so it may only stand in when the root is the real one.
    if (release.isEmpty() && FRootDir == QLatin1String("/")) {
        utsname name{};
        if (uname(&name) == 0)
            release = QString::fromUtf8(name.release);
    }
    return KernelVersionText(release);
}

int TQelSystemInfoLinux::CPUHz()
{
    const QString mhz = CpuInfoValue(QStringLiteral("cpu MHz"));
    // The result is in MHz, cut to a whole number: "2399.998" gives 2399.
    if (!mhz.isEmpty())
        return int(mhz.toDouble());
    // Processors that do not list their speed in cpuinfo (ARM) give it in sysfs, in kHz.
    const QString khz =
        ReadFile(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")).trimmed();
    // 1800000 kHz gives 1800.
    return khz.isEmpty() ? 0 : int(khz.toLongLong() / 1000);
}

QString TQelSystemInfoLinux::CPUName()
{
    return CpuInfoValue(QStringLiteral("model name"));
}

qint64 TQelSystemInfoLinux::TotalMemSize()
{
    return qMax<qint64>(0, MemInfoBytes(QStringLiteral("MemTotal")));
}

qint64 TQelSystemInfoLinux::AvailMemSize()
{
    const qint64 available = MemInfoBytes(QStringLiteral("MemAvailable"));
    if (available >= 0)
        return available;
    // Kernels before 3.14 have no MemAvailable.
    const qint64 sum = qMax<qint64>(0, MemInfoBytes(QStringLiteral("MemFree"))) +
                       qMax<qint64>(0, MemInfoBytes(QStringLiteral("Buffers"))) +
                       qMax<qint64>(0, MemInfoBytes(QStringLiteral("Cached")));
    return sum;
}

QDateTime TQelSystemInfoLinux::OSTimeStarted()
{
    // The first field is the seconds since boot: "350.25 1200.00" puts the start 350250 ms before
    // now.
    const QString uptime = ReadFile(QStringLiteral("proc/uptime")).section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const double seconds = uptime.toDouble(&ok);
    if (!ok)
        return FRootDir == QLatin1String("/") ? TQelSystemInfo::OSTimeStarted() : QDateTime();
    return QDateTime::currentDateTime().addMSecs(-qint64(seconds * 1000.0));
}

QString TQelSystemInfoLinux::CurrentUser()
{
    // sysconf gives -1 when the system states no size, hence the fixed one.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? int(size) : 16384, '\0');
    passwd entry{};
    passwd *result = nullptr;
    // A user without an entry gives return code 0 and a null result, so both are tested.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), size_t(buffer.size()), &result) != 0 ||
        !result)
        return QString();
    // pw_name points into buffer, so the text is copied out before the buffer goes.
    return QString::fromLocal8Bit(result->pw_name);
}

QString TQelSystemInfoLinux::DeviceSerialNumber()
{
    return ReadFile(QStringLiteral("sys/class/dmi/id/chassis_serial")).trimmed();
}

std::shared_ptr<IQelSystemInfo> TQelSystemInfo::CreatePlatformSystemInfo()
{
    return std::make_shared<TQelSystemInfoLinux>();
}
