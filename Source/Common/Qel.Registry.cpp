/*
 * Keeps registry-like keys as folders on disk and their values in an INI file inside each folder.
 * An open call turns the key path into a folder through KeyFolder and remembers it in
 * FCurrentFolder; the value methods then work on that folder's file, opening it anew each time. An
 * empty FCurrentFolder means that no key is open, and reads then give an empty result while writes
 * fail.
 */
#include "Qel.Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "Qel.ProgramSettings.h"

namespace qel {
namespace {
const QString KValuesFile = QStringLiteral("values.ini");
const QString KGroup = QStringLiteral("Values");
} // namespace

TRegistry::TRegistry(TRootKey ARootKey) : FRootKey(ARootKey)
{
}

QString TRegistry::Root()
{
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/Orbisk/Registry");
    return ProgramSettings::Text(QStringLiteral("Registry/Root"), fallback).trimmed();
}

QString TRegistry::KeyFolder(const QString &AKey) const
{
    // The split keeps empty parts, so an empty key, a leading or trailing backslash and a doubled
    // one all yield an empty part and are refused. A ".." could climb out of the hive's folder,
    // and a "/" would add a level this check had not seen.
    const QStringList parts = AKey.split(QLatin1Char('\\'));
    for (const QString &part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
            part.contains(QLatin1Char('/')) || part.contains(QChar(0)))
            return QString();
    const QString root = Root();
    if (root.isEmpty())
        return QString();
    const QString hive = FRootKey == TRootKey::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                                            : QStringLiteral("HKEY_CURRENT_USER");
    // With the LocalMachine root key, "SOFTWARE\App" becomes HKEY_LOCAL_MACHINE/SOFTWARE/App under
    // the root.
    return QDir(root).filePath(hive + QLatin1Char('/') + parts.join(QLatin1Char('/')));
}

bool TRegistry::OpenKeyReadOnly(const QString &AKey)
{
    // Closing first means a failed open leaves no key open, rather than the previous one.
    CloseKey();
    const QString folder = KeyFolder(AKey);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    FCurrentFolder = folder;
    return true;
}

bool TRegistry::OpenKey(const QString &AKey, bool ACanCreate)
{
    CloseKey();
    const QString folder = KeyFolder(AKey);
    if (folder.isEmpty())
        return false;
    // mkpath also creates the missing parent folders, so a deep key needs no opening level by
    // level.
    if (!QFileInfo(folder).isDir() && (!ACanCreate || !QDir().mkpath(folder)))
        return false;
    FCurrentFolder = folder;
    return true;
}

void TRegistry::CloseKey()
{
    FCurrentFolder.clear();
}

bool TRegistry::ValueExists(const QString &AName) const
{
    if (FCurrentFolder.isEmpty())
        return false;
    QSettings values(QDir(FCurrentFolder).filePath(KValuesFile), QSettings::IniFormat);
    values.beginGroup(KGroup);
    return values.contains(AName);
}

// A missing value and an empty one both read as empty text; ValueExists tells them apart.
QString TRegistry::ReadString(const QString &AName) const
{
    if (FCurrentFolder.isEmpty())
        return QString();
    QSettings values(QDir(FCurrentFolder).filePath(KValuesFile), QSettings::IniFormat);
    values.beginGroup(KGroup);
    return values.value(AName).toString();
}

bool TRegistry::WriteString(const QString &AName, const QString &AValue)
{
    if (FCurrentFolder.isEmpty())
        return false;
    QSettings values(QDir(FCurrentFolder).filePath(KValuesFile), QSettings::IniFormat);
    values.beginGroup(KGroup);
    values.setValue(AName, AValue);
    values.endGroup();
    // QSettings buffers writes. Without sync a failure to reach the disk would not yet show in
    // status, and the method would report success.
    values.sync();
    return values.status() == QSettings::NoError;
}
} // namespace qel
