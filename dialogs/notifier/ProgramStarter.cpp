/*
 * Starts a program and leaves waiting for its end to a separate thread, which receives only the
 * process id.
 */
#include "dialogs/notifier/ProgramStarter.h"

#include "platform/DetachedProcess.h"
#include "platform/TraceSink.h"
#include "util/ThreadLib.h"

#include <cstdint>

namespace {

// The id travels inside the pointer itself, so there is no memory to free. The exit status is not
// passed on.
quint32 ReapThreadFunc(void *argument)
{
    platform::DetachedProcess::Wait(static_cast<pid_t>(reinterpret_cast<intptr_t>(argument)));
    return 0;
}

} // namespace

bool CSpawnProgramStarter::Start(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    // A negative id means the start failed; that is traced and reported as false.
    const pid_t pid = platform::DetachedProcess::Start(program, arguments, QString(), nullptr);
    if (pid < 0) {
        platform::TraceSink::WriteF("CSpawnProgramStarter::Start-1\r\n");
        return false;
    }
    const quint32 id =
        ThreadLib::CreateThread(ReapThreadFunc, reinterpret_cast<void *>(static_cast<intptr_t>(pid)));
    if (id != 0) {
        ThreadLib::SetThreadName(id, QStringLiteral("Reap scanner"));
        ThreadLib::ResumeThread(id);
    }
    return true;
}
