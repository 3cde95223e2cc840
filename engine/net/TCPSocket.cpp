/*
 * Wraps one blocking IPv4 stream socket that a single owner thread works with while another thread
 * may call Close. Such a Close only sets m_aborted and shuts the descriptor down, which wakes the
 * owner; the owner's next call sees the flag through CheckAborted and frees the descriptor.
 * m_handleLock guards the places where the descriptor is replaced, closed or shut down. Incoming
 * data passes through a buffer unless the read is large, and the line and exact-size readers are
 * built on Receive, so they share that buffer and can be mixed freely.
 */
#include "engine/net/TCPSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <netdb.h>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Enough for a whole header in one receive.
constexpr size_t kReceiveBufferSize = 65536;
// Reads of this size or more go straight into the caller's buffer: a body
// read of several cells would gain nothing from a copy through ours.
constexpr size_t kDirectReceiveSize = 16384;
constexpr size_t kSendSlice = 4096;

// Takes the first IPv4 address the system returns; the list has to be freed once the address is
// copied out.
bool ResolveWithSystem(const char *host, in_addr &address)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// Atomic because a resolver may be set while other threads are connecting. SetResolver turns null
// back into the system lookup, so the pointer can be called unchecked.
std::atomic<CTCPSocket::Resolver> g_resolver {&ResolveWithSystem};

} // namespace

void CTCPSocket::SetResolver(Resolver resolver)
{
    g_resolver = resolver ? resolver : &ResolveWithSystem;
}

CTCPSocket::CTCPSocket()
{
    Reset();
}

CTCPSocket::~CTCPSocket()
{
    Release();
}

// Leaves the descriptor alone: Attach calls this on a source whose descriptor has already moved
// on.
void CTCPSocket::Reset()
{
    m_sockAddr = {};
    m_sockAddr.sin_family = AF_INET;
    m_connected = 0;
    m_lastError = TCP_ERROR_NONE;
}

// Closing under the lock keeps a Close on another thread from shutting down a descriptor number
// that the system has meanwhile given to something else. m_lastError survives, so the cause of a
// failure can still be read.
void CTCPSocket::Release()
{
    std::lock_guard lock(m_handleLock);
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
    m_connected = 0;
    m_aborted = false;
    m_bufferStart = m_bufferEnd = 0;
}

// The owner's half of a Close from another thread. After true the socket is gone and m_socket is
// -1, so callers must return without touching it.
bool CTCPSocket::CheckAborted()
{
    if (!m_aborted.load())
        return false;
    Release();
    return true;
}

void CTCPSocket::SetSystemError(int error)
{
    if (error == EINPROGRESS || error == EWOULDBLOCK || error == EAGAIN)
        m_lastError = TCP_ERROR_WOULD_BLOCK;
    else
        m_lastError = TCP_SYSTEM_ERROR_BASE + static_cast<uint32_t>(error);
}

bool CTCPSocket::Create()
{
    Release();
    Reset();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetSystemError(errno);
        return false;
    }
    const int off = 0;
    // Keeps urgent data out of the ordinary byte stream.
    if (setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &off, sizeof off) != 0) {
        SetSystemError(errno);
        close(fd);
        return false;
    }
    std::lock_guard lock(m_handleLock);
    m_socket = fd;
    m_owner = std::this_thread::get_id();
    return true;
}

bool CTCPSocket::IsCreated() const
{
    return m_socket >= 0 && !m_aborted.load();
}

// Timeout is in seconds: negative waits without limit, 0 looks once. The deadline is fixed before
// the loop, so signals that interrupt poll do not lengthen the wait.
CTCPSocket::Wait CTCPSocket::WaitFor(short events, int timeout)
{
    using Clock = std::chrono::steady_clock;
    const bool unlimited = timeout < 0;
    const long long totalMs = unlimited ? 0 : static_cast<long long>(timeout) * 1000;
    const auto deadline = Clock::now() + std::chrono::milliseconds(totalMs);
    for (;;) {
        int waitMs = -1;
        if (!unlimited) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // A deadline already passed must become 0, since poll takes a negative value as no
            // limit.
            waitMs = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        pollfd fd {m_socket, events, 0};
        const int n = poll(&fd, 1, waitMs);
        if (n > 0)
            return Wait::Ready; // readable, writable, hung up or failed: the next call tells
        if (n == 0) {
            SetSystemError(ETIMEDOUT);
            return Wait::TimedOut;
        }
        if (errno != EINTR) {
            SetSystemError(errno);
            return Wait::Failed;
        }
    }
}

// An aborted descriptor is dropped first and a new one created, so a socket can connect again
// after a Close from another thread. Dotted addresses skip the resolver.
bool CTCPSocket::Connect(const char *host, uint16_t port)
{
    CheckAborted();
    if (m_socket < 0 && !Create())
        return false;
    m_sockAddr.sin_family = AF_INET;
    m_sockAddr.sin_port = htons(port);
    if (host == nullptr || inet_aton(host, &m_sockAddr.sin_addr) == 0) {
        if (host == nullptr || !g_resolver.load()(host, m_sockAddr.sin_addr)) {
            m_lastError = TCP_ERROR_UNRESOLVED;
            return false;
        }
    }
    // Shutting the socket down does not interrupt a name lookup, so a Close made during it is
    // noticed only here.
    if (m_aborted.load()) {
        SetSystemError(ECONNABORTED);
        return false;
    }
    if (connect(m_socket, reinterpret_cast<const sockaddr *>(&m_sockAddr), sizeof m_sockAddr) != 0) {
        if (errno != EINTR) {
            SetSystemError(errno);
            return false;
        }
        // The connect goes on in the background after a signal: wait for its end.
        if (WaitFor(POLLOUT, -1) != Wait::Ready)
            return false;
        // Poll also reports a failed connect as ready; SO_ERROR holds the real outcome.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            SetSystemError(error);
            return false;
        }
    }
    // Close has cleared m_connected; going on would mark a shut-down socket as connected.
    if (m_aborted.load()) {
        SetSystemError(ECONNABORTED);
        return false;
    }
    m_connected = 1;
    return true;
}

bool CTCPSocket::Bind(uint16_t port)
{
    return Bind(port, nullptr);
}

// A null local address binds to all interfaces, and port 0 lets the system choose a port. The
// local address must be dotted IPv4, as names are not resolved here.
bool CTCPSocket::Bind(uint16_t port, const char *local)
{
    if (CheckAborted() || m_socket < 0)
        return false;
    if (IsConnected()) {
        SetSystemError(EISCONN);
        return false;
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (local != nullptr && inet_pton(AF_INET, local, &address.sin_addr) != 1) {
        SetSystemError(EINVAL);
        return false;
    }
    if (bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        SetSystemError(errno);
        return false;
    }
    return true;
}

bool CTCPSocket::Listen()
{
    if (CheckAborted() || m_socket < 0)
        return false;
    if (listen(m_socket, 5) != 0) {
        SetSystemError(errno);
        return false;
    }
    return true;
}

// Returns a connected socket owned by the calling thread; another thread that is to work with it
// takes it over with Attach.
std::unique_ptr<CTCPSocket> CTCPSocket::Accept(int timeout)
{
    if (CheckAborted() || m_socket < 0)
        return nullptr;
    for (;;) {
        if (WaitFor(POLLIN, timeout) != Wait::Ready || CheckAborted())
            return nullptr;
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        const int fd = accept4(m_socket, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0) {
            // A client that gave up while queued is no failure of the listener. The wait then
            // starts again with the full timeout.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            SetSystemError(errno);
            return nullptr;
        }
        std::unique_ptr<CTCPSocket> accepted(new (std::nothrow) CTCPSocket);
        if (!accepted) {
            // No object owns the new descriptor yet, so it would leak without this.
            close(fd);
            m_lastError = TCP_ERROR_NO_MEMORY;
            return nullptr;
        }
        accepted->m_socket = fd;
        accepted->m_owner = std::this_thread::get_id();
        accepted->m_sockAddr = peer;
        accepted->m_connected = 1;
        return accepted;
    }
}

// Moves the connection from other and makes the calling thread its owner. Bytes already received
// move along with the descriptor; otherwise the start of the peer's data would be lost. The result
// is true even when other had no open socket.
bool CTCPSocket::Attach(CTCPSocket &other)
{
    if (&other == this)
        return true;
    Release();
    other.CheckAborted();
    // Release and CheckAborted take these locks themselves and so run before. Taking both together
    // avoids a deadlock when two threads attach in opposite directions.
    std::scoped_lock lock(m_handleLock, other.m_handleLock);
    m_socket = other.m_socket;
    m_owner = std::this_thread::get_id();
    m_sockAddr = other.m_sockAddr;
    m_connected = other.m_connected.load();
    m_lastError = other.m_lastError;
    m_buffer.swap(other.m_buffer);
    m_bufferStart = other.m_bufferStart;
    m_bufferEnd = other.m_bufferEnd;
    other.m_socket = -1;
    other.m_bufferStart = other.m_bufferEnd = 0;
    other.Reset();
    return true;
}

// Only the owner closes the descriptor, because closing it under a blocked call of another thread
// could let its number be reused there. Closing a socket that is not open succeeds.
bool CTCPSocket::Close()
{
    std::lock_guard lock(m_handleLock);
    if (m_socket < 0)
        return true;
    m_connected = 0;
    if (std::this_thread::get_id() == m_owner) {
        const bool closed = close(m_socket) == 0;
        m_socket = -1;
        m_aborted = false;
        m_bufferStart = m_bufferEnd = 0;
        return closed;
    }
    // Another thread: wake the owner's blocking call; the owner closes the
    // descriptor on its next call or on destruction.
    m_aborted = true;
    shutdown(m_socket, SHUT_RDWR);
    return true;
}

// Sends what the system accepts in one call, which may be less than count, after waiting without
// limit for room. MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would
// end the process.
size_t CTCPSocket::Send(const void *data, size_t count)
{
    if (CheckAborted() || m_socket < 0)
        return 0;
    if (!IsConnected()) {
        m_lastError = TCP_ERROR_NOT_CONNECTED;
        return 0;
    }
    if (data == nullptr || count == 0)
        return 0;
    if (WaitFor(POLLOUT, -1) != Wait::Ready || CheckAborted())
        return 0;
    ssize_t sent;
    do
        sent = send(m_socket, data, count, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        SetSystemError(errno);
        return 0;
    }
    return static_cast<size_t>(sent);
}

bool CTCPSocket::SendAll(const void *data, size_t count)
{
    if (data == nullptr && count > 0)
        return false;
    if (CheckAborted() || m_socket < 0)
        return false;
    if (!IsConnected()) {
        m_lastError = TCP_ERROR_NOT_CONNECTED;
        return false;
    }
    const char *bytes = static_cast<const char *>(data);
    size_t done = 0;
    // Send looks for an abort on each pass, so a Close takes effect between slices. 10000 bytes go
    // out as 4096, 4096 and 1808 when each slice is accepted whole.
    while (done < count) {
        const size_t sent = Send(bytes + done, std::min(kSendSlice, count - done));
        if (sent == 0)
            return false;
        done += sent;
    }
    return true;
}

ssize_t CTCPSocket::RecvOnce(void *buffer, size_t size, int flags)
{
    ssize_t n;
    do
        n = recv(m_socket, buffer, size, flags);
    while (n < 0 && errno == EINTR);
    return n;
}

// Returns as soon as there is something: with 100 bytes buffered, a request for 300 yields 100 and
// leaves the wire alone. Buffered bytes go first, which keeps the stream in order when a large
// direct read follows small ones.
size_t CTCPSocket::Receive(void *buffer, size_t size, int timeout)
{
    if (CheckAborted() || m_socket < 0)
        return 0;
    if (!IsConnected()) {
        m_lastError = TCP_ERROR_NOT_CONNECTED;
        return 0;
    }
    if (buffer == nullptr || size == 0)
        return 0;
    // Cleared here so that a 0 with no error afterwards means the peer closed.
    m_lastError = TCP_ERROR_NONE;
    if (m_bufferEnd > m_bufferStart) {
        const size_t n = std::min(size, m_bufferEnd - m_bufferStart);
        std::memcpy(buffer, m_buffer.data() + m_bufferStart, n);
        m_bufferStart += n;
        return n;
    }
    const bool direct = size >= kDirectReceiveSize;
    // Allocated on the first small read, so a socket used only for large ones never needs it.
    if (!direct && m_buffer.size() < kReceiveBufferSize)
        m_buffer.resize(kReceiveBufferSize);
    void *target = direct ? buffer : m_buffer.data();
    const size_t room = direct ? size : m_buffer.size();
    // What has arrived is taken without a poll first: one system call, not two.
    ssize_t n = RecvOnce(target, room, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (WaitFor(POLLIN, timeout) != Wait::Ready || CheckAborted())
            return 0;
        n = RecvOnce(target, room, 0);
    }
    if (n < 0) {
        SetSystemError(errno);
        return 0;
    }
    // Here 0 means that the peer closed, with m_lastError still at none.
    if (n == 0 || direct)
        return static_cast<size_t>(n);
    m_bufferStart = 0;
    m_bufferEnd = static_cast<size_t>(n);
    // Goes one level deep at most: the buffer now holds data, so the call ends in the copy above.
    return Receive(buffer, size, timeout);
}

// The timeout applies to each Receive, so a slow peer can stretch the total far beyond it. After a
// failure the bytes already taken are gone from the stream.
bool CTCPSocket::ReceiveExact(void *buffer, size_t size, int timeout)
{
    if (size == 0)
        return true;
    if (buffer == nullptr || CheckAborted() || m_socket < 0)
        return false;
    if (!IsConnected()) {
        m_lastError = TCP_ERROR_NOT_CONNECTED;
        return false;
    }
    char *bytes = static_cast<char *>(buffer);
    size_t done = 0;
    while (done < size) {
        const size_t n = Receive(bytes + done, size - done, timeout);
        if (n == 0)
            return false;
        done += n;
    }
    return true;
}

size_t CTCPSocket::ReceiveSome(void *buffer, size_t minimum, size_t size, int timeout)
{
    if (minimum == 0 || minimum > size)
        return 0;
    char *bytes = static_cast<char *>(buffer);
    size_t done = 0;
    while (done < minimum) {
        // Offers all the remaining space, not just what the minimum lacks. With minimum 4096 and
        // size 32768, pieces of 3000 and 2000 bytes return 5000.
        const size_t n = Receive(bytes + done, size - done, timeout);
        if (n == 0)
            return 0;
        done += n;
    }
    return done;
}

bool CTCPSocket::GetLocalAddress(char *buffer, size_t size) const
{
    if (m_socket < 0 || buffer == nullptr)
        return false;
    sockaddr_in local {};
    socklen_t length = sizeof local;
    return getsockname(m_socket, reinterpret_cast<sockaddr *>(&local), &length) == 0
        && inet_ntop(AF_INET, &local.sin_addr, buffer, static_cast<socklen_t>(size)) != nullptr;
}

// Reads up to the line feed even when the buffer is full, dropping the excess, so the next read
// starts on a new line. The count includes the stored line end; 0 means failure, although the text
// so far stays in the buffer with its zero byte.
size_t ReadSocketLine(CTCPSocket &socket, char *buffer, size_t capacity, int timeout)
{
    if (buffer == nullptr || capacity == 0 || !socket.IsConnected())
        return 0;
    size_t stored = 0;
    buffer[0] = '\0';
    for (;;) {
        char byte = 0;
        const bool ok = timeout == 0 ? socket.Receive(&byte, 1) == 1 : socket.ReceiveExact(&byte, 1, timeout);
        if (!ok) {
            buffer[stored] = '\0';
            return 0;
        }
        if (byte == '\n') {
            if (stored + 1 < capacity)
                buffer[stored++] = byte;
            buffer[stored] = '\0';
            return stored;
        }
        // Room is kept for the CR, the LF and the zero byte.
        const size_t reserve = byte == '\r' ? 2 : 3;
        // With capacity 16, ordinary bytes stop at 13; the CR makes 14, the LF 15, and the zero
        // byte takes the last place.
        if (stored + reserve < capacity)
            buffer[stored++] = byte;
    }
}

// Gives the address that the machine's own name resolves to, which may be a loopback address
// rather than that of a network interface.
bool GetLocalIPAddress(char *buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return false;
    char name[256] = {};
    // The last byte is withheld because a truncated name may come back without its zero byte.
    if (gethostname(name, sizeof name - 1) != 0)
        return false;
    in_addr address {};
    if (!g_resolver.load()(name, address))
        return false;
    return inet_ntop(AF_INET, &address, buffer, static_cast<socklen_t>(size)) != nullptr;
}
