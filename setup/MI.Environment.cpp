/*
 * Reads the setup program's addresses and analytics identifier from the program settings, trimmed,
 * on each call, and registers and looks up the environment that supplies them.
 */
#include "MI.Environment.h"

#include "Qel.ProgramSettings.h"
#include "Qel.SysUtils.h"

namespace {
QString Setting(const QString &AKey)
{
    return StrTrim(qel::ProgramSettings::Text(AKey));
}
} // namespace

QString TMIEnvironment::ProductUrl() const
{
    // With scheme and without a trailing slash.
    QString url = Setting(KeyProductUrl);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString TMIEnvironment::InstallerDownloadURL() const
{
    return Setting(KeyInstallerDownloadUrl);
}

QString TMIEnvironment::GoogleAnalyticsTrackID() const
{
    return Setting(KeyTrackID);
}

const TMIEnvironmentBase *MIEnvironment()
{
    // Nullptr covers two cases: AppEnvironment() throws, or the environment it returns is not a
    // TMIEnvironmentBase and the cast fails.
    try {
        return dynamic_cast<const TMIEnvironmentBase *>(&AppEnvironment());
    } catch (const std::exception &) {
        return nullptr;
    }
}

void RegisterMIEnvironment()
{
    TAppEnvironment::RegisterEnvironmentClass<TMIEnvironment>();
}
