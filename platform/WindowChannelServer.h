#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace platform {

// The receiving end of the window channel: the listener a findable window owns
// from its creation to its destruction, hidden or not. It runs on the thread
// that owns it (the UI thread) through Qt's event loop: connections that arrive
// before the loop runs wait in the listen queue and are served once it runs.
// Each message is handed to the handler on that thread, and a sent message is
// answered only after the handler returned, as SendMessage is. Messages of one
// connection are handled in order. A peer of another user, a message that other
// processes may not send, or a payload over 64 KiB ends the connection.
//
// Other processes of the same user cannot starve it: at most kMaxConnections
// are open, a connection must finish each message within the time limit, and
// when the process runs out of descriptors the listener is left alone until
// one is freed, so no error ever turns into a busy loop. At the cap a new
// connection ends the oldest one that has been silent for kSilentMs (never
// one inside its handler or waiting for its answer); when none has, new ones
// wait in the listen queue until a connection closes, so a burst of senders
// is served in turn and none is cut off.
class WindowChannelServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<uint64_t(uint32_t message, uint64_t wParam, uint64_t lParam,
                                           const QByteArray &payload)>;

    WindowChannelServer(const QString &title, Handler handler, QObject *parent = nullptr);
    ~WindowChannelServer() override;

    // Listens on socketPath (created 0600). A socket left there by a crashed
    // process is replaced; a live listener or a file that is not a socket is not.
    bool Listen(const QString &socketPath);
    // Stops listening, ends every connection and removes the socket file.
    void Close();
    bool IsListening() const { return m_listenFd >= 0; }
    QString ErrorText() const { return m_error; }

    // Called by the handler: its message is answered later, through Answer,
    // and the connection's next messages wait until then. Returns the token
    // for Answer and SenderWaits (0 outside a handler).
    uint64_t DeferAnswer();
    // Answers a deferred message; false when its connection is gone.
    bool Answer(uint64_t token, uint64_t result);
    // True while the sender of a deferred message still waits for its answer
    // (it has not closed its end after giving up).
    bool SenderWaits(uint64_t token) const;

    // The user id peers must run as; the own one unless a test says so.
    void SetExpectedPeerUid(uid_t uid) { m_expectedUid = uid; }
    // Connections refused or ended for breaking the rules (tests).
    int RefusedCount() const { return m_refused; }

    static constexpr size_t kMaxConnections = 16;
    static constexpr int kMessageTimeLimitMs = 10000;
    static constexpr int kSilentMs = 2000;
    // The time a connection has for each whole message, from its greeting or
    // its last answer (tests shorten it).
    void SetMessageTimeLimit(int ms) { m_timeLimitMs = ms; }
    // How long a connection must be silent before the cap may end it (tests).
    void SetSilentTime(int ms) { m_silentMs = ms; }
    // How often the listener woke the thread (tests: no busy loop).
    int ListenerWakeCount() const { return m_listenerWakes; }

private:
    struct Connection
    {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray buffer;
        int64_t deadline = 0;   // ms on m_clock by which the next message must be whole
        int64_t lastHeard = 0;  // ms on m_clock of its greeting, last bytes or last answer
        bool inHandler = false; // its handler runs (maybe a nested loop): it is busy, not idle
        bool deferred = false;  // its sender waits for an answer that comes later
    };

    void OnAcceptable();
    void Adopt(int fd);
    // Ends the oldest connection silent for kSilentMs; false when none is.
    bool DropOldestSilent();
    // Stops watching the listener after an accept error until a descriptor is
    // freed here or the retry time has passed.
    void PauseListener();
    void ResumeListener();
    void ArmDeadlineTimer();
    void OnDeadline();
    void OnReadable(uint64_t id);
    // Handles every whole message in the connection's buffer; false when the
    // connection must end.
    bool HandleBuffered(uint64_t id);
    void Drop(uint64_t id, const char *reason);

    QString m_title;
    Handler m_handler;
    uid_t m_expectedUid;
    int m_listenFd = -1;
    QString m_socketPath;
    ino_t m_socketInode = 0;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    std::map<uint64_t, std::unique_ptr<Connection>> m_connections;
    uint64_t m_lastConnectionId = 0;
    uint64_t m_handling = 0; // the connection whose handler runs
    QString m_error;
    int m_refused = 0;
    int m_listenerWakes = 0;
    int m_timeLimitMs = kMessageTimeLimitMs;
    int m_silentMs = kSilentMs;
    bool m_listenerPaused = false;
    QElapsedTimer m_clock;
    QTimer *m_deadlineTimer = nullptr;
    QTimer *m_resumeTimer = nullptr;
};

} // namespace platform
