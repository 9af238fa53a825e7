#include "MI.InstallThread.h"

#include <cerrno>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "Qel.Platform.Posix.h"
#include "Qel.Registry.h"

extern char **environ;

namespace mi {
bool RunAndWaitHidden(const QString &AProgram, const QStringList &AArguments, int &AExitCode)
{
    // A plain spawn and wait: the child shares this program's standard streams, and the wait
    // needs no event loop on the calling thread.
    const qel::TSpawnArgs args(AProgram, AArguments);
    pid_t pid = -1;
    if (posix_spawn(&pid, args.Program(), nullptr, nullptr, args.Argv(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    AExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool RunDetached(const QString &AProgram, const QStringList &AArguments, QString *AError)
{
    QProcess process;
    process.setProgram(AProgram);
    process.setArguments(AArguments);
    if (process.startDetached())
        return true;
    if (AError)
        *AError = process.errorString();
    return false;
}

bool RunInstaller(const QString &AFileName, QString &AErrorText)
{
    AErrorText.clear();
    QString error;
    // The window keeps handling its events (its progress animation) while the installer runs.
    QEventLoop loop;
    std::thread worker([AFileName, &error, &loop] {
        int exitCode = 0;
        if (!RunAndWaitHidden(AFileName, {QStringLiteral("/VERYSILENT")}, exitCode))
            error = QCoreApplication::translate("TInstallThread", "Unable to start the installer.");
        else if (exitCode != 0)
            error =
                QCoreApplication::translate("TInstallThread", "Installation failed (exit code %1).")
                    .arg(exitCode);
        // Queued by name: the loop may not be running yet, and it quits once it is.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    AErrorText = error;
    return AErrorText.isEmpty();
}

QStringList UninstallKeys(const QString &AInnoSetupAppID)
{
    const QString tail = QStringLiteral("Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                         AInnoSetupAppID + QStringLiteral("_is1");
    return {QStringLiteral("SOFTWARE\\WOW6432Node\\") + tail, QStringLiteral("SOFTWARE\\") + tail};
}

QString InstalledProgramPath(const QString &AInnoSetupAppID, const QString &AProgramExeName)
{
    const QString appPathValue = QStringLiteral("Inno Setup: App Path");
    qel::TRegistry registry(qel::TRegistry::TRootKey::LocalMachine);
    for (const QString &key : UninstallKeys(AInnoSetupAppID)) {
        if (!registry.OpenKeyReadOnly(key))
            continue;
        // The first key that opens decides, as the installer writes only one of them.
        QString path;
        if (registry.ValueExists(appPathValue))
            path = QDir(registry.ReadString(appPathValue))
                       .filePath(qel::ExecutableName(AProgramExeName));
        registry.CloseKey();
        return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
    }
    return QString();
}

bool StartInstalledProgram(const QString &AInnoSetupAppID, const QString &AProgramExeName,
                           QString *AError)
{
    const QString path = InstalledProgramPath(AInnoSetupAppID, AProgramExeName);
    if (path.isEmpty()) {
        if (AError)
            *AError = QStringLiteral("the installed program was not found.");
        return false;
    }
    return RunDetached(path, {}, AError);
}

bool IsExecutableFile(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(5);
    // ELF magic, then the class: 1 for 32-bit, 2 for 64-bit programs.
    return head.size() == 5 &&
           head.startsWith("\x7f"
                           "ELF") &&
           (head.at(4) == 1 || head.at(4) == 2);
}
} // namespace mi
