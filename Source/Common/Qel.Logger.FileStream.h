#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>

#include "Qel.SysUtils.h"

// The daily log file: one line per entry, "dd.mm.yyyy hh:nn:ss.zzz" + level tag + " - " +
// message, in <LogDir>/<program>_YYYY-MM-DD.log. One lock serialises every thread; the same
// thread may take it again (BeginUpdate/EndUpdate nest, and a Qt warning raised inside the logger
// comes back through Log). Every entry is flushed to disk before the lock is released.
class TQelLoggerFile : public ILoggingService
{
public:
    using TClock = std::function<QDateTime()>;

    TQelLoggerFile();
    explicit TQelLoggerFile(const QString &ALogDir);
    ~TQelLoggerFile() override;
    Q_DISABLE_COPY_MOVE(TQelLoggerFile)

    void BeginUpdate();
    void EndUpdate();
    void Log(const QString &AMessage, TLogLevel ALevel) override;

    QString LogDir() const;
    void SetLogDir(const QString &AValue);
    bool DeleteOldLogs() const { return FDeleteOldLogs; }
    void SetDeleteOldLogs(bool AValue);
    int LogsLifePeriod() const { return FLogsLifePeriod; }
    void SetLogsLifePeriod(int AValue);

    // The open file's path; empty while none is open.
    QString LogFileName() const;
    // The clock of time stamps, file names and file ages (tests move it across midnight).
    void SetClock(TClock AClock);

    static QString LevelTag(TLogLevel ALevel);

protected:
    virtual bool OpenLogFile();
    virtual void FlushLog();
    virtual void DoDeleteOldLogs();
    virtual void DoNewLogFile() {}
    // Called first in destruction (as C++ does, the version of this class runs there).
    virtual void DoCloseLogFile() {}

private:
    QDateTime Now() const;
    QString FileNameFor(const QDate &ADate) const;

    std::unique_ptr<QFile> FLogWriter;
    // A standard mutex, so the thread checker sees the lock (it cannot see into Qt's).
    mutable std::recursive_mutex FLogMutex;
    QDate FLogCreationDate;
    QString FLogDir;
    int FUpdateCount = 0;
    bool FDeleteOldLogs = true;
    int FLogsLifePeriod = 14;
    bool FOpening = false;
    TClock FClock;
};
