#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Interprets an HTTP response header one line at a time (lines without their
// CR LF) and maps it to a protocol result code. It owns no socket, so the
// HTTP client feeds it from the wire and the fuzz target from memory.
//
// Status line: the three-digit code after the version word decides. Interim
// answers (1xx) are skipped with their own header lines; 200-206 and the
// redirects 301-303, 307 and 308 are accepted; the other codes map to their
// failure codes. Header lines of an accepted answer: Content-Range makes the
// answer resumable, Content-Length (base 10) gives the length, chunked transfer
// coding gives PROTO_CHUNKED, a Content-Disposition file name after 200/206 gives
// PROTO_SERVER_FILENAME, a Location after a redirect gives PROTO_REDIRECT and
// ends the header at once. A redirect whose header ends without a Location is
// PROTO_UNSUPPORTED_STATUS: its body is not the file.
class CHTTPHeaderReader
{
public:
    enum class Step { More, Done };

    // Feeds the next line; the empty line that ends the header too. Done:
    // Result() is final and no further line is to be read.
    Step Feed(const QByteArray &line);
    // The connection closed or timed out before Done: the result is a failure,
    // also after an accepted status line.
    void Finish();

    int Result() const { return m_result; }
    bool LengthKnown() const { return m_lengthKnown; }
    bool Resumable() const { return m_resumable; }
    uint64_t Length() const { return m_length; }
    bool HasLength() const { return m_hasLength; }
    const QString &Location() const { return m_location; }
    const QString &ServerFileName() const { return m_serverFileName; }
    // The final status code (0 before one was read) and the Content-Range value.
    int Status() const { return m_status; }
    const QByteArray &ContentRange() const { return m_contentRange; }

    // Result code for a final status (by platform::HttpWire's status map):
    // PROTO_OK when the data follows or a redirect is still to be read, else the
    // failure. redirectsFollowed: the caller's layer follows redirects itself,
    // so a redirect that reaches it is PROTO_UNSUPPORTED_STATUS.
    static int MapStatus(int status, bool redirectsFollowed = false);
    // Content-Length value: decimal digits only, at most INT64_MAX.
    static bool ParseLength(const QByteArray &value, uint64_t &length);
    // The file-name parameter of a Content-Disposition value, empty when none.
    static QString DispositionFileName(const QByteArray &value);
    // A Content-Range value "bytes <first>-<last>/<total or *>" (decimal, first
    // not after last); false for anything else, "bytes */<total>" included.
    static bool ParseContentRange(const QByteArray &value, uint64_t &first, uint64_t &last);
    // Whether an answer carries exactly the data of a request for start..end
    // (end 0: to the end of the file): a 206 whose range begins at start and,
    // when an end was asked, does not run past it. HTTP and HTTPS both check a
    // reopen at an offset with it, so no byte is ever written at the wrong place.
    static bool AnswersRange(int status, const QByteArray &contentRange, uint64_t start, uint64_t end);

private:
    Step Status(const QByteArray &line);
    Step Header(const QByteArray &line);

    enum class Phase { Status, Interim, Header, Done };
    Phase m_phase = Phase::Status;
    int m_status = 0;
    int m_result = 0;
    bool m_lengthKnown = true;
    bool m_resumable = false;
    bool m_hasLength = false;
    uint64_t m_length = 0;
    QString m_location;
    QString m_serverFileName;
    QByteArray m_contentRange;
};
