/*
 * Carries a stop signal out of handler context into the event loop through a non-blocking pipe.
 * Install publishes the write end in g_writeFd before it sets a handler, OnStopSignal writes one
 * byte there, and OnReadable puts the defaults back before it calls m_handler. The destructor
 * takes this down in reverse order.
 */
#include "platform/StopSignals.h"

#include "platform/TraceSink.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end for the handler; -1 while no object is installed.
std::atomic<int> g_writeFd {-1};

extern "C" void OnStopSignal(int signal)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const char number = char(signal);
        [[maybe_unused]] const ssize_t ignored = write(fd, &number, 1); // a full pipe already holds a stop
    }
    errno = saved;
}

} // namespace

StopSignals::StopSignals(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
}

StopSignals::~StopSignals()
{
    if (m_installed)
        Restore();
    g_writeFd.store(-1);
    // The notifier must go before the descriptor it watches is closed.
    m_notifier.reset();
    for (int &fd : m_pipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

bool StopSignals::Install()
{
    // g_writeFd stays set after a stop was handed on, so Install refuses until that object is
    // destroyed.
    if (m_installed || g_writeFd.load() >= 0)
        return false;
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_writeFd.store(m_pipe[1]);
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action
    {
    };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        if (sigaction(signal, &action, nullptr) != 0) {
            Restore();
            g_writeFd.store(-1);
            return false;
        }
    }
    m_installed = true;
    return true;
}

void StopSignals::Restore()
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

void StopSignals::OnReadable()
{
    char numbers[16];
    // If SIGTERM (15) and then SIGINT (2) arrive before the loop runs, one read takes both and 15
    // is handed on.
    const ssize_t got = read(m_pipe[0], numbers, sizeof numbers);
    if (got <= 0 || !m_installed)
        return;
    // With this cleared, the destructor does not reset the dispositions a second time.
    m_installed = false;
    Restore();
    m_notifier->setEnabled(false);
    TraceSink::WriteF("StopSignals::OnReadable-%d\r\n", int(numbers[0]));
    if (m_handler)
        m_handler(int(numbers[0]));
}

} // namespace platform
