/*
 * Connects to a window's socket, checks who is listening there, and then exchanges one message and
 * one answer at a time. Connect must succeed before SendMessage, which turns a message into a
 * frame, writes it with WriteAll and reads the eight answer bytes with ReadExactly. These two
 * helpers share the m_fd descriptor and leave their failure text in m_error. A failed attempt or
 * exchange closes the descriptor, so the caller has to connect again before sending more.
 */
#include "platform/WindowChannelClient.h"

#include "platform/WindowChannel.h"

#include <QElapsedTimer>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {
QString SystemError(const char *what, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(error)));
}

// Waits until fd is ready for events or the deadline passed; false on time-out.
bool WaitFor(int fd, short events, const QElapsedTimer &clock, int timeoutMs)
{
    // The caller starts the clock, so repeated waits for one transfer share a single deadline. An
    // interrupted poll loops and waits only for the time that is left.
    for (;;) {
        const int64_t left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd entry {fd, events, 0};
        const int rc = poll(&entry, 1, int(left));
        // Poll also returns a positive count for a hang-up or socket error. That counts as ready,
        // so the send or recv that follows reports the real cause.
        if (rc > 0)
            return true;
        if (rc < 0 && errno != EINTR)
            return false;
    }
}
} // namespace

WindowChannelClient::WindowChannelClient()
    : m_expectedUid(getuid())
{
}

WindowChannelClient::~WindowChannelClient()
{
    Close();
}

void WindowChannelClient::Close()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

// Ends a failed attempt with the descriptor closed, so IsConnected is false after it. The given
// text replaces whatever ReadExactly had put in m_error.
WindowChannelClient::ConnectResult WindowChannelClient::Fail(ConnectResult result, const QString &error)
{
    Close();
    m_error = error;
    return result;
}

WindowChannelClient::ConnectResult WindowChannelClient::Connect(const QString &socketPath,
                                                                const QString &title, int greetingTimeoutMs)
{
    Close();
    m_error.clear();
    const QByteArray path = socketPath.toUtf8();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The >= leaves room for a terminating zero, which the zero-initialised address supplies
    // because only the path bytes are copied.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return Fail(ConnectResult::Refused, QStringLiteral("socket path too long: %1").arg(socketPath));
    memcpy(address.sun_path, path.constData(), size_t(path.size()));

    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Fail(ConnectResult::Refused, SystemError("socket", errno));
    int rc;
    do {
        rc = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved at once, since building the error text or closing the socket could change errno.
        const int error = errno;
        // A missing socket or one nobody listens on: the window is not there yet,
        // or a crashed instance left its socket behind.
        const bool later = error == ENOENT || error == ECONNREFUSED || error == EAGAIN;
        return Fail(later ? ConnectResult::NotListening : ConnectResult::Refused,
                    SystemError("connect", error));
    }

    uid_t peer = 0;
    if (!WindowChannel::PeerUid(m_fd, &peer))
        return Fail(ConnectResult::Refused, SystemError("SO_PEERCRED", errno));
    if (peer != m_expectedUid)
        return Fail(ConnectResult::Refused,
                    QStringLiteral("the window at %1 runs as user %2, not %3")
                        .arg(socketPath)
                        .arg(peer)
                        .arg(m_expectedUid));

    // A window greets as soon as its event loop runs; one that closes instead
    // has refused us.
    // A reset before the greeting is a window that is busy or going away, not
    // a refusal: tried again within the caller's bounded wait.
    char countBytes[4];
    // An orderly close before the four count bytes arrive means Refused, while a time-out or reset
    // means NotListening, which ConnectWithRetry tries again.
    if (!ReadExactly(countBytes, 4, greetingTimeoutMs))
        return Fail(m_timedOut || m_reset ? ConnectResult::NotListening : ConnectResult::Refused,
                    QStringLiteral("no greeting from %1").arg(socketPath));
    const uint32_t count = WindowChannel::ReadU32(countBytes);
    // Checked before the buffer is allocated, so the peer's number cannot demand more than
    // kMaxGreeting bytes.
    if (count > WindowChannel::kMaxGreeting)
        return Fail(ConnectResult::Refused, QStringLiteral("greeting too long from %1").arg(socketPath));
    QByteArray greeting(int(count), '\0');
    // The text gets a fresh time-out of its own, so the whole greeting may take up to twice
    // greetingTimeoutMs. From here on even a time-out counts as Refused.
    if (count > 0 && !ReadExactly(greeting.data(), count, greetingTimeoutMs))
        return Fail(ConnectResult::Refused, QStringLiteral("greeting cut short from %1").arg(socketPath));
    if (QString::fromUtf8(greeting) != title)
        return Fail(ConnectResult::Refused,
                    QStringLiteral("the window at %1 is \"%2\", not \"%3\"")
                        .arg(socketPath, QString::fromUtf8(greeting), title));
    return ConnectResult::Connected;
}

bool WindowChannelClient::ConnectWithRetry(const QString &socketPath, const QString &title, int totalMs,
                                           int stepMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Never less than stepMs, so a late attempt still gets a usable greeting wait and may run
        // past totalMs. With totalMs 1000, stepMs 100 and 950 ms elapsed, it gets 100 ms rather
        // than 50.
        const int left = int(qMax<int64_t>(totalMs - clock.elapsed(), stepMs));
        const ConnectResult result = Connect(socketPath, title, qMin(left, kGreetingTimeoutMs));
        if (result == ConnectResult::Connected)
            return true;
        // Gives up when the next sleep would end past the total: with 1000 and 100, a failure at
        // 850 ms sleeps again, one at 901 ms does not.
        if (result == ConnectResult::Refused || clock.elapsed() + stepMs > totalMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

bool WindowChannelClient::WriteAll(const QByteArray &bytes, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could end
        // the process. The socket itself is blocking, so MSG_DONTWAIT is what leaves the waiting
        // to WaitFor and its deadline.
        const ssize_t n =
            send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(m_fd, POLLOUT, clock, timeoutMs)) {
                m_error = QStringLiteral("send timed out");
                return false;
            }
            continue;
        }
        m_error = SystemError("send", errno);
        return false;
    }
    return true;
}

bool WindowChannelClient::ReadExactly(char *buffer, size_t count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Cleared on each read, because Connect uses these flags to classify this read's failure and
    // not an earlier one.
    m_timedOut = false;
    m_reset = false;
    size_t done = 0;
    while (done < count) {
        if (!WaitFor(m_fd, POLLIN, clock, timeoutMs)) {
            m_timedOut = true;
            m_error = QStringLiteral("no answer in time");
            return false;
        }
        // Asks only for the bytes still missing, so nothing beyond count is taken from the stream.
        const ssize_t n = recv(m_fd, buffer + done, count - done, MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        m_reset = n < 0 && errno == ECONNRESET;
        m_error = n == 0 ? QStringLiteral("the window closed the connection") : SystemError("recv", errno);
        return false;
    }
    return true;
}

bool WindowChannelClient::SendMessage(uint32_t message, uint64_t wParam, uint64_t lParam,
                                      const QByteArray &payload, uint64_t *result, int timeoutMs)
{
    if (m_fd < 0) {
        m_error = QStringLiteral("not connected");
        return false;
    }
    // The limit covers the whole payload. For SendCopyData that includes the 8-byte tag, leaving
    // 65528 bytes for the data.
    if (uint64_t(payload.size()) > WindowChannel::kMaxPayload) {
        m_error = QStringLiteral("payload of %1 bytes is over the limit").arg(payload.size());
        return false;
    }
    // One clock covers sending and waiting: if the write takes 1200 of 30000 ms, 28800 ms remain
    // for the answer. With nothing left, ReadExactly times out at once.
    QElapsedTimer clock;
    clock.start();
    const QByteArray frame =
        WindowChannel::EncodeHeader(message, wParam, lParam, uint32_t(payload.size())) + payload;
    char answer[8];
    if (!WriteAll(frame, timeoutMs)
        || !ReadExactly(answer, sizeof answer, int(timeoutMs - clock.elapsed()))) {
        // The stream cannot be reused after a failure: half a frame may have been sent, or a late
        // answer could be taken for the next message's.
        Close();
        return false;
    }
    // The result pointer may be null when the caller only needs to know that an answer came.
    if (result)
        *result = WindowChannel::ReadU64(answer);
    return true;
}

bool WindowChannelClient::SendCopyData(uint64_t wParam, uint64_t tag, const QByteArray &data,
                                       uint64_t *result, int timeoutMs)
{
    return SendMessage(WM_COPYDATA, wParam, 0, WindowChannel::EncodeCopyData(tag, data), result, timeoutMs);
}

} // namespace platform
