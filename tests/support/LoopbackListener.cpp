/*
 * Owns a listening loopback socket and an eventfd that serves as a stop signal. Each wait polls
 * the eventfd, alone or beside the socket in question, so one Wake from another thread ends them
 * all. Open comes first and Close last, after the waiting threads have been joined.
 */
#include "support/LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quarn::test {

LoopbackListener::~LoopbackListener()
{
    Close();
}

bool LoopbackListener::Open(int backlog)
{
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_wakeFd = eventfd(0, EFD_CLOEXEC);
    if (m_listenFd < 0 || m_wakeFd < 0)
        return false;
    const int yes = 1;
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at 0, so the system picks one at bind, and getsockname reads it back into
    // address.
    if (bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || listen(m_listenFd, backlog) != 0
        || getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    return true;
}

void LoopbackListener::Wake()
{
    // The eventfd is written once and never read, so it stays readable and later waits end at once
    // too.
    if (m_wakeFd >= 0 && !m_woken.exchange(true)) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
    }
}

void LoopbackListener::Close()
{
    if (m_listenFd >= 0)
        close(m_listenFd);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    // Resetting to -1 makes a second Close, such as the destructor's, do nothing.
    m_listenFd = m_wakeFd = -1;
}

int LoopbackListener::Accept() const
{
    while (!m_woken) {
        if (!WaitFor(m_listenFd, POLLIN, -1))
            return -1;
        // A failed accept, for instance when the client has already gone, leads to another wait
        // rather than ending the server.
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

bool LoopbackListener::WaitFor(int fd, short events, int timeoutMs) const
{
    pollfd fds[2] = {{fd, events, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;) {
        const int n = poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        // Hang-up and error count as ready: the caller's own read or write
        // then tells what happened.
        return n > 0 && !(fds[1].revents & POLLIN) && fds[0].revents != 0;
    }
}

void LoopbackListener::Sleep(int ms) const
{
    if (ms <= 0)
        return;
    pollfd wake {m_wakeFd, POLLIN, 0};
    poll(&wake, 1, ms);
}

} // namespace quarn::test
