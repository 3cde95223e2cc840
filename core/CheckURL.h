#pragma once

#include "engine/net/GenericProtocol.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class IPageResolver;

// The messages a URL check posts to the settings page of the new-download
// dialog (WM_USER + n).
enum : uint32_t {
    UM_CHECK_STATUS = 0x0400 + 100,
    UM_CHECK_DONE = 0x0400 + 101,
    UM_CHECK_CATEGORIZE = 0x0400 + 102,
    UM_CHECK_NO_RESUME = 0x0400 + 103,
};

// What a check reports: copied into every posted message, so the check never
// touches the page's fields.
struct CHECK_URL_RESULT
{
    enum : int { RUNNING = -1, FINISHED = 0, FAILED = 1, ABORTED = 2 };
    int nEnd = RUNNING;
    QString strStatus;
    QString strSizeText; // empty: unchanged
    QString strURL;      // empty: unchanged
    QString strFileName; // empty: unchanged
    bool bResumable = true;
};

// What a check reads, copied from the page when it starts.
struct CHECK_URL_INPUT
{
    QString strURL;
    QString strFileName;
    bool bLogin = false; // the login goes to the server only when it is on
    QString strUserName;
    QString strPassword;
    PROXY_SETTINGS proxy;
    QString strUserAgent;
    uint32_t nTimeoutSeconds = 5;
};

class CCheckTable;

// One check: its abort flag, its inputs and where it reports. Shared by the
// page's table and the check thread, so a thread the dialog gave up on still
// owns what it touches.
struct CHECK_URL_PARAM
{
    std::atomic<bool> bAbort {false};
    CHECK_URL_INPUT input;
    // Called on the check thread; the page posts it to itself by window id.
    std::function<void(uint32_t message, const CHECK_URL_RESULT &result)> post;
    std::shared_ptr<CCheckTable> table;
    // Video pages and ".html" pages are resolved through it; may be null. It
    // must outlive the check (the document does).
    IPageResolver *pResolver = nullptr;
    // Tests give scripted clients; by default the engine's client of the scheme.
    std::function<std::unique_ptr<CGenericProtocol>(const QString &url)> makeClient;

    // Stops the check: the flag, and the open connection is closed so a slow
    // server does not hold it.
    void Abort();
    void SetClient(CGenericProtocol *client);

private:
    std::mutex m_clientLock;
    CGenericProtocol *m_client = nullptr;
};

// The page's running checks by thread id, with the closing flag and the wait
// of the page's cancel.
class CCheckTable
{
public:
    void Add(uint32_t threadId, std::shared_ptr<CHECK_URL_PARAM> param);
    // Takes a finished check out; wakes a closing page when it was the last.
    void Remove(uint32_t threadId);
    void AbortAll();
    bool IsEmpty() const;
    // Cancel: sets the closing flag, aborts every check and waits up to
    // `rounds` times `waitMs` for the table to empty. True when it emptied.
    bool CloseAndWait(int rounds, int waitMs);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_emptied;
    std::map<uint32_t, std::shared_ptr<CHECK_URL_PARAM>> m_checks;
    bool m_closing = false;
};

// The check itself, on the calling thread: follows redirections (at most 10),
// resolves video pages, learns the server's file name, the size and whether
// the server resumes, and posts UM_CHECK_STATUS as it goes. Ends with
// UM_CHECK_STATUS, UM_CHECK_CATEGORIZE, UM_CHECK_NO_RESUME (when the server
// cannot resume) and UM_CHECK_DONE when finished; with UM_CHECK_DONE alone
// when failed or aborted. Returns the last result.
CHECK_URL_RESULT RunCheckURL(CHECK_URL_PARAM &param);

// Starts RunCheckURL on a "CheckURL" thread of the thread registry, entered in
// the param's table. The thread id, or 0 when no thread could be made.
uint32_t StartCheckURLThread(std::shared_ptr<CHECK_URL_PARAM> param);
