#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace platform {

// Starts another of the three programs the way a desktop shell would: with an
// argv array (never through a shell), standard input, output and error on
// /dev/null so it never holds a browser's pipes, no other descriptor of ours,
// and in a session of its own so it outlives the helper that started it.
class DetachedProcess
{
public:
    // The child's process id, or -1 with the reason in *why when it could not be
    // started (the file is missing or cannot be run). arguments follow argv[0],
    // which is the program path. An empty workingDir keeps the current folder.
    static pid_t Start(const QString &program, const QStringList &arguments, const QString &workingDir,
                       QString *why);

    // Waits, without a time limit, until the child ends; its exit status, or -1
    // when it was killed or could not be waited for.
    static int Wait(pid_t pid);

    // True once the child has ended; it stays to be waited for by Wait.
    static bool HasEnded(pid_t pid);
};

} // namespace platform
