// The first connection's probe: what the server offers, redirects, the
// server's file name, logins, retries, video pages, and the file preparation.
#include "engine/jobs/DownloadingJob.h"

#include "engine/jobs/AuthPrompt.h"
#include "engine/jobs/NetTask.h"
#include "engine/video/PageResolver.h"
#include "platform/HttpWire.h"
#include "platform/TraceSink.h"
#include "store/AccountStore.h"
#include "store/DownloadStore.h"
#include "util/CategoryFolders.h"
#include "util/DeleteDownloadFile.h"
#include "util/PathNames.h"
#include "util/URLNames.h"

#include <QUrl>

#include <vector>

using platform::HttpWire;
using platform::TraceSink;

namespace {

// A login given for one site during a probe.
struct SiteLogin
{
    QUrl site;
    QString user;
    QString password;
};

} // namespace

struct CDownloadingJob::Probe
{
    const PROXY_SETTINGS *proxy = nullptr;
    uint64_t length = 0;
    uint32_t lengthKnown = 1;
    uint32_t resumable = 0;
    bool peeked = false;     // the URL and cookie come from a resolved video page
    bool pagePeeked = false; // the ".html" page was searched once
    QString title;
    uint32_t redirects = 0;
    // The download's own site (its stored URL) and the logins known for this
    // run, that site's first: a login goes only where it may follow its site.
    QUrl ownSite;
    std::vector<SiteLogin> logins;
    // The site whose stored account was looked up last.
    QString accountSite;
    bool accountTried = false;
    uint32_t prompts = 0;
    uint32_t reported = 0;
    uint32_t reason = 0;

    // The login for `to`: one given for exactly that origin, else one that
    // may follow to it (http's login on the https upgrade), else none.
    const SiteLogin *LoginFor(const QUrl &to) const
    {
        for (const SiteLogin &login : logins)
            if (HttpWire::SameOrigin(login.site, to) && !login.site.host().isEmpty())
                return &login;
        for (const SiteLogin &login : logins)
            if (HttpWire::LoginMayFollow(login.site, to))
                return &login;
        return nullptr;
    }

    void Remember(const QUrl &site, const QString &user, const QString &password)
    {
        for (SiteLogin &login : logins) {
            if (HttpWire::SameOrigin(login.site, site)) {
                login.user = user;
                login.password = password;
                return;
            }
        }
        logins.push_back({site, user, password});
    }

    int Fail(uint32_t why)
    {
        reported = 1;
        reason = why;
        return 0;
    }
};

void CDownloadingJob::SetTargetName(QString name)
{
    MakeValidFileName(name);
    ReplaceFileName(m_pTask->m_strFileName, name);
}

void CDownloadingJob::ApplyCategoryRule()
{
    if (m_services.pCategories == nullptr)
        return;
    QString folder, name;
    SplitPath(m_pTask->m_strFileName, folder, name);
    quint32 category = 0;
    GetCategoryFolderForFile(*m_services.pCategories, name, folder, category);
    if (category == 0)
        return;
    ReplaceFolder(m_pTask->m_strFileName, folder);
    if (m_services.pStore != nullptr)
        m_services.pStore->SetCategory(m_dwURLID, category);
}

bool CDownloadingJob::SwitchScheme(NET_TASK *task, const QString &url)
{
    const uint32_t kind = ProtocolKindOf(url);
    if (kind == PROTOCOL_KIND_UNKNOWN)
        return false;
    if (task->GetProtocol() == nullptr || uint32_t(task->GetProtocol()->GetProtocolKind()) != kind) {
        m_dwProtocolKind = kind;
        if (!CreateProtocol(task))
            return false;
    }
    return true;
}

int CDownloadingJob::ResolvePage(NET_TASK *task, Probe &p, int useWinINet)
{
    if (m_services.pResolver == nullptr)
        return 0;
    QString result, cookies;
    const int found =
        m_services.pResolver->PeekPage(m_pTask->m_strURL, &task->m_cancel, result, cookies, useWinINet);
    if (task->IsCancelled())
        return -1;
    if (found != IPageResolver::kResolved)
        return 0;
    const qsizetype slash = result.lastIndexOf(QLatin1Char('/'));
    const QString url = slash < 0 ? result : result.left(slash);
    const QString title = slash < 0 ? QString() : result.mid(slash + 1);
    if (!SwitchScheme(task, url))
        return -1;
    if (useWinINet) {
        p.peeked = true;
        p.title = title;
    }
    m_pTask->m_strURL = url;
    m_pTask->m_strCookie = cookies;
    if (!title.isEmpty())
        SetTargetName(title);
    ApplyCategoryRule();
    return 1;
}

bool CDownloadingJob::ApplyRedirect(NET_TASK *task, Probe &p, const QString &location)
{
    JOB_TASK_INFO &t = *m_pTask;
    // A relative location is taken against the URL that answered; an
    // absolute one is used as the server wrote it.
    const QString target = HttpWire::ResolveLocation(t.m_strURL, location);
    if (!SwitchScheme(task, target))
        return false;
    // A login goes only where its site's login may go; the cookie stays
    // with its host (a video page's cookie is the video's own).
    const QUrl to(target);
    const SiteLogin *login = p.LoginFor(to);
    t.m_strUserName = login != nullptr ? login->user : QString();
    t.m_strPasswd = login != nullptr ? login->password : QString();
    if (!p.peeked && !HttpWire::CookieMayFollow(QUrl(t.m_strURL), to))
        t.m_strCookie.clear();
    t.m_strURL = target;
    QString name = p.title;
    if (!p.peeked)
        GetFileNameFromURL(target, name);
    if (!IsVideoFileExt(t.m_strFileName))
        SetTargetName(name);
    ApplyCategoryRule();
    return true;
}

void CDownloadingJob::UseLogin(Probe &p, const QString &user, const QString &password)
{
    JOB_TASK_INFO &t = *m_pTask;
    t.m_strUserName = user;
    t.m_strPasswd = password;
    const QUrl site(t.m_strURL);
    p.Remember(site, user, password);
    // Another site's login lives with this run only: stored, it would go to
    // the download's own site at the next start.
    if (m_services.pStore != nullptr && HttpWire::SameOrigin(site, p.ownSite))
        m_services.pStore->SetLogin(m_dwURLID, user, password);
}

int CDownloadingJob::ShowLoginDialog(NET_TASK *connection, Probe &p)
{
    JOB_TASK_INFO &t = *m_pTask;
    QString site = GetURLRoot(t.m_strURL);
    if (site != p.accountSite) {
        p.accountSite = site;
        p.accountTried = false;
    }
    if (!p.accountTried && m_services.pAccounts != nullptr) {
        p.accountTried = true;
        const ACCOUNT account = m_services.pAccounts->Lookup(site);
        if (!account.IsEmpty()
            && !(account.strUserName == t.m_strUserName && account.strPassword == t.m_strPasswd)) {
            UseLogin(p, account.strUserName, account.strPassword);
            return 1;
        }
    }
    p.accountTried = true;
    if (m_services.pPrompt == nullptr || p.prompts >= kMaxLoginPrompts)
        return 0;
    ++p.prompts;
    QString user = t.m_strUserName, password = t.m_strPasswd;
    if (!m_services.pPrompt->AskLogin(site, t.m_strURL, user, password, &connection->m_cancel)
        || connection->IsCancelled())
        return 0;
    UseLogin(p, user, password);
    return 1;
}

// 1: open, go on with the response; 2: open, go straight to the preparation;
// 0: give up (p says whether it is a failure).
int CDownloadingJob::OpenLoop(NET_TASK *task, Probe &p)
{
    JOB_TASK_INFO &t = *m_pTask;
    for (;;) {
        if (task->IsCancelled())
            return 0;
        CGenericProtocol *protocol = task->GetProtocol();
        const OPEN_RESULT opened = protocol->Open(MakeOpenRequest(t, *p.proxy, 0, 0));
        const int result = opened.Code;
        if (task->IsCancelled())
            return 0;
        const bool open = result >= 0 || result < PROTO_UNSUPPORTED_STATUS || result == PROTO_CHUNKED
            || result == PROTO_SERVER_FILENAME;
        if (open) {
            p.lengthKnown = opened.LengthKnown;
            p.resumable = opened.Resumable;
            p.length = opened.Length;
            // The HTTP client hands out a body without a length (chunked, or
            // running to the close) through its chunk readers.
            m_bChunked = protocol->GetProtocolKind() == PROTOCOL_KIND_HTTP && opened.LengthKnown == 0;
            if (result == PROTO_SERVER_FILENAME) {
                if (!IsVideoFileExt(t.m_strFileName))
                    SetTargetName(opened.ServerFileName);
                return 2;
            }
            return 1;
        }
        switch (result) {
        case PROTO_FAILED:
        case PROTO_CONNECT_FAILED: {
            if (!t.m_dwRetryForever) {
                uint32_t used = 0;
                {
                    Hold hold(m_lock);
                    used = ++m_dwRetriesUsed;
                }
                if (used > t.m_dwRetryCount)
                    return p.Fail(result == PROTO_FAILED ? STOP_REASON_NONE : STOP_REASON_CONNECT);
            }
            protocol->Close();
            if (task->Sleep(t.m_dwRetryDelay))
                return 0;
            break;
        }
        case PROTO_AUTH_REQUIRED:
            // A client that follows redirects itself names the site that
            // asked: the login is that site's, and the next open goes there.
            if (!opened.AnsweredURL.isEmpty()
                && !HttpWire::SameOrigin(QUrl(opened.AnsweredURL), QUrl(t.m_strURL))) {
                if (++p.redirects > kMaxRedirects)
                    return p.Fail(STOP_REASON_NOT_FOUND);
                if (!ApplyRedirect(task, p, opened.AnsweredURL))
                    return 0;
            }
            if (!ShowLoginDialog(task, p))
                return task->IsCancelled() ? 0 : p.Fail(STOP_REASON_LOGIN);
            break;
        case PROTO_PROXY_AUTH_REQUIRED:
            return p.Fail(STOP_REASON_PROXY_LOGIN);
        case PROTO_PROXY_CONNECT_FAILED:
            return p.Fail(STOP_REASON_PROXY);
        case PROTO_REDIRECT:
            if (++p.redirects > kMaxRedirects) {
                TraceSink::WriteF("CDownloadingJob::ProbeServer-too many redirects\r\n");
                return p.Fail(STOP_REASON_NOT_FOUND);
            }
            if (!ApplyRedirect(task, p, opened.Location))
                return 0;
            break;
        default: // not found, client or server error, unsupported status
            return p.Fail(STOP_REASON_NOT_FOUND);
        }
    }
}

int CDownloadingJob::PrepareAfterOpen(Probe &p)
{
    JOB_TASK_INFO &t = *m_pTask;
    t.m_dwLengthKnown = p.lengthKnown;
    t.m_dwServerSupportResume = p.resumable;
    const uint64_t length = p.lengthKnown ? p.length : 0;
    if (t.m_ullSize != 0 && t.m_ullSize != length) {
        // The file changed since the last run: start over.
        if (m_services.pStore != nullptr)
            m_services.pStore->ResetProgress(m_dwURLID);
        if (!t.m_strTempFileName.isEmpty())
            DeleteDownloadFile(t.m_strTempFileName, false, nullptr);
        t.m_strTempFileName.clear();
        t.m_ullSize = 0;
        t.m_BlockInfo.Free();
        t.m_ullTotalBytesReceived = 0;
    }
    const uint32_t stream = t.m_dwIsStreaming;
    if (t.m_ullSize == 0) {
        t.m_ullSize = length;
        return PrepareFile(1, p.lengthKnown, stream, kCellSize, kCellsPerBlock);
    }
    return PrepareFile(0, p.lengthKnown, stream, kCellSize, kCellsPerBlock);
}

int CDownloadingJob::ProbeServer(NET_TASK *connection, const PROXY_SETTINGS &proxy, uint32_t &failureReported,
                                 uint32_t &failureReason)
{
    failureReported = 0;
    failureReason = 0;
    Probe p;
    p.proxy = &proxy;
    p.ownSite = QUrl(m_pTask->m_strURL);
    p.logins.push_back({p.ownSite, m_pTask->m_strUserName, m_pTask->m_strPasswd});
    if (m_services.pResolver != nullptr && m_services.pResolver->IsVideoSiteURL(m_pTask->m_strURL)
        && ResolvePage(connection, p, 1) < 0)
        return 0;
    for (;;) {
        const int opened = OpenLoop(connection, p);
        if (opened == 0) {
            failureReported = p.reported;
            failureReason = p.reason;
            return 0;
        }
        if (opened == 2 || p.pagePeeked)
            break;
        QString name;
        GetFileNameFromURL(m_pTask->m_strURL, name);
        if (!name.endsWith(QLatin1String(".html")))
            break;
        p.pagePeeked = true;
        const int resolved = ResolvePage(connection, p, 0);
        if (resolved < 0)
            return 0;
        if (resolved == 0)
            break;
        // The page led to a video: open that instead.
    }
    if (connection->IsCancelled())
        return 0;
    const int prepared = PrepareAfterOpen(p);
    if (prepared != 1) {
        failureReported = 1;
        failureReason = STOP_REASON_NONE;
    }
    return prepared;
}
