/*
 * Turns header lines into a result code and checks the values a download would take from them,
 * without a server or socket. Most tests pass a whole header to Read, which feeds a fresh
 * CHTTPHeaderReader line by line until it reports Done, or finishes it when the lines run out; the
 * test then queries the returned reader. MapStatus and AnswersRange are static and are checked
 * from tables without feeding any lines. The redirect test calls Feed itself because it must see
 * the step returned for each line. No state passes from one test to another.
 */
#include "engine/net/GenericProtocol.h"
#include "engine/net/HTTPHeaderReader.h"

#include <QByteArrayList>
#include <gtest/gtest.h>

namespace {

// Feeds the lines as the client would, the empty line that ends a header included
// when given; a header that stops early is finished as a closed connection.
CHTTPHeaderReader Read(const QByteArrayList &lines)
{
    CHTTPHeaderReader reader;
    for (const QByteArray &line : lines) {
        // Returning here leaves the remaining lines unfed and skips Finish, so Finish is reached
        // only by a header that never reported Done.
        if (reader.Feed(line) == CHTTPHeaderReader::Step::Done)
            return reader;
    }
    reader.Finish();
    return reader;
}

} // namespace

TEST(HTTPHeaderReader, StatusCodesMapByFamily)
{
    // A family has no single result: 400 and 403 give PROTO_CLIENT_ERROR, but 401, 404 and 407
    // have codes of their own, and 429 and 509 end as PROTO_FAILED.
    const struct
    {
        const char *line;
        int result;
    } cases[] = {
        {"HTTP/1.1 200 OK", PROTO_OK},
        {"HTTP/1.1 201 Created", PROTO_OK},
        {"HTTP/1.1 204 No Content", PROTO_OK},
        {"HTTP/1.0 206 Partial Content", PROTO_OK},
        {"HTTP/1.1 300 Multiple Choices", PROTO_UNSUPPORTED_STATUS},
        {"HTTP/1.1 304 Not Modified", PROTO_UNSUPPORTED_STATUS},
        {"HTTP/1.1 306", PROTO_UNSUPPORTED_STATUS},
        // A redirect whose header ends without a Location has nothing to follow.
        {"HTTP/1.1 302 Found", PROTO_UNSUPPORTED_STATUS},
        {"HTTP/1.1 307 Temporary Redirect", PROTO_UNSUPPORTED_STATUS},
        {"HTTP/1.1 308 Permanent Redirect", PROTO_UNSUPPORTED_STATUS},
        {"HTTP/1.1 400 Bad Request", PROTO_CLIENT_ERROR},
        {"HTTP/1.1 403 Forbidden", PROTO_CLIENT_ERROR},
        {"HTTP/1.1 416 Range Not Satisfiable", PROTO_CLIENT_ERROR},
        {"HTTP/1.1 417 Expectation Failed", PROTO_CLIENT_ERROR},
        {"HTTP/1.1 401 Unauthorized", PROTO_AUTH_REQUIRED},
        {"HTTP/1.1 404 Not Found", PROTO_NOT_FOUND},
        {"HTTP/1.1 407 Proxy Authentication Required", PROTO_PROXY_AUTH_REQUIRED},
        {"HTTP/1.1 500 Internal Server Error", PROTO_SERVER_ERROR},
        {"HTTP/1.1 503 Service Unavailable", PROTO_SERVER_ERROR},
        {"HTTP/1.1 505 HTTP Version Not Supported", PROTO_SERVER_ERROR},
        {"HTTP/1.1 429 Too Many Requests", PROTO_FAILED},
        {"HTTP/1.1 509 Bandwidth Limit Exceeded", PROTO_FAILED},
        // The code alone decides, not digits elsewhere in the line.
        {"HTTP/1.1 500 Failed at 2024-01-01", PROTO_SERVER_ERROR},
        {"HTTP/1.1 404 see /200", PROTO_NOT_FOUND},
        {"garbage 200", PROTO_FAILED},
        {"HTTP/1.1 2000 OK", PROTO_FAILED},
        {"HTTP/1.1", PROTO_FAILED},
        {"Location: http://h/200", PROTO_FAILED},
    };
    for (const auto &c : cases) {
        // The same valid length and closing empty line follow each status line, so the failure of
        // "garbage 200" comes from its first line and not from a header cut short.
        const CHTTPHeaderReader reader = Read({c.line, "Content-Length: 1", ""});
        EXPECT_EQ(reader.Result(), c.result) << c.line;
    }
    // Behind a layer that follows redirects itself, a redirect that arrives is
    // one it could not follow; the rest of the map is the same.
    for (int status : {301, 302, 303, 307, 308}) {
        // With false, PROTO_OK is not yet the answer for a redirect: the reader still waits for a
        // Location and ends with PROTO_REDIRECT or, without one, PROTO_UNSUPPORTED_STATUS.
        EXPECT_EQ(CHTTPHeaderReader::MapStatus(status, false), PROTO_OK) << status;
        EXPECT_EQ(CHTTPHeaderReader::MapStatus(status, true), PROTO_UNSUPPORTED_STATUS) << status;
    }
    // The flag may change nothing but the five redirects above. 304 is in the list because it is a
    // 3xx status with nothing to follow, and 150 and 600 because they lie outside the final
    // families.
    for (int status : {150, 200, 206, 304, 401, 404, 407, 416, 503, 600})
        EXPECT_EQ(CHTTPHeaderReader::MapStatus(status, true), CHTTPHeaderReader::MapStatus(status, false))
            << status;
    EXPECT_EQ(CHTTPHeaderReader::MapStatus(150), PROTO_FAILED) << "an interim status is never final";
}

TEST(HTTPHeaderReader, HeaderFieldsSetTheOutValues)
{
    // Field names match in either case and blanks around a value are dropped. Bytes 10 to 19
    // inclusive make 10, so both fields agree on the length, and the total above 32 bits must not
    // disturb it.
    const CHTTPHeaderReader ranged =
        Read({"HTTP/1.1 206 Partial Content", "content-range: bytes 10-19/5000000000",
              "CONTENT-LENGTH:   10  ", ""});
    EXPECT_EQ(ranged.Result(), PROTO_OK);
    EXPECT_TRUE(ranged.Resumable());
    EXPECT_TRUE(ranged.LengthKnown());
    EXPECT_EQ(ranged.Length(), 10u);

    const CHTTPHeaderReader chunked = Read({"HTTP/1.1 200 OK", "Transfer-Encoding: chunked", ""});
    EXPECT_EQ(chunked.Result(), PROTO_CHUNKED);
    EXPECT_FALSE(chunked.LengthKnown());
    EXPECT_FALSE(chunked.Resumable());
    EXPECT_FALSE(chunked.HasLength());

    // The value is 5 GiB plus 9 bytes; kept in 32 bits it would come out as 1073741833.
    const CHTTPHeaderReader big = Read({"HTTP/1.1 200 OK", "Content-Length: 5368709129", ""});
    EXPECT_EQ(big.Length(), 5368709129u) << "no 32-bit cut";
}

TEST(HTTPHeaderReader, ContentLengthIsDecimalAndRefusedWhenBad)
{
    // Read as octal, 0755 would give 493.
    EXPECT_EQ(Read({"HTTP/1.1 200 OK", "Content-Length: 0755", ""}).Length(), 755u) << "not octal";
    EXPECT_EQ(Read({"HTTP/1.1 200 OK", "Content-Length: 0", ""}).Result(), PROTO_OK);
    // One bad length fails the answer in spite of its 200 status. The last value is 2^63, one more
    // than a signed 64-bit number can hold, so it is refused although it would fit an unsigned
    // one.
    for (const char *bad : {"-5", "0x10", "12abc", "", "+3", "99999999999999999999", "9223372036854775808"}) {
        // With the empty value the line is still "Content-Length: " and not an empty line, so it
        // is read as a field and does not end the header.
        const CHTTPHeaderReader reader = Read({"HTTP/1.1 200 OK", QByteArray("Content-Length: ") + bad, ""});
        EXPECT_EQ(reader.Result(), PROTO_FAILED) << bad;
    }
}

TEST(HTTPHeaderReader, FileNameOnlyFromContentDispositionAfter200Or206)
{
    // A quoted name keeps its blank and ends at the closing quote, so the size parameter stays out
    // of it. The length is still read although the result is no longer PROTO_OK.
    const CHTTPHeaderReader named =
        Read({"HTTP/1.1 200 OK", "Content-Disposition: attachment; filename=\"my file.zip\"; size=3",
              "Content-Length: 3", ""});
    EXPECT_EQ(named.Result(), PROTO_SERVER_FILENAME);
    EXPECT_EQ(named.ServerFileName(), "my file.zip");
    EXPECT_EQ(named.Length(), 3u);

    // Without quotes the name ends at the semicolon and loses the blank before it. The parameter
    // name matches in either case, and inline serves as well as attachment.
    EXPECT_EQ(Read({"HTTP/1.1 206 Partial", "Content-Disposition: inline; FILENAME=plain.bin ; x=y", ""})
                  .ServerFileName(),
              "plain.bin");
    EXPECT_EQ(Read({"HTTP/1.1 201 Created", "Content-Disposition: attachment; filename=\"a.zip\"", ""})
                  .Result(),
              PROTO_OK);
    // The text filename= counts in Content-Disposition alone; in other fields it must not name the
    // file.
    EXPECT_EQ(Read({"HTTP/1.1 200 OK", "Link: </x>; filename=evil.exe", "Set-Cookie: filename=evil", ""})
                  .Result(),
              PROTO_OK);

    // The last value set wins.
    EXPECT_EQ(Read({"HTTP/1.1 200 OK", "Content-Disposition: attachment; filename=a.zip",
                    "Transfer-Encoding: chunked", ""})
                  .Result(),
              PROTO_CHUNKED);
    // Result holds one code at a time, so swapping the two fields swaps the outcome.
    EXPECT_EQ(Read({"HTTP/1.1 200 OK", "Transfer-Encoding: chunked",
                    "Content-Disposition: attachment; filename=a.zip", ""})
                  .Result(),
              PROTO_SERVER_FILENAME);
}

TEST(HTTPHeaderReader, RedirectsStopAtTheirLocation)
{
    for (const char *status : {"HTTP/1.1 301 Moved", "HTTP/1.1 302 Found", "HTTP/1.1 303 See Other",
                               "HTTP/1.1 307 Temporary Redirect", "HTTP/1.1 308 Permanent Redirect"}) {
        CHTTPHeaderReader reader;
        // The status line alone cannot settle a redirect, since only a later Location makes it one
        // that can be followed.
        EXPECT_EQ(reader.Feed(status), CHTTPHeaderReader::Step::More);
        // Done comes before the empty line. The blanks at the end are trimmed, while the one
        // inside the file name stays.
        EXPECT_EQ(reader.Feed("Location: http://other.test/file name.zip  "), CHTTPHeaderReader::Step::Done)
            << "later lines stay unread";
        EXPECT_EQ(reader.Result(), PROTO_REDIRECT) << status;
        EXPECT_EQ(reader.Location(), "http://other.test/file name.zip");
    }
    // A Location counts only after a redirect status.
    EXPECT_EQ(Read({"HTTP/1.1 200 OK", "Location: http://elsewhere/", ""}).Result(), PROTO_OK);
    EXPECT_EQ(Read({"HTTP/1.1 302 Found", "Content-Length: 0", ""}).Result(), PROTO_UNSUPPORTED_STATUS)
        << "a redirect without a location has nothing to follow, and its body is not the file";
    // The length is given because the text would otherwise end at the NUL: 10 bytes for "Location:
    // ", 1 for the NUL and 9 for the URL make 20.
    EXPECT_EQ(Read({"HTTP/1.1 302 Found", QByteArray("Location: \0http://x/", 20), ""}).Result(),
              PROTO_FAILED)
        << "a NUL in a field fails the answer";
}

TEST(HTTPHeaderReader, InterimAnswersAreSkipped)
{
    // The final status line follows the interim one with no empty line between them, and must
    // still be taken as a new answer.
    EXPECT_EQ(Read(
                  {"HTTP/1.1 100 Continue", "HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-0/1", ""})
                  .Result(),
              PROTO_OK);
    // An empty line after an interim answer ends only that answer. The Link field belongs to the
    // 103 and leaves no trace in the result.
    const CHTTPHeaderReader separated =
        Read({"HTTP/1.1 100 Continue", "", "HTTP/1.1 103 Early Hints", "Link: </a.css>", "",
              "HTTP/1.1 200 OK", "Transfer-Encoding: chunked", ""});
    EXPECT_EQ(separated.Result(), PROTO_CHUNKED);
    EXPECT_EQ(Read({"HTTP/1.1 100 Continue", ""}).Result(), PROTO_FAILED) << "no final answer";
    // 101 is handled like the other interim statuses, so the second empty line arrives with no
    // final status to report.
    EXPECT_EQ(Read({"HTTP/1.1 101 Switching", "", ""}).Result(), PROTO_FAILED);
}

TEST(HTTPHeaderReader, HeaderWithoutStatusFails)
{
    // Three ways to lack a status: no line at all, only the closing empty line, and a field where
    // the status line belongs.
    EXPECT_EQ(Read({}).Result(), PROTO_FAILED);
    EXPECT_EQ(Read({""}).Result(), PROTO_FAILED);
    EXPECT_EQ(Read({"Content-Length: 5", ""}).Result(), PROTO_FAILED);
    // Without the empty line Read has to call Finish, which must not let the 200 already seen
    // stand.
    EXPECT_EQ(Read({"HTTP/1.1 200 OK", "Content-Length: 5"}).Result(), PROTO_FAILED)
        << "a header cut after its status line fails too";
}

TEST(HTTPHeaderReader, ResultCodesClassify)
{
    // The loop relies on the codes being consecutive numbers with these two as the lowest and
    // highest; a code added outside them would go untested.
    for (int code = PROTO_UNSUPPORTED_STATUS; code <= PROTO_FAILED; ++code) {
        EXPECT_TRUE(IsProtocolResultCode(code));
        // These three ask the caller for a further step, so they are result codes without being
        // failures.
        const bool action = code == PROTO_REDIRECT || code == PROTO_SERVER_FILENAME || code == PROTO_CHUNKED;
        EXPECT_EQ(IsProtocolFailure(code), !action) << code;
    }
    // Success values of other clients, one whose low 32 bits read as a large
    // negative number among them.
    for (int value : {0, 1, -13, int(0x80000000u), 1 << 30})
        EXPECT_FALSE(IsProtocolResultCode(value)) << value;
}

TEST(HTTPHeaderReader, RangeAnswersMatchTheRequest)
{
    const struct
    {
        const char *name;
        int status;
        QByteArray range;
        // Both ends are inclusive, and an end of 0 asks for everything from start on.
        uint64_t start, end;
        bool match;
    } cases[] = {
        {"exact open range", 206, "bytes 1000-4999/5000", 1000, 0, true},
        {"exact closed range", 206, "bytes 1000-1999/5000", 1000, 1999, true},
        {"shorter than asked (end of file)", 206, "bytes 1000-1499/1500", 1000, 1999, true},
        {"unknown total", 206, "bytes 10-19/*", 10, 19, true},
        {"case and blanks", 206, "Bytes  10-19/20", 10, 0, true},
        {"200 ignoring the range", 200, "", 1000, 0, false},
        {"200 with a range header", 200, "bytes 1000-4999/5000", 1000, 0, false},
        {"206 for another start", 206, "bytes 0-4999/5000", 1000, 0, false},
        {"206 past the end asked", 206, "bytes 1000-2999/5000", 1000, 1999, false},
        {"206 without Content-Range", 206, "", 1000, 0, false},
        {"unsatisfied form", 206, "bytes */5000", 1000, 0, false},
        {"last before first", 206, "bytes 1000-999/5000", 1000, 0, false},
        {"last beyond total", 206, "bytes 1000-5000/5000", 1000, 0, false},
        {"other unit", 206, "items 1000-4999/5000", 1000, 0, false},
        {"signs and garbage", 206, "bytes +1000-4999/5000", 1000, 0, false},
        {"number beyond 64 bits", 206, "bytes 1000-99999999999999999999/*", 1000, 0, false},
    };
    // A match needs status 206, the same start, and a last byte that is not before the first, not
    // past the end asked and below the total. Positions count from 0, so 4999 is the highest last
    // byte of 5000. Stopping early at 1499 when 1999 was asked is accepted, running on to 2999 is
    // not.
    for (const auto &c : cases)
        EXPECT_EQ(CHTTPHeaderReader::AnswersRange(c.status, c.range, c.start, c.end), c.match) << c.name;

    const CHTTPHeaderReader reader =
        Read({"HTTP/1.1 206 Partial Content", "Content-Range:  bytes 5-9/10 ", ""});
    // Status and ContentRange together are what AnswersRange takes; the value has lost its outer
    // blanks.
    EXPECT_EQ(reader.Status(), 206);
    EXPECT_EQ(reader.ContentRange(), "bytes 5-9/10");
}
