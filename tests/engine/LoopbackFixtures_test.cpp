// The shared loopback servers work as the protocol tests expect them to.
#include "support/FaultyHttpServer.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "support/TinyProxy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quarn::test;

namespace {

// Sends request to 127.0.0.1:port and returns everything up to the peer's close
// (bounded at 5 s).
QByteArray Exchange(uint16_t port, const QByteArray &request)
{
    // A failed connect or a short send skips the reading and returns an empty answer, which then
    // fails the caller's check of the status line.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && send(fd, request.constData(), request.size(), MSG_NOSIGNAL) == request.size()) {
        pollfd wait {fd, POLLIN, 0};
        char buffer[4096];
        // The 5000 ms limit starts anew for each wait, so an answer that keeps trickling in is
        // read on to its end.
        while (poll(&wait, 1, 5000) > 0) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            // 0 is the peer's orderly close and a negative value an error; both end the reading
            // and keep what has come so far.
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
    }
    close(fd);
    return answer;
}

} // namespace

TEST(LoopbackFixtures, NginxServesFilesAndTakesExtraServerText)
{
    NginxServer nginx;
    ASSERT_TRUE(nginx.WriteFile("a.txt", "hello"));
    // The extra location answers 418, a status nginx would not give for a missing file, so seeing
    // it proves that the text reached the running configuration.
    nginx.SetServerText("location = /teapot { return 418; }");
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    EXPECT_EQ(nginx.Url("/a.txt"), QStringLiteral("http://127.0.0.1:%1/a.txt").arg(nginx.Port()));

    // An HTTP/1.0 request without keep-alive makes nginx close after the answer, which is the end
    // that Exchange reads to.
    const QByteArray file = Exchange(nginx.Port(), "GET /a.txt HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(file.startsWith("HTTP/1.1 200")) << file.toStdString();
    EXPECT_TRUE(file.endsWith("\r\n\r\nhello"));
    EXPECT_TRUE(Exchange(nginx.Port(), "GET /teapot HTTP/1.0\r\n\r\n").startsWith("HTTP/1.1 418"));
}

TEST(LoopbackFixtures, TinyProxyForwardsAndAsksForItsLogin)
{
    NginxServer nginx;
    ASSERT_TRUE(nginx.WriteFile("a.txt", "through"));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    TinyProxy proxy;
    proxy.SetLogin("pu", "pp");
    ASSERT_TRUE(proxy.Start()) << proxy.Error().toStdString();

    // A proxy takes the absolute URL in the request line. The blank line is left off here so that
    // each exchange can add its own headers first.
    const QByteArray request = "GET " + nginx.Url("/a.txt").toUtf8() + " HTTP/1.0\r\n";
    // Without a login the proxy answers by itself, hence HTTP/1.0 in the status line; the
    // forwarded answer below starts with HTTP/1.1.
    EXPECT_TRUE(Exchange(proxy.Port(), request + "\r\n").startsWith("HTTP/1.0 407"));
    // "pu:pp" in Base64
    const QByteArray answer = Exchange(proxy.Port(), request + "Proxy-Authorization: Basic cHU6cHA=\r\n\r\n");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("tinyproxy")) << "went through the proxy";
    EXPECT_TRUE(answer.endsWith("through"));
}

TEST(LoopbackFixtures, ScriptedServerRecordsAndAnswers)
{
    ScriptedServer server([](ScriptedServer::Connection &connection) {
        const QByteArray request = connection.ReadRequest();
        // Echoing the first three request bytes ties the answer to what was read: "GET" can only
        // come from this client's request.
        connection.SendInPieces("HTTP/1.0 200 OK\r\n\r\n" + request.left(3), 5, 5);
    });
    ASSERT_TRUE(server.Start());
    // The four bytes "rest" follow the blank line. The record checked below ends at that blank
    // line, so ReadRequest takes the head and no body.
    EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.0\r\n\r\nrest"), "HTTP/1.0 200 OK\r\n\r\nGET");
    ASSERT_TRUE(server.WaitForConnections(1, 1000));
    EXPECT_EQ(server.Received(0), "GET / HTTP/1.0\r\n\r\n");
}

TEST(LoopbackFixtures, ScriptedServerStopsWhileAScriptWaits)
{
    // The script would wait for 60 s, so a Stop that merely let scripts run out would hold the
    // test that long.
    ScriptedServer server([](ScriptedServer::Connection &connection) { connection.WaitForPeerClose(60000); });
    ASSERT_TRUE(server.Start());
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // Makes sure that the connection has been taken before Stop is called; otherwise Stop might
    // find nothing to interrupt.
    ASSERT_TRUE(server.WaitForConnections(1, 1000));
    server.Stop(); // returns although the client keeps its end open
    close(fd);
}

TEST(LoopbackFixtures, FaultyHttpServerServesRangesAndInjectsFaults)
{
    // The letters repeat with period 26, so a body that starts at a wrong offset differs from the
    // expected one. Offset 100, for example, starts at 'w', since 100 % 26 is 22.
    QByteArray content(5000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char('a' + i % 26);
    FaultyHttpServer server(content);
    ASSERT_TRUE(server.Start());
    // Sends one request, with a Range header if range is not empty, and splits the answer at its
    // first blank line into head and body. The body stays as sent, so chunk framing is still in
    // it.
    const auto get = [&](const QByteArray &path, const QByteArray &range = {}) {
        const QByteArray answer =
            Exchange(server.Port(),
                     "GET " + path + " HTTP/1.1\r\nHost: x\r\n"
                         + (range.isEmpty() ? QByteArray() : "Range: bytes=" + range + "\r\n") + "\r\n");
        const qsizetype end = answer.indexOf("\r\n\r\n");
        return std::make_pair(answer.left(end), answer.mid(end + 4));
    };
    struct Case
    {
        const char *name;
        FaultyHttpServer::Options options;
        QByteArray path, range, status, body;
    };
    FaultyHttpServer::Options plain;
    FaultyHttpServer::Options dropping;
    // The drop falls inside a piece: three pieces of 300 bytes make 900, and 100 more reach the
    // limit. The head still announces the full 4900 bytes.
    dropping.dropAfter = 1000;
    dropping.pieceBytes = 300;
    dropping.pauseMs = 1;
    FaultyHttpServer::Options ignoring;
    ignoring.ignoreRanges = true;
    FaultyHttpServer::Options chunked;
    chunked.chunked = true;
    // Larger than the 1000 bytes asked for in the chunked case, so they come as a single chunk of
    // size 3e8 (hexadecimal for 1000).
    chunked.pieceBytes = 4096;
    FaultyHttpServer::Options untilClose;
    untilClose.untilClose = true;
    FaultyHttpServer::Options redirect;
    redirect.redirectPath = "/old";
    // The order matters: the checks of the request log below use positions in this table, and "not
    // dropped again" relies on the row before it.
    const Case cases[] = {
        {"whole", plain, "/file.bin", {}, "HTTP/1.1 200 OK", content},
        {"open range", plain, "/file.bin", "4990-", "HTTP/1.1 206", content.mid(4990)},
        {"closed range", plain, "/file.bin", "10-19", "Content-Range: bytes 10-19/5000", content.mid(10, 10)},
        {"past the end", plain, "/file.bin", "5000-", "HTTP/1.1 416", {}},
        {"other path", plain, "/nothing", {}, "HTTP/1.1 404", {}},
        {"dropped once", dropping, "/file.bin", "100-", "Content-Length: 4900", content.mid(100, 1000)},
        {"not dropped again", dropping, "/file.bin", "100-", "HTTP/1.1 206", content.mid(100)},
        {"ranges ignored", ignoring, "/file.bin", "100-", "HTTP/1.1 200", content},
        {"chunked", chunked, "/file.bin", "4000-", "Transfer-Encoding: chunked",
         "3e8\r\n" + content.mid(4000) + "\r\n0\r\n\r\n"},
        {"until close", untilClose, "/file.bin", "4000-", "HTTP/1.1 206", content.mid(4000)},
        {"redirect", redirect, "/old", {}, "Location: " + server.Url().toUtf8(), {}},
    };
    for (const Case &c : cases) {
        if (QByteArray(c.name) != "not dropped again") // the drop counts answers since SetOptions
            server.SetOptions(c.options);
        const auto [head, body] = get(c.path, c.range);
        // The expected text may be the status line or another header, so it is looked for anywhere
        // in the head.
        EXPECT_TRUE(head.contains(c.status)) << c.name << ": " << head.toStdString();
        EXPECT_TRUE(body == c.body) << c.name << ": " << body.size() << " bytes";
        if (c.options.untilClose) {
            EXPECT_FALSE(head.contains("Content-Length")) << c.name;
        }
    }
    const std::vector<FaultyHttpServer::Request> log = server.Requests();
    // One request was logged for each case, so log[i] belongs to cases[i], and SetOptions has not
    // cleared the log in between.
    ASSERT_EQ(log.size(), std::size(cases));
    EXPECT_TRUE(log[5].dropped);
    EXPECT_EQ(log[5].first, 100u);
    EXPECT_EQ(log[5].bodySent, 1000u);
    // The last position is inclusive: "10-19" asks for ten bytes.
    EXPECT_EQ(log[2].last, 19);
    // Byte 1099 is the last one of the dropped answer (100 + 1000 - 1); the answers with the whole
    // content cover it too.
    EXPECT_TRUE(server.WasServed(1099, 1));
    EXPECT_FALSE(log[6].dropped);

    // A stop while a slow answer is under way returns at once.
    FaultyHttpServer::Options slow;
    // At one byte a second the 5000 bytes would take well over an hour, so the answer is still
    // under way when Stop is called.
    slow.pieceBytes = 1;
    slow.pauseMs = 1000;
    server.SetOptions(slow);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const QByteArray request = "GET /file.bin HTTP/1.1\r\n\r\n";
    ASSERT_EQ(send(fd, request.constData(), request.size(), MSG_NOSIGNAL), request.size());
    // Waits up to 200 * 5 ms = 1 s for the server to log this request on top of those from the
    // table, so that Stop meets an answer in progress.
    for (int i = 0; i < 200 && server.RequestCount() == int(std::size(cases)); ++i)
        usleep(5000);
    server.Stop();
    close(fd);
}
