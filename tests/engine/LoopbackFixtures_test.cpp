// The shared loopback servers work as the protocol tests expect them to.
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
        while (poll(&wait, 1, 5000) > 0) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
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
    nginx.SetServerText("location = /teapot { return 418; }");
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    EXPECT_EQ(nginx.Url("/a.txt"), QStringLiteral("http://127.0.0.1:%1/a.txt").arg(nginx.Port()));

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

    const QByteArray request = "GET " + nginx.Url("/a.txt").toUtf8() + " HTTP/1.0\r\n";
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
        connection.SendInPieces("HTTP/1.0 200 OK\r\n\r\n" + request.left(3), 5, 5);
    });
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.0\r\n\r\nrest"), "HTTP/1.0 200 OK\r\n\r\nGET");
    ASSERT_TRUE(server.WaitForConnections(1, 1000));
    EXPECT_EQ(server.Received(0), "GET / HTTP/1.0\r\n\r\n");
}

TEST(LoopbackFixtures, ScriptedServerStopsWhileAScriptWaits)
{
    ScriptedServer server([](ScriptedServer::Connection &connection) {
        connection.WaitForPeerClose(60000);
    });
    ASSERT_TRUE(server.Start());
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_TRUE(server.WaitForConnections(1, 1000));
    server.Stop();  // returns although the client keeps its end open
    close(fd);
}
