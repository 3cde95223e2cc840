/*
 * Drives one download job at a time against local servers that redirect, ask for logins, refuse,
 * leave out lengths or ignore ranges. A test sets up its servers, adds a record with AddDownload,
 * runs the job with RunJob, then reads the record back and looks at what the servers received.
 * Each script here reads one request per connection, so a connection index also gives the order of
 * requests. Login tests pass an account store and a CountingPrompt through Services, and count how
 * often the prompt was needed.
 */
#include "JobTestSupport.h"

#include "engine/jobs/AuthPrompt.h"
#include "store/AccountStore.h"
#include "support/LoopbackPort.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "support/TestCa.h"

#include <atomic>
#include <cstdlib>

using namespace quarn::test;

namespace {

// The caller joins its headers with CRLF and leaves the last one open, since this adds the line
// end and the blank line. The body is not measured: a Content-Length has to be given by the
// caller.
QByteArray Answer(const QByteArray &statusAndHeaders, const QByteArray &body = QByteArray())
{
    return "HTTP/1.1 " + statusAndHeaders + "\r\n\r\n" + body;
}

// Reads each request and sends the same answer.
ScriptedServer::Script Always(const QByteArray &answer)
{
    // The answer is captured by value because the script runs after this function and its argument
    // are gone.
    return [answer](ScriptedServer::Connection &c) {
        c.ReadRequest();
        c.Send(answer);
    };
}

// Builds a 206 answer that covers the whole file: 10000 bytes give "bytes 0-9999/10000". The data
// must not be empty, as the last position would become -1. The range in the request is not looked
// at, so this suits downloads read by one request from byte 0.
QByteArray Whole(const QByteArray &data)
{
    return Answer("206 Partial Content\r\nContent-Range: bytes 0-" + QByteArray::number(data.size() - 1) + "/"
                      + QByteArray::number(data.size())
                      + "\r\nContent-Length: " + QByteArray::number(data.size()),
                  data);
}

// Gives the header value without its name, so that tests can search for the login alone or with
// "Authorization: " in front.
QByteArray Basic(const char *userAndPassword)
{
    return "Basic " + QByteArray(userAndPassword).toBase64();
}

// Every request the server read since `from` (a connection index).
QByteArray ReceivedSince(const ScriptedServer &server, int from)
{
    // Tests take the connection count before a run and pass it as `from`, which keeps requests of
    // an earlier pass out of the result. With no new connection the result is empty.
    QByteArray all;
    for (int i = from; i < server.ConnectionCount(); ++i)
        all += server.Received(i);
    return all;
}

// An HTTPS nginx with the test CA's good certificate; no proxy between.
bool StartTls(NginxServer &server, const QString &text)
{
    // unsetenv changes the whole process, so these variables stay unset for tests that run later
    // in it.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(name);
    if (!TestCa::Shared().IsValid())
        return false;
    server.UseTls(TestCa::Shared(), TestCa::Good, text);
    return server.Start();
}

// Plays the user at the login prompt. It fills in the same name and password on each call, and
// `answer` decides whether that counts as entered (true) or cancelled (false). The counter is
// atomic but `site` is a plain string, so tests read it after RunJob has returned.
class CountingPrompt : public IAuthPrompt
{
public:
    bool answer = false;
    std::atomic<int> calls {0};
    QString site;

    bool AskLogin(const QString &s, const QString &, QString &user, QString &password,
                  const std::atomic<bool> *) override
    {
        ++calls;
        site = s;
        user = QStringLiteral("typed");
        password = QStringLiteral("secret");
        return answer;
    }
};

} // namespace

using DownloadingJobProbe = JobFixture;

TEST_F(DownloadingJobProbe, RedirectToAnotherOriginDropsLoginAndCookieAndKeepsTheNameInTheFolder)
{
    // Another host, and the same host on another port: both are another origin
    // for the login.
    for (const char *targetHost : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(targetHost);
        const QByteArray data = RandomBytes(10000, 1);
        ScriptedServer target(Always(Whole(data)));
        ASSERT_TRUE(target.Start());
        // %2F is an encoded slash, so the last path segment decodes to "../../escape me.bin". Used
        // as it stands, that name would lead out of the download folder.
        const QByteArray location = "http://" + QByteArray(targetHost) + ":"
            + QByteArray::number(target.Port()) + "/dir/..%2F..%2Fescape%20me.bin";
        ScriptedServer origin(Always(Answer("302 Found\r\nLocation: " + location + "\r\nContent-Length: 0")));
        ASSERT_TRUE(origin.Start());

        const uint32_t id = AddDownload(origin.Url(QStringLiteral("/file.bin")), QStringLiteral("file.bin"));
        JOB_TASK_INFO *task = TaskFor(id);
        task->m_strUserName = QStringLiteral("user");
        task->m_strPasswd = QStringLiteral("pw");
        task->m_strCookie = QStringLiteral("session=1");
        RunJob(id, task);

        EXPECT_TRUE(origin.Received(0).contains("Authorization: Basic"));
        EXPECT_TRUE(origin.Received(0).contains("Cookie: session=1"));
        // The login was given for the first origin, and a different port is enough to make another
        // one. So it is absent in both passes, unlike the cookie below.
        EXPECT_FALSE(target.Received(0).contains("Authorization"));
        // The cookie belongs to its host whatever the port.
        EXPECT_EQ(target.Received(0).contains("Cookie: session=1"), QByteArray(targetHost) == "127.0.0.1");
        const DOWNLOAD_ITEM item = Item(id);
        EXPECT_EQ(STATUS_COMPLETED, item.Status);
        EXPECT_EQ(m_downloads.path(), QFileInfo(item.FileName).absolutePath()) << item.FileName.toStdString();
        // Only the end of the name is fixed here: the space has become an underscore, and the
        // folder check above shows that the decoded slashes had no effect.
        EXPECT_TRUE(QFileInfo(item.FileName).fileName().endsWith(QLatin1String("escape_me.bin")))
            << item.FileName.toStdString();
        EXPECT_EQ(data, FileContent(item.FileName, "<missing>"));
        EXPECT_EQ(1, target.ConnectionCount()) << "one connection reads the whole file";
        // Both passes arrive at the same name. With the first file left in place, the second would
        // get a numbered name that no longer ends in "escape_me.bin".
        QFile::remove(item.FileName);
    }
}

TEST_F(DownloadingJobProbe, AServerFileNameLosesItsDirectionOverrides)
{
    // U+202E makes the text after it display from right to left, so this name would show as
    // "evilexe.jpg" although it ends in .exe. The character is removed and nothing put in its
    // place.
    const QByteArray data = RandomBytes(1000, 3);
    const QByteArray disposition = "Content-Disposition: attachment; filename=\"evil"
        + QString(QChar(0x202E)).toUtf8() + "gpj.exe\"\r\n";
    ScriptedServer server(Always(
        Answer("200 OK\r\n" + disposition + "Content-Length: " + QByteArray::number(data.size()), data)));
    ASSERT_TRUE(server.Start());
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/get")), QStringLiteral("get"));
    RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(STATUS_COMPLETED, item.Status);
    EXPECT_EQ(QFileInfo(item.FileName).fileName(), QStringLiteral("evilgpj.exe"))
        << item.FileName.toStdString();
}

TEST_F(DownloadingJobProbe, EndlessRedirectsEndAsNotFound)
{
    // The Location is relative, so each hop returns to this server and gets the same redirect
    // again.
    ScriptedServer server(Always(Answer("302 Found\r\nLocation: /again\r\nContent-Length: 0")));
    ASSERT_TRUE(server.Start());
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/loop")), QStringLiteral("loop.bin"));
    RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(STATUS_FAILED, item.Status);
    EXPECT_EQ(1u, item.StopReason);
    // The first request plus 20 followed redirects make 21 connections.
    EXPECT_EQ(21, server.ConnectionCount());
}

TEST_F(DownloadingJobProbe, LoginFromTheAccountThenThePromptThenReason3)
{
    ScriptedServer server(
        Always(Answer("401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0")));
    ASSERT_TRUE(server.Start());
    // Accounts are stored under scheme, host and port with a closing slash, and the prompt is
    // expected to name the site in the same form.
    const QString site = QStringLiteral("http://127.0.0.1:%1/").arg(server.Port());
    CAccountStore accounts;
    // One store serves both passes, so the second also shows that a stored login refused before is
    // tried again for a new download.
    accounts.Add(ACCOUNT {site, QStringLiteral("acct"), QStringLiteral("stored")});

    for (bool answer : {false, true}) {
        CountingPrompt prompt;
        prompt.answer = answer;
        const int before = server.ConnectionCount();
        const uint32_t id = AddDownload(server.Url(answer ? QStringLiteral("/b") : QStringLiteral("/a")),
                                        QStringLiteral("locked.bin"));
        CDownloadingJob::Services services;
        services.pAccounts = &accounts;
        services.pPrompt = &prompt;
        RunJob(id, TaskFor(id), services);

        // The first request goes out without a login although an account exists: the stored one is
        // sent only after the server has asked with 401.
        EXPECT_FALSE(server.Received(before).contains("Authorization"));
        EXPECT_TRUE(server.Received(before + 1)
                        .contains("Authorization: Basic " + QByteArray("acct:stored").toBase64()));
        // Refused stored login: the prompt; cancelled at once, or answered
        // until its bound.
        const int prompts = answer ? int(CDownloadingJob::kMaxLoginPrompts) : 1;
        EXPECT_EQ(prompts, prompt.calls.load());
        EXPECT_EQ(site, prompt.site);
        // Two requests come before the prompt, one bare and one with the stored login. Cancelling
        // adds none, so the total is 2. With N answered prompts each typed login is tried once and
        // refused, so the total is 2 + N.
        EXPECT_EQ(before + 2 + (answer ? prompts : 0), server.ConnectionCount());
        const DOWNLOAD_ITEM item = Item(id);
        EXPECT_EQ(STATUS_FAILED, item.Status);
        EXPECT_EQ(3u, item.StopReason);
    }
}

TEST_F(DownloadingJobProbe, FailuresAndTheirReasons)
{
    // The path selects the answer, so one server covers both refusals. The third case never
    // reaches it.
    ScriptedServer server([](ScriptedServer::Connection &c) {
        const QByteArray request = c.ReadRequest();
        if (request.startsWith("GET /missing"))
            c.Send(Answer("404 Not Found\r\nContent-Length: 0"));
        else
            c.Send(Answer("503 Service Unavailable\r\nContent-Length: 0"));
    });
    ASSERT_TRUE(server.Start());
    // What a failed download should leave behind: the stop reason in the record and the number of
    // retries the job used up.
    struct Case
    {
        QString url;
        uint32_t reason;
        uint32_t retries;
    };
    // An HTTP refusal is final at once, and that includes the 503: reason 1 with no retry. A port
    // where nobody listens gives reason 2, after 3 retries.
    const Case cases[] = {
        {server.Url(QStringLiteral("/missing")), 1, 0},
        {server.Url(QStringLiteral("/busy")), 1, 0},
        {QStringLiteral("http://127.0.0.1:%1/closed").arg(FreeLoopbackPort()), 2, 3},
    };
    int n = 0;
    for (const Case &c : cases) {
        const uint32_t id = AddDownload(c.url, QStringLiteral("f%1.bin").arg(n++));
        // The job is kept after its run because the retry count is read from its progress.
        auto job = RunJob(id, TaskFor(id));
        const DOWNLOAD_ITEM item = Item(id);
        EXPECT_EQ(STATUS_FAILED, item.Status) << c.url.toStdString();
        EXPECT_EQ(c.reason, item.StopReason) << c.url.toStdString();
        EXPECT_EQ(c.retries, job->GetProgress().nRetriesUsed) << c.url.toStdString();
    }
}

TEST_F(DownloadingJobProbe, UnknownSchemeFails)
{
    // The task is built by hand so that its URL can differ from the record's, which is an ordinary
    // http address.
    auto *task = new JOB_TASK_INFO;
    task->m_strURL = QStringLiteral("gopher://127.0.0.1/x");
    const uint32_t id = AddDownload(QStringLiteral("http://127.0.0.1:1/x"), QStringLiteral("g.bin"));
    RunJob(id, task);
    EXPECT_EQ(STATUS_FAILED, Item(id).Status);
}

TEST_F(DownloadingJobProbe, BodiesWithoutALengthUpFront)
{
    const QByteArray data = RandomBytes(70001, 2);
    QByteArray chunked;
    // Chunk sizes are written in hexadecimal. The 70001 bytes make 14 chunks of 5000, each headed
    // "1388", and a last one of a single byte headed "1".
    for (qsizetype at = 0; at < data.size(); at += 5000) {
        const QByteArray piece = data.mid(at, 5000);
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    // A chunk of size 0 and an empty line end the body. Without them the client could not tell a
    // finished body from a broken one.
    chunked += "0\r\n\r\n";
    // Three ways to learn where a body ends: a length of 0, the closing chunk, or the close of the
    // connection. The pieces of 7000 do not line up with the chunks of 5000, so chunks arrive
    // split over several sends.
    ScriptedServer server([&](ScriptedServer::Connection &c) {
        const QByteArray request = c.ReadRequest();
        if (request.startsWith("GET /empty"))
            c.Send(Answer("200 OK\r\nContent-Length: 0"));
        else if (request.startsWith("GET /chunked"))
            c.SendInPieces(Answer("200 OK\r\nTransfer-Encoding: chunked", chunked), 7000, 1);
        else
            c.SendInPieces(Answer("200 OK\r\nConnection: close", data), 9000, 1);
    });
    ASSERT_TRUE(server.Start());
    struct Case
    {
        const char *path;
        QByteArray expected;
    };
    const Case cases[] = {{"/empty", QByteArray()}, {"/chunked", data}, {"/until-close", data}};
    for (const Case &c : cases) {
        // Adding 1 to the path skips its slash: "/until-close" is saved as "until-close.bin".
        const uint32_t id = AddDownload(server.Url(QString::fromLatin1(c.path)),
                                        QString::fromLatin1(c.path + 1) + QStringLiteral(".bin"));
        RunJob(id, TaskFor(id));
        const DOWNLOAD_ITEM item = Item(id);
        EXPECT_EQ(STATUS_COMPLETED, item.Status) << c.path;
        // The empty body must still leave a file behind, so its existence is checked apart from
        // its content.
        EXPECT_TRUE(QFileInfo::exists(item.FileName)) << c.path;
        EXPECT_EQ(c.expected, FileContent(item.FileName, "<missing>")) << c.path;
        EXPECT_FALSE(QFileInfo::exists(item.FileName + QStringLiteral(".qn#"))) << c.path;
    }
}

TEST_F(DownloadingJobProbe, AServerThatIgnoresRangesIsReadAgainFromTheFirstByte)
{
    const QByteArray data = RandomBytes(200000, 3);
    ScriptedServer server([&](ScriptedServer::Connection &c) {
        c.ReadRequest();
        // The length promises all 200000 bytes, so the job can tell that the first answer, which
        // stops after 10000, is cut short.
        const QByteArray head = Answer("200 OK\r\nContent-Length: " + QByteArray::number(data.size()));
        // Every answer carries the file from its start; the first breaks off
        // in the middle of a cell.
        c.Send(c.Index() == 0 ? head + data.left(10000) : head + data);
    });
    ASSERT_TRUE(server.Start());
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/f")), QStringLiteral("ranges.bin"));
    auto job = RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(STATUS_COMPLETED, item.Status);
    EXPECT_EQ(data, FileContent(item.FileName, "<missing>")) << "nothing placed at a wrong offset";
    // The probe, the reopen at the lost cell that learns the range is not
    // honoured, and one request from the first byte.
    EXPECT_EQ(3, server.ConnectionCount());
    // Of the 10000 bytes received, 8192 count as done and the other 1808 are fetched again. The
    // server answers this request with the file from byte 0, and writing that at 8192 would shift
    // everything. So the third request starts over at 0.
    EXPECT_TRUE(server.Received(1).contains("Range: bytes=8192-")) << server.Received(1).toStdString();
    EXPECT_TRUE(server.Received(2).contains("Range: bytes=0-")) << server.Received(2).toStdString();
}

TEST_F(DownloadingJobProbe, WithoutATargetTheURLNameGoesToTheDownloadFolder)
{
    const QByteArray data = RandomBytes(5000, 9);
    ScriptedServer server(Always(Whole(data)));
    ASSERT_TRUE(server.Start());
    COMPLETION_OPTIONS completion = m_settings.GetCompletion();
    // With no target in the task, the folder can only come from the settings, so it is set before
    // the job runs.
    completion.DownloadDir = m_downloads.path();
    m_settings.SetCompletion(completion);
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/pub/a%20b.zip")), QStringLiteral("unused"));
    JOB_TASK_INFO *task = TaskFor(id);
    // Clearing the task's name leaves the URL as the source. "a%20b.zip" decodes to "a b.zip", and
    // the space is then replaced, which gives "a_b.zip". The name in the record is not used.
    task->m_strFileName.clear();
    RunJob(id, task);
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(STATUS_COMPLETED, item.Status);
    EXPECT_EQ(DownloadPath(QStringLiteral("a_b.zip")), item.FileName);
    EXPECT_EQ(data, FileContent(item.FileName, "<missing>"));
}

TEST_F(DownloadingJobProbe, ALoginForARedirectedSiteStaysWithThatSite)
{
    // The download's own site redirects to the same host on another port,
    // which asks for a login: the answer goes there only, and the download
    // keeps the login the user gave for its own site.
    const QByteArray data = RandomBytes(50000, 9);
    // The file is given only for the exact typed login. A request with no login or with the wrong
    // one gets 401, which is what leads the job to the account or the prompt.
    ScriptedServer second([&data](ScriptedServer::Connection &c) {
        const QByteArray request = c.ReadRequest();
        if (request.contains("Authorization: " + Basic("typed:secret")))
            c.Send(Whole(data));
        else
            c.Send(Answer("401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"b\"\r\nContent-Length: 0"));
    });
    ASSERT_TRUE(second.Start());
    // The second server must be running already, because its port is part of the redirect.
    ScriptedServer first(Always(
        Answer("302 Found\r\nLocation: " + second.Url("/auth/x.bin").toUtf8() + "\r\nContent-Length: 0")));
    ASSERT_TRUE(first.Start());
    const QString secondSite = QStringLiteral("http://127.0.0.1:%1/").arg(second.Port());

    for (bool fromAccount : {false, true}) {
        SCOPED_TRACE(fromAccount ? "site account" : "prompt");
        CountingPrompt prompt;
        prompt.answer = true;
        CAccountStore accounts;
        if (fromAccount)
            accounts.Add(ACCOUNT {secondSite, QStringLiteral("typed"), QStringLiteral("secret")});
        const int firstBefore = first.ConnectionCount(), secondBefore = second.ConnectionCount();
        // The flag becomes 0 or 1 in the query, so the two passes use different URLs.
        const uint32_t id =
            AddDownload(first.Url(QStringLiteral("/x.bin?%1").arg(fromAccount)), QStringLiteral("x.bin"));
        // The login goes into the store before TaskFor is called, and no task field is set by
        // hand. That the first server receives it shows that it came from the record.
        m_store.SetLogin(id, QStringLiteral("own"), QStringLiteral("pw"));
        CDownloadingJob::Services services;
        services.pAccounts = &accounts;
        services.pPrompt = &prompt;
        RunJob(id, TaskFor(id), services);

        const DOWNLOAD_ITEM item = Item(id);
        EXPECT_EQ(STATUS_COMPLETED, item.Status);
        EXPECT_EQ(Sha256(data), FileSha256(item.FileName));
        // A matching account answers for the user, so the prompt appears only in the pass without
        // one.
        EXPECT_EQ(fromAccount ? 0 : 1, prompt.calls.load());
        if (!fromAccount) {
            EXPECT_EQ(secondSite, prompt.site) << "the prompt names the site that asked";
        }
        // The record keeps the login for its own site: the next start sends
        // that one, to that site.
        EXPECT_EQ(QStringLiteral("own"), item.UserName);
        EXPECT_EQ(QStringLiteral("pw"), item.Passwd);
        const QByteArray toFirst = ReceivedSince(first, firstBefore);
        EXPECT_TRUE(toFirst.contains("Authorization: " + Basic("own:pw")));
        EXPECT_FALSE(toFirst.contains(Basic("typed:secret")));
        const QByteArray toSecond = ReceivedSince(second, secondBefore);
        // The user's own login must not reach the second site at any point. Its first request
        // there carries no login at all; one is added only after the 401.
        EXPECT_FALSE(toSecond.contains(Basic("own:pw")));
        EXPECT_FALSE(second.Received(secondBefore).contains("Authorization"));
        QFile::remove(item.FileName);
    }
}

// nginx keeps no copy of the request headers for the test to read, so the https site checks them
// itself. A wrong header gets 403 and shows up as a download that did not complete. The clear-text
// servers are checked through what they received.
TEST_F(DownloadingJobProbe, CookiesFollowTheirHostAndLoginsNeverGoDownToClearText)
{
    const QByteArray data = RandomBytes(70000, 11);
    ScriptedServer plain(Always(Whole(data)));
    ASSERT_TRUE(plain.Start());
    // The https site refuses a request without the cookie or with a login,
    // and sends /down to clear text on the same host.
    NginxServer tls;
    ASSERT_TRUE(tls.WriteFile(QStringLiteral("file.bin"), data));
    ASSERT_TRUE(StartTls(tls,
                         QStringLiteral("location = /file.bin {\n"
                                        "  if ($http_cookie != \"session=1\") { return 403; }\n"
                                        "  if ($http_authorization) { return 403; }\n"
                                        "}\n"
                                        "location = /down { return 302 %1; }\n")
                             .arg(plain.Url(QStringLiteral("/plain.bin")))))
        << tls.Error().toStdString();
    const QString up = QStringLiteral("https://127.0.0.1:%1/file.bin").arg(tls.Port());
    ScriptedServer entry(Always(Answer("302 Found\r\nLocation: " + up.toUtf8() + "\r\nContent-Length: 0")));
    ASSERT_TRUE(entry.Start());

    const struct
    {
        QString url;
        const char *name;
    } cases[] = {
        // Up to https on another port of the host: the cookie goes on, the
        // login (not the default ports) does not.
        {entry.Url(QStringLiteral("/x.bin")), "up.bin"},
        // Down from https to http: neither.
        {QStringLiteral("https://127.0.0.1:%1/down").arg(tls.Port()), "down.bin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int plainBefore = plain.ConnectionCount();
        const uint32_t id = AddDownload(c.url, QString::fromLatin1(c.name));
        JOB_TASK_INFO *task = TaskFor(id);
        task->m_strUserName = QStringLiteral("own");
        task->m_strPasswd = QStringLiteral("pw");
        task->m_strCookie = QStringLiteral("session=1");
        RunJob(id, task);
        const DOWNLOAD_ITEM item = Item(id);
        EXPECT_EQ(STATUS_COMPLETED, item.Status) << item.StopReason;
        EXPECT_EQ(Sha256(data), FileSha256(item.FileName));
        // In the first case the plain server is not contacted and this is empty, as the https site
        // does the checking there. In the second case it holds the request that came down from
        // https.
        const QByteArray toPlain = ReceivedSince(plain, plainBefore);
        EXPECT_FALSE(toPlain.contains("Authorization"));
        EXPECT_FALSE(toPlain.contains("Cookie"));
        QFile::remove(item.FileName);
    }
    // Only the first case goes through the entry server, so its connection 0 is that download's
    // own first request, which carries both the login and the cookie.
    EXPECT_TRUE(entry.Received(0).contains("Authorization: " + Basic("own:pw")));
    EXPECT_TRUE(entry.Received(0).contains("Cookie: session=1"));
}

TEST_F(DownloadingJobProbe, HttpsRedirectedToASiteThatAsksForALoginServesThatSite)
{
    // An https site sends the download to another host, which asks for a
    // login. Each refuses the other's login, so a login sent to the wrong
    // site fails the download.
    const QByteArray data = RandomBytes(60000, 13);
    NginxServer second;
    // The password file is written before the server starts because its path goes into the
    // configuration.
    const QString passwords = second.WritePasswordFile(QStringLiteral("htpasswd"), QStringLiteral("typed"),
                                                       QStringLiteral("secret"));
    ASSERT_TRUE(second.WriteFile(QStringLiteral("private/f.bin"), data));
    // The user's own login gets 403 here and not 401. A 401 would ask for another login and let
    // the job recover, which would hide that the wrong one had been sent.
    ASSERT_TRUE(StartTls(second,
                         QStringLiteral("location /private/ {\n"
                                        "  if ($http_authorization = \"%1\") { return 403; }\n"
                                        "  auth_basic \"b\"; auth_basic_user_file %2;\n"
                                        "}\n")
                             .arg(QString::fromLatin1(Basic("own:pw")), passwords)))
        << second.Error().toStdString();
    const QString secondSite = QStringLiteral("https://localhost:%1/").arg(second.Port());
    NginxServer first;
    // This site refuses the typed login in the same way, so the download also fails if the second
    // site's login is sent back here.
    ASSERT_TRUE(StartTls(first,
                         QStringLiteral("location = /start {\n"
                                        "  if ($http_authorization = \"%1\") { return 403; }\n"
                                        "  return 302 %2private/f.bin;\n"
                                        "}\n")
                             .arg(QString::fromLatin1(Basic("typed:secret")), secondSite)))
        << first.Error().toStdString();

    for (bool fromAccount : {false, true}) {
        SCOPED_TRACE(fromAccount ? "site account" : "prompt");
        CountingPrompt prompt;
        prompt.answer = true;
        CAccountStore accounts;
        if (fromAccount)
            accounts.Add(ACCOUNT {secondSite, QStringLiteral("typed"), QStringLiteral("secret")});
        const uint32_t id =
            AddDownload(QStringLiteral("https://127.0.0.1:%1/start?%2").arg(first.Port()).arg(fromAccount),
                        QStringLiteral("start"));
        // This login is meant for the first site only. The second site would refuse it, so a
        // completed download shows that it stayed behind at the redirect.
        m_store.SetLogin(id, QStringLiteral("own"), QStringLiteral("pw"));
        CDownloadingJob::Services services;
        services.pAccounts = &accounts;
        services.pPrompt = &prompt;
        RunJob(id, TaskFor(id), services);

        const DOWNLOAD_ITEM item = Item(id);
        EXPECT_EQ(STATUS_COMPLETED, item.Status) << item.StopReason;
        EXPECT_EQ(Sha256(data), FileSha256(item.FileName));
        EXPECT_EQ(fromAccount ? 0 : 1, prompt.calls.load());
        if (!fromAccount) {
            EXPECT_EQ(secondSite, prompt.site) << "the prompt names the site that asked";
        }
        // The login that worked on the second site must not overwrite the one in the record,
        // whether it was typed or came from the account.
        EXPECT_EQ(QStringLiteral("own"), item.UserName);
        EXPECT_EQ(QStringLiteral("pw"), item.Passwd);
        // Removing the file lets the second pass start with the same name free.
        QFile::remove(item.FileName);
    }
}
