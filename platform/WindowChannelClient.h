#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <sys/types.h>

namespace platform {

// The sending end of the window channel (finding a window and SendMessage to
// it). Plain POSIX sockets with bounded waits, so programs without a GUI or an
// event loop can use it. Not thread-safe: one owner thread.
class WindowChannelClient
{
public:
    enum class ConnectResult {
        Connected,
        NotListening, // no socket yet, or a stale one: the window may still come
        Refused,      // wrong user, wrong title, bad greeting: never retried
    };

    // Generous: the receiver only copies and queues, but may be busy for a while.
    static constexpr int kAnswerTimeoutMs = 30000;
    static constexpr int kGreetingTimeoutMs = 5000;

    WindowChannelClient();
    ~WindowChannelClient();
    WindowChannelClient(const WindowChannelClient &) = delete;
    WindowChannelClient &operator=(const WindowChannelClient &) = delete;

    // One attempt: connect, check the peer's user id, read the greeting and
    // compare its title. A greeting that does not come in time counts as not
    // listening (the window's program may not run its event loop yet); one
    // that is refused or wrong counts as refused.
    ConnectResult Connect(const QString &socketPath, const QString &title,
                          int greetingTimeoutMs = kGreetingTimeoutMs);
    // Repeats Connect every stepMs while the window is not listening, for at
    // most about totalMs in all. True when connected.
    bool ConnectWithRetry(const QString &socketPath, const QString &title, int totalMs, int stepMs = 100);
    bool IsConnected() const { return m_fd >= 0; }

    // Sends one message and waits for its answer. False (and the connection
    // closed) when it could not be sent or no answer came in time.
    bool SendMessage(uint32_t message, uint64_t wParam, uint64_t lParam, const QByteArray &payload,
                     uint64_t *result, int timeoutMs = kAnswerTimeoutMs);
    // WM_COPYDATA with the tag and data block.
    bool SendCopyData(uint64_t wParam, uint64_t tag, const QByteArray &data, uint64_t *result,
                      int timeoutMs = kAnswerTimeoutMs);

    void Close();
    QString ErrorText() const { return m_error; }

    // The user id the receiver must run as; the own one unless a test says so.
    void SetExpectedPeerUid(uid_t uid) { m_expectedUid = uid; }

private:
    bool WriteAll(const QByteArray &bytes, int timeoutMs);
    // False on time-out (m_timedOut set), end of stream or error.
    bool ReadExactly(char *buffer, size_t count, int timeoutMs);
    ConnectResult Fail(ConnectResult result, const QString &error);

    int m_fd = -1;
    bool m_timedOut = false;
    bool m_reset = false; // the last read ended with a connection reset
    uid_t m_expectedUid;
    QString m_error;
};

} // namespace platform
