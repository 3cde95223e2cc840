/*
 * Builds and parses the little-endian byte layout that both ends of the window channel use, and
 * looks up which user runs the peer of a socket. The multi-byte encoders append through AppendU32,
 * and the decoders read back through ReadU32, so byte order is settled in one place. Nothing here
 * keeps state or does socket input and output; callers move the bytes themselves.
 */
#include "platform/WindowChannel.h"

#include <sys/socket.h>

namespace platform {

QString WindowChannel::SocketPath(const QString &runtimeDir, const QString &windowClass)
{
    return runtimeDir + QLatin1Char('/') + windowClass + QStringLiteral(".sock");
}

bool WindowChannel::IsAcceptedMessage(uint32_t message)
{
    return message == WM_COPYDATA || message == UM_BRING_TO_FRONT;
}

uint32_t WindowChannel::ReadU32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    // Reading through unsigned char keeps a byte such as 0xFF from being sign-extended into the
    // higher bits. The bytes 4A 00 00 00 give 0x4A on a host of either byte order.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t WindowChannel::ReadU64(const char *p)
{
    return uint64_t(ReadU32(p)) | uint64_t(ReadU32(p + 4)) << 32;
}

void WindowChannel::AppendU32(QByteArray &out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(value >> (8 * i)));
}

void WindowChannel::AppendU64(QByteArray &out, uint64_t value)
{
    AppendU32(out, uint32_t(value));
    AppendU32(out, uint32_t(value >> 32));
}

QByteArray WindowChannel::EncodeGreeting(const QString &title)
{
    const QByteArray text = title.toUtf8();
    QByteArray out;
    AppendU32(out, uint32_t(text.size()));
    // The count is in UTF-8 bytes, not characters: a title of one "é" is sent with count 2.
    return out + text;
}

QByteArray WindowChannel::EncodeHeader(uint32_t message, uint64_t wParam, uint64_t lParam,
                                       uint32_t payloadSize)
{
    QByteArray out;
    out.reserve(int(kHeaderSize));
    AppendU32(out, message);
    AppendU64(out, wParam);
    AppendU64(out, lParam);
    AppendU32(out, payloadSize);
    return out;
}

// The caller must supply at least kHeaderSize (24) bytes, as no length is checked here. The fields
// start at offsets 0, 4, 12 and 20.
void WindowChannel::DecodeHeader(const char *header, uint32_t *message, uint64_t *wParam, uint64_t *lParam,
                                 uint32_t *payloadSize)
{
    *message = ReadU32(header);
    *wParam = ReadU64(header + 4);
    *lParam = ReadU64(header + 12);
    *payloadSize = ReadU32(header + 20);
}

QByteArray WindowChannel::EncodeAnswer(uint64_t result)
{
    QByteArray out;
    AppendU64(out, result);
    return out;
}

QByteArray WindowChannel::EncodeCopyData(uint64_t tag, const QByteArray &data)
{
    QByteArray out;
    out.reserve(int(kCopyDataTagSize) + data.size());
    AppendU64(out, tag);
    return out + data;
}

bool WindowChannel::DecodeCopyData(const QByteArray &payload, uint64_t *tag, QByteArray *data)
{
    // A payload of exactly 8 bytes is valid and yields empty data. On failure the outputs stay
    // untouched.
    if (size_t(payload.size()) < kCopyDataTagSize)
        return false;
    *tag = ReadU64(payload.constData());
    *data = payload.mid(int(kCopyDataTagSize));
    return true;
}

bool WindowChannel::PeerUid(int fd, uid_t *uid)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    *uid = credentials.uid;
    return true;
}

} // namespace platform
