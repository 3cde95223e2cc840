#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/types.h>
#include <thread>
#include <vector>

// The socket's own error codes in CTCPSocket::GetLastError. System errors are
// stored as errno + TCP_SYSTEM_ERROR_BASE, so they never read as one of these.
enum : uint32_t {
    TCP_ERROR_NONE = 0,
    TCP_ERROR_UNRESOLVED = 1,    // the host name did not resolve
    TCP_ERROR_NOT_CONNECTED = 2, // the call needs a connected socket
    TCP_ERROR_NO_MEMORY = 3,     // no object for an accepted connection
    TCP_ERROR_WOULD_BLOCK = 5,   // the connect would block
    TCP_SYSTEM_ERROR_BASE = 10000,
};

// A blocking IPv4 TCP socket. Every wait is a poll with a time-out in whole
// seconds (-1: no limit) followed by one system call; a receive first takes
// what has already arrived, and polls only when nothing has. The object belongs to one
// thread; only Close may come from another thread, to break a blocking call: it
// then shuts the connection down and leaves the descriptor to the owner, so the
// number cannot be reused under the owner's feet. Received bytes pass through a
// small buffer of the object's own, so byte-by-byte header reads cost no system
// call per byte; what the calls return is unchanged by it. Sends never raise
// SIGPIPE.
class CTCPSocket
{
public:
    // Looks a host name up; true with the first IPv4 address. Replaceable for
    // tests (nullptr restores getaddrinfo).
    using Resolver = bool (*)(const char *host, in_addr &address);
    static void SetResolver(Resolver resolver);

    CTCPSocket();
    ~CTCPSocket();
    CTCPSocket(const CTCPSocket &) = delete;
    CTCPSocket &operator=(const CTCPSocket &) = delete;

    bool Create();
    // host: dotted-decimal text, or a name resolved to its first IPv4 address.
    // A failed connect leaves the socket open; the caller closes it.
    bool Connect(const char *host, uint16_t port);
    bool Bind(uint16_t port);
    // Binds to one local address (dotted text) instead of every one.
    bool Bind(uint16_t port, const char *address);
    bool Listen();
    // Waits without limit; the caller owns the result. Null on failure.
    std::unique_ptr<CTCPSocket> Accept() { return Accept(-1); }
    // Waits up to timeout seconds (-1: no limit); null on time-out too.
    std::unique_ptr<CTCPSocket> Accept(int timeout);
    // Takes over other's socket, address, state and buffered bytes; other is left
    // empty.
    bool Attach(CTCPSocket &other);
    bool Close();
    bool IsCreated() const;
    bool IsConnected() const { return m_connected.load() != 0; }

    // Waits without limit for writability, sends once; bytes sent, 0 on failure.
    size_t Send(const void *data, size_t count);
    // Sends everything in slices of at most 4096 bytes.
    bool SendAll(const void *data, size_t count);
    // Waits for readability up to timeout (0 polls once), receives once; bytes
    // received, 0 on time-out, close or error. A 0 after an orderly close by the
    // peer leaves GetLastError at TCP_ERROR_NONE.
    size_t Receive(void *buffer, size_t size, int timeout);
    size_t Receive(void *buffer, size_t size) { return Receive(buffer, size, -1); }
    // Fills exactly size bytes; the time-out applies to every wait. A short
    // result, a peer close or an error gives false.
    bool ReceiveExact(void *buffer, size_t size, int timeout);
    // Receives at least minimum and at most size bytes: waits (the time-out
    // applies to every wait) until minimum bytes came, then stops at what has
    // come. The count, or 0 when minimum was not reached (time-out, peer
    // close, error) or minimum is 0 or above size.
    size_t ReceiveSome(void *buffer, size_t minimum, size_t size, int timeout);

    uint32_t GetLastError() const { return m_lastError; }
    const sockaddr_in &GetPeerAddress() const { return m_sockAddr; }
    // The local address of this socket's connection as dotted text.
    bool GetLocalAddress(char *buffer, size_t size) const;

private:
    enum class Wait { Ready, TimedOut, Failed };

    void Reset();
    // Closes the descriptor for real; owner thread only.
    void Release();
    // After a Close from another thread the owner drops the descriptor here.
    bool CheckAborted();
    Wait WaitFor(short events, int timeout);
    // One recv(2), repeated on EINTR; its result and errno.
    ssize_t RecvOnce(void *buffer, size_t size, int flags);
    void SetSystemError(int error);

    int m_socket = -1;
    sockaddr_in m_sockAddr {};
    std::atomic<uint32_t> m_connected {0};
    uint32_t m_lastError = 0;

    std::atomic<bool> m_aborted {false};
    mutable std::mutex m_handleLock; // guards m_socket against a cross-thread Close
    std::thread::id m_owner;
    std::vector<char> m_buffer;
    size_t m_bufferStart = 0;
    size_t m_bufferEnd = 0;
};

// Reads one line byte by byte into buffer: timeout > 0 waits that long for each
// byte, 0 waits without limit. CR and LF are stored, then a zero byte; ordinary
// bytes that would leave no room for CR, LF and the zero are read and dropped, so
// an over-long line is cut but still read to its end. Bytes stored (CR LF
// included), 0 when not connected or a read failed.
size_t ReadSocketLine(CTCPSocket &socket, char *buffer, size_t capacity, int timeout);

// The first address of this machine's host name, as dotted text. Prefer
// CTCPSocket::GetLocalAddress of a connection: host names often resolve to a
// loopback address.
bool GetLocalIPAddress(char *buffer, size_t size);
