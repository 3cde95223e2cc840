#pragma once

#include "engine/net/HTTPHeaderReader.h"

#include <QByteArray>
#include <cstdint>

class CTCPSocket;

// Reads an HTTP/1.1 answer from a CTCPSocket by the rules of platform::HttpWire:
// header lines into a CHTTPHeaderReader, chunk-size lines and chunk data. The
// HTTP client and the page fetcher both read through it, so the two take the
// same bytes the same way.
//
// Limits: a header line up to 64 KiB and a header up to the caller's limit
// (longer fails, nothing is cut); a chunk-size line is read to its end, its
// first 1 KiB kept (extensions past that are dropped unread). Every wait is
// bounded by the time-out given in seconds (at least 1 s for the CR LF after
// chunk data); the whole header block has that time-out as its deadline, so a
// server that sends it a byte at a time cannot keep a connection opening.
class CHTTPSocketReader
{
public:
    static constexpr qsizetype kMaxHeaderLine = 64 * 1024;

    enum class Head {
        Done,    // the reader has its result
        Closed,  // the connection ended or timed out first; the reader was finished
        TooLong, // a line or the header passed its limit
    };

    explicit CHTTPSocketReader(CTCPSocket &socket)
        : m_socket(socket)
    {
    }

    // Feeds header lines, without their line ends, to reader up to its Done,
    // all within timeout seconds. text, when given, receives each line with CR LF.
    Head ReadHeader(CHTTPHeaderReader &reader, int timeout, qsizetype maxHeader, QByteArray *text = nullptr);
    // The size of the next chunk from its size line.
    bool ReadChunkSize(uint64_t &size, int timeout);
    // size bytes of chunk data, then the CR LF that ends the chunk.
    bool ReadChunkData(char *buffer, uint64_t size, int timeout);

private:
    enum class LineRead { Line, Failed, TooLong };
    // deadlineMs: on the steady clock, in milliseconds since its epoch.
    LineRead ReadLine(QByteArray &line, int64_t deadlineMs);

    CTCPSocket &m_socket;
};
