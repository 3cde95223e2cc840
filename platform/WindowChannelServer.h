#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;

namespace platform {

// The receiving end of the window channel: the listener a findable window owns
// from its creation to its destruction, hidden or not. It runs on the thread
// that owns it (the UI thread) through Qt's event loop: connections that arrive
// before the loop runs wait in the listen queue and are served once it runs.
// Each message is handed to the handler on that thread, and a sent message is
// answered only after the handler returned, as SendMessage is. Messages of one
// connection are handled in order. A peer of another user, a message that other
// processes may not send, or a payload over 64 KiB ends the connection.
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

private:
    struct Connection
    {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray buffer;
    };

    void OnAcceptable();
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
};

} // namespace platform
