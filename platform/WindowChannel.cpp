#include "platform/WindowChannel.h"

#include <sys/socket.h>

namespace platform {

QString WindowChannel::SocketPath(const QString &runtimeDir, const QString &windowClass)
{
    return runtimeDir + QLatin1Char('/') + windowClass + QStringLiteral(".sock");
}

bool WindowChannel::IsAcceptedMessage(quint32 message)
{
    return message == WM_COPYDATA || message == UM_BRING_TO_FRONT;
}

quint32 WindowChannel::ReadU32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

quint64 WindowChannel::ReadU64(const char *p)
{
    return quint64(ReadU32(p)) | quint64(ReadU32(p + 4)) << 32;
}

void WindowChannel::AppendU32(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(value >> (8 * i)));
}

void WindowChannel::AppendU64(QByteArray &out, quint64 value)
{
    AppendU32(out, quint32(value));
    AppendU32(out, quint32(value >> 32));
}

QByteArray WindowChannel::EncodeGreeting(const QString &title)
{
    const QByteArray text = title.toUtf8();
    QByteArray out;
    AppendU32(out, quint32(text.size()));
    return out + text;
}

QByteArray WindowChannel::EncodeHeader(quint32 message, quint64 wParam, quint64 lParam, quint32 payloadSize)
{
    QByteArray out;
    out.reserve(int(kHeaderSize));
    AppendU32(out, message);
    AppendU64(out, wParam);
    AppendU64(out, lParam);
    AppendU32(out, payloadSize);
    return out;
}

void WindowChannel::DecodeHeader(const char *header, quint32 *message, quint64 *wParam, quint64 *lParam,
                                 quint32 *payloadSize)
{
    *message = ReadU32(header);
    *wParam = ReadU64(header + 4);
    *lParam = ReadU64(header + 12);
    *payloadSize = ReadU32(header + 20);
}

QByteArray WindowChannel::EncodeAnswer(quint64 result)
{
    QByteArray out;
    AppendU64(out, result);
    return out;
}

QByteArray WindowChannel::EncodeCopyData(quint64 tag, const QByteArray &data)
{
    QByteArray out;
    out.reserve(int(kCopyDataTagSize) + data.size());
    AppendU64(out, tag);
    return out + data;
}

bool WindowChannel::DecodeCopyData(const QByteArray &payload, quint64 *tag, QByteArray *data)
{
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
