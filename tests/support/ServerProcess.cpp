/*
 * Runs a server as a direct child and follows it by its pid. StartOnFreePort writes a
 * configuration for a free port, calls Start and then WaitUntilListening, which polls both the
 * child and the port; a failed attempt is stopped before the next one. m_pid is positive only
 * while there is a child whose exit has not been collected, so IsRunning and Stop set it to -1
 * once waitpid has done so.
 */
#include "support/ServerProcess.h"

#include "support/LoopbackPort.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace quarn::test {

ServerProcess::~ServerProcess()
{
    Stop();
}

QString ServerProcess::FindProgram(const QString &name)
{
    QStringList folders = QString::fromLocal8Bit(qgetenv("PATH")).split(':', Qt::SkipEmptyParts);
    folders << "/usr/sbin"
            << "/sbin"
            << "/usr/bin"
            << "/bin";
    for (const QString &folder : folders) {
        const QFileInfo candidate(folder + '/' + name);
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

bool ServerProcess::Start(const QString &program, const QStringList &arguments, const QString &logFile)
{
    Stop();
    m_logFile = logFile;
    // argv will point into these byte arrays, so they have to live until posix_spawn returns.
    std::vector<QByteArray> storage {program.toLocal8Bit()};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray log = logFile.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Appending keeps the output of earlier attempts, so the error after the last retry shows them
    // all. Descriptor 2 is then made a copy of 1, which puts both streams in this file.
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn does not search PATH, so program should be a full path such as FindProgram
    // returns.
    const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        m_pid = -1;
        return false;
    }
    return true;
}

bool ServerProcess::WaitUntilListening(uint16_t port, int timeoutMs, const std::function<bool()> &ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!IsRunning())
            return false;
        // ready is asked first, so a port answered by another process does not count. The child is
        // checked once more because it may have exited during the port check.
        if ((!ready || ready()) && WaitForLoopbackPort(port, 50))
            return IsRunning();
        // While ready says no, the port check and its wait are skipped; without this sleep the
        // loop would spin.
        if (ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool ServerProcess::StartOnFreePort(const QString &program, const QStringList &arguments,
                                    const QString &configFile,
                                    const std::function<QString(uint16_t port)> &configurationFor,
                                    const QString &logFile, QString &error,
                                    const std::function<bool()> &ready)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint16_t port = FreeLoopbackPort();
        QFile file(configFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(configurationFor(port).toUtf8()) < 0 || !file.flush()) {
            error = "cannot write " + configFile;
            return false;
        }
        file.close();
        if (Start(program, arguments, logFile) && WaitUntilListening(port, 5000, ready))
            return true;
        Stop();
    }
    error = QFileInfo(program).fileName() + " did not start: " + Log();
    return false;
}

bool ServerProcess::IsRunning()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    // waitpid gives 0 while the child runs. Once it returns the pid, the system may reuse that
    // number, so it is forgotten here and Stop cannot signal a stranger.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

void ServerProcess::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // 300 turns of 10 ms give the server about 3 s to end after SIGTERM.
    for (int i = 0; i < 300; ++i) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

QString ServerProcess::Log() const
{
    QFile file(m_logFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

} // namespace quarn::test
