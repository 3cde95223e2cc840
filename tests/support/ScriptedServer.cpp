/*
 * Runs a script for each accepted connection on one background thread. Run accepts, adds an empty
 * record and passes the script a Connection; its reads collect socket bytes in m_pending through
 * Fill and hand them out through Take, which also records them. The records are shared with the
 * test's thread under m_mutex. Waits for input and pauses go through the listener, so Stop can
 * wake them before it joins the thread.
 */
#include "support/ScriptedServer.h"

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quarn::test {

using Clock = std::chrono::steady_clock;

ScriptedServer::Connection::Connection(ScriptedServer &server, int fd, int index)
    : m_server(server)
    , m_fd(fd)
    , m_index(index)
{
}

bool ScriptedServer::Connection::Fill(int timeoutMs)
{
    // Time-out, stop, peer close and socket error all give false; the read methods then return
    // whatever is already pending.
    if (m_fd < 0 || !m_server.m_listener.WaitFor(m_fd, POLLIN, timeoutMs))
        return false;
    char buffer[4096];
    const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    m_pending.append(buffer, n);
    return true;
}

QByteArray ScriptedServer::Connection::Take(qsizetype count)
{
    // Only bytes handed to the script are recorded. What arrived beyond them stays in m_pending
    // for the next read.
    const QByteArray part = m_pending.left(count);
    m_pending.remove(0, count);
    m_server.Record(m_index, part);
    return part;
}

QByteArray ScriptedServer::Connection::ReadRequest(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const qsizetype end = m_pending.indexOf("\r\n\r\n");
        // The four bytes of the blank line are taken too: in "GET / HTTP/1.1" followed by CR LF CR
        // LF the match is at 14, so 18 bytes are returned.
        if (end >= 0)
            return Take(end + 4);
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        // The partial request is returned, perhaps empty, so a missing blank line at the end tells
        // the script that it was cut short.
        if (left <= 0 || !Fill(left))
            return Take(m_pending.size());
    }
}

QByteArray ScriptedServer::Connection::ReadLine(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const qsizetype end = m_pending.indexOf('\n');
        if (end >= 0)
            return Take(end + 1);
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0 || !Fill(left))
            return Take(m_pending.size());
    }
}

QByteArray ScriptedServer::Connection::ReadBytes(qsizetype count, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pending.size() < count) {
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0 || !Fill(left))
            break;
    }
    // Returns fewer than count bytes when the wait ended early.
    return Take(count);
}

bool ScriptedServer::Connection::Send(const QByteArray &data)
{
    qsizetype sent = 0;
    while (m_fd >= 0 && sent < data.size()) {
        // send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error instead of a SIGPIPE, which would end the test process.
        const ssize_t n = send(m_fd, data.constData() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return sent == data.size();
}

bool ScriptedServer::Connection::SendInPieces(const QByteArray &data, qsizetype pieceSize, int pauseMs)
{
    // pieceSize must be above zero for the loop to advance. Ten bytes in pieces of 4 go out as 4,
    // 4 and 2.
    for (qsizetype at = 0; at < data.size(); at += pieceSize) {
        if (at > 0)
            Pause(pauseMs);
        // Pause gives no sign that it was cut short, so the stop is checked here before more is
        // sent.
        if (m_server.m_listener.Woken() || !Send(data.mid(at, pieceSize)))
            return false;
    }
    return true;
}

void ScriptedServer::Connection::Pause(int ms)
{
    m_server.m_listener.Sleep(ms);
}

bool ScriptedServer::Connection::WaitForPeerClose(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0 || m_fd < 0 || !m_server.m_listener.WaitFor(m_fd, POLLIN, left))
            return false;
        char buffer[4096];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        // A reset connection counts as closed, like an orderly end.
        if (n <= 0)
            return true;
        m_pending.append(buffer, n);
    }
}

void ScriptedServer::Connection::Close()
{
    if (m_fd >= 0) {
        close(m_fd);
        // Lets Run close again after a script that closed by itself, and makes later reads and
        // sends fail at once.
        m_fd = -1;
    }
}

ScriptedServer::ScriptedServer(Script script)
    : m_script(std::move(script))
{
}

ScriptedServer::~ScriptedServer()
{
    Stop();
}

bool ScriptedServer::Start()
{
    if (!m_listener.Open(16))
        return false;
    m_thread = std::thread(&ScriptedServer::Run, this);
    return true;
}

void ScriptedServer::Stop()
{
    // The thread may be waiting in Accept or in a script, so it is woken before the join. The
    // listener is closed last because the thread uses it until it ends.
    m_listener.Wake();
    if (m_thread.joinable())
        m_thread.join();
    m_listener.Close();
}

QString ScriptedServer::Url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
}

int ScriptedServer::ConnectionCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_received.size());
}

QByteArray ScriptedServer::Received(int index) const
{
    std::lock_guard lock(m_mutex);
    return index >= 0 && index < int(m_received.size()) ? m_received[index] : QByteArray();
}

bool ScriptedServer::WaitForConnections(int count, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ConnectionCount() < count) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void ScriptedServer::Record(int index, const QByteArray &data)
{
    std::lock_guard lock(m_mutex);
    m_received[index] += data;
}

void ScriptedServer::Run()
{
    for (int fd; (fd = m_listener.Accept()) >= 0;) {
        int index;
        {
            // The record must exist before the script runs, since Record indexes into it.
            // ConnectionCount therefore counts accepted connections, including one whose script is
            // still running.
            std::lock_guard lock(m_mutex);
            index = int(m_received.size());
            m_received.emplace_back();
        }
        Connection connection(*this, fd, index);
        m_script(connection);
        connection.Close();
    }
}

} // namespace quarn::test
