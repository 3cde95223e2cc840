#pragma once

#include "support/LoopbackListener.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quarn::test {

// A small TCP server on 127.0.0.1 for what a real server will not do: exact
// bytes, answers cut or split at chosen places, silence. Each accepted connection
// runs the script on the server's own thread, one connection after the other;
// the connection is closed when the script returns. Every wait is bounded and
// ends at once when the server stops, so a test never hangs on it. The bytes each
// connection's script read are recorded for the test to check.
class ScriptedServer
{
public:
    class Connection
    {
    public:
        // Reads through the empty line that ends a request header (CR LF CR LF).
        QByteArray ReadRequest(int timeoutMs = 5000);
        // Reads through the next LF.
        QByteArray ReadLine(int timeoutMs = 5000);
        QByteArray ReadBytes(qsizetype count, int timeoutMs = 5000);
        bool Send(const QByteArray &data);
        // Sends in pieces with a pause between them, so the peer sees several reads.
        bool SendInPieces(const QByteArray &data, qsizetype pieceSize, int pauseMs);
        // Sleeps, cut short when the server stops.
        void Pause(int ms);
        // Waits until the peer closes its end; false on time-out or stop.
        bool WaitForPeerClose(int timeoutMs = 5000);
        void Close();
        int Index() const { return m_index; }

    private:
        friend class ScriptedServer;
        Connection(ScriptedServer &server, int fd, int index);
        bool Fill(int timeoutMs);
        QByteArray Take(qsizetype count);

        ScriptedServer &m_server;
        int m_fd;
        int m_index;
        QByteArray m_pending;
    };
    using Script = std::function<void(Connection &)>;

    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    bool Start();
    void Stop();

    uint16_t Port() const { return m_listener.Port(); }
    QString Url(const QString &path) const;
    int ConnectionCount() const;
    // What the script read on connection index (0 first), in order.
    QByteArray Received(int index = 0) const;
    bool WaitForConnections(int count, int timeoutMs);

private:
    void Run();
    void Record(int index, const QByteArray &data);

    Script m_script;
    LoopbackListener m_listener;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_received;
};

} // namespace quarn::test
