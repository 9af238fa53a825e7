#include "Qel.Net.Types.h"

#include <QOperatingSystemVersion>
#include <QSysInfo>

namespace {
// Both blanks before "AppleWebKit" are part of the text the services have always received.
const QLatin1String
    KEngine(" AppleWebKit/537.36 (KHTML, like Gecko) Chrome/107.0.0.0 Safari/537.36");

#ifdef Q_OS_WIN
bool IsX64()
{
    return QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64");
}
#endif
} // namespace

bool IsHttpSuccess(int AStatusCode)
{
    return AStatusCode >= 200 && AStatusCode <= 299;
}

QString BuildBrowserUserAgent()
{
#ifdef Q_OS_WIN
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    return qel::BuildWindowsUserAgent(os.majorVersion(), os.minorVersion(), IsX64());
#else
    // The same browser as it names itself on this system.
    return QStringLiteral("Mozilla/5.0 (X11; Linux ") + QSysInfo::currentCpuArchitecture() +
           QStringLiteral(") ") + KEngine;
#endif
}

namespace qel {
QString BuildWindowsUserAgent(int AMajor, int AMinor, bool AWin64)
{
    return QStringLiteral("Mozilla/5.0 (Windows NT ") + QString::number(AMajor) + QLatin1Char('.') +
           QString::number(AMinor) + (AWin64 ? QStringLiteral("; Win64; x64") : QString()) +
           QStringLiteral(") ") + KEngine;
}
} // namespace qel
