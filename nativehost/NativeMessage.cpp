/*
 * Moves length-prefixed frames between file descriptors and byte arrays. Read rests on ReadUpTo,
 * which joins short reads, so that a count lower than asked can only mean the stream ended; from
 * that it tells no input from a cut frame. ReplyFrame builds the bytes of an answer and Write
 * sends them, and no state is kept between calls.
 */
#include "nativehost/NativeMessage.h"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {
// The count of bytes read before the stream ended; -1 on a read error.
qsizetype ReadUpTo(int fd, char *buffer, qsizetype count)
{
    qsizetype done = 0;
    while (done < count) {
        // A pipe may hand over fewer bytes than asked, so the loop goes on until the count is
        // full, the stream ends or an error comes.
        const ssize_t got = ::read(fd, buffer + done, size_t(count - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}
} // namespace

NATIVE_MESSAGE::ReadResult NATIVE_MESSAGE::Read(int fd, QByteArray *bytes)
{
    bytes->clear();
    unsigned char header[4] = {};
    const qsizetype headerBytes = ReadUpTo(fd, reinterpret_cast<char *>(header), 4);
    if (headerBytes < 0)
        return ReadResult::Failed;
    if (headerBytes == 0)
        return ReadResult::NoInput;
    if (headerBytes < 4)
        return ReadResult::Truncated;
    // Each byte is widened before the shift, because a high byte of 80 or more shifted by 24 would
    // not fit a signed int. Bytes 06 01 00 00 give 262.
    const uint32_t count = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16
        | uint32_t(header[3]) << 24;
    // Exactly kMaxBytes is still accepted.
    if (count > kMaxBytes)
        return ReadResult::TooLarge;
    // Grown as bytes arrive, so a count that the stream does not back costs
    // only what was really sent.
    constexpr qsizetype kStep = 64 * 1024;
    while (bytes->size() < qsizetype(count)) {
        const qsizetype want = std::min<qsizetype>(kStep, qsizetype(count) - bytes->size());
        const qsizetype before = bytes->size();
        bytes->resize(before + want);
        // The address is taken after the resize, which may have moved the buffer.
        const qsizetype got = ReadUpTo(fd, bytes->data() + before, want);
        if (got < 0) {
            bytes->clear();
            return ReadResult::Failed;
        }
        if (got < want) {
            bytes->clear();
            return ReadResult::Truncated;
        }
    }
    return ReadResult::Message;
}

QByteArray NATIVE_MESSAGE::ReplyFrame(const QString &word)
{
    // The count is taken from the dumped text, so it covers the quotes and any escapes.
    const std::string json = nlohmann::json(word.toStdString()).dump();
    const auto count = uint32_t(json.size());
    QByteArray frame;
    frame.append(char(count & 0xFF));
    frame.append(char(count >> 8 & 0xFF));
    frame.append(char(count >> 16 & 0xFF));
    frame.append(char(count >> 24 & 0xFF));
    frame.append(json.data(), qsizetype(json.size()));
    return frame;
}

bool NATIVE_MESSAGE::Write(int fd, const QByteArray &frame)
{
    qsizetype done = 0;
    while (done < frame.size()) {
        const ssize_t put = ::write(fd, frame.constData() + done, size_t(frame.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        // Zero counts as failure as well: going on without progress could loop for ever.
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}
