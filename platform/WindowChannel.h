#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace platform {

// The window messages that cross processes keep their Windows numbers.
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t UM_BRING_TO_FRONT = WM_USER + 104;

// The cross-process window channel: a window that other processes must find
// listens on the Unix stream socket "<runtime folder>/<window class>.sock".
//   greeting (receiver -> sender): u32 byte count, the window title in UTF-8
//   message  (sender -> receiver): u32 message, u64 wParam, u64 lParam,
//                                  u32 payload byte count, payload
//   answer   (receiver -> sender): u64 result, once the handler has run
// All numbers little-endian. WM_COPYDATA carries the u64 copy-data tag and then
// the data block as its payload. Both ends check that the peer runs as the same
// user.
class WindowChannel
{
public:
    static constexpr size_t kHeaderSize = 4 + 8 + 8 + 4;
    static constexpr uint32_t kMaxPayload = 64 * 1024;
    static constexpr uint32_t kMaxGreeting = 4096;
    static constexpr size_t kCopyDataTagSize = 8;

    // "<runtimeDir>/<windowClass>.sock".
    static QString SocketPath(const QString &runtimeDir, const QString &windowClass);

    // Only these may come from another process.
    static bool IsAcceptedMessage(uint32_t message);

    static QByteArray EncodeGreeting(const QString &title);
    static QByteArray EncodeHeader(uint32_t message, uint64_t wParam, uint64_t lParam, uint32_t payloadSize);
    static void DecodeHeader(const char *header, uint32_t *message, uint64_t *wParam, uint64_t *lParam,
                             uint32_t *payloadSize);
    static QByteArray EncodeAnswer(uint64_t result);

    // The copy-data payload: the tag, then the data.
    static QByteArray EncodeCopyData(uint64_t tag, const QByteArray &data);
    // False when the payload is too short to hold a tag.
    static bool DecodeCopyData(const QByteArray &payload, uint64_t *tag, QByteArray *data);

    // The user id of the process at the other end of a connected Unix socket.
    static bool PeerUid(int fd, uid_t *uid);

    static uint32_t ReadU32(const char *p);
    static uint64_t ReadU64(const char *p);
    static void AppendU32(QByteArray &out, uint32_t value);
    static void AppendU64(QByteArray &out, uint64_t value);
};

} // namespace platform
