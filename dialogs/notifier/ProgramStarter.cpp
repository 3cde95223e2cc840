#include "dialogs/notifier/ProgramStarter.h"

#include "platform/TraceSink.h"
#include "util/ThreadLib.h"

#include <QByteArray>
#include <cerrno>
#include <cstdint>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

quint32 ReapThreadFunc(void *argument)
{
    const pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(argument));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

} // namespace

bool CSpawnProgramStarter::Start(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    std::vector<QByteArray> bytes;
    bytes.push_back(program.toLocal8Bit());
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A bare name is looked up in PATH; a path is taken as it stands.
    const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        platform::TraceSink::WriteF("CSpawnProgramStarter::Start-1\r\n");
        return false;
    }
    const quint32 id = ThreadLib::CreateThread(ReapThreadFunc, reinterpret_cast<void *>(static_cast<intptr_t>(pid)));
    if (id != 0) {
        ThreadLib::SetThreadName(id, QStringLiteral("Reap scanner"));
        ThreadLib::ResumeThread(id);
    }
    return true;
}
