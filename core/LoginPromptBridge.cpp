/*
 * Lets a connection thread ask the user for a login and wait for the answer. AskLogin queues a
 * request in the shared core, wakes ProcessPending on the UI thread and blocks; the prompt's
 * callback stores the answer and wakes it. Cancelling and closing end the wait as well. Whichever
 * outcome sets bDone first, under the lock, wins.
 */
#include "core/LoginPromptBridge.h"

#include <QMetaObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// Shared by the waiting thread, the lists and the prompt's callback, so it lives until the last of
// them lets go. The question is filled in before the request is queued and not changed later.
struct CLoginPromptBridge::REQUEST
{
    LOGIN_PROMPT asked;
    // Under the core's lock.
    bool bDone = false;
    bool bOK = false;
    QString strUser;
    QString strPassword;
    // UI thread only.
    QPointer<QObject> prompt;
};

// Held by shared pointer, so a waiting thread or a late answer can still use the lock after the
// bridge is gone.
struct CLoginPromptBridge::CORE
{
    std::mutex lock;
    std::condition_variable answered;
    bool bClosed = false;
    // Handed from the connection threads to the UI thread, under the lock.
    std::vector<std::shared_ptr<REQUEST>> toShow;
    std::vector<std::shared_ptr<REQUEST>> toClose;
    std::vector<std::shared_ptr<REQUEST>> open; // UI thread only
};

CLoginPromptBridge::CLoginPromptBridge(ILoginPromptFactory &prompts, QObject *parent)
    : QObject(parent)
    , m_prompts(prompts)
    , m_core(std::make_shared<CORE>())
{
}

CLoginPromptBridge::~CLoginPromptBridge()
{
    Close();
}

// Must not run on the UI thread: it would block the event loop that has to show the prompt. user
// and password are changed only when it returns true.
bool CLoginPromptBridge::AskLogin(const QString &site, const QString &url, QString &user, QString &password,
                                  const std::atomic<bool> *pCancel)
{
    const std::shared_ptr<CORE> core = m_core;
    auto request = std::make_shared<REQUEST>();
    request->asked = LOGIN_PROMPT {site, url, user, password};
    {
        std::lock_guard<std::mutex> guard(core->lock);
        if (core->bClosed)
            return false;
        core->toShow.push_back(request);
    }
    QMetaObject::invokeMethod(this, "ProcessPending", Qt::QueuedConnection);
    std::unique_lock<std::mutex> guard(core->lock);
    // Setting pCancel does not signal the condition, so the wait is cut into slices and the flag
    // is read again after each.
    while (!request->bDone && !core->bClosed && !(pCancel && pCancel->load()))
        core->answered.wait_for(guard, std::chrono::milliseconds(kWaitSliceMs));
    if (!request->bDone) {
        // Stopped or closing: nobody answers any more; the prompt goes.
        request->bDone = true;
        core->toClose.push_back(request);
        guard.unlock();
        QMetaObject::invokeMethod(this, "ProcessPending", Qt::QueuedConnection);
        return false;
    }
    if (!request->bOK)
        return false;
    user = request->strUser;
    password = request->strPassword;
    return true;
}

void CLoginPromptBridge::ProcessPending()
{
    // The lists are swapped out under the lock because Show takes the same non-recursive lock. A
    // request in both lists is skipped by Show, as it is already done, and then removed.
    std::vector<std::shared_ptr<REQUEST>> show, close;
    {
        std::lock_guard<std::mutex> guard(m_core->lock);
        show.swap(m_core->toShow);
        close.swap(m_core->toClose);
    }
    for (const auto &request : show)
        Show(request);
    for (const auto &request : close)
        CloseRequest(request);
}

void CLoginPromptBridge::Show(const std::shared_ptr<REQUEST> &request)
{
    {
        std::lock_guard<std::mutex> guard(m_core->lock);
        if (request->bDone || m_core->bClosed)
            return; // the download stopped before its prompt came up
    }
    // Listed before it opens: a prompt may be answered while it opens.
    m_core->open.push_back(request);
    const std::shared_ptr<CORE> core = m_core;
    // The callback captures the core and the request, not the bridge. An answer arriving after a
    // cancel finds bDone set and changes nothing.
    request->prompt =
        m_prompts.OpenPrompt(request->asked,
                             [core, request](bool bOK, const QString &user, const QString &password) {
                                 {
                                     std::lock_guard<std::mutex> guard(core->lock);
                                     if (!request->bDone) {
                                         request->bDone = true;
                                         request->bOK = bOK;
                                         request->strUser = user;
                                         request->strPassword = password;
                                     }
                                 }
                                 // All waiting threads share this condition, so all are woken and
                                 // each checks its own request.
                                 core->answered.notify_all();
                                 std::erase(core->open, request);
                             });
}

void CLoginPromptBridge::CloseRequest(const std::shared_ptr<REQUEST> &request)
{
    // The pointer is null when the prompt never opened or has already been destroyed.
    if (request->prompt)
        m_prompts.DismissPrompt(request->prompt);
    std::erase(m_core->open, request);
}

// bClosed is set before the wake-up, so waiting threads return false and no further prompt opens.
// A second call, as from the destructor, finds nothing left to dismiss.
void CLoginPromptBridge::Close()
{
    {
        std::lock_guard<std::mutex> guard(m_core->lock);
        m_core->bClosed = true;
    }
    m_core->answered.notify_all();
    // Works on a copy, because dismissing a prompt may run its callback, which erases from the
    // list.
    const auto open = m_core->open;
    for (const auto &request : open) {
        if (request->prompt)
            m_prompts.DismissPrompt(request->prompt);
    }
    m_core->open.clear();
}

// Reads the list without the lock, so it belongs on the UI thread.
int CLoginPromptBridge::OpenPromptCount() const
{
    return int(m_core->open.size());
}
