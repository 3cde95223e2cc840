/*
 * Reaches the main program's window through a socket in the runtime folder. FindMainWindow or
 * WaitForMainWindow must connect before Send is of use. Without a runtime folder the path is empty
 * and the window counts as not found.
 */
#include "launcher/MainWindowLink.h"

#include "platform/Folders.h"
#include "platform/WindowChannel.h"
#include "util/CopyDataCommand.h"

namespace {
QString SocketPath()
{
    const QString runtime = platform::Folders::RuntimeDir();
    if (runtime.isEmpty())
        return {};
    return platform::WindowChannel::SocketPath(runtime, QString::fromLatin1(kQuarnWindowClass));
}
} // namespace

bool CMainWindowLink::FindMainWindow()
{
    // Drops the earlier connection even if no new one follows.
    m_client.Close();
    const QString socket = SocketPath();
    return !socket.isEmpty()
        && m_client.Connect(socket, QString::fromLatin1(kQuarnWindowTitle))
        == platform::WindowChannelClient::ConnectResult::Connected;
}

bool CMainWindowLink::WaitForMainWindow(int totalMs)
{
    m_client.Close();
    const QString socket = SocketPath();
    return !socket.isEmpty()
        && m_client.ConnectWithRetry(socket, QString::fromLatin1(kQuarnWindowTitle), totalMs);
}

bool CMainWindowLink::Send(const std::vector<WINDOW_MESSAGE> &messages)
{
    for (const WINDOW_MESSAGE &message : messages) {
        uint64_t result = 0;
        const bool sent = message.message == platform::WM_COPYDATA
            ? m_client.SendCopyData(0, 0, message.record, &result)
            : m_client.SendMessage(message.message, 0, 0, message.record, &result);
        // Stops at the first failure, but earlier messages stay delivered: a window may have come
        // to the front and then refused the download. Only copy-data answers are checked for
        // refusal.
        if (!sent || (message.message == platform::WM_COPYDATA && result == COPYDATA_COMMAND::kAnswerRefused))
            return false;
    }
    return true;
}
