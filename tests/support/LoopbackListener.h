#pragma once

#include <atomic>
#include <cstdint>

namespace quarn::test {

// The listening side shared by the loopback test servers: a socket on
// 127.0.0.1 at a port the system picks, and a wake-up that cuts short every wait
// below at once, so a stopping server never hangs on a silent peer.
class LoopbackListener
{
public:
    LoopbackListener() = default;
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    // Binds and listens; false when any step fails.
    bool Open(int backlog);
    // Ends every wait, now and later; the first call only.
    void Wake();
    bool Woken() const { return m_woken; }
    // Closes both descriptors; call once no thread waits any more.
    void Close();

    uint16_t Port() const { return m_port; }

    // Waits for the next connection; -1 once woken.
    int Accept() const;
    // Waits for fd to be ready for events (or to fail); false on time-out or
    // wake. timeoutMs -1 waits without a limit.
    bool WaitFor(int fd, short events, int timeoutMs) const;
    // Sleeps, cut short by the wake.
    void Sleep(int ms) const;

private:
    int m_listenFd = -1;
    int m_wakeFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_woken {false};
};

} // namespace quarn::test
