/*
 * Reads and writes program settings in one INI file whose path is held in a global variable. One
 * mutex covers the path and the file access, so the path cannot change in the middle of a read or
 * write. While the path is empty, reads return the caller's default and writes are dropped.
 */
#include "Qel.ProgramSettings.h"

#include <mutex>

#include <QSettings>

namespace qel {
namespace {
std::mutex GFileNameLock;
QString GFileName;
} // namespace

void ProgramSettings::SetFileName(const QString &AFileName)
{
    std::lock_guard lock(GFileNameLock);
    GFileName = AFileName;
}

QString ProgramSettings::FileName()
{
    std::lock_guard lock(GFileNameLock);
    return GFileName;
}

QVariant ProgramSettings::Value(const QString &AKey, const QVariant &ADefault)
{
    std::lock_guard lock(GFileNameLock);
    if (GFileName.isEmpty())
        return ADefault;
    QSettings ini(GFileName, QSettings::IniFormat);
    return ini.value(AKey, ADefault);
}

QString ProgramSettings::Text(const QString &AKey, const QString &ADefault)
{
    return Value(AKey, ADefault).toString();
}

int ProgramSettings::Int(const QString &AKey, int ADefault)
{
    bool ok = false;
    const int value = Value(AKey, ADefault).toInt(&ok);
    // A stored text such as "abc" does not convert, so the caller's default comes back instead of
    // 0.
    return ok ? value : ADefault;
}

void ProgramSettings::SetValue(const QString &AKey, const QVariant &AValue)
{
    std::lock_guard lock(GFileNameLock);
    if (GFileName.isEmpty())
        return;
    QSettings ini(GFileName, QSettings::IniFormat);
    ini.setValue(AKey, AValue);
}
} // namespace qel
