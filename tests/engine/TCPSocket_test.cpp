/*
 * Runs a TCP socket class against loopback servers and checks its connecting, receiving, line
 * reading, listening and closing from another thread. Scripted servers control when bytes arrive
 * and when the peer closes, and a replaceable resolver keeps name lookups off the network. Errors
 * are told apart by number: the class has codes of its own, and system errors are errno values
 * added to TCP_SYSTEM_ERROR_BASE.
 */
#include "engine/net/TCPSocket.h"
#include "support/LoopbackPort.h"
#include "support/ScriptedServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using quarn::test::ScriptedServer;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<int> g_lookups {0};

// Stands in for the system's lookup: it counts the calls, knows a single name and fails for the
// rest.
bool CountingResolver(const char *host, in_addr &address)
{
    ++g_lookups;
    if (std::strcmp(host, "loopback.test") != 0)
        return false;
    address.s_addr = htonl(INADDR_LOOPBACK);
    return true;
}

// Installs the counting resolver for one test and takes it out on leaving the scope, also when a
// failed ASSERT returns early. The counter restarts at 0 so that tests do not see each other's
// lookups.
struct ResolverGuard
{
    ResolverGuard()
    {
        g_lookups = 0;
        CTCPSocket::SetResolver(&CountingResolver);
    }
    ~ResolverGuard() { CTCPSocket::SetResolver(nullptr); }
};

// A server whose every connection sends reply and then waits for the client to
// hang up (bounded), so the client decides when the connection ends.
ScriptedServer Replying(const QByteArray &reply, bool closeAfterReply = false)
{
    // The reply is captured by value because the script runs after this function has returned.
    return ScriptedServer([reply, closeAfterReply](ScriptedServer::Connection &connection) {
        connection.Send(reply);
        if (!closeAfterReply)
            connection.WaitForPeerClose(10000);
    });
}

} // namespace

TEST(TCPSocket, DottedAddressNeedsNoLookupAndUnknownNamesGiveOwnCode)
{
    ResolverGuard guard;
    ScriptedServer server = Replying("x");
    ASSERT_TRUE(server.Start());

    CTCPSocket direct;
    ASSERT_TRUE(direct.Connect("127.0.0.1", server.Port()));
    EXPECT_TRUE(direct.IsConnected());
    // The dotted address was used directly; a lookup would have been counted here.
    EXPECT_EQ(g_lookups, 0);
    direct.Close();

    CTCPSocket named;
    ASSERT_TRUE(named.Connect("loopback.test", server.Port()));
    EXPECT_EQ(g_lookups, 1);
    named.Close();

    CTCPSocket unknown;
    EXPECT_FALSE(unknown.Connect("nowhere.test", server.Port()));
    EXPECT_EQ(unknown.GetLastError(), TCP_ERROR_UNRESOLVED);
    EXPECT_FALSE(unknown.IsConnected());
}

TEST(TCPSocket, SystemErrorsStayApartFromOwnCodes)
{
    CTCPSocket socket;
    // A port on which nothing listens, so the connect is refused at once and does not time out.
    const uint16_t nobody = quarn::test::FreeLoopbackPort();
    EXPECT_FALSE(socket.Connect("127.0.0.1", nobody));
    EXPECT_EQ(socket.GetLastError(), TCP_SYSTEM_ERROR_BASE + ECONNREFUSED);
    EXPECT_TRUE(socket.IsCreated()) << "a failed connect leaves the socket open";

    char byte;
    EXPECT_EQ(socket.Receive(&byte, 1, 0), 0u);
    EXPECT_EQ(socket.GetLastError(), TCP_ERROR_NOT_CONNECTED);
    EXPECT_EQ(socket.Send("a", 1), 0u);
    EXPECT_EQ(socket.GetLastError(), TCP_ERROR_NOT_CONNECTED);

    socket.Close();
    EXPECT_FALSE(socket.IsCreated());
    EXPECT_FALSE(socket.ReceiveExact(&byte, 1, 0));
    EXPECT_EQ(socket.GetLastError(), TCP_ERROR_NOT_CONNECTED) << "a call without a socket leaves the field";
}

TEST(TCPSocket, ReceiveExactFailsOnAShortAnswerAndHandlesEdgeSizes)
{
    ScriptedServer server = Replying("12345", /*closeAfterReply=*/true);
    ASSERT_TRUE(server.Start());
    CTCPSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));

    char buffer[16] = {};
    EXPECT_TRUE(socket.ReceiveExact(buffer, 0, 5)) << "size 0 succeeds";
    EXPECT_FALSE(socket.ReceiveExact(nullptr, 3, 5));
    EXPECT_TRUE(socket.ReceiveExact(buffer, 2, 5));
    EXPECT_EQ(QByteArray(buffer, 2), "12");
    // Two of the five bytes are already taken, so "345" is left when 8 are asked for.
    EXPECT_FALSE(socket.ReceiveExact(buffer, 8, 5)) << "3 bytes then a close is a failure";
    EXPECT_TRUE(socket.IsConnected()) << "stays connected until Close";
}

TEST(TCPSocket, TimeOutZeroPollsOnceButReadSocketLineWaits)
{
    ScriptedServer server([](ScriptedServer::Connection &connection) {
        // Keeps the line back while the two polls below run, so both find nothing to read.
        connection.Pause(300);
        connection.Send("late line\r\n");
        connection.WaitForPeerClose();
    });
    ASSERT_TRUE(server.Start());
    CTCPSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));

    char buffer[64];
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0), 0u);
    EXPECT_EQ(socket.GetLastError(), TCP_SYSTEM_ERROR_BASE + ETIMEDOUT);
    EXPECT_FALSE(socket.ReceiveExact(buffer, 1, 0));

    // With the same time-out of 0 the line reader waits until the line has come: 9 characters and
    // CR LF make 11.
    EXPECT_EQ(ReadSocketLine(socket, buffer, sizeof buffer, 0), 11u);
    EXPECT_STREQ(buffer, "late line\r\n");
}

TEST(TCPSocket, OverlongLineIsCutButReadToItsEnd)
{
    ScriptedServer server = Replying("abcdefghijklmnop\r\nnext\nlast");
    ASSERT_TRUE(server.Start());
    CTCPSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));

    char buffer[8];
    // Of the 8 bytes one is for the terminator, which leaves 7: five letters and the line's own CR
    // LF. The letters "fghijklmnop" are read and dropped.
    EXPECT_EQ(ReadSocketLine(socket, buffer, sizeof buffer, 5), 7u);
    EXPECT_EQ(QByteArray(buffer, 8), QByteArray("abcde\r\n", 8));
    // Getting "next" here shows that the overlong line was consumed to its end.
    EXPECT_EQ(ReadSocketLine(socket, buffer, sizeof buffer, 5), 5u) << "a bare LF ends a line too";
    EXPECT_STREQ(buffer, "next\n");
    socket.Close();
    EXPECT_EQ(ReadSocketLine(socket, buffer, sizeof buffer, 5), 0u) << "not connected";
}

TEST(TCPSocket, ListenAcceptAndAttachMoveTheConnection)
{
    CTCPSocket listener;
    ASSERT_TRUE(listener.Create());
    const uint16_t port = quarn::test::FreeLoopbackPort();
    ASSERT_TRUE(listener.Bind(port));
    ASSERT_TRUE(listener.Listen());

    CTCPSocket client;
    // The system completes the connection into the listener's queue, so one thread can connect
    // first and call Accept afterwards.
    ASSERT_TRUE(client.Connect("127.0.0.1", port));
    EXPECT_FALSE(client.Bind(port)) << "bind is refused while connected";
    std::unique_ptr<CTCPSocket> accepted = listener.Accept();
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->IsConnected());
    EXPECT_EQ(accepted->GetPeerAddress().sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    ASSERT_TRUE(client.SendAll("hello world\r\n", 13));
    char first[6] = {};
    ASSERT_TRUE(accepted->ReceiveExact(first, 5, 5)); // the rest waits in the buffer

    CTCPSocket data;
    // Moves both the descriptor and the 8 bytes still buffered, " world" and CR LF. The source is
    // left without a socket, so destroying it does not end the connection.
    EXPECT_TRUE(data.Attach(*accepted));
    EXPECT_FALSE(accepted->IsCreated());
    EXPECT_FALSE(accepted->IsConnected());
    accepted.reset(); // closes nothing

    char line[32];
    EXPECT_EQ(ReadSocketLine(data, line, sizeof line, 5), 8u) << "buffered bytes move along";
    EXPECT_STREQ(line, " world\r\n");
    // Sent after the accepted object is gone, to show that the descriptor lives on in data.
    ASSERT_TRUE(data.SendAll("ok", 2));
    char answer[2];
    EXPECT_TRUE(client.ReceiveExact(answer, 2, 5));

    char local[INET_ADDRSTRLEN];
    ASSERT_TRUE(client.GetLocalAddress(local, sizeof local));
    EXPECT_STREQ(local, "127.0.0.1");
}

TEST(TCPSocket, CloseFromAnotherThreadWakesABlockedReceive)
{
    ScriptedServer server = Replying("");
    ASSERT_TRUE(server.Start());
    CTCPSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));

    // Starts as true, so the final false must come from ReceiveExact.
    std::atomic<bool> result {true};
    Clock::time_point woke;
    std::thread reader([&] {
        char buffer[16];
        result = socket.ReceiveExact(buffer, sizeof buffer, 60);
        woke = Clock::now();
        EXPECT_FALSE(socket.IsCreated()) << "the owner dropped the descriptor";
    });
    // Gives the reader time to block in the receive before the socket is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto closed = Clock::now();
    std::thread([&] { socket.Close(); }).join();
    reader.join();
    EXPECT_FALSE(result);
    // woke is written by the reader and read after the join, so it needs no lock.
    EXPECT_LT(woke - closed, std::chrono::seconds(5)) << "woken by the close, not by the 60 s time-out";
}

TEST(TCPSocket, CloseFromAnotherThreadWakesABlockedAccept)
{
    // The listener belongs to the thread that created it, as in the FTP client.
    CTCPSocket listener;
    std::atomic<bool> listening {false};
    std::atomic<bool> accepted {true};
    std::thread owner([&] {
        // The flag is raised once the socket listens, so the main thread cannot close it before
        // that.
        listening = listener.Create() && listener.Bind(quarn::test::FreeLoopbackPort()) && listener.Listen();
        accepted = listener.Accept() != nullptr;
    });
    while (!listening)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    listener.Close();
    owner.join();
    EXPECT_FALSE(accepted);
}

TEST(TCPSocket, SendingToAClosedPeerFailsWithoutSignal)
{
    ScriptedServer server([](ScriptedServer::Connection &connection) { connection.Close(); });
    ASSERT_TRUE(server.Start());
    CTCPSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    // Lets the peer's close arrive before the first send.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const QByteArray block(1 << 20, 'x');
    bool sent = true;
    // The first sends may succeed, since the system accepts data before the peer's reset comes
    // back. Up to 20 blocks of 1 MiB are sent until one fails.
    for (int i = 0; i < 20 && sent; ++i)
        sent = socket.SendAll(block.constData(), block.size());
    EXPECT_FALSE(sent);
    const uint32_t error = socket.GetLastError();
    // Which of the two errors appears depends on when the reset arrives. A SIGPIPE would have
    // ended the test program before this line.
    EXPECT_TRUE(error == TCP_SYSTEM_ERROR_BASE + EPIPE || error == TCP_SYSTEM_ERROR_BASE + ECONNRESET)
        << error;
    EXPECT_FALSE(socket.SendAll(nullptr, 3));
}

TEST(TCPSocket, LocalAddressOfTheHostName)
{
    CTCPSocket::SetResolver([](const char *, in_addr &address) {
        address.s_addr = htonl(0x0A010203);
        return true;
    });
    char text[INET_ADDRSTRLEN];
    EXPECT_TRUE(GetLocalIPAddress(text, sizeof text));
    EXPECT_STREQ(text, "10.1.2.3");
    EXPECT_FALSE(GetLocalIPAddress(text, 4)) << "no room for the text";
    CTCPSocket::SetResolver([](const char *, in_addr &) { return false; });
    EXPECT_FALSE(GetLocalIPAddress(text, sizeof text));
    CTCPSocket::SetResolver(nullptr);
}

TEST(TCPSocket, ReceiveSomeWaitsForItsMinimumAndTakesWhatHasCome)
{
    // 3000 bytes, a pause, 5000 bytes, and the close.
    ScriptedServer server([](ScriptedServer::Connection &c) {
        c.Send(QByteArray(3000, 'a'));
        c.Pause(400);
        c.Send(QByteArray(5000, 'b'));
    });
    ASSERT_TRUE(server.Start());
    CTCPSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));
    std::vector<char> buffer(65536);
    // By now the first 3000 bytes have come, while the next ones are held back until 400 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // Had it waited for more, the 5000 bytes after the pause would be in it.
    EXPECT_EQ(socket.ReceiveSome(buffer.data(), 1000, buffer.size(), 5), 3000u)
        << "what has come, no wait for more";
    // Nothing is left over from the first call, so this one waits through the pause. The 5000
    // bytes then satisfy the minimum of 4000.
    EXPECT_EQ(socket.ReceiveSome(buffer.data(), 4000, buffer.size(), 5), 5000u) << "waits for its minimum";
    EXPECT_EQ(buffer[0], 'b');
    EXPECT_EQ(socket.ReceiveSome(buffer.data(), 1, buffer.size(), 5), 0u) << "the peer closed";
    EXPECT_EQ(socket.ReceiveSome(buffer.data(), 10, 5, 5), 0u) << "a minimum above the room";
}
