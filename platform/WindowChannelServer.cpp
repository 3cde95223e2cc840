#include "platform/WindowChannelServer.h"

#include "platform/TraceSink.h"
#include "platform/WindowChannel.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {
constexpr size_t kReadChunk = 16 * 1024;
// After an accept error the listener is tried again at the latest after this.
constexpr int kListenRetryMs = 1000;

// Errors that say the process or the system has no descriptor or memory left:
// the listener stays readable until some are freed.
bool IsOutOfResources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

bool MakeAddress(const QString &path, sockaddr_un *address)
{
    const QByteArray bytes = path.toUtf8();
    *address = {};
    address->sun_family = AF_UNIX;
    if (size_t(bytes.size()) >= sizeof address->sun_path)
        return false;
    memcpy(address->sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

// True when something accepts connections at the address.
bool SomeoneListens(const sockaddr_un &address)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool listens = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return listens;
}

bool SendSmall(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            done += n;
        else if (!(n < 0 && errno == EINTR))
            return false; // a peer that does not read its few answer bytes is gone or broken
    }
    return true;
}
} // namespace

WindowChannelServer::WindowChannelServer(const QString &title, Handler handler, QObject *parent)
    : QObject(parent)
    , m_title(title)
    , m_handler(std::move(handler))
    , m_expectedUid(getuid())
    , m_deadlineTimer(new QTimer(this))
    , m_resumeTimer(new QTimer(this))
{
    m_clock.start();
    m_deadlineTimer->setSingleShot(true);
    connect(m_deadlineTimer, &QTimer::timeout, this, [this] { OnDeadline(); });
    m_resumeTimer->setSingleShot(true);
    m_resumeTimer->setInterval(kListenRetryMs);
    connect(m_resumeTimer, &QTimer::timeout, this, [this] { ResumeListener(); });
}

WindowChannelServer::~WindowChannelServer()
{
    Close();
}

bool WindowChannelServer::Listen(const QString &socketPath)
{
    Close();
    m_error.clear();
    sockaddr_un address {};
    if (!MakeAddress(socketPath, &address)) {
        m_error = QStringLiteral("socket path too long: %1").arg(socketPath);
        return false;
    }
    struct stat info
    {
    };
    if (lstat(address.sun_path, &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            m_error = QStringLiteral("%1 exists and is not a socket").arg(socketPath);
            return false;
        }
        if (SomeoneListens(address)) {
            m_error = QStringLiteral("another window listens on %1").arg(socketPath);
            return false;
        }
        unlink(address.sun_path); // left behind by a process that died
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_error = QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || chmod(address.sun_path, 0600) != 0 || listen(fd, SOMAXCONN) != 0
        || lstat(address.sun_path, &info) != 0) {
        m_error = QStringLiteral("cannot listen on %1: %2")
                      .arg(socketPath, QString::fromLocal8Bit(strerror(errno)));
        close(fd);
        return false;
    }
    m_listenFd = fd;
    m_socketPath = socketPath;
    m_socketInode = info.st_ino;
    m_listenNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_listenNotifier.get(), &QSocketNotifier::activated, this, [this] { OnAcceptable(); });
    return true;
}

void WindowChannelServer::Close()
{
    while (!m_connections.empty())
        Drop(m_connections.begin()->first, nullptr);
    if (m_listenFd < 0)
        return;
    m_listenNotifier.reset();
    m_resumeTimer->stop();
    m_listenerPaused = false;
    close(m_listenFd);
    m_listenFd = -1;
    // Remove the socket only while it is still ours: a later listener may own the name now.
    struct stat info
    {
    };
    const QByteArray path = m_socketPath.toUtf8();
    if (lstat(path.constData(), &info) == 0 && info.st_ino == m_socketInode)
        unlink(path.constData());
    m_socketPath.clear();
}

void WindowChannelServer::Drop(uint64_t id, const char *reason)
{
    auto found = m_connections.find(id);
    if (found == m_connections.end())
        return;
    if (reason) {
        ++m_refused;
        TraceSink::WriteF("WindowChannelServer: connection ended: %s\r\n", reason);
    }
    found->second->notifier.reset();
    close(found->second->fd);
    m_connections.erase(found);
    if (m_listenerPaused)
        ResumeListener(); // a descriptor was freed
}

bool WindowChannelServer::DropOldestSilent()
{
    // Ids grow with each connection, so the map's order is the age order. A
    // sender that has started a message, or waits for its answer, is not silent.
    const int64_t now = m_clock.elapsed();
    for (const auto &[id, connection] : m_connections) {
        if (!connection->inHandler && !connection->deferred && connection->buffer.isEmpty()
            && now - connection->lastHeard >= m_silentMs) {
            Drop(id, "too many open connections");
            return true;
        }
    }
    return false;
}

void WindowChannelServer::PauseListener()
{
    if (!m_listenNotifier)
        return;
    m_listenNotifier->setEnabled(false);
    m_listenerPaused = true;
    m_resumeTimer->start();
}

void WindowChannelServer::ResumeListener()
{
    m_resumeTimer->stop();
    m_listenerPaused = false;
    if (m_listenNotifier)
        m_listenNotifier->setEnabled(true);
}

void WindowChannelServer::ArmDeadlineTimer()
{
    int64_t next = -1;
    for (const auto &entry : m_connections) {
        const Connection &connection = *entry.second;
        if (!connection.inHandler && !connection.deferred && (next < 0 || connection.deadline < next))
            next = connection.deadline;
    }
    if (next < 0) {
        m_deadlineTimer->stop();
        return;
    }
    m_deadlineTimer->start(int(std::max<int64_t>(0, next - m_clock.elapsed())));
}

void WindowChannelServer::OnDeadline()
{
    const int64_t now = m_clock.elapsed();
    std::vector<uint64_t> late;
    for (const auto &[id, connection] : m_connections) {
        if (!connection->inHandler && !connection->deferred && connection->deadline <= now)
            late.push_back(id);
    }
    for (const uint64_t id : late)
        Drop(id, "no whole message within the time limit");
    ArmDeadlineTimer();
}

void WindowChannelServer::OnAcceptable()
{
    ++m_listenerWakes;
    for (;;) {
        if (m_connections.size() >= kMaxConnections && !DropOldestSilent()) {
            // Every open connection is in use: the new ones wait in the listen
            // queue until one closes (or a second has passed and one fell silent).
            PauseListener();
            return;
        }
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Adopt(fd);
            continue;
        }
        const int error = errno;
        if (error == EINTR || error == ECONNABORTED)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return; // the queue is empty
        // The listener stays readable while this lasts: watching it would spin.
        TraceSink::WriteF("WindowChannelServer: accept failed (%s); the listener waits\r\n",
                          IsOutOfResources(error) ? "no descriptors left" : strerror(error));
        PauseListener();
        return;
    }
}

void WindowChannelServer::Adopt(int fd)
{
    uid_t peer = 0;
    if (!WindowChannel::PeerUid(fd, &peer) || peer != m_expectedUid) {
        ++m_refused;
        TraceSink::WriteF("WindowChannelServer: refused a peer of user %u\r\n", unsigned(peer));
        close(fd);
        return;
    }
    if (!SendSmall(fd, WindowChannel::EncodeGreeting(m_title))) {
        close(fd);
        return;
    }
    // Connections are keyed by a serial number, not the descriptor, which the
    // system reuses as soon as it is closed.
    const uint64_t id = ++m_lastConnectionId;
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->deadline = m_clock.elapsed() + m_timeLimitMs;
    connection->lastHeard = m_clock.elapsed();
    connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(connection->notifier.get(), &QSocketNotifier::activated, this, [this, id] { OnReadable(id); });
    m_connections[id] = std::move(connection);
    ArmDeadlineTimer();
}

void WindowChannelServer::OnReadable(uint64_t id)
{
    char chunk[kReadChunk];
    for (;;) {
        auto found = m_connections.find(id);
        if (found == m_connections.end())
            return;
        const int fd = found->second->fd;
        const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            Drop(id, nullptr); // the sender closed: messages it had finished were handled
            return;
        }
        found->second->buffer.append(chunk, int(n));
        found->second->lastHeard = m_clock.elapsed();
        if (!HandleBuffered(id))
            return;
    }
}

bool WindowChannelServer::HandleBuffered(uint64_t id)
{
    for (;;) {
        auto found = m_connections.find(id);
        if (found == m_connections.end())
            return false;
        Connection &connection = *found->second;
        if (size_t(connection.buffer.size()) < WindowChannel::kHeaderSize)
            return true;
        uint32_t message = 0, payloadSize = 0;
        uint64_t wParam = 0, lParam = 0;
        WindowChannel::DecodeHeader(connection.buffer.constData(), &message, &wParam, &lParam, &payloadSize);
        if (!WindowChannel::IsAcceptedMessage(message)) {
            Drop(id, "message not accepted from another process");
            return false;
        }
        if (payloadSize > WindowChannel::kMaxPayload) {
            Drop(id, "payload over 64 KiB");
            return false;
        }
        const qsizetype frameSize = qsizetype(WindowChannel::kHeaderSize) + payloadSize;
        if (connection.buffer.size() < frameSize)
            return true;
        const QByteArray payload = connection.buffer.mid(qsizetype(WindowChannel::kHeaderSize), payloadSize);
        connection.buffer.remove(0, frameSize);

        // The handler may run a nested event loop: keep this connection quiet
        // meanwhile so its messages stay in order, and find everything again after.
        connection.notifier->setEnabled(false);
        connection.inHandler = true;
        QPointer<WindowChannelServer> alive(this);
        const uint64_t outer = m_handling;
        m_handling = id;
        const uint64_t result = m_handler ? m_handler(message, wParam, lParam, payload) : 0;
        if (!alive)
            return false;
        m_handling = outer;
        found = m_connections.find(id);
        if (found == m_connections.end())
            return false;
        found->second->inHandler = false;
        if (found->second->deferred)
            return false; // quiet until Answer; the rest of the buffer waits
        found->second->notifier->setEnabled(true);
        if (!SendSmall(found->second->fd, WindowChannel::EncodeAnswer(result))) {
            Drop(id, nullptr);
            return false;
        }
        // The next message has its own time from now on.
        found->second->deadline = m_clock.elapsed() + m_timeLimitMs;
        found->second->lastHeard = m_clock.elapsed();
        ArmDeadlineTimer();
    }
}

uint64_t WindowChannelServer::DeferAnswer()
{
    auto found = m_connections.find(m_handling);
    if (found == m_connections.end())
        return 0;
    found->second->deferred = true;
    return m_handling;
}

bool WindowChannelServer::Answer(uint64_t token, uint64_t result)
{
    auto found = m_connections.find(token);
    if (found == m_connections.end() || !found->second->deferred)
        return false;
    Connection &connection = *found->second;
    connection.deferred = false;
    if (!SendSmall(connection.fd, WindowChannel::EncodeAnswer(result))) {
        Drop(token, nullptr);
        return false;
    }
    connection.deadline = m_clock.elapsed() + m_timeLimitMs;
    connection.lastHeard = m_clock.elapsed();
    ArmDeadlineTimer();
    // Messages that came meanwhile are handled from the event loop, not
    // inside the caller (which may be another connection's handler).
    QTimer::singleShot(0, this, [this, token] {
        auto again = m_connections.find(token);
        if (again == m_connections.end() || again->second->deferred || again->second->inHandler)
            return;
        again->second->notifier->setEnabled(true);
        if (HandleBuffered(token))
            OnReadable(token);
    });
    return true;
}

bool WindowChannelServer::SenderWaits(uint64_t token) const
{
    auto found = m_connections.find(token);
    if (found == m_connections.end() || !found->second->deferred)
        return false;
    // A sender that gave up closes its end; one that still waits has not.
    pollfd entry {found->second->fd, short(POLLRDHUP), 0};
    if (poll(&entry, 1, 0) <= 0)
        return true;
    return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0;
}

} // namespace platform
