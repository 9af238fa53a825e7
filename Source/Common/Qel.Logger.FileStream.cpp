#include "Qel.Logger.FileStream.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutexLocker>

TQelLoggerFile::TQelLoggerFile() = default;

TQelLoggerFile::TQelLoggerFile(const QString &ALogDir) : TQelLoggerFile()
{
    SetLogDir(ALogDir);
}

TQelLoggerFile::~TQelLoggerFile()
{
    DoCloseLogFile();
    QMutexLocker lock(&FLogMutex);
    FLogWriter.reset();
}

void TQelLoggerFile::BeginUpdate()
{
    FLogMutex.lock();
    ++FUpdateCount;
}

void TQelLoggerFile::EndUpdate()
{
    if (--FUpdateCount == 0)
        FlushLog();
    FLogMutex.unlock();
}

QString TQelLoggerFile::LevelTag(TLogLevel ALevel)
{
    switch (ALevel) {
    case 1:
        return QStringLiteral(" [DEBUG]");
    case 2:
        return QStringLiteral(" [INFO ]");
    case 3:
        return QStringLiteral(" [WARNG]");
    case 4:
        return QStringLiteral(" [ERROR]");
    case 5:
        return QStringLiteral(" [EXCEP]");
    default:
        return QString();
    }
}

void TQelLoggerFile::Log(const QString &AMessage, TLogLevel ALevel)
{
    BeginUpdate();
    // An entry made while the file is being opened (a Qt warning coming back through Log, a
    // header of DoNewLogFile) never opens the file again inside the open: before the file is
    // open it is dropped, afterwards it is written to the file being opened.
    if (FOpening && !FLogWriter) {
        EndUpdate();
        return;
    }
    const QDateTime now = Now();
    if (!FOpening && (!FLogWriter || FLogCreationDate != now.date())) {
        if (!OpenLogFile()) {
            EndUpdate();
            return;
        }
    }
    QByteArray line;
    if (!AMessage.isEmpty())
        line = (now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")) + LevelTag(ALevel) +
                QStringLiteral(" - ") + AMessage)
                   .toUtf8();
    line += "\r\n";
    // Append mode: every write goes to the current end, also after another process appended.
    FLogWriter->write(line);
    EndUpdate();
}

QString TQelLoggerFile::LogDir() const
{
    QMutexLocker lock(&FLogMutex);
    return FLogDir;
}

void TQelLoggerFile::SetLogDir(const QString &AValue)
{
    QMutexLocker lock(&FLogMutex);
    if (StrTrim(AValue).isEmpty() || SamePath(AValue, FLogDir))
        return;
    FLogDir = AValue;
    OpenLogFile();
}

void TQelLoggerFile::SetDeleteOldLogs(bool AValue)
{
    QMutexLocker lock(&FLogMutex);
    if (FDeleteOldLogs == AValue)
        return;
    FDeleteOldLogs = AValue;
    DoDeleteOldLogs();
}

void TQelLoggerFile::SetLogsLifePeriod(int AValue)
{
    QMutexLocker lock(&FLogMutex);
    if (FLogsLifePeriod == AValue)
        return;
    FLogsLifePeriod = AValue;
    DoDeleteOldLogs();
}

QString TQelLoggerFile::LogFileName() const
{
    QMutexLocker lock(&FLogMutex);
    return FLogWriter ? FLogWriter->fileName() : QString();
}

void TQelLoggerFile::SetClock(TClock AClock)
{
    QMutexLocker lock(&FLogMutex);
    FClock = std::move(AClock);
}

QDateTime TQelLoggerFile::Now() const
{
    return FClock ? FClock() : QDateTime::currentDateTime();
}

QString TQelLoggerFile::FileNameFor(const QDate &ADate) const
{
    const QString name = FileNameWithoutExt(TQelPath::AppFileName()) + QLatin1Char('_') +
                         ADate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
    return QFileInfo(PathJoin(FLogDir, name)).absoluteFilePath();
}

bool TQelLoggerFile::OpenLogFile()
{
    QMutexLocker lock(&FLogMutex);
    if (FLogDir.isEmpty())
        return false;
    const QDate today = Now().date();
    const QString path = FileNameFor(today);
    if (!FileFolderExists(path) && !ForceFileFolder(path))
        return false;
    FOpening = true;
    DoDeleteOldLogs();
    FLogWriter.reset();
    auto file = std::make_unique<QFile>(ExtendedLengthPath(path));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        FOpening = false;
        return false;
    }
    FLogWriter = std::move(file);
    // Where the file system keeps no creation time, the date in the name stands in for it, so
    // the file is not reopened on every entry.
    QDateTime created;
    FLogCreationDate = TryFileCreationTime(path, created) ? created.toLocalTime().date() : today;
    if (FLogWriter->size() == 0)
        DoNewLogFile();
    FOpening = false;
    return true;
}

void TQelLoggerFile::FlushLog()
{
    if (!FLogWriter)
        return;
    // Handed to the operating system at once, so a crash of the program loses no entry; no
    // fsync, which would cost milliseconds per entry under the lock every thread shares.
    FLogWriter->flush();
}

void TQelLoggerFile::DoDeleteOldLogs()
{
    QMutexLocker lock(&FLogMutex);
    if (!FDeleteOldLogs || FLogDir.isEmpty())
        return;
    const QDateTime now = Now();
    QDirIterator it(ExtendedLengthPath(FLogDir), {QStringLiteral("*.log")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const qint64 wholeDays = it.fileInfo().lastModified().msecsTo(now) / 86400000;
        if (wholeDays > FLogsLifePeriod)
            QFile::remove(ExtendedLengthPath(file)); // one that cannot go stays, silently
    }
}
