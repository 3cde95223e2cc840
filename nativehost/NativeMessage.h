#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The browsers' native-messaging frame on standard input and output: a u32 byte
// count, least significant byte first, then exactly that many bytes, untranslated.
struct NATIVE_MESSAGE
{
    // A request is one JSON string naming at most a batch of links; anything
    // larger is refused before a byte of it is stored.
    static constexpr uint32_t kMaxBytes = 64u * 1024u * 1024u;

    enum class ReadResult {
        Message,   // *bytes holds the whole frame (possibly empty)
        NoInput,   // the stream ended before the count
        Truncated, // the stream ended inside the count or the bytes
        TooLarge,  // the count is over kMaxBytes; nothing more was read
        Failed,    // a read error
    };

    // Reads one frame from fd; never reads past it.
    static ReadResult Read(int fd, QByteArray *bytes);

    // The frame of a reply word: its count, then the word as a JSON string with
    // its quotes ("pong" gives 06 00 00 00 "pong").
    static QByteArray ReplyFrame(const QString &word);
    // Writes the whole frame; false when fd would not take it.
    static bool Write(int fd, const QByteArray &frame);
};
