/*
 * Opens one channel connection to the running program's window and sends the messages over it in
 * order. The first failure ends the run with its reason in *why, and messages already answered are
 * not taken back. *why is written only on failure, so it must not be null.
 */
#include "util/QuarnWindowSender.h"

#include "platform/Folders.h"
#include "platform/WindowChannel.h"
#include "platform/WindowChannelClient.h"
#include "util/CopyDataCommand.h"

namespace {
QString SocketPath()
{
    const QString runtime = platform::Folders::RuntimeDir();
    // The empty path makes Send fail before it tries to connect.
    if (runtime.isEmpty())
        return {};
    return platform::WindowChannel::SocketPath(runtime, QString::fromLatin1(kQuarnWindowClass));
}
} // namespace

bool CQuarnWindowSender::Send(const std::vector<WINDOW_MESSAGE> &messages, int retryMs, QString *why)
{
    const QString path = SocketPath();
    if (path.isEmpty()) {
        *why = QStringLiteral("the runtime folder is missing, owned by another user or open to others");
        return false;
    }
    platform::WindowChannelClient client;
    if (!client.ConnectWithRetry(path, QString::fromLatin1(kQuarnWindowTitle), retryMs)) {
        *why = QStringLiteral("the running Quarn did not answer: %1").arg(client.ErrorText());
        return false;
    }
    for (const WINDOW_MESSAGE &message : messages) {
        uint64_t result = 0;
        const bool sent = message.message == platform::WM_COPYDATA
            ? client.SendCopyData(0, 0, message.record, &result)
            : client.SendMessage(message.message, 0, 0, message.record, &result);
        if (!sent) {
            *why = QStringLiteral("the running Quarn did not take the message: %1").arg(client.ErrorText());
            return false;
        }
        // A command that was delivered can still be refused, which shows only in result; answers
        // to other messages are not checked.
        if (message.message == platform::WM_COPYDATA && result == COPYDATA_COMMAND::kAnswerRefused) {
            *why = QStringLiteral("the running Quarn refused the address");
            return false;
        }
    }
    return true;
}
