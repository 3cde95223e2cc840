/*
 * Takes the header of an answer line by line and settles on the PROTO_ code it stands for. Feed
 * passes a line on by phase: Status judges the status line and waits for another one after an
 * interim answer, then Header gathers fields until the empty line or until one field decides the
 * outcome. Step::Done tells the caller that the result stands, and Finish turns a header that
 * never got there into a failure. The values gathered on the way stay in the members for the
 * caller to pick up.
 */
#include "engine/net/HTTPHeaderReader.h"

#include "engine/net/GenericProtocol.h"
#include "platform/HttpWire.h"
#include "util/TextConversion.h"

#include <limits>

using platform::HttpWire;

int CHTTPHeaderReader::MapStatus(int status, bool redirectsFollowed)
{
    switch (HttpWire::ClassifyStatus(status, redirectsFollowed)) {
    case HttpWire::Status::Accepted:
    case HttpWire::Status::Redirect:
        // PROTO_OK means no more than "read on": for a redirect, Header still has to find the
        // Location and sets the final code itself.
        return PROTO_OK;
    case HttpWire::Status::Unsupported:
        return PROTO_UNSUPPORTED_STATUS;
    case HttpWire::Status::AuthRequired:
        return PROTO_AUTH_REQUIRED;
    case HttpWire::Status::NotFound:
        return PROTO_NOT_FOUND;
    case HttpWire::Status::ProxyAuthRequired:
        return PROTO_PROXY_AUTH_REQUIRED;
    case HttpWire::Status::ClientError:
        return PROTO_CLIENT_ERROR;
    case HttpWire::Status::ServerError:
        return PROTO_SERVER_ERROR;
    case HttpWire::Status::Interim: // never a final answer
    case HttpWire::Status::Failed:
        break;
    }
    return PROTO_FAILED;
}

bool CHTTPHeaderReader::ParseLength(const QByteArray &value, uint64_t &length)
{
    // Nineteen digits cannot overflow 64 bits, so the signed limit can be checked after the loop:
    // 9223372036854775807 passes, 9223372036854775808 does not. A sign, a blank or a list of
    // lengths fails at its first non-digit.
    if (value.isEmpty() || value.size() > 19)
        return false;
    uint64_t parsed = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return false;
        parsed = parsed * 10 + uint64_t(c - '0');
    }
    if (parsed > uint64_t(std::numeric_limits<int64_t>::max()))
        return false;
    length = parsed;
    return true;
}

QString CHTTPHeaderReader::DispositionFileName(const QByteArray &value)
{
    // The search runs on a lower-case copy but the name is cut from the original, so its case
    // survives: FileName="A b.txt" gives A b.txt. The 9 below is the length of "filename=".
    const qsizetype at = value.toLower().indexOf("filename=");
    if (at < 0)
        return {};
    QByteArray name = value.mid(at + 9);
    if (name.startsWith('"')) {
        const qsizetype end = name.indexOf('"', 1);
        // Without a closing quote the rest of the value is the name. Inside quotes a semicolon
        // belongs to the name; without them it ends it.
        name = end < 0 ? name.mid(1) : name.mid(1, end - 1);
    } else {
        const qsizetype end = name.indexOf(';');
        if (end >= 0)
            name.truncate(end);
    }
    name.replace('"', QByteArray());
    QString text;
    ConvertUTF8ToWide(name.constData(), int(name.size()), text);
    return text.trimmed();
}

bool CHTTPHeaderReader::ParseContentRange(const QByteArray &value, uint64_t &first, uint64_t &last)
{
    const QByteArray text = value.trimmed();
    if (text.size() < 6 || text.left(6).toLower() != "bytes ")
        return false;
    const QByteArray rangeText = text.mid(6).trimmed();
    const qsizetype dash = rangeText.indexOf('-');
    const qsizetype slash = rangeText.indexOf('/');
    if (dash <= 0 || slash <= dash + 1)
        return false;
    uint64_t from = 0;
    uint64_t to = 0;
    if (!ParseLength(rangeText.left(dash), from)
        || !ParseLength(rangeText.mid(dash + 1, slash - dash - 1), to) || from > to)
        return false;
    const QByteArray total = rangeText.mid(slash + 1);
    uint64_t size = 0;
    // "*" stands for a size the server does not know. Otherwise the last byte, counted from 0,
    // must lie below the size: "0-99/100" passes, "0-100/100" does not.
    if (total != "*" && (!ParseLength(total, size) || to >= size))
        return false;
    first = from;
    last = to;
    return true;
}

bool CHTTPHeaderReader::AnswersRange(int status, const QByteArray &contentRange, uint64_t start, uint64_t end)
{
    uint64_t first = 0;
    uint64_t last = 0;
    // The server may send less than was asked for but not more: for start 100 and end 199, a range
    // of 100-149 passes and 100-250 does not. An end of 0 sets no limit.
    return status == 206 && ParseContentRange(contentRange, first, last) && first == start
        && (end == 0 || last <= end);
}

CHTTPHeaderReader::Step CHTTPHeaderReader::Feed(const QByteArray &line)
{
    switch (m_phase) {
    case Phase::Status:
        return Status(line);
    case Phase::Interim:
        // An interim answer's own header ends with an empty line; a status line
        // that follows at once is taken too.
        if (line.isEmpty())
            m_phase = Phase::Status;
        else if (HttpWire::StatusCode(line) >= 0)
            return Status(line);
        return Step::More;
    case Phase::Header:
        return Header(line);
    case Phase::Done:
        break;
    }
    // Lines fed after the end change nothing.
    return Step::Done;
}

CHTTPHeaderReader::Step CHTTPHeaderReader::Status(const QByteArray &line)
{
    if (line.isEmpty() && m_status != 0)
        return Step::More; // the blank line after an interim answer
    const int status = HttpWire::StatusCode(line);
    if (status >= 100 && status <= 199) {
        m_status = status;
        m_phase = Phase::Interim;
        return Step::More;
    }
    m_status = status;
    m_result = status < 0 ? PROTO_FAILED : MapStatus(status);
    // An error is final at its status line, and none of its header fields are read.
    if (m_result != PROTO_OK) {
        m_phase = Phase::Done;
        return Step::Done;
    }
    m_phase = Phase::Header;
    return Step::More;
}

CHTTPHeaderReader::Step CHTTPHeaderReader::Header(const QByteArray &line)
{
    if (line.isEmpty()) {
        if (HttpWire::IsRedirect(m_status))
            m_result = PROTO_UNSUPPORTED_STATUS; // no Location came: nothing to follow
        m_phase = Phase::Done;
        return Step::Done;
    }
    if (line.contains('\0')) {
        // No field may carry a NUL; a value cut at it would read as another one.
        m_result = PROTO_FAILED;
        m_phase = Phase::Done;
        return Step::Done;
    }
    const qsizetype colon = line.indexOf(':');
    // A line without a field name is passed over and does not fail the answer.
    if (colon <= 0)
        return Step::More;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();

    if (name == "content-range") {
        m_resumable = true;
        // Kept as text, because the reader does not know the offset asked for; the caller compares
        // the two through AnswersRange.
        m_contentRange = value;
    } else if (name == "content-length") {
        if (!ParseLength(value, m_length)) {
            // A length the client cannot trust would size the file wrongly.
            m_result = PROTO_FAILED;
            m_phase = Phase::Done;
            return Step::Done;
        }
        m_hasLength = true;
    } else if (name == "transfer-encoding") {
        if (value.toLower().contains("chunked")) {
            // Noted apart from the code, as a Content-Disposition further down replaces
            // PROTO_CHUNKED with PROTO_SERVER_FILENAME.
            m_lengthKnown = false;
            m_result = PROTO_CHUNKED;
        }
    } else if (name == "content-disposition") {
        if (m_status == 200 || m_status == 206) {
            const QString fileName = DispositionFileName(value);
            if (!fileName.isEmpty()) {
                m_serverFileName = fileName;
                m_result = PROTO_SERVER_FILENAME;
            }
        }
    } else if (name == "location") {
        // Location counts only with a redirect status, and it ends the reading at once: the fields
        // after it have no bearing on where to go next. An empty one is ignored, so the empty line
        // then reports the redirect as unsupported.
        if (HttpWire::IsRedirect(m_status) && !value.isEmpty()) {
            ConvertUTF8ToWide(value.constData(), int(value.size()), m_location);
            m_result = PROTO_REDIRECT;
            m_phase = Phase::Done;
            return Step::Done;
        }
    }
    return Step::More;
}

void CHTTPHeaderReader::Finish()
{
    // No final status, or a header that broke off: what follows on the socket
    // cannot be trusted to be the body.
    if (m_phase != Phase::Done)
        m_result = PROTO_FAILED;
    m_phase = Phase::Done;
}
