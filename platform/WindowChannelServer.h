#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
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
// are open (a new one ends the oldest that is not inside its handler), a
// connection must finish each message within the time limit, and when the
// process runs out of descriptors the listener is left alone until one is
// freed, so no error ever turns into a busy loop.
class WindowChannelServer : public QObject
{
    Q_OBJECT
public:
    using Handler =
        std::function<quint64(quint32 message, quint64 wParam, quint64 lParam, const QByteArray &payload)>;

    WindowChannelServer(const QString &title, Handler handler, QObject *parent = nullptr);
    ~WindowChannelServer() override;

    // Listens on socketPath (created 0600). A socket left there by a crashed
    // process is replaced; a live listener or a file that is not a socket is not.
    bool Listen(const QString &socketPath);
    // Stops listening, ends every connection and removes the socket file.
    void Close();
    bool IsListening() const { return m_listenFd >= 0; }
    QString ErrorText() const { return m_error; }

    // The user id peers must run as; the own one unless a test says so.
    void SetExpectedPeerUid(uid_t uid) { m_expectedUid = uid; }
    // Connections refused or ended for breaking the rules (tests).
    int RefusedCount() const { return m_refused; }

    static constexpr size_t kMaxConnections = 16;
    static constexpr int kMessageTimeLimitMs = 10000;
    // The time a connection has for each whole message, from its greeting or
    // its last answer (tests shorten it).
    void SetMessageTimeLimit(int ms) { m_timeLimitMs = ms; }
    // How often the listener woke the thread (tests: no busy loop).
    int ListenerWakeCount() const { return m_listenerWakes; }

private:
    struct Connection
    {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray buffer;
        qint64 deadline = 0;    // ms on m_clock by which the next message must be whole
        bool inHandler = false; // its handler runs (maybe a nested loop): it is busy, not idle
    };

    void OnAcceptable();
    void Adopt(int fd);
    // Ends the oldest connection not inside its handler; false when all are.
    bool DropOldestIdle();
    // Stops watching the listener after an accept error until a descriptor is
    // freed here or the retry time has passed.
    void PauseListener();
    void ResumeListener();
    void ArmDeadlineTimer();
    void OnDeadline();
    void OnReadable(quint64 id);
    // Handles every whole message in the connection's buffer; false when the
    // connection must end.
    bool HandleBuffered(quint64 id);
    void Drop(quint64 id, const char *reason);

    QString m_title;
    Handler m_handler;
    uid_t m_expectedUid;
    int m_listenFd = -1;
    QString m_socketPath;
    ino_t m_socketInode = 0;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    std::map<quint64, std::unique_ptr<Connection>> m_connections;
    quint64 m_lastConnectionId = 0;
    QString m_error;
    int m_refused = 0;
    int m_listenerWakes = 0;
    int m_timeLimitMs = kMessageTimeLimitMs;
    bool m_listenerPaused = false;
    QElapsedTimer m_clock;
    QTimer *m_deadlineTimer = nullptr;
    QTimer *m_resumeTimer = nullptr;
};

} // namespace platform
