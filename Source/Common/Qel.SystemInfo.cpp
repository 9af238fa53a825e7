#include "Qel.SystemInfo.h"

#include <time.h>

#include <QThread>

int TQelSystemInfo::NumberOfCPU()
{
    return QThread::idealThreadCount();
}

QDateTime TQelSystemInfo::OSTimeStarted()
{
    // The boot clock is 64-bit: no wrap after 49.7 days.
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        return QDateTime();
    const qint64 ms = qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    return QDateTime::currentDateTime().addMSecs(-ms);
}
