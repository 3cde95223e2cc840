#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <sys/types.h>

namespace quarn::test {

// A server program (nginx, tinyproxy, vsftpd) run in the foreground as a child of
// the test. Its standard output and error go to a log file that failure messages
// can show. The destructor stops it: SIGTERM, a bounded wait, then SIGKILL.
class ServerProcess
{
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Finds a program in PATH or in the system folders (/usr/sbin, /sbin), which
    // a non-root PATH often lacks. Empty when it is not installed.
    static QString FindProgram(const QString &name);

    // Starts program with the arguments (argv, never a shell). False when it
    // could not be started.
    bool Start(const QString &program, const QStringList &arguments, const QString &logFile);

    // Waits until the program accepts connections on 127.0.0.1:port and says it
    // is ready (when it can say so); false when it exited or the time ran out.
    bool WaitUntilListening(uint16_t port, int timeoutMs, const std::function<bool()> &ready = {});

    // Starts program on a free loopback port, up to three times (another process
    // may take the port first): writes configurationFor(port) to configFile,
    // starts the program and waits up to 5 s until it listens. False with the
    // reason in error: the file could not be written, or "<name> did not start"
    // and what the program wrote. ready, when given, tells whether the program
    // holds the port itself: another process that took the port first would
    // otherwise answer the check while the program still retries its bind.
    bool StartOnFreePort(const QString &program, const QStringList &arguments, const QString &configFile,
                         const std::function<QString(uint16_t port)> &configurationFor,
                         const QString &logFile, QString &error, const std::function<bool()> &ready = {});

    bool IsRunning();
    void Stop();
    QString Log() const;
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    QString m_logFile;
};

} // namespace quarn::test
