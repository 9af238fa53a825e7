/*
 * Supplies process helpers: argument lists for starting programs, a lock file that serves as a
 * named mutex, quitting on signals, and executable names. TNamedMutex tries its lock once, in the
 * constructor, and holds it until destruction. Signals cross from the handler to the Qt event loop
 * through a socket pair, so the callback runs outside signal context.
 */
#include "Qel.Platform.Posix.h"

#include <functional>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSocketNotifier>
#include <QStandardPaths>

namespace {
QMutex GLockDirLock;
QString GLockDir;
} // namespace

namespace qel {
TSpawnArgs::TSpawnArgs(const QString &AProgram, const QStringList &AArguments)
    : FTexts{QFile::encodeName(AProgram)}
{
    for (const QString &argument : AArguments)
        FTexts.push_back(argument.toLocal8Bit());
    // The pointers refer to bytes held by FTexts, so they are collected after the last text is in
    // and stay valid only while FTexts is unchanged.
    for (QByteArray &text : FTexts)
        FPointers.push_back(text.data());
    FPointers.push_back(nullptr);
}

TNamedMutex::TNamedMutex(const QString &AName)
{
    FFileName = LockDir() + AName + QStringLiteral(".lock");
    FLock = std::make_unique<QLockFile>(FFileName);
    // The default 30 s would let a second start take over the lock of a long run.
    FLock->setStaleLockTime(0);
    // A timeout of 0 tries without waiting, so a second start gets its answer at once.
    FOwned = FLock->tryLock(0);
    // Only a live holder means "already running"; a folder that cannot hold the lock does not
    // keep the program from starting.
    FAlreadyExists = !FOwned && FLock->error() == QLockFile::LockFailedError;
}

TNamedMutex::~TNamedMutex()
{
    if (FOwned)
        FLock->unlock();
}

void TNamedMutex::SetLockDir(const QString &AFolder)
{
    QMutexLocker lock(&GLockDirLock);
    GLockDir = AFolder;
}

QString TNamedMutex::LockDir()
{
    QString dir;
    {
        QMutexLocker lock(&GLockDirLock);
        dir = GLockDir;
    }
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        // For user 1000 and the temporary path /tmp this gives "/tmp/qel-1000", so each user has a
        // separate folder.
        dir = QDir::tempPath() + QStringLiteral("/qel-") + QString::number(getuid());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QDir().mkpath(dir);
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

namespace {
// The handler writes to end 0 and the notifier reads from end 1; -1 means not set up yet.
int GSignalPipe[2] = {-1, -1};
std::function<void()> GOnTermination;

void OnSignal(int)
{
    const char byte = 1;
    // write is allowed inside a signal handler, while calling Qt or the callback from here could
    // deadlock.
    [[maybe_unused]] const ssize_t written = ::write(GSignalPipe[0], &byte, 1);
}
} // namespace

void QuitOnTerminationSignals(std::function<void()> AOnSignal)
{
    GOnTermination = std::move(AOnSignal);
    // Once the pair exists, a further call has only replaced the callback; the notifier and
    // handlers stay as they are.
    if (GSignalPipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, GSignalPipe) != 0)
        return;
    auto *notifier =
        new QSocketNotifier(GSignalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(GSignalPipe[1], &byte, 1);
        if (GOnTermination)
            GOnTermination();
        else
            QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

QString ExecutableName(const QString &AWindowsName)
{
#ifdef Q_OS_WIN
    return AWindowsName;
#else
    // Removes the four characters in any letter case: "Updater.EXE" gives "Updater".
    return AWindowsName.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)
               ? AWindowsName.chopped(4)
               : AWindowsName;
#endif
}
} // namespace qel
