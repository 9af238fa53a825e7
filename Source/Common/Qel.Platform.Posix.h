#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

class QLockFile;

namespace qel {
// A program and its arguments as the null-ended list of C strings that posix_spawn and exec
// take; the program's name is in the file-name encoding.
class TSpawnArgs final
{
public:
    TSpawnArgs(const QString &AProgram, const QStringList &AArguments);
    const char *Program() const { return FTexts.front().constData(); }
    char *const *Argv() const { return FPointers.data(); }

private:
    std::vector<QByteArray> FTexts;
    std::vector<char *> FPointers;
};

// Stand-in for a named mutex with initial ownership: a per-user lock file named after the
// mutex, which never goes stale while its holder lives (liveness by process id).
class TNamedMutex final
{
public:
    explicit TNamedMutex(const QString &AName);
    ~TNamedMutex();
    Q_DISABLE_COPY_MOVE(TNamedMutex)

    // True when this object holds the mutex.
    bool Owned() const { return FOwned; }
    // True when another live holder has it (the "already exists" answer).
    bool AlreadyExists() const { return FAlreadyExists; }
    QString FileName() const { return FFileName; }

    // The per-user folder of the lock files: the runtime folder, else the temporary folder with
    // the user id in the name. Tests point it elsewhere; empty restores the rule.
    static void SetLockDir(const QString &AFolder);
    static QString LockDir();

private:
    std::unique_ptr<QLockFile> FLock;
    QString FFileName;
    bool FOwned = false;
    bool FAlreadyExists = false;
};

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the message loop (the stand-in for
// the session's end query), so the shut-down runs in order. Call once the application exists.
// With AOnSignal, that runs on the main thread instead of the quit (a later call replaces it).
void QuitOnTerminationSignals(std::function<void()> AOnSignal = {});

// Executable names lose the ".exe" of Windows elsewhere ("updater", "Tillora_updater").
QString ExecutableName(const QString &AWindowsName);
} // namespace qel
