/*
 * Takes the header and chunk framing of an answer off the socket and leaves their meaning to
 * CHTTPHeaderReader and HttpWire. ReadHeader gathers lines through ReadLine until the reader
 * reports Done; a chunked body is then read by ReadChunkSize and ReadChunkData in turn, which on
 * success stop right behind a line feed. Nothing is held back here between calls, so they must
 * follow the order of the bytes on the wire.
 */
#include "engine/net/HTTPSocketReader.h"

#include "engine/net/TCPSocket.h"
#include "platform/HttpWire.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr uint64_t kPiece = 4096;
constexpr size_t kChunkSizeLine = 1024;

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Single bytes are cheap because the socket serves them from its receive buffer. With 2500 ms left
// the wait is 3 s, so a silent peer can overrun the deadline, but by less than a second.
CHTTPSocketReader::LineRead CHTTPSocketReader::ReadLine(QByteArray &line, int64_t deadlineMs)
{
    line.clear();
    for (;;) {
        // The socket waits in whole seconds: what is left, rounded up.
        const int64_t left = deadlineMs - NowMs();
        char byte = 0;
        if (left <= 0 || !m_socket.ReceiveExact(&byte, 1, int((left + 999) / 1000)))
            return LineRead::Failed;
        if (byte == '\n') {
            if (line.endsWith('\r'))
                line.chop(1);
            return LineRead::Line;
        }
        // A CR counts towards the limit until the line feed removes it.
        if (line.size() >= kMaxHeaderLine)
            return LineRead::TooLong;
        line.append(byte);
    }
}

CHTTPSocketReader::Head CHTTPSocketReader::ReadHeader(CHTTPHeaderReader &reader, int timeout,
                                                      qsizetype maxHeader, QByteArray *text)
{
    QByteArray line;
    qsizetype total = 0;
    const int64_t deadlineMs = NowMs() + int64_t(std::max(timeout, 1)) * 1000;
    for (;;) {
        const LineRead read = ReadLine(line, deadlineMs);
        if (read == LineRead::TooLong)
            return Head::TooLong;
        if (read == LineRead::Failed) {
            reader.Finish();
            return Head::Closed;
        }
        // The line end counts as two bytes even when it was a bare LF: 9 bytes of text add 11.
        total += line.size() + 2;
        if (total > maxHeader)
            return Head::TooLong;
        if (text != nullptr)
            *text += line + "\r\n";
        if (reader.Feed(line) == CHTTPHeaderReader::Step::Done)
            return Head::Done;
    }
}

bool CHTTPSocketReader::ReadChunkSize(uint64_t &size, int timeout)
{
    char line[kChunkSizeLine];
    size_t stored = ReadSocketLine(m_socket, line, sizeof line, timeout);
    if (stored == 0)
        return false;
    while (stored > 0 && (line[stored - 1] == '\n' || line[stored - 1] == '\r'))
        --stored;
    uint64_t value = 0;
    if (!platform::HttpWire::ParseChunkSize(QByteArray(line, qsizetype(stored)), value))
        return false;
    size = value;
    return true;
}

bool CHTTPSocketReader::ReadChunkData(char *buffer, uint64_t size, int timeout)
{
    // 10000 bytes are taken as 4096, 4096 and 1808. The time-out bounds single waits, not the
    // whole chunk.
    for (uint64_t done = 0; done < size;) {
        const uint64_t piece = std::min(kPiece, size - done);
        if (!m_socket.ReceiveExact(buffer + done, size_t(piece), timeout))
            return false;
        done += piece;
    }
    // The CR LF after the data; with a time-out, so a silent server cannot hold
    // the reading thread for ever.
    char end[16];
    const size_t stored = ReadSocketLine(m_socket, end, sizeof end, std::max(timeout, 1));
    // Text before the line end means that the announced size and the data disagree.
    return stored != 0 && QByteArray(end, qsizetype(stored)).trimmed().isEmpty();
}
