#pragma once

#include <mutex>

#include <QDateTime>
#include <QStringList>

#include "Qel.SysUtils.h"

// The setup program's logging service: lines "dd.mm.yyyy hh:nn:ss:zzz - message" kept in memory
// for the run; nothing is written to a file and the level is not written.
class TKdLoggingService final : public ILoggingService
{
public:
    void Log(const QString &AMessage, TLogLevel ALevel) override;

    // The lines logged in this run, oldest first.
    static QStringList Lines();
    static void ClearLines();
    static QString FormatLine(const QDateTime &ATime, const QString &AMessage);
};

// The unit's start-up: registers the service and logs the program's name and version; the
// unit's end removes it.
void RegisterKdLoggingService();
void UnregisterKdLoggingService();
