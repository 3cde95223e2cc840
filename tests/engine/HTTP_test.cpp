/*
 * Drives CHTTP against servers scripted on the loopback and checks the exact request bytes, the
 * PROTO code an answer maps to and the way a body is read. A typical test gives a ScriptedServer
 * its handler, starts it, opens a URL and then reads, either with Read for a known length or with
 * ReadChunkSize followed by ReadChunk for a chunked or unbounded body. Failure tests look at two
 * things: the code or return value of the call, and IsFailed on the client afterwards. SplitURL
 * and the connect failures need no scripted server.
 */
#include "engine/net/HTTP.h"
#include "platform/TraceSink.h"
#include "support/LoopbackPort.h"
#include "support/OpenAttempt.h"
#include "support/ScriptedServer.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace quarn::test;
using Clock = std::chrono::steady_clock;

namespace {

// A length of 0 completes the answer with its header, so Open can succeed with no body left to
// read.
const QByteArray kEmptyAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

// Follows the Range line in the expected requests that set no user agent. The Connection line is
// left out because an extra header goes between Cache-Control and Connection.
const char *kTail = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                    "Pragma: no-cache\r\nCache-Control: no-cache\r\n";

} // namespace

// Compares whole requests, so the order of the header lines counts as much as their content. The
// one server plays both origin and proxy: the proxy settings name its port, which is why
// files.test needs no name lookup.
TEST(HTTP, RequestBytesAreExact)
{
    ScriptedServer server(Answering(kEmptyAnswer));
    ASSERT_TRUE(server.Start());
    const QString port = QString::number(server.Port());
    const QString origin = "http://127.0.0.1:" + port;
    const QByteArray host = "Host: 127.0.0.1:" + port.toUtf8() + "\r\n";

    PROXY_SETTINGS proxy;
    proxy.HttpEnabled = 1;
    proxy.HttpProxy = "127.0.0.1";
    proxy.HttpPort = server.Port();
    PROXY_SETTINGS proxyLogin = proxy;
    proxyLogin.HttpLogin = 1;
    proxyLogin.HttpUsername = "pu";
    // The non-ASCII letter pins the encoding of proxy credentials. As UTF-8, "pu:pä" ends in the
    // bytes C3 A4 and encodes to cHU6cMOk; as Latin-1 the second group would be cOQ= instead.
    proxyLogin.HttpPassword = "pä";

    struct Case
    {
        const char *name;
        QString url;
        OPEN_REQUEST arguments = TestRequest();
        QString userAgent;
        QByteArray expected;
    };
    OPEN_REQUEST ranged = TestRequest();
    ranged.Start = 100;
    // This is 5 GiB, above the 4294967296 that 32 bits can count. An end cut to 32 bits would go
    // out as 1073741824 and fail the comparison.
    ranged.End = 5368709120ull;
    OPEN_REQUEST viaProxy = TestRequest();
    viaProxy.Proxy = proxy;
    OPEN_REQUEST viaProxyLogin = TestRequest();
    viaProxyLogin.Proxy = proxyLogin;
    // The server's login differs from the proxy's so that a mix-up shows: "u:p" must appear as
    // dTpw under Authorization, while the proxy's pair goes under Proxy-Authorization.
    viaProxyLogin.User = "u";
    viaProxyLogin.Password = "p";
    OPEN_REQUEST cookie = TestRequest();
    cookie.Cookie = "a=1; b=2";
    OPEN_REQUEST extra = TestRequest();
    // The block carries its own line ends and is expected unchanged, between the Cache-Control and
    // Connection lines.
    extra.ExtraHeader = "Referer: http://x/\r\nX-One: 1\r\n";
    OPEN_REQUEST login = TestRequest();
    // 40 + 1 + 30 characters make 71 bytes, or 96 in Base64. That is longer than the 76 characters
    // at which MIME encoders wrap, and a wrapped value would break the header line.
    login.User = QString(40, 'u');
    login.Password = QString(30, 'p');
    const QByteArray longCredentials = (QByteArray(40, 'u') + ':' + QByteArray(30, 'p')).toBase64();

    const QByteArray tail = kTail;
    // The expected requests also fix a few rules: a start of 0 still sends "bytes=0-", an end of 0
    // leaves the range open, and port 80 is dropped from both the proxy's request line and Host
    // while 8080 stays. In the path, ä becomes %C3%A4, but the existing %41 must not turn into
    // %2541.
    const Case cases[] = {
        {"direct, no path",
         origin,
         {},
         {},
         "GET / HTTP/1.1\r\n" + host + "Accept: */*\r\nRange: bytes=0-\r\n" + tail
             + "Connection: Keep-Alive\r\n\r\n"},
        {"range with an end above 4 GiB, blank in path",
         origin + "/a b.zip?x=1",
         ranged,
         {},
         "GET /a%20b.zip?x=1 HTTP/1.1\r\n" + host + "Accept: */*\r\nRange: bytes=100-5368709120\r\n" + tail
             + "Connection: Keep-Alive\r\n\r\n"},
        {"non-ASCII and quotes encoded once, escapes kept",
         origin + QString::fromUtf8("/d\u00e4 \"q\".bin?n=\u00fc&e=%41"),
         {},
         {},
         "GET /d%C3%A4%20%22q%22.bin?n=%C3%BC&e=%41 HTTP/1.1\r\n" + host
             + "Accept: */*\r\nRange: bytes=0-\r\n" + tail + "Connection: Keep-Alive\r\n\r\n"},
        {"proxy",
         "http://files.test:8080/f.bin",
         viaProxy,
         {},
         "GET http://files.test:8080/f.bin HTTP/1.1\r\nHost: files.test:8080\r\nAccept: */*\r\nRange: "
         "bytes=0-\r\n"
             + tail + "Connection: Keep-Alive\r\n\r\n"},
        {"proxy with login, explicit port 80",
         "http://files.test:80/f.bin",
         viaProxyLogin,
         {},
         "GET http://files.test/f.bin HTTP/1.1\r\nHost: files.test\r\nAccept: */*\r\n"
         "Authorization: Basic dTpw\r\nProxy-Authorization: Basic cHU6cMOk\r\nRange: bytes=0-\r\n"
             + tail + "Connection: Keep-Alive\r\n\r\n"},
        {"cookie",
         origin + "/c",
         cookie,
         {},
         "GET /c HTTP/1.1\r\n" + host + "Accept: */*\r\nCookie: a=1; b=2\r\nRange: bytes=0-\r\n" + tail
             + "Connection: Keep-Alive\r\n\r\n"},
        {"extra header and own user agent", origin + "/e", extra, "Quarn/5.0",
         "GET /e HTTP/1.1\r\n" + host
             + "Accept: */*\r\nRange: bytes=0-\r\nUser-Agent: Quarn/5.0\r\n"
               "Pragma: no-cache\r\nCache-Control: no-cache\r\nReferer: http://x/\r\nX-One: 1\r\n"
               "Connection: Keep-Alive\r\n\r\n"},
        {"long login on one line",
         origin + "/l",
         login,
         {},
         "GET /l HTTP/1.1\r\n" + host + "Accept: */*\r\nAuthorization: Basic " + longCredentials
             + "\r\nRange: bytes=0-\r\n" + tail + "Connection: Keep-Alive\r\n\r\n"},
    };
    int connection = 0;
    for (const Case &c : cases) {
        CHTTP http;
        // Cases without an agent of their own pass an empty one here and still expect the agent
        // line of kTail, so an empty agent has to leave the default in force.
        http.SetUserAgent(c.userAgent);
        // The scripted answer is a 200, which an offset above 0 refuses.
        EXPECT_EQ(OpenURL(http, c.url, c.arguments).Code,
                  c.arguments.Start > 0 ? PROTO_UNSUPPORTED_STATUS : PROTO_OK)
            << c.name;
        http.Close();
        // WaitForConnections takes a count and Received an index: the first case waits for 1 and
        // reads 0. ASSERT stops the test here, as there would be no request to compare.
        ASSERT_TRUE(server.WaitForConnections(connection + 1, 5000));
        EXPECT_EQ(server.Received(connection).toStdString(), c.expected.toStdString()) << c.name;
        ++connection;
    }
    // Guards the expected value itself: a line break in it would let a wrapped header pass the
    // comparison.
    EXPECT_FALSE(longCredentials.contains('\n'));
}

TEST(HTTP, URLsSplitOnTheirAuthority)
{
    const struct
    {
        const char *url;
        bool ok;
        const char *host;
        uint16_t port;
        const char *path;
    } cases[] = {
        {"http://h", true, "h", 80, "/"},
        {"http://h:8080", true, "h", 8080, "/"},
        {"HTTP://h:8080/a/b?c", true, "h", 8080, "/a/b?c"},
        {"http://h?mail=a@b.c&t=10:30", true, "h", 80, "/?mail=a@b.c&t=10:30"},
        {"http://h:8080/p?x=a@b:30", true, "h", 8080, "/p?x=a@b:30"},
        {"http://user:pw@h:81/p", true, "h", 81, "/p"},
        {"http://h/p#part", true, "h", 80, "/p"},
        {"http://h:/p", true, "h", 80, "/p"},
        {"http://h:99999/p", false, "", 0, ""},
        {"http://:80/p", false, "", 0, ""},
        {"https://h/p", false, "", 0, ""},
        {"ftp://h/http://x/", false, "", 0, ""},
    };
    for (const auto &c : cases) {
        QString host, path;
        uint16_t port = 0;
        ASSERT_EQ(CHTTP::SplitURL(c.url, host, port, path), c.ok) << c.url;
        // The out values are compared only on success; for a refused URL the test sets no rule
        // about them.
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.url;
            EXPECT_EQ(port, c.port) << c.url;
            EXPECT_EQ(path, c.path) << c.url;
        }
    }
}

// Request data that could end a header line early must make Open fail before it connects. Refusal
// is the rule, not cleaning: the caller gets PROTO_FAILED and a trace line.
TEST(HTTP, LineBreaksInRequestDataRefuseTheRequest)
{
    ScriptedServer server(Answering(kEmptyAnswer));
    ASSERT_TRUE(server.Start());
    const QString url = server.Url("/f");
    QStringList traces;
    // The sink holds a reference to the local list, so it has to be replaced before the list goes
    // out of scope. Only EXPECT checks stand between here and that reset, so a failed check does
    // not skip it.
    platform::TraceSink::SetSink([&](const QString &line) { traces << line; });

    std::vector<std::pair<const char *, OPEN_REQUEST>> cases;
    // A case changes one field of a TestRequest, so a wrong result points at that field.
    auto add = [&](const char *name, auto change) {
        OPEN_REQUEST arguments = TestRequest();
        change(arguments);
        cases.emplace_back(name, arguments);
    };
    add("cookie", [](OPEN_REQUEST &a) { a.Cookie = "a=1\r\nX-Evil: 1"; });
    add("user", [](OPEN_REQUEST &a) { a.User = "u\n"; });
    // The zero character is added as a QChar because a plain literal would end at it, leaving just
    // "p".
    add("password", [](OPEN_REQUEST &a) { a.Password = QString("p") + QChar(0) + "q"; });
    // Without its line end this header would run into the Connection line that follows the extra
    // block.
    add("extra header without its line end", [](OPEN_REQUEST &a) { a.ExtraHeader = "X-A: 1"; });
    // An empty line ends the request header, so the text after it would reach the server as a
    // second request.
    add("extra header with an empty line",
        [](OPEN_REQUEST &a) { a.ExtraHeader = "X-A: 1\r\n\r\nGET / HTTP/1.1\r\n"; });
    add("extra header with a bare LF", [](OPEN_REQUEST &a) { a.ExtraHeader = "X-A: 1\nX-B: 2\r\n"; });
    for (const auto &[name, arguments] : cases) {
        CHTTP http;
        EXPECT_EQ(OpenURL(http, url, arguments).Code, PROTO_FAILED) << name;
    }
    CHTTP path;
    // A line break in the URL is refused, unlike the blank and quotes in RequestBytesAreExact,
    // which are percent-encoded.
    EXPECT_EQ(OpenScripted(path, server, "/f\r\nX-Evil: 1").Code, PROTO_FAILED);
    CHTTP agent;
    // The agent is set ahead of the request, and the refusal is expected from Open.
    agent.SetUserAgent("UA\r\nX-Evil: 1");
    EXPECT_EQ(OpenURL(agent, url).Code, PROTO_FAILED);
    platform::TraceSink::SetSink({});

    EXPECT_EQ(server.ConnectionCount(), 0) << "nothing was sent";
    EXPECT_TRUE(traces.filter("CQNHttp constructor").size() > 0);
    // Six table cases plus the path and the agent make eight refusals, and each has to leave its
    // trace.
    EXPECT_TRUE(traces.filter("refused").size() >= 8);
}

// A caller can tell from the code whether the server or the proxy could not be reached, so the two
// must not be merged.
TEST(HTTP, ConnectFailuresNameTheirSide)
{
    const uint16_t nobody = FreeLoopbackPort();
    CHTTP direct;
    EXPECT_EQ(OpenURL(direct, QStringLiteral("http://127.0.0.1:%1/").arg(nobody)).Code, PROTO_CONNECT_FAILED);

    OPEN_REQUEST viaProxy = TestRequest();
    viaProxy.Proxy.HttpEnabled = 1;
    viaProxy.Proxy.HttpProxy = "127.0.0.1";
    viaProxy.Proxy.HttpPort = nobody;
    CHTTP proxied;
    EXPECT_EQ(OpenURL(proxied, "http://files.test/", viaProxy).Code, PROTO_PROXY_CONNECT_FAILED);
    // An enabled proxy without a host counts as a failed proxy connection. Falling back to a
    // direct connection would bypass the user's setting unnoticed. The client is reused after its
    // first failure.
    viaProxy.Proxy.HttpProxy.clear();
    EXPECT_EQ(OpenURL(proxied, "http://files.test/", viaProxy).Code, PROTO_PROXY_CONNECT_FAILED);

    CHTTP noScheme;
    EXPECT_EQ(OpenURL(noScheme, "files.test/a").Code, PROTO_FAILED);
}

TEST(HTTP, AnswerSplitAcrossReadsAndDataFollowing)
{
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"a b.txt\"\r\n"
                              "Content-Length: 5\r\n\r\nhello";
    ScriptedServer server([&](ScriptedServer::Connection &connection) {
        connection.ReadRequest();
        // The header is 91 bytes, so pieces of 7 cut it into 13, the first being "HTTP/1.". The
        // parser has to carry partial lines over from one read to the next.
        connection.SendInPieces(answer, 7, 20); // the status line arrives in pieces
        // Keeping the connection open makes Read stop at the announced length; it cannot lean on a
        // close to find the end.
        connection.WaitForPeerClose();
    });
    ASSERT_TRUE(server.Start());
    CHTTP http;
    const OPEN_RESULT out = OpenScripted(http, server, "/a");
    // A file name from the server replaces PROTO_OK as the code, though the length is known and
    // the body is read in the same way.
    EXPECT_EQ(out.Code, PROTO_SERVER_FILENAME);
    EXPECT_EQ(out.ServerFileName, "a b.txt");
    EXPECT_EQ(out.Length, 5u);
    EXPECT_EQ(out.LengthKnown, 1u);
    EXPECT_EQ(out.Location, "") << "emptied on entry";
    char body[5];
    EXPECT_EQ(http.Read(body, 5, 5), 5u);
    EXPECT_EQ(QByteArray(body, 5), "hello");
    EXPECT_FALSE(http.IsFailed());
}

// A chunk extension, with or without blanks before the semicolon, must be skipped without changing
// the size: 5 and 6 give the 11 bytes of "hello world".
TEST(HTTP, ChunkedBodyWithExtensions)
{
    const QByteArray answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "5;name=value\r\nhello\r\n"
                              "6 ; x\r\n world\r\n"
                              "0\r\n\r\n";
    ScriptedServer server(Answering(answer));
    ASSERT_TRUE(server.Start());
    CHTTP http;
    const OPEN_RESULT out = OpenScripted(http, server, "/c");
    ASSERT_EQ(out.Code, PROTO_CHUNKED);
    EXPECT_EQ(out.LengthKnown, 0u);

    QByteArray body;
    for (;;) {
        // Starts at a value no chunk here has, so the loop ends only if ReadChunkSize itself
        // writes the closing 0.
        uint32_t size = 99;
        ASSERT_TRUE(http.ReadChunkSize(size, 5));
        if (size == 0)
            break;
        QByteArray chunk(size, '\0');
        ASSERT_TRUE(http.ReadChunk(chunk.data(), size, 5));
        body += chunk;
    }
    EXPECT_EQ(body, "hello world");
}

TEST(HTTP, BodyWithoutLengthRunsToTheClose)
{
    const QByteArray body = QByteArray(10000, 'b') + "tail";
    // Reads the body with the chunk readers, as the engine reads a body of
    // unknown length.
    const auto readPieces = [](CHTTP &http, QByteArray &all, uint32_t timeout) {
        for (;;) {
            uint32_t size = 0;
            // False means a failure; true with a size of 0 means the body ended properly. Callers
            // need both, since a cut body must not pass for a complete one.
            if (!http.ReadChunkSize(size, timeout))
                return false;
            if (size == 0)
                return true;
            QByteArray piece(size, '\0');
            if (!http.ReadChunk(piece.data(), size, timeout))
                return false;
            all += piece;
        }
    };
    const struct
    {
        const char *name;
        QByteArray head;
        int result;
    } cases[] = {
        {"plain", "HTTP/1.0 200 OK\r\n\r\n", PROTO_CHUNKED},
        {"with a server file name",
         "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=x.bin\r\n\r\n", PROTO_SERVER_FILENAME},
    };
    for (const auto &c : cases) {
        ScriptedServer server([&](ScriptedServer::Connection &connection) {
            connection.ReadRequest();
            connection.Send(c.head);
            // The 10004 bytes go out as three pieces of 3000 and one of 1004, and then the handler
            // returns, which ends the connection and with it the body. How the client groups the
            // bytes is left open; only the joined result is compared.
            connection.SendInPieces(body, 3000, 20);
        });
        ASSERT_TRUE(server.Start());
        CHTTP http;
        const OPEN_RESULT out = OpenScripted(http, server, "/");
        EXPECT_EQ(out.Code, c.result) << c.name;
        // The code differs between the two cases, but the length is unknown in both. Whoever picks
        // the reading method must go by LengthKnown, as PROTO_SERVER_FILENAME alone does not tell.
        EXPECT_EQ(out.LengthKnown, 0u) << c.name;
        QByteArray all;
        EXPECT_TRUE(readPieces(http, all, 5)) << c.name;
        EXPECT_TRUE(all == body) << c.name;
    }

    // A server that stops sending without closing fails the read at its time-out.
    ScriptedServer stalled([&](ScriptedServer::Connection &connection) {
        connection.ReadRequest();
        connection.Send("HTTP/1.0 200 OK\r\n\r\npartial");
        // The server has to hold the connection longer than the client's time-out of 1, or the
        // close would look like a normal end of the body.
        connection.WaitForPeerClose(10000);
    });
    ASSERT_TRUE(stalled.Start());
    CHTTP http;
    ASSERT_EQ(OpenScripted(http, stalled, "/").Code, PROTO_CHUNKED);
    QByteArray all;
    EXPECT_FALSE(readPieces(http, all, 1));
    // What arrived before the stall has already been handed over, so the caller keeps it although
    // the read as a whole fails.
    EXPECT_EQ(all, "partial");
    EXPECT_TRUE(http.IsFailed());

    // No body at all: the length stays known.
    ScriptedServer empty(Answering("HTTP/1.1 204 No Content\r\n\r\n"));
    ASSERT_TRUE(empty.Start());
    // Opens the same client again after its failed read. A 204 has no Content-Length, yet its
    // length counts as known because such an answer has no body.
    const OPEN_RESULT none = OpenScripted(http, empty, "/");
    EXPECT_EQ(none.Code, PROTO_OK);
    EXPECT_EQ(none.LengthKnown, 1u);
}

// Guards against lenient size parsing. 1FFFFFFFF needs 33 bits and would shrink to FFFFFFFF if
// cut, "0x5" would pass a parser that accepts the prefix, and 10 is hexadecimal, so 16 bytes are
// due where 3 arrive.
TEST(HTTP, MalformedChunksFail)
{
    const struct
    {
        const char *name;
        QByteArray body;
    } cases[] = {
        {"no digits", "zz\r\n"},
        {"size beyond 32 bits", "1FFFFFFFF\r\n"},
        {"\"0x\" before the digits", "0x5\r\nhello\r\n0\r\n\r\n"},
        {"text after the digits", "5 5\r\nhello\r\n0\r\n\r\n"},
        {"data without its line end", "3\r\nabcX\r\n"},
        {"closed inside the data", "10\r\nabc"},
    };
    for (const auto &c : cases) {
        ScriptedServer server([&](ScriptedServer::Connection &connection) {
            connection.ReadRequest();
            connection.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + c.body);
        });
        ASSERT_TRUE(server.Start());
        CHTTP http;
        ASSERT_EQ(OpenScripted(http, server, "/c").Code, PROTO_CHUNKED) << c.name;
        uint32_t size = 0;
        // Either call may report the fault, but it must show within the first chunk. For "abcX"
        // this means ReadChunk checks the line end after the data itself and does not leave it to
        // the next size read.
        bool ok = http.ReadChunkSize(size, 1);
        if (ok) {
            QByteArray chunk(size, '\0');
            ok = http.ReadChunk(chunk.data(), size, 1);
        }
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(http.IsFailed()) << c.name;
    }
}

TEST(HTTP, CutAndOversizedHeadersFail)
{
    // Long enough to outgrow a small line buffer but below the 64 KiB limit. Together with the
    // 70000 bytes of the X-Big case it tests both sides of that limit.
    const QByteArray longLine(10000, 'v');
    const struct
    {
        const char *name;
        QByteArray answer;
        int result;
    } cases[] = {
        {"closed before any status line", "", PROTO_FAILED},
        {"cut inside the status line", "HTTP/1.1 20", PROTO_FAILED},
        {"cut after the status line", "HTTP/1.1 200 OK\r\nContent-Len", PROTO_FAILED},
        {"long cookie line is read whole and ignored",
         "HTTP/1.1 200 OK\r\nSet-Cookie: " + longLine + "\r\nContent-Length: 0\r\n\r\n", PROTO_OK},
        {"line over 64 KiB", "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(70000, 'x') + "\r\n\r\n",
         PROTO_FAILED},
        {"302 with location", "HTTP/1.1 302 Found\r\nLocation: http://h/" + longLine + "\r\n\r\n",
         PROTO_REDIRECT},
        {"bare LF line ends", "HTTP/1.1 404 Not Found\nContent-Length: 0\n\n", PROTO_NOT_FOUND},
    };
    for (const auto &c : cases) {
        ScriptedServer server([&](ScriptedServer::Connection &connection) {
            connection.ReadRequest();
            // The handler returns right after sending, so the cut headers meet a closed connection
            // and not a time-out.
            connection.Send(c.answer);
        });
        ASSERT_TRUE(server.Start());
        CHTTP http;
        const OPEN_RESULT out = OpenScripted(http, server, "/");
        EXPECT_EQ(out.Code, c.result) << c.name;
        if (c.result == PROTO_REDIRECT) {
            EXPECT_EQ(out.Location, "http://h/" + longLine) << "not cut";
        }
    }
}

// The time-out has to cover the header as a whole. If it restarted with each byte, a slow server
// could hold Open for as long as it kept sending.
TEST(HTTP, AHeaderSentAByteAtATimeEndsAtTheReadTimeOut)
{
    // Each byte comes well within the time-out, but the whole header does not.
    ScriptedServer server([](ScriptedServer::Connection &connection) {
        connection.ReadRequest();
        connection.Send("HTTP/1.1 200 OK\r\nX-Slow: ");
        // Sixteen pauses of 250 ms take 4 seconds, against a time-out of 1 second.
        for (int i = 0; i < 16; ++i) {
            connection.Pause(250);
            // Sending fails once the client has given up, which ends the handler early.
            if (!connection.Send("x"))
                return;
        }
        // Completes a valid answer, so a client that restarted its time-out per byte would return
        // PROTO_OK and fail the test.
        connection.Send("\r\nContent-Length: 0\r\n\r\n");
        connection.WaitForPeerClose();
    });
    ASSERT_TRUE(server.Start());
    CHTTP http;
    OPEN_REQUEST request = TestRequest();
    request.Timeout = 1;
    EXPECT_EQ(OpenScripted(http, server, "/", request).Code, PROTO_FAILED);
}

TEST(HTTP, ConnectionClosedMidBodyFailsTheRead)
{
    ScriptedServer server([](ScriptedServer::Connection &connection) {
        connection.ReadRequest();
        connection.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/10\r\n"
                        "Content-Length: 10\r\n\r\n0123");
    });
    ASSERT_TRUE(server.Start());
    CHTTP http;
    const OPEN_RESULT out = OpenScripted(http, server, "/");
    ASSERT_EQ(out.Code, PROTO_OK);
    EXPECT_EQ(out.Resumable, 1u);
    char body[10];
    // Four of the ten bytes did arrive, yet Read returns 0 and not 4: a count that cannot be met
    // is a failure, and the buffer must not be used.
    EXPECT_EQ(http.Read(body, 10, 5), 0u);
    EXPECT_TRUE(http.IsFailed());
    EXPECT_EQ(http.Read(body, 1, 5), 0u) << "the socket was closed";
}

// When resuming, data from the wrong place would corrupt the target, so an offset above 0 accepts
// just a 206 whose Content-Range starts there and stays within the end asked. Bytes 1000-1099 are
// fine with an open end, but are refused when the end is 1049. A chunked or named 200 must not
// slip through under its own success code.
TEST(HTTP, ReopenAtAnOffsetTakesOnlyTheRangeAsked)
{
    const QByteArray body(100, 'z');
    const struct
    {
        const char *name;
        QByteArray head;
        uint64_t end;
        int result;
    } cases[] = {
        {"206 at the offset", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1099/5000\r\n", 0,
         PROTO_OK},
        {"200 from byte 0", "HTTP/1.1 200 OK\r\n", 0, PROTO_UNSUPPORTED_STATUS},
        {"206 for another range", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/5000\r\n", 0,
         PROTO_UNSUPPORTED_STATUS},
        {"206 past the end asked", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1099/5000\r\n",
         1049, PROTO_UNSUPPORTED_STATUS},
        {"206 without Content-Range", "HTTP/1.1 206 Partial Content\r\n", 0, PROTO_UNSUPPORTED_STATUS},
        {"chunked 200", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n", 0, PROTO_UNSUPPORTED_STATUS},
        {"named 200", "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=a.bin\r\n", 0,
         PROTO_UNSUPPORTED_STATUS},
    };
    for (const auto &c : cases) {
        // The heads in the table stop before the blank line; the length and the end of the header
        // are added here. The 100 bytes match the range 1000-1099.
        ScriptedServer server(Answering(c.head + "Content-Length: 100\r\n\r\n" + body));
        ASSERT_TRUE(server.Start());
        CHTTP http;
        OPEN_REQUEST arguments = TestRequest();
        arguments.Start = 1000;
        arguments.End = c.end;
        EXPECT_EQ(OpenScripted(http, server, "/f", arguments).Code, c.result) << c.name;
        char byte = 0;
        // The server does send a body with a refused answer, so a result of 0 shows that Open left
        // nothing readable behind.
        EXPECT_EQ(http.Read(&byte, 1, 2), c.result == PROTO_OK ? 1u : 0u)
            << c.name << ": no byte of a refused answer";
    }
    // The offset check applies to successful answers. A missing file must still be reported as
    // such, not as a server that cannot resume.
    ScriptedServer missing(Answering("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
    ASSERT_TRUE(missing.Start());
    CHTTP gone;
    OPEN_REQUEST offset = TestRequest();
    offset.Start = 1000;
    EXPECT_EQ(OpenScripted(gone, missing, "/f", offset).Code, PROTO_NOT_FOUND)
        << "a failure keeps its own code";

    // At offset 0 a server without ranges is fine: its data starts where asked.
    ScriptedServer whole(Answering("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + body));
    ASSERT_TRUE(whole.Start());
    CHTTP http;
    const OPEN_RESULT out = OpenScripted(http, whole, "/f");
    EXPECT_EQ(out.Code, PROTO_OK);
    EXPECT_EQ(out.Resumable, 0u);
}

TEST(HTTP, CloseFromAnotherThreadFailsAnOpenThatWaits)
{
    const struct
    {
        const char *what;
        QByteArray sent;
    } cases[] = {
        {"before the answer", ""},
        {"during the header", "HTTP/1.1 200 OK\r\n"}, // then silence
    };
    for (const auto &c : cases) {
        ScriptedServer server([&c](ScriptedServer::Connection &connection) {
            connection.ReadRequest();
            connection.Send(c.sent);
            connection.WaitForPeerClose(30000);
        });
        ASSERT_TRUE(server.Start());
        CHTTP http;
        std::atomic<int> result {1};
        OPEN_REQUEST request = TestRequest();
        // Far above the 5 seconds allowed below, so an early return can only come from Close.
        request.Timeout = 60;
        std::thread owner([&] { result = OpenScripted(http, server, "/", request).Code; });
        ASSERT_TRUE(server.WaitForConnections(1, 5000));
        // An accepted connection does not yet mean that Open is waiting for the answer. The pause
        // gives the other thread time to send its request and block in the read.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto closed = Clock::now();
        http.Close();
        // The thread uses the client, the server and the result by reference, so it has to end
        // before the result is checked and they go out of scope.
        owner.join();
        EXPECT_LT(Clock::now() - closed, std::chrono::seconds(5))
            << c.what << ": woken by Close, not by the time-out";
        // The connection did stand, but a cancelled request reports this code, unlike a header cut
        // off by the server, which gives PROTO_FAILED.
        EXPECT_EQ(result, PROTO_CONNECT_FAILED) << c.what << ": a cancelled request";
        EXPECT_TRUE(http.IsFailed()) << c.what;
    }
    EXPECT_EQ(CHTTP().GetProtocolKind(), PROTOCOL_KIND_HTTP);
}
