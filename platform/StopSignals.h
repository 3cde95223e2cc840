#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP (a log-out, a shut-down, `kill`, Ctrl+C)
// into one call on the thread that owns the object, through its event loop:
// the signal handler only writes the signal's number to a pipe (nothing else
// is safe there), and a socket notifier on the pipe's other end makes the
// call. The first signal is handed on; the dispositions go back to the
// defaults then, so a second signal ends the process at once if the orderly
// stop hangs. Only one object may be installed at a time.
class StopSignals : public QObject
{
public:
    using Handler = std::function<void(int signal)>;

    explicit StopSignals(Handler handler, QObject *parent = nullptr);
    ~StopSignals() override;

    // Installs the handlers; false (with nothing changed) when the pipe or a
    // handler cannot be made.
    bool Install();

private:
    void OnReadable();
    static void Restore();

    Handler m_handler;
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};

} // namespace platform
