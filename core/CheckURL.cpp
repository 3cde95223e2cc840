/*
 * Asks a server about a download address on a worker thread and posts what it learns, such as the
 * final URL, file name, size and resumability. StartCheckURLThread registers the check in its
 * table and resumes the thread, which runs one CChecker: Run makes the first request or looks for
 * a video, Follow walks the redirections, and End posts the outcome. CHECK_URL_PARAM is shared
 * with the threads that may abort: they set bAbort and close the client currently registered, and
 * the walk tests the flag after each blocking step.
 */
#include "core/CheckURL.h"

#include "engine/net/FTP.h"
#include "engine/net/HTTP.h"
#include "engine/net/HTTPS.h"
#include "engine/video/PageResolver.h"
#include "engine/video/VideoParseService.h"
#include "platform/HttpWire.h"
#include "util/LanguageText.h"
#include "util/PathNames.h"
#include "util/ResourceIds.h"
#include "util/TextFormat.h"
#include "util/ThreadLib.h"
#include "util/URLNames.h"

#include <QUrl>

namespace {

constexpr int kMaxRedirects = 10;

// Chooses the client by the URL's scheme, ignoring case. Any other scheme gives null, which Open
// turns into a failed check.
std::unique_ptr<CGenericProtocol> DefaultClient(const QString &url, const QString &userAgent)
{
    if (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return std::make_unique<CHTTPS>();
    if (url.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        return std::make_unique<CFTP>();
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        auto http = std::make_unique<CHTTP>();
        http->SetUserAgent(userAgent);
        return http;
    }
    return nullptr;
}

QString HostOf(const QString &url)
{
    return CVideoParseService::GetURLHost(url).toLower();
}

// One check's walk: the current URL, what the server said, the found names.
class CChecker
{
public:
    explicit CChecker(CHECK_URL_PARAM &param)
        : m_param(param)
        , m_url(param.input.strURL.trimmed())
    {
    }

    // A video site's page is searched before any request is made here. When that finds nothing and
    // nobody aborted, the address is checked like an ordinary one.
    CHECK_URL_RESULT Run()
    {
        Status(CLanguageText::Load(text_ids::kTextConnectingToTheServer));
        QString url = m_url;
        if (m_param.pResolver && m_param.pResolver->IsVideoSiteURL(url)) {
            m_url = url;
            Status(QStringLiteral("%1 URL detected. Continue Checking ...").arg(HostOf(m_url)));
            if (PeekVideo(1))
                return Follow();
            if (Aborted())
                return End(CHECK_URL_RESULT::ABORTED);
        }
        if (!Open())
            return End(Aborted() ? CHECK_URL_RESULT::ABORTED : CHECK_URL_RESULT::FAILED);
        Status(CLanguageText::Load(text_ids::kTextSendingTheRequest));
        // A name sent by the server settles the check at once, so no redirection is followed and
        // no name is taken from the URL.
        if (m_opened.Code == PROTO_SERVER_FILENAME)
            return ServerFileName();
        Status(CLanguageText::Load(text_ids::kTextFollowingARedirection));
        return Follow();
    }

private:
    bool Aborted() const { return m_param.bAbort.load(); }

    void Status(const QString &text)
    {
        m_result.strStatus = text;
        m_param.post(UM_CHECK_STATUS, m_result);
    }

    // One request; false when the check must end (aborted or no client).
    bool Open()
    {
        std::unique_ptr<CGenericProtocol> client =
            m_param.makeClient ? m_param.makeClient(m_url) : DefaultClient(m_url, m_param.input.strUserAgent);
        if (!client) {
            m_opened = OPEN_RESULT();
            return false;
        }
        OPEN_REQUEST request;
        request.Proxy = m_param.input.proxy;
        request.URL = m_url;
        request.Timeout = m_param.input.nTimeoutSeconds;
        // The login goes only where the user meant it: with the login on and
        // where a login for the typed address may go.
        if (m_param.input.bLogin && platform::HttpWire::LoginMayFollow(m_loginSite, QUrl(m_url))) {
            request.User = m_param.input.strUserName;
            request.Password = m_param.input.strPassword;
        }
        request.Cookie = m_cookies;
        // Registered before the flag is tested: an Abort that came earlier is seen by the test,
        // and a later one finds the client and closes it.
        m_param.SetClient(client.get());
        if (!Aborted())
            m_opened = client->Open(request);
        // Unregistered before the client is destroyed at the end of this method, so that Abort
        // cannot reach a dead object.
        m_param.SetClient(nullptr);
        client->Close();
        return !Aborted();
    }

    // A video found in the page: its URL becomes the location.
    bool PeekVideo(int method)
    {
        QString found;
        const int result = m_param.pResolver->PeekPage(m_url, &m_param.bAbort, found, m_cookies, method);
        if (Aborted() || result != IPageResolver::kResolved)
            return false;
        const qsizetype slash = found.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return false;
        // Presented as a redirection so that Follow opens the video like any other target.
        // m_opened is replaced only now; after a fruitless search it still describes the page
        // itself, whose size End then reports.
        m_opened = OPEN_RESULT();
        m_opened.Code = PROTO_REDIRECT;
        m_opened.Location = found.left(slash);
        m_videoName = found.mid(slash + 1);
        MakeValidFileName(m_videoName);
        m_hasVideoName = true;
        Status(CLanguageText::Load(text_ids::kTextFollowingARedirection));
        return true;
    }

    // Redirections, then success, a ".html" page or failure.
    CHECK_URL_RESULT Follow()
    {
        // Ten hops are followed and the eleventh fails the check, which also ends redirection
        // loops. The count is local, so the second Follow after a page search starts again from 0.
        for (int redirects = 0; m_opened.Code == PROTO_REDIRECT;) {
            if (++redirects > kMaxRedirects)
                return End(CHECK_URL_RESULT::FAILED);
            m_url = m_opened.Location;
            if (!Open())
                return End(Aborted() ? CHECK_URL_RESULT::ABORTED : CHECK_URL_RESULT::FAILED);
            if (m_opened.Code == PROTO_SERVER_FILENAME)
                return ServerFileName();
        }
        // Only a known protocol result other than these two is a failure; a code outside that set
        // carries on as a success.
        if (m_opened.Code != PROTO_OK && m_opened.Code != PROTO_CHUNKED
            && IsProtocolResultCode(m_opened.Code))
            return End(CHECK_URL_RESULT::FAILED);
        if (!m_url.isEmpty()) {
            m_result.strURL = m_url;
            // The video's own name wins. Otherwise the name comes from the final URL, unless the
            // current one already has a video extension, which is then kept.
            if (m_hasVideoName) {
                m_result.strFileName = m_videoName;
            } else if (!IsVideoFileExt(CurrentName())) {
                QString name;
                GetFileNameFromURL(m_url, name);
                MakeValidFileName(name);
                m_result.strFileName = name;
            }
        }
        // Five characters are compared with five, so the name must end in exactly ".html":
        // "page.html" is searched, "page.htm" and "page.HTML" are not. m_peekedHtml allows one
        // such search per check, which keeps Follow from calling itself again and again.
        if (m_param.pResolver && !m_peekedHtml && CurrentName().right(5).contains(QLatin1String(".html"))) {
            m_peekedHtml = true;
            if (PeekVideo(0))
                return Follow();
            if (Aborted())
                return End(CHECK_URL_RESULT::ABORTED);
        }
        return End(CHECK_URL_RESULT::FINISHED);
    }

    CHECK_URL_RESULT ServerFileName()
    {
        if (!m_opened.ServerFileName.isEmpty()) {
            // The server's name is outside input: made safe before the page shows it.
            QString name = m_opened.ServerFileName;
            MakeValidFileName(name);
            m_result.strURL = m_url;
            m_result.strFileName = name;
        }
        return End(CHECK_URL_RESULT::FINISHED);
    }

    QString CurrentName() const
    {
        return m_result.strFileName.isEmpty() ? m_param.input.strFileName : m_result.strFileName;
    }

    // Every path of the walk ends here once. UM_CHECK_DONE is posted last whatever the outcome,
    // after the messages that fill in the result.
    CHECK_URL_RESULT End(int how)
    {
        m_result.nEnd = how;
        if (how == CHECK_URL_RESULT::FINISHED) {
            m_result.strStatus = CLanguageText::Load(text_ids::kTextDone235);
            // A length of 0 means the server gave no size, and shows as unknown.
            m_result.strSizeText = m_opened.Length > 0 ? FormatByteSize(qint64(m_opened.Length), false)
                                                       : CLanguageText::Load(text_ids::kTextUnknown);
            m_result.bResumable = m_opened.Resumable != 0;
            m_param.post(UM_CHECK_STATUS, m_result);
            m_param.post(UM_CHECK_CATEGORIZE, m_result);
            if (!m_result.bResumable)
                m_param.post(UM_CHECK_NO_RESUME, m_result);
        } else {
            // A failed or aborted check changes none of the page's fields.
            m_result.strURL.clear();
            m_result.strFileName.clear();
            m_result.strSizeText.clear();
            m_result.strStatus = how == CHECK_URL_RESULT::FAILED
                ? CLanguageText::Load(text_ids::kTextTheAddressCouldNotBe)
                : QString();
            m_param.post(UM_CHECK_STATUS, m_result);
        }
        m_param.post(UM_CHECK_DONE, m_result);
        return m_result;
    }

    CHECK_URL_PARAM &m_param;
    QString m_url;
    // Stays at the typed address while m_url moves on, as the fixed side of the login test. It
    // reads m_param, so it has to be declared after it.
    const QUrl m_loginSite = QUrl(m_param.input.strURL.trimmed());
    QString m_cookies;
    OPEN_RESULT m_opened;
    QString m_videoName;
    bool m_hasVideoName = false;
    bool m_peekedHtml = false;
    CHECK_URL_RESULT m_result;
};

// Carries a shared reference into the thread, so the parameters outlive the caller that started
// the check.
struct THREAD_START
{
    std::shared_ptr<CHECK_URL_PARAM> param;
};

quint32 CheckURLThreadFunc(void *argument)
{
    std::unique_ptr<THREAD_START> start(static_cast<THREAD_START *>(argument));
    RunCheckURL(*start->param);
    // Left until the check has posted everything, because CloseAndWait takes an empty table to
    // mean that no check is still running.
    if (start->param->table)
        start->param->table->Remove(ThreadLib::GetCurrentThreadId());
    return 0;
}

} // namespace

void CHECK_URL_PARAM::Abort()
{
    // Set before the client is closed, so that the Open call this interrupts returns to a walk
    // that already sees the abort.
    bAbort = true;
    std::lock_guard<std::mutex> guard(m_clientLock);
    if (m_client)
        m_client->Close();
}

void CHECK_URL_PARAM::SetClient(CGenericProtocol *client)
{
    std::lock_guard<std::mutex> guard(m_clientLock);
    m_client = client;
}

void CCheckTable::Add(uint32_t threadId, std::shared_ptr<CHECK_URL_PARAM> param)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_checks[threadId] = std::move(param);
}

void CCheckTable::Remove(uint32_t threadId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Removing an id that is not in the table does nothing.
    m_checks.erase(threadId);
    if (m_checks.empty() && m_closing)
        m_emptied.notify_all();
}

void CCheckTable::AbortAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto &entry : m_checks)
        entry.second->Abort();
}

bool CCheckTable::IsEmpty() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_checks.empty();
}

// Aborts every check, then waits at most rounds times waitMs: 10 rounds of 200 ms give up after
// about 2 seconds. False means that some checks are still running and still use the table.
bool CCheckTable::CloseAndWait(int rounds, int waitMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_closing = true;
    for (auto &entry : m_checks)
        entry.second->Abort();
    // The wait releases m_lock, without which Remove could never empty the table.
    for (int i = 0; i < rounds && !m_checks.empty(); ++i)
        m_emptied.wait_for(guard, std::chrono::milliseconds(waitMs), [this] { return m_checks.empty(); });
    return m_checks.empty();
}

CHECK_URL_RESULT RunCheckURL(CHECK_URL_PARAM &param)
{
    CChecker checker(param);
    return checker.Run();
}

uint32_t StartCheckURLThread(std::shared_ptr<CHECK_URL_PARAM> param)
{
    auto start = std::make_unique<THREAD_START>(THREAD_START {param});
    const uint32_t id = ThreadLib::CreateThread(&CheckURLThreadFunc, start.get());
    if (id == 0)
        return 0;
    ThreadLib::SetThreadName(id, QStringLiteral("CheckURL"));
    // Added while the thread is still suspended. If it ran first, a quick check could call Remove
    // before Add, and its entry would stay in the table for good.
    if (param->table)
        param->table->Add(id, param);
    if (!ThreadLib::ResumeThread(id)) {
        if (param->table)
            param->table->Remove(id);
        ThreadLib::TerminateThread(id); // never resumed: it ends without running its routine
        return 0;
    }
    start.release(); // the thread owns it now
    return id;
}
