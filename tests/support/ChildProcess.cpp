/*
 * Runs a helper program with its three standard streams joined to pipes and returns its exit code,
 * both outputs and, if it failed to run, the reason. RunChild opens the pipes, Spawn starts the
 * child on one end of each, and Exchange feeds the input and drains both outputs in one poll loop,
 * so neither output can fill up unread while the other is waited for. One deadline covers the
 * exchange and the wait for the exit; a child that misses it is killed and reaped.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>

#include "Qel.Platform.Posix.h"

extern char **environ;

namespace qel::test {
namespace {
// The pipe ends a child's standard streams are joined to; closes what is still open.
struct TPipes
{
    // Index 0 is the read end and 1 the write end. -1 marks an end that is not open, which lets
    // Close run again on it without harm.
    int In[2] = {-1, -1};
    int Out[2] = {-1, -1};
    int Err[2] = {-1, -1};

    bool Open()
    {
        // O_CLOEXEC keeps the parent's ends out of the child; the copies dup2 makes on the
        // standard streams do not carry the flag and stay open there.
        return pipe2(In, O_CLOEXEC) == 0 && pipe2(Out, O_CLOEXEC) == 0 &&
               pipe2(Err, O_CLOEXEC) == 0;
    }
    static void Close(int &AFd)
    {
        if (AFd >= 0)
            close(AFd);
        AFd = -1;
    }
    ~TPipes()
    {
        for (int *pair : {In, Out, Err}) {
            Close(pair[0]);
            Close(pair[1]);
        }
    }
};

pid_t Spawn(const QString &AProgram, const QStringList &AArguments, const QString &AWorkDir,
            TPipes &APipes)
{
    const TSpawnArgs args(AProgram, AArguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, APipes.In[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, APipes.Out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, APipes.Err[1], STDERR_FILENO);
    const QByteArray dir = AWorkDir.toLocal8Bit();
    if (!dir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so rc is tested and errno is not looked at.
    const int rc = posix_spawnp(&pid, args.Program(), &actions, nullptr, args.Argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Writes AInput and reads both outputs until the child closes them or the deadline passes.
bool Exchange(TPipes &APipes, const QByteArray &AInput, const QDeadlineTimer &ADeadline,
              TChildResult &AResult)
{
    qsizetype written = 0;
    // With nothing to send, closing the write end at once gives the child the end of its input.
    if (AInput.isEmpty())
        TPipes::Close(APipes.In[1]);
    char buffer[4096];
    // Ends once both outputs are closed, which can come before the child has exited; RunChild
    // therefore waits for the exit separately.
    while (APipes.Out[0] >= 0 || APipes.Err[0] >= 0) {
        if (ADeadline.hasExpired())
            return false;
        pollfd fds[3] = {
            {APipes.Out[0], POLLIN, 0}, {APipes.Err[0], POLLIN, 0}, {APipes.In[1], POLLOUT, 0}};
        // Waits 100 ms at most when more time is left, or 30 ms when 30 are left, so the deadline
        // is looked at regularly. poll passes over the ends already closed, whose descriptor is
        // -1.
        if (poll(fds, 3, int(qMin<qint64>(ADeadline.remainingTime(), 100))) < 0 && errno != EINTR)
            return false;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read too: data still in the pipe comes first, and only then does read
            // return 0 and close the end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                (i == 0 ? AResult.Output : AResult.Errors).append(buffer, n);
            else if (n == 0 || errno != EINTR)
                TPipes::Close(i == 0 ? APipes.Out[0] : APipes.Err[0]);
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n =
                write(APipes.In[1], AInput.constData() + written, size_t(AInput.size() - written));
            written += n > 0 ? n : 0;
            if (n < 0 || written == AInput.size())
                TPipes::Close(APipes.In[1]);
        }
    }
    return true;
}
} // namespace

TChildResult RunChild(const QString &AProgram, const QStringList &AArguments,
                      const QByteArray &AInput, const QString &AWorkDir, int ATimeoutMs)
{
    TChildResult result;
    const QString command = AProgram + QLatin1Char(' ') + AArguments.join(QLatin1Char(' '));
    TPipes pipes;
    if (!pipes.Open()) {
        result.Error = QStringLiteral("no pipes for ") + command;
        return result;
    }
    signal(SIGPIPE, SIG_IGN); // a child that stops reading must not end the test
    const pid_t pid = Spawn(AProgram, AArguments, AWorkDir, pipes);
    if (pid < 0) {
        result.Error = QStringLiteral("cannot start ") + command;
        return result;
    }
    // The child's ends belong to it now.
    TPipes::Close(pipes.In[0]);
    // While the parent holds a write end, read never reports the end of that output and Exchange
    // would run until the deadline.
    TPipes::Close(pipes.Out[1]);
    TPipes::Close(pipes.Err[1]);
    const QDeadlineTimer deadline(ATimeoutMs);
    const bool exchanged = Exchange(pipes, AInput, deadline, result);
    int status = 0;
    pid_t reaped = 0;
    // waitpid has no timeout of its own, so the exit is asked for every 5 ms until the same
    // deadline.
    while (exchanged && (reaped = waitpid(pid, &status, WNOHANG)) == 0 && !deadline.hasExpired())
        usleep(5000);
    if (reaped != pid) {
        kill(pid, SIGKILL);
        // A blocking wait is fine after SIGKILL and leaves no zombie behind.
        waitpid(pid, &status, 0);
        result.Error = command + QStringLiteral(" did not end within %1 ms").arg(ATimeoutMs);
        return result;
    }
    if (WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    else
        result.Error = command + QStringLiteral(" was ended by signal %1").arg(WTERMSIG(status));
    // posix_spawnp reports a missing program as exit code 127 of the child.
    if (result.ExitCode == 127 && result.Output.isEmpty())
        result.Error = QStringLiteral("cannot start ") + command;
    return result;
}
} // namespace qel::test
