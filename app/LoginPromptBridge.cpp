/*
 * Carries a login question from a worker thread to a dialog and brings the answer back. AskLogin
 * puts the question in a shared REQUEST, queues Show() on the UI thread and waits on the core's
 * condition variable, until the dialog's finished handler stores the answer and wakes it. Whoever
 * sets bDone first, the dialog or the waiter, settles the request, and the other side leaves the
 * result alone. Close() belongs on the UI thread, because it touches the dialogs and the open
 * list.
 */
#include "app/LoginPromptBridge.h"

#include "dialogs/accounts/AuthRequiredDialog.h"

#include <QDialog>
#include <QMetaObject>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// Shared by the waiting thread and the queued calls, so it lives until the last of them lets go.
struct CLoginPromptBridge::REQUEST
{
    QString strSite;
    QString strURL;
    QString strUser;
    QString strPassword;
    // Under the core's lock.
    bool bDone = false;
    bool bOK = false;
    // UI thread only.
    QPointer<QDialog> dialog;
};

struct CLoginPromptBridge::CORE
{
    std::mutex lock;
    std::condition_variable answered;
    bool bClosed = false;
    std::vector<std::shared_ptr<REQUEST>> open; // UI thread only
};

CLoginPromptBridge::CLoginPromptBridge(QObject *parent) : QObject(parent), m_core(std::make_shared<CORE>()) {}

CLoginPromptBridge::~CLoginPromptBridge()
{
    Close();
}

void CLoginPromptBridge::SetAccounts(CAccountStore *accounts, std::function<void()> save)
{
    m_pAccounts = accounts;
    m_saveAccounts = std::move(save);
}

bool CLoginPromptBridge::AskLogin(const QString &site, const QString &url, QString &user, QString &password,
                                  const std::atomic<bool> *pCancel)
{
    // The thread's own reference keeps the lock and the condition variable alive while it waits.
    const std::shared_ptr<CORE> core = m_core;
    auto request = std::make_shared<REQUEST>();
    request->strSite = site;
    request->strURL = url;
    request->strUser = user;
    request->strPassword = password;
    {
        std::lock_guard<std::mutex> guard(core->lock);
        // If Close() comes after this check, the wait loop below sees bClosed and ends as well.
        if (core->bClosed)
            return false;
    }
    QMetaObject::invokeMethod(this, [this, request] { Show(request); }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> guard(core->lock);
    // Setting the cancel flag notifies nobody, so the wait runs in slices and a stop is noticed
    // after about 100 ms at the latest, once the lock is free. The lock is released during each
    // slice.
    while (!request->bDone && !core->bClosed && !(pCancel && pCancel->load()))
        core->answered.wait_for(guard, std::chrono::milliseconds(kWaitSliceMs));
    // An answer that is already in wins over a cancel that arrives at the same time.
    if (!request->bDone) {
        // Stopped or closing: nobody answers any more; the prompt goes.
        request->bDone = true;
        guard.unlock();
        QMetaObject::invokeMethod(this, [this, request] { CloseRequest(request); }, Qt::QueuedConnection);
        return false;
    }
    // user and password change only on an accepted login; otherwise the caller's values stay as
    // they were.
    if (!request->bOK)
        return false;
    user = request->strUser;
    password = request->strPassword;
    return true;
}

void CLoginPromptBridge::Show(const std::shared_ptr<REQUEST> &request)
{
    {
        std::lock_guard<std::mutex> guard(m_core->lock);
        if (request->bDone || m_core->bClosed)
            return; // the download stopped before its prompt came up
    }
    auto *dialog = new CAuthRequiredDialog(request->strSite, request->strURL, request->strUser,
                                           request->strPassword, m_pAccounts, m_saveAccounts, m_pParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    request->dialog = dialog;
    m_core->open.push_back(request);
    // Rejecting the dialog from code ends here too, so CloseRequest and Close need no separate
    // answer path.
    connect(dialog, &QDialog::finished, this, [this, request, dialog](int result) {
        {
            std::lock_guard<std::mutex> guard(m_core->lock);
            // If the waiter has given up, what was typed is dropped.
            if (!request->bDone) {
                request->bDone = true;
                request->bOK = result == QDialog::Accepted;
                request->strUser = dialog->UserName();
                request->strPassword = dialog->Password();
            }
        }
        // One condition variable serves all requests, so every waiter wakes and checks its own
        // bDone.
        m_core->answered.notify_all();
        std::erase(m_core->open, request);
    });
    dialog->open();
    emit promptOpened(dialog);
}

void CLoginPromptBridge::CloseRequest(const std::shared_ptr<REQUEST> &request)
{
    // reject() runs the finished handler, which removes the request itself; the erase below then
    // finds nothing. The dialog is null if Show() turned the request down.
    if (request->dialog)
        request->dialog->reject();
    std::erase(m_core->open, request);
}

void CLoginPromptBridge::Close()
{
    {
        std::lock_guard<std::mutex> guard(m_core->lock);
        // Set before the prompts are rejected, so no new one can open meanwhile. A waiter returns
        // false whether it sees this flag or the rejection first.
        m_core->bClosed = true;
    }
    m_core->answered.notify_all();
    // A copy, because each reject() erases its request from the open list, which would invalidate
    // a loop over the list itself.
    const auto open = m_core->open;
    for (const auto &request : open) {
        if (request->dialog)
            request->dialog->reject();
    }
    m_core->open.clear();
}

int CLoginPromptBridge::OpenPromptCount() const
{
    return int(m_core->open.size());
}
