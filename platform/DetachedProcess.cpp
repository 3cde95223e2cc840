/*
 * Starts a program with posix_spawn, cut off from the caller's terminal session, descriptors and
 * signal settings, and tells when it has ended. Start builds the argument array and has SpawnSetup
 * collect what the child must do before it runs the program. An ended child stays in the process
 * table until Wait collects it, while HasEnded only looks, so HasEnded can be polled before Wait.
 */
#include "platform/DetachedProcess.h"

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace platform {

namespace {
// Owns the spawn attributes and file actions for one start.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    // Returns 0 or the first error number; later steps are skipped after a failure. The child
    // carries out the file actions in the order they are added, and the folder change comes before
    // the program is run, so a relative program path is looked up from workingDir.
    int Prepare(const QByteArray &workingDir)
    {
        int rc = 0;
        for (int fd = 0; fd <= 2 && rc == 0; ++fd)
            rc =
                posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        // Everything above standard error is closed in the child, whatever flags
        // the parent's descriptors carry.
        if (rc == 0)
            rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        if (rc == 0 && !workingDir.isEmpty())
            rc = posix_spawn_file_actions_addchdir_np(&actions, workingDir.constData());
        // A new program inherits blocked and ignored signals. The two signal flags make the child
        // use the sets given below, so it starts with nothing blocked and default handling;
        // without the flags those sets have no effect.
        if (rc == 0)
            rc =
                posix_spawnattr_setflags(&attributes,
                                         POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        sigset_t none;
        sigemptyset(&none);
        if (rc == 0)
            rc = posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t all;
        sigfillset(&all);
        if (rc == 0)
            rc = posix_spawnattr_setsigdefault(&attributes, &all);
        return rc;
    }
};
} // namespace

pid_t DetachedProcess::Start(const QString &program, const QStringList &arguments, const QString &workingDir,
                             QString *why)
{
    std::vector<QByteArray> storage;
    storage.push_back(program.toUtf8());
    for (const QString &argument : arguments)
        storage.push_back(argument.toUtf8());
    // argv points into the buffers of storage, so storage must be complete before the first
    // pointer is taken and must live until posix_spawn returns.
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    int rc = setup.Prepare(workingDir.toUtf8());
    pid_t pid = -1;
    if (rc == 0)
        rc = posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    // posix_spawn returns its error number instead of setting errno, so the message is made from
    // rc.
    if (rc != 0) {
        if (why)
            *why = QStringLiteral("%1 could not be started: %2")
                       .arg(program, QString::fromLocal8Bit(strerror(rc)));
        return -1;
    }
    return pid;
}

// A successful wait removes the child from the process table, after which its number may be given
// to another process; wait once for each start.
int DetachedProcess::Wait(pid_t pid)
{
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool DetachedProcess::HasEnded(pid_t pid)
{
    // When the child is still running, waitid succeeds and si_pid is 0, so it differs from pid.
    // WNOWAIT leaves an ended child for Wait to collect.
    siginfo_t info {};
    int rc;
    do {
        rc = waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    // Not our child (or already reaped) counts as ended: there is nothing to wait for.
    return rc < 0 || info.si_pid == pid;
}

} // namespace platform
