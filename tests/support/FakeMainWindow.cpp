/*
 * Records what a program under test sends to the main window. The callback given to the channel
 * server turns each message into a RECEIVED_MESSAGE and appends it to m_received, and Summary
 * later decodes those stored blocks into short text lines for comparison. Listen must succeed
 * before a sender can reach the window.
 */
#include "support/FakeMainWindow.h"

#include "platform/Folders.h"
#include "platform/WindowChannel.h"
#include "util/CopyDataCommand.h"

namespace quarn::test {

FakeMainWindow::FakeMainWindow()
{
    m_server = std::make_unique<platform::WindowChannelServer>(
        QString::fromLatin1(kQuarnWindowTitle),
        [this](uint32_t message, uint64_t, uint64_t, const QByteArray &payload) {
            RECEIVED_MESSAGE received;
            received.message = message;
            uint64_t tag = 0;
            // Only WM_COPYDATA has its payload decoded; other messages keep an empty block.
            if (message == platform::WM_COPYDATA)
                platform::WindowChannel::DecodeCopyData(payload, &tag, &received.block);
            m_received.push_back(received);
            // The returned number is the sender's answer: 1 for UM_BRING_TO_FRONT, 0 for the rest.
            return uint64_t(message == platform::UM_BRING_TO_FRONT ? 1 : 0);
        });
}

FakeMainWindow::~FakeMainWindow() = default;

bool FakeMainWindow::Listen()
{
    return m_server->Listen(platform::WindowChannel::SocketPath(platform::Folders::RuntimeDir(),
                                                                QString::fromLatin1(kQuarnWindowClass)));
}

std::vector<QString> FakeMainWindow::Summary() const
{
    std::vector<QString> lines;
    for (const RECEIVED_MESSAGE &received : m_received) {
        if (received.message == platform::UM_BRING_TO_FRONT) {
            lines.push_back(QStringLiteral("front"));
            // A front message carries no command record, so it must not reach Decode.
            continue;
        }
        const COPYDATA_COMMAND record = COPYDATA_COMMAND::Decode(received.block);
        lines.push_back(QStringLiteral("%1/%2/%3")
                            .arg(record.dwCommand)
                            .arg(record.dwKind)
                            .arg(QString::fromUtf8(record.Text1())));
    }
    return lines;
}

} // namespace quarn::test
