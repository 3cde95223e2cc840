/*
 * Runs an X server with openbox on it, and lets tests read and change window states there. Start
 * finds the display number and puts it in DISPLAY, where openbox and the tools look for it, so it
 * has to succeed before the other calls can give an answer. States are read by running xprop and
 * parsing its log, while maximise requests go out over a short xcb connection. The processes run
 * on their own, so readiness is polled with a time limit.
 */
#include "X11Desktop.h"

#include <QFile>
#include <QRegularExpression>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <xcb/xcb.h>

namespace quarn::test {

namespace {

constexpr int kStartMs = 15000;
constexpr int kToolMs = 10000;

// Checks every 20 ms, and once more after the deadline, so that a condition met during the last
// sleep still counts.
bool WaitFor(const std::function<bool()> &ready, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ready();
}

// The 0 asks the server to create the atom if nobody has used the name yet. The reply belongs to
// the caller and is freed here; without a reply the result is XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name),
                              nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

} // namespace

X11Desktop::~X11Desktop()
{
    Stop();
}

bool X11Desktop::Start(QString &error)
{
    const QString server = ServerProcess::FindProgram(QStringLiteral("Xvfb"));
    const QString manager = ServerProcess::FindProgram(QStringLiteral("openbox"));
    if (server.isEmpty() || manager.isEmpty()
        || ServerProcess::FindProgram(QStringLiteral("xprop")).isEmpty()) {
        error = QStringLiteral("Xvfb, openbox or xprop is not installed (./dev.sh installs them)");
        return false;
    }
    if (!m_logs.isValid()) {
        error = QStringLiteral("no temporary folder for the X server's log");
        return false;
    }
    // The server picks a free display itself and writes its number to
    // standard output, which is the log.
    const QString serverLog = m_logs.filePath(QStringLiteral("Xvfb.log"));
    if (!m_server.Start(server,
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1600x1000x24")},
                        serverLog)) {
        error = QStringLiteral("Xvfb could not be started");
        return false;
    }
    static const QRegularExpression number(QStringLiteral("^(\\d+)$"), QRegularExpression::MultilineOption);
    if (!WaitFor(
            [&] {
                const QRegularExpressionMatch match = number.match(m_server.Log());
                if (match.hasMatch())
                    m_display = QLatin1Char(':') + match.captured(1);
                // A server that has exited ends the wait at once instead of using up the 15
                // seconds.
                return match.hasMatch() || !m_server.IsRunning();
            },
            kStartMs)
        || m_display.isEmpty()) {
        error = QStringLiteral("Xvfb did not start: ") + m_server.Log();
        Stop();
        return false;
    }
    qputenv("DISPLAY", m_display.toLocal8Bit());
    // openbox keeps a log of its own under the cache folder: it goes with the
    // other logs, not into the tests' home.
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so this flag
    // decides between restoring and unsetting.
    const bool hadCacheHome = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", m_logs.path().toLocal8Bit());
    const bool managerStarted = m_windowManager.Start(manager, {QStringLiteral("--sm-disable")},
                                                      m_logs.filePath(QStringLiteral("openbox.log")));
    if (hadCacheHome)
        qputenv("XDG_CACHE_HOME", cacheHome);
    else
        qunsetenv("XDG_CACHE_HOME");
    // A started process is not yet a working window manager, so this waits for its mark on the
    // root window. The wait also ends when openbox exits, hence the second check.
    if (!managerStarted
        || !WaitFor([this] { return WindowManagerReady() || !m_windowManager.IsRunning(); }, kStartMs)
        || !WindowManagerReady()) {
        error = QStringLiteral("openbox did not take the display: ") + m_windowManager.Log();
        Stop();
        return false;
    }
    return true;
}

// The window manager is a client of the server and stops first. Start calls this on failure too,
// when perhaps only the server is running.
void X11Desktop::Stop()
{
    m_windowManager.Stop();
    m_server.Stop();
}

// Window managers that follow EWMH set this property on the root window. xprop prints "window id"
// only when it is there.
bool X11Desktop::WindowManagerReady() const
{
    return Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QLatin1String("window id"));
}

// Blocks until the tool ends, for at most 10 seconds, and returns what it logged. The error is
// written only on failure, so callers pass in an empty string and test it afterwards.
QString X11Desktop::Run(const QString &program, const QStringList &arguments, QString *error) const
{
    static int runs = 0;
    const QString log = m_logs.filePath(QStringLiteral("run-%1.log").arg(++runs));
    ServerProcess tool;
    const QString path = ServerProcess::FindProgram(program);
    if (path.isEmpty() || !tool.Start(path, arguments, log)) {
        if (error)
            *error = program + QStringLiteral(" is not installed");
        return {};
    }
    if (!WaitFor([&tool] { return !tool.IsRunning(); }, kToolMs)) {
        if (error)
            *error = program + QStringLiteral(" did not finish");
        return {};
    }
    const QString output = tool.Log();
    // Tests call this in polling loops, so logs already read would pile up.
    QFile::remove(log);
    return output;
}

// Output such as "_NET_WM_STATE(ATOM) = A, B" becomes the list A, B. Without an equals sign, as
// when the property is not set or the run failed, the list is empty.
QStringList X11Desktop::WindowState(uint64_t window) const
{
    const QString output =
        Run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    const qsizetype equals = output.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    QStringList atoms;
    for (const QString &atom : output.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        atoms << atom.trimmed();
    return atoms;
}

// True means that the request was sent, not that the window changed: the window manager acts on it
// later, so the caller has to wait for the state.
bool X11Desktop::RequestMaximized(uint64_t window, bool bMaximized) const
{
    xcb_connection_t *connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    // xcb hands back a connection object even when connecting failed, and that object must be
    // released too.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = Atom(connection, "_NET_WM_STATE");
    message.data.data32[0] = bMaximized ? 1 : 0; // add or remove
    // One message carries both directions, so the window manager gets them as a single change.
    message.data.data32[1] = Atom(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[2] = Atom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[3] = 2; // from the user's own tools, not the program
    // The window manager listens on the root window with these masks, so the event is sent there
    // and names its target in the window field.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    // xcb buffers requests, so without the flush the event could be lost on disconnecting.
    xcb_flush(connection);
    xcb_disconnect(connection);
    return true;
}

} // namespace quarn::test
