// The FTP client against a real vsftpd on loopback, and against scripted servers
// for what vsftpd does not do (proxy logins, odd replies, a foreign PASV address).
#include "engine/net/FTP.h"
#include "support/OpenAttempt.h"
#include "support/ScriptedServer.h"
#include "support/TestFiles.h"
#include "support/VsftpdServer.h"

#include <QRegularExpression>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <thread>

using namespace quarn::test;

namespace {

// A request for passive or active data connections, without a login.
OPEN_REQUEST Passive(bool passive = true)
{
    // Starts from the shared test request, so a test changes only the fields it is about.
    OPEN_REQUEST request = TestRequest();
    request.Proxy.PasvMode = passive ? 1 : 0;
    return request;
}

// The same with a login and a start offset.
OPEN_REQUEST Login(const QString &user, const QString &password, uint64_t start = 0)
{
    // Passive mode; a test that needs active mode changes Proxy.PasvMode afterwards.
    OPEN_REQUEST request = Passive();
    request.User = user;
    request.Password = password;
    request.Start = start;
    return request;
}

// Reads count bytes in pieces of at most 4096, each an exact read.
QByteArray ReadExactly(CFTP &client, int count)
{
    // Reading 150000 bytes takes 36 full pieces and a last one of 2544. The first short read ends
    // the loop and its bytes are dropped, so a comparison with the expected data fails.
    QByteArray all;
    QByteArray piece(4096, '\0');
    while (all.size() < count) {
        // The last piece asks for just what is missing. Asking for more would count as short at
        // the end of the file.
        const uint32_t want = uint32_t(std::min<qsizetype>(4096, count - all.size()));
        if (client.Read(piece.data(), want, 30) != want)
            break;
        all.append(piece.constData(), want);
    }
    return all;
}

class FTPServerTest : public ::testing::Test
{
protected:
    // The files are in place before the server starts, so no test can race with their creation.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.WriteFile("pub/data.bin", m_data));
        ASSERT_TRUE(m_server.WriteFile("pub/with blank.txt", "blank"));
        ASSERT_TRUE(m_server.Start()) << m_server.Error().toStdString();
    }

    VsftpdServer m_server;
    // Larger than many 4096-byte pieces, so lost or swapped parts show in the comparison.
    QByteArray m_data = PatternBytes(150000, 31, 97);
};

// Fetches the same file once in each mode and then checks both sessions in the server's log.
TEST_F(FTPServerTest, AnonymousPassiveAndActive)
{
    for (bool passive : {true, false}) {
        CFTP client;
        const OPEN_RESULT attempt = OpenURL(client, m_server.Url("/pub/data.bin"), Passive(passive));
        ASSERT_EQ(attempt.Code, CFTP::FTP_OPEN_SUCCESS) << (passive ? "passive" : "active") << "\n"
                                                        << m_server.Log().toStdString();
        EXPECT_EQ(attempt.Length, uint64_t(m_data.size()));
        EXPECT_EQ(attempt.LengthKnown, 1u);
        EXPECT_EQ(attempt.Resumable, 0u);
        EXPECT_FALSE(client.IsFailed());
        EXPECT_EQ(ReadExactly(client, m_data.size()), m_data);
        char more;
        // One byte past the end gives 0 and sets the failed flag; the flag alone does not tell an
        // end from an error.
        EXPECT_EQ(client.Read(&more, 1, 30), 0u) << "nothing after the end";
        EXPECT_TRUE(client.IsFailed());
        client.Close();
        EXPECT_FALSE(client.IsFailed()) << "Close clears the failed flag";
    }
    const QString log = m_server.Log();
    EXPECT_TRUE(log.contains("\"USER anonymous\"")) << log.toStdString();
    EXPECT_TRUE(log.contains("\"REST 0\""));
    EXPECT_TRUE(log.contains("\"SIZE data.bin\""));
    EXPECT_TRUE(log.contains("\"CWD /pub/\""));
    // PORT gives the port as two bytes, high one first: "22,168" means 22 * 256 + 168 = 5800.
    const QRegularExpression port(QStringLiteral("\"PORT 127,0,0,1,(\\d+),(\\d+)\""));
    const auto match = port.match(log);
    ASSERT_TRUE(match.hasMatch()) << "active mode names the control connection's local address";
    const int number = match.captured(1).toInt() * 256 + match.captured(2).toInt();
    // The client picks its listening port from 5800 to 10799. Only the first PORT line in the log
    // is looked at.
    EXPECT_GE(number, 5800);
    EXPECT_LE(number, 10799);
}

// A start offset goes out as REST before the transfer, and the reading begins at that byte.
TEST_F(FTPServerTest, LocalUserResumesAtAnOffset)
{
    if (!VsftpdServer::HasLocalUser())
        GTEST_SKIP() << "vsftpd takes a local login only when the test runs as root";
    for (bool passive : {true, false}) {
        CFTP client;
        OPEN_REQUEST request = Login(VsftpdServer::LocalUser(), "secret", 100000);
        request.Proxy.PasvMode = passive ? 1 : 0;
        const OPEN_RESULT attempt = OpenURL(client, m_server.Url("/pub/data.bin"), request);
        ASSERT_EQ(attempt.Code, CFTP::FTP_OPEN_SUCCESS) << m_server.Log().toStdString();
        // Length stays 150000 although only 50000 bytes follow, so a caller must subtract the
        // offset itself.
        EXPECT_EQ(attempt.Length, uint64_t(m_data.size())) << "the file's size, whatever the offset";
        EXPECT_EQ(ReadExactly(client, m_data.size() - 100000), m_data.mid(100000));
    }
    EXPECT_TRUE(m_server.Log().contains("\"REST 100000\""));
    EXPECT_TRUE(m_server.Log().contains("\"USER daemon\""));
}

TEST_F(FTPServerTest, RefusalsMapToTheirCodes)
{
    // An empty user means the anonymous login. A refused password asks for a login, while a
    // refusal already at USER counts as a failed connection.
    const struct
    {
        const char *path;
        QString user, password;
        int result;
    } cases[] = {
        {"/pub/missing.bin", {}, {}, PROTO_NOT_FOUND},
        {"/nowhere/data.bin", {}, {}, PROTO_NOT_FOUND},
        {"/pub/", {}, {}, PROTO_NOT_FOUND},
        {"/pub/data.bin", "anonymous", VsftpdServer::BannedPassword(), PROTO_AUTH_REQUIRED},
        {"/pub/data.bin", "stranger", "pw", PROTO_CONNECT_FAILED}, // refused at USER
    };
    for (const auto &c : cases) {
        // A fresh client for each case, so the failed flag checked below comes from this open.
        CFTP client;
        EXPECT_EQ(OpenURL(client, m_server.Url(c.path), Login(c.user, c.password)).Code, c.result) << c.path;
        EXPECT_TRUE(client.IsFailed());
    }
}

TEST_F(FTPServerTest, PathIsPercentDecodedAndLineBreaksRefused)
{
    CFTP client;
    // %20 has to be decoded before it is sent, since the file on the server has a real blank in
    // its name.
    const OPEN_RESULT attempt = OpenURL(client, m_server.Url("/pub/with%20blank.txt"), Passive());
    ASSERT_EQ(attempt.Code, CFTP::FTP_OPEN_SUCCESS);
    EXPECT_EQ(attempt.Length, 5u);
    EXPECT_EQ(ReadExactly(client, 5), "blank");

    // Decoded, %0D%0A would end the command line and turn the rest into a command of its own. The
    // open has to fail for both the file and the folder part.
    for (const char *path : {"/pub/data.bin%0D%0ADELE%20data.bin", "/pub%0A/data.bin"}) {
        EXPECT_EQ(OpenURL(client, m_server.Url(path), Passive()).Code, PROTO_FAILED) << path;
    }
    // The same rule holds for the password, which is also sent as one line.
    EXPECT_EQ(OpenURL(client, m_server.Url("/pub/data.bin"), Login("anonymous", "a@b\r\nDELE x")).Code,
              PROTO_FAILED);
    // Shows that the refusal came before anything of the kind was sent, and not as an answer from
    // the server.
    EXPECT_FALSE(m_server.Log().contains("DELE"));
}

// Close may be called while another thread is blocked in Read, and must wake it.
TEST(FTPServer, CloseFromAnotherThreadEndsARead)
{
    using namespace std::chrono;
    VsftpdServer server;
    // At 20000 bytes a second the file takes about ten seconds, long enough for the close at 300
    // ms to hit a running read.
    server.SetExtraConfiguration("anon_max_rate=20000");
    const QByteArray data = PatternBytes(200000, 31, 97);
    ASSERT_TRUE(server.WriteFile("slow.bin", data));
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CFTP client;
    ASSERT_EQ(OpenURL(client, server.Url("/slow.bin"), Passive()).Code, CFTP::FTP_OPEN_SUCCESS);
    std::thread closer([&] {
        std::this_thread::sleep_for(milliseconds(300));
        client.Close();
    });
    const auto start = steady_clock::now();
    QByteArray buffer(data.size(), '\0');
    // Read gives all or nothing: some bytes have arrived by then, but the result is still 0.
    EXPECT_EQ(client.Read(buffer.data(), uint32_t(buffer.size()), 30), 0u);
    // Joined before the assertions and before client goes away, as the thread uses it by
    // reference.
    closer.join();
    // Five seconds is half of the full transfer time, so a read that simply ran to the end would
    // fail here.
    EXPECT_LT(steady_clock::now() - start, seconds(5))
        << "the close, not the end of the file, ended the read";
    EXPECT_EQ(client.Read(buffer.data(), 1, 30), 0u) << "the data connection is gone";
}

// A scripted FTP server: answers each command by the longest matching prefix in
// the table, "500 ?" otherwise; records what it read.
ScriptedServer::Script FtpScript(QByteArray greeting, std::map<QByteArray, QByteArray> replies)
{
    // Both arguments are copied into the script, so a caller may pass temporaries.
    return [greeting, replies](ScriptedServer::Connection &c) {
        c.Send(greeting);
        for (;;) {
            const QByteArray line = c.ReadLine(5000);
            // No line within five seconds, or a closed connection, ends the script.
            if (line.isEmpty())
                return;
            const QByteArray command = line.trimmed();
            QByteArray answer = "500 ?\r\n";
            // Starts below zero so that even an empty prefix could match.
            qsizetype best = -1;
            for (const auto &[prefix, reply] : replies)
                if (command.startsWith(prefix) && prefix.size() > best) {
                    // The longest prefix wins whatever the order of the map, so a table can hold a
                    // general answer beside a more exact one.
                    best = prefix.size();
                    answer = reply;
                }
            // Each command gets one answer, so no closing reply follows the 150 of RETR.
            c.Send(answer);
        }
    };
}

// The address is given with commas, as the reply needs it. Port 5001 becomes "19,137", because 19
// * 256 + 137 = 5001.
QByteArray PasvReply(const char *address, uint16_t port)
{
    return QByteArray("227 Entering Passive Mode (") + address + ',' + QByteArray::number(port / 256) + ','
        + QByteArray::number(port % 256) + ").\r\n";
}

// Plays an FTP server with two scripted ones: a control server that each test builds, and a data
// server shared through m_data.
class FTPScriptTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_data.Start()); }

    // Needs m_data running, since the PASV answer carries its port. A test changes single entries
    // of the returned map for the case it wants.
    std::map<QByteArray, QByteArray> Replies(const char *pasvAddress = "127,0,0,1")
    {
        return {
            {"USER", "331 Password.\r\n"},   {"PASS", "230 Welcome.\r\n"},
            {"CWD", "250 OK.\r\n"},          {"TYPE I", "200 Binary.\r\n"},
            {"SIZE", "213 5\r\n"},           {"PASV", PasvReply(pasvAddress, m_data.Port())},
            {"REST", "350 Restarting.\r\n"}, {"RETR", "150 Opening data connection.\r\n"},
        };
    }

    // Sends its five bytes to whoever connects, without waiting for RETR. They match the "213 5"
    // of the SIZE answer.
    ScriptedServer m_data {[](ScriptedServer::Connection &c) { c.Send("hello"); }};
};

// Compares the exact commands sent to an FTP proxy for each kind of login, with and without a
// login for the proxy itself.
TEST_F(FTPScriptTest, ProxyLoginKinds)
{
    // With FTP_PROXY_USER the target travels in the user name, port included. The OPEN and SITE
    // kinds name just the host, so 2121 does not appear. A proxy login puts its own USER and PASS
    // in front.
    const struct
    {
        uint32_t type;
        bool proxyLogin;
        QByteArray expected;
    } cases[] = {
        {FTP_PROXY_USER, false, "USER bob@files.example:2121\r\nPASS pw\r\n"},
        {FTP_PROXY_USER, true, "USER pu\r\nPASS pp\r\nUSER bob@files.example:2121\r\nPASS pw\r\n"},
        {FTP_PROXY_OPEN, false, "OPEN files.example\r\nUSER bob\r\nPASS pw\r\n"},
        {FTP_PROXY_OPEN, true, "USER pu\r\nPASS pp\r\nOPEN files.example\r\nUSER bob\r\nPASS pw\r\n"},
        {FTP_PROXY_SITE, false, "SITE files.example\r\nUSER bob\r\nPASS pw\r\n"},
        {FTP_PROXY_SITE, true, "USER pu\r\nPASS pp\r\nSITE files.example\r\nUSER bob\r\nPASS pw\r\n"},
    };
    for (const auto &c : cases) {
        auto replies = Replies();
        replies["OPEN"] = "331 Connected, send your login.\r\n";
        replies["SITE"] = "331 Connected, send your login.\r\n";
        ScriptedServer proxyServer(FtpScript("220 proxy ready\r\n", replies));
        ASSERT_TRUE(proxyServer.Start());
        OPEN_REQUEST request = Login("bob", "pw");
        PROXY_SETTINGS &proxy = request.Proxy;
        proxy.FtpType = c.type;
        proxy.FtpProxy = "127.0.0.1";
        // The client connects to this port; the host in the URL is just text passed on to the
        // proxy.
        proxy.FtpPort = proxyServer.Port();
        proxy.FtpLogin = c.proxyLogin ? 1 : 0;
        proxy.FtpUsername = "pu";
        proxy.FtpPassword = "pp";
        CFTP client;
        ASSERT_EQ(OpenURL(client, "ftp://files.example:2121/dir/f.bin", request).Code, CFTP::FTP_OPEN_SUCCESS)
            << c.type;
        EXPECT_EQ(ReadExactly(client, 5), "hello");
        client.Close();
        // Stopped before its record is read, so the record is complete.
        proxyServer.Stop();
        // Including CWD in the comparison proves that nothing else was sent between the login and
        // the change of folder.
        EXPECT_TRUE(proxyServer.Received(0).startsWith(c.expected + "CWD /dir/\r\n"))
            << c.type << c.proxyLogin << "\n"
            << proxyServer.Received(0).toStdString();
    }

    // The proxy refusing its own login, and no proxy at all.
    auto replies = Replies();
    // The proxy's password is the first one sent, so this refusal must be reported as the proxy's
    // and not as the target's.
    replies["PASS"] = "530 No.\r\n";
    ScriptedServer refusing(FtpScript("220 proxy\r\n", replies));
    ASSERT_TRUE(refusing.Start());
    OPEN_REQUEST request = Passive();
    PROXY_SETTINGS &proxy = request.Proxy;
    proxy.FtpType = FTP_PROXY_OPEN;
    proxy.FtpProxy = "127.0.0.1";
    proxy.FtpPort = refusing.Port();
    proxy.FtpLogin = 1;
    proxy.FtpUsername = "pu";
    CFTP client;
    EXPECT_EQ(OpenURL(client, "ftp://files.example/f.bin", request).Code, PROTO_PROXY_AUTH_REQUIRED);
    refusing.Stop();
    // With the server stopped nothing listens on that port, and the same request now fails at
    // connecting to the proxy.
    EXPECT_EQ(OpenURL(client, "ftp://files.example/f.bin", request).Code, PROTO_PROXY_CONNECT_FAILED);
}

// Each case changes a few answers of a working server and names the code that must come out.
TEST_F(FTPScriptTest, RepliesAndSizes)
{
    const struct
    {
        const char *what;
        QByteArray greeting;
        // Replaces or adds entries in the table from Replies; commands not named keep their good
        // answer.
        std::map<QByteArray, QByteArray> changes;
        int result;
        uint64_t length;
    } cases[] = {
        {"multi-line greeting", "220-Welcome\r\n220-to the\r\n220 server\r\n", {}, CFTP::FTP_OPEN_SUCCESS, 5},
        {"multi-line PASS",
         "220 ok\r\n",
         {{"PASS", "230-Hello\r\n230-there\r\n230 done\r\n"}},
         CFTP::FTP_OPEN_SUCCESS,
         5},
        {"size only in 150",
         "220 ok\r\n",
         {{"SIZE", "550 No size.\r\n"},
          {"RETR", "150 Opening BINARY mode data connection for f.bin (5 bytes).\r\n"}},
         CFTP::FTP_OPEN_SUCCESS,
         5},
        {"no size at all", "220 ok\r\n", {{"SIZE", "550 No size.\r\n"}}, PROTO_NOT_FOUND, 0},
        {"size above 4 GiB",
         "220 ok\r\n",
         {{"SIZE", "213 4294967296\r\n"}},
         CFTP::FTP_OPEN_SUCCESS,
         4294967296ull},
        {"busy", "421 Too many users\r\n", {}, PROTO_CONNECT_FAILED, 0},
        {"not ftp", "HTTP/1.1 400 Bad\r\n", {}, PROTO_CONNECT_FAILED, 0},
        {"password refused", "220 ok\r\n", {{"PASS", "530 Login incorrect.\r\n"}}, PROTO_AUTH_REQUIRED, 0},
        {"folder refused", "220 ok\r\n", {{"CWD", "550 No such folder.\r\n"}}, PROTO_NOT_FOUND, 0},
        {"no REST", "220 ok\r\n", {{"REST", "502 Not implemented.\r\n"}}, PROTO_FAILED, 0},
        {"RETR refused", "220 ok\r\n", {{"RETR", "550 No.\r\n"}}, PROTO_NOT_FOUND, 0},
        {"PASV refused", "220 ok\r\n", {{"PASV", "500 No.\r\n"}}, PROTO_FAILED, 0},
        {"short reply", "220 ok\r\n", {{"TYPE I", "\r\n"}}, PROTO_FAILED, 0},
    };
    for (const auto &c : cases) {
        auto replies = Replies();
        // Plain assignment, so a change overrides the default answer for that command.
        for (const auto &[key, value] : c.changes)
            replies[key] = value;
        ScriptedServer server(FtpScript(c.greeting, replies));
        ASSERT_TRUE(server.Start());
        CFTP client;
        const OPEN_RESULT attempt = OpenScripted(client, server, "/dir/f.bin", Passive());
        EXPECT_EQ(attempt.Code, c.result) << c.what;
        if (c.result == CFTP::FTP_OPEN_SUCCESS) {
            // 4294967296 is 2^32, which would become 0 if the size passed through 32 bits. The
            // data server still sends just five bytes. A refused SIZE is made up for by the "(5
            // bytes)" in the 150 reply; with neither, the open fails.
            EXPECT_EQ(attempt.Length, c.length) << c.what;
            EXPECT_EQ(ReadExactly(client, 5), "hello") << c.what;
        } else {
            // A failed open leaves the flag set, whichever step it failed at.
            EXPECT_TRUE(client.IsFailed()) << c.what;
        }
    }
}

TEST_F(FTPScriptTest, PassiveAddressFromTheServerIsIgnored)
{
    ScriptedServer server(FtpScript("220 ok\r\n", Replies("10,9,8,7")));
    ASSERT_TRUE(server.Start());
    CFTP client;
    ASSERT_EQ(OpenScripted(client, server, "/f.bin", Passive()).Code, CFTP::FTP_OPEN_SUCCESS);
    EXPECT_EQ(ReadExactly(client, 5), "hello") << "the data came from the control connection's peer";
    EXPECT_EQ(m_data.ConnectionCount(), 1);
    client.Close();
    // Both ends are closed first, so the whole conversation is in the record.
    server.Stop();
    const QByteArray sent = server.Received(0);
    EXPECT_TRUE(sent.contains("USER anonymous\r\nPASS " + CFTP::ANONYMOUS_PASSWORD.toUtf8() + "\r\n"));
    EXPECT_EQ(CFTP::ANONYMOUS_PASSWORD.size(), 19);
    EXPECT_TRUE(sent.contains("CWD /\r\nTYPE I\r\nSIZE f.bin\r\nTYPE I\r\nPASV\r\nREST 0\r\nRETR f.bin\r\n"))
        << sent.toStdString();
}

TEST(FTPParsers, PasvAndSizeFrom150)
{
    // 19 * 256 + 137 = 5001; the parser returns the port and not the address.
    EXPECT_EQ(CFTP::ParsePasvReply("227 Entering Passive Mode (127,0,0,1,19,137).\r\n"), 19 * 256 + 137);
    // In turn: no parentheses, five numbers instead of six, a number above 255, and letters. Each
    // gives 0, which stands for an unusable reply.
    for (const char *bad : {"227 Entering Passive Mode 127,0,0,1,19,137\r\n", "227 (1,2,3,4,5)\r\n",
                            "227 (1,2,3,4,5,300)\r\n", "227 (a,b,c,d,e,f)\r\n"})
        EXPECT_EQ(CFTP::ParsePasvReply(bad), 0) << bad;

    // The file name is compared without regard to case (DATA for data), and "010" is read as
    // decimal 10, not as octal 8. A missing size, a reply other than 150 and a negative number all
    // give 0, the value for unknown.
    const struct
    {
        const char *reply;
        const char *file;
        uint64_t size;
    } sizes[] = {
        {"150 Opening BINARY mode data connection for a.txt (6 bytes).\r\n", "a.txt", 6},
        {"150 Opening BINARY mode data connection for DATA (12 bytes)\r\n", "data", 12},
        {"150 Opening data connection for data (010 bytes)\r\n", "data", 10},
        {"150 Opening BINARY mode data connection for a.txt\r\n", "a.txt", 0},
        {"125 Transfer starting for a.txt (6 bytes)\r\n", "a.txt", 0},
        {"150 Opening for a.txt (-6 bytes)\r\n", "a.txt", 0},
    };
    for (const auto &s : sizes)
        EXPECT_EQ(CFTP::ParseSizeFrom150(s.reply, s.file), s.size) << s.reply;
}

// Covers opens that fail with no server running. One client is used throughout, so an open after a
// failed one has to work as well.
TEST(FTPClient, KindAndUrlsThatNeedNoServer)
{
    CFTP client;
    EXPECT_EQ(client.GetProtocolKind(), PROTOCOL_KIND_FTP);
    // Port 0 and port 99999 lie outside 1 to 65535 and are reported like a server that cannot be
    // reached.
    EXPECT_EQ(OpenURL(client, "ftp://127.0.0.1:0/f.bin", Passive()).Code, PROTO_CONNECT_FAILED);
    EXPECT_EQ(OpenURL(client, "ftp://127.0.0.1:99999/f.bin", Passive()).Code, PROTO_CONNECT_FAILED);
    // A path that ends in a slash names no file, so the result is "not found" although nothing
    // listens at the address.
    EXPECT_EQ(OpenURL(client, "ftp://127.0.0.1/dir/", Passive()).Code, PROTO_NOT_FOUND);
    // Names under .invalid are reserved and do not resolve, so this exercises a failed lookup.
    EXPECT_EQ(OpenURL(client, "ftp://name.invalid/f.bin", Passive()).Code, PROTO_CONNECT_FAILED);
    OPEN_REQUEST odd = Passive();
    // This proxy type is turned down with PROTO_FAILED, a different code from the connect failures
    // above.
    odd.Proxy.FtpType = 2;
    EXPECT_EQ(OpenURL(client, "ftp://127.0.0.1/f.bin", odd).Code, PROTO_FAILED);
    EXPECT_TRUE(client.IsFailed());
}

} // namespace
