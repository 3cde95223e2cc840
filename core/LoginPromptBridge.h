#pragma once

#include "core/LoginPromptFactory.h"
#include "engine/jobs/AuthPrompt.h"

#include <QObject>
#include <memory>

// The engine's login prompt on the windows' side. A connection thread that
// meets a login request posts it to the UI thread and waits in short slices,
// checking its cancel flag: the UI thread opens the prompt through the
// windows' factory, window-modal (never a nested loop per request, so several
// prompts can be open at once), and answers when it closes. A stop of the download ends the wait and closes
// the prompt; Close() (exit) ends every wait. The UI thread never waits for a connection thread here.
// Passwords are never traced.
//
// It must outlive every job that may ask it: the owner of the document keeps
// it until the document has closed.
class CLoginPromptBridge : public QObject, public IAuthPrompt
{
    Q_OBJECT
public:
    // The wait slice of a connection thread.
    static constexpr int kWaitSliceMs = 100;

    // The factory outlives the bridge.
    explicit CLoginPromptBridge(ILoginPromptFactory &prompts, QObject *parent = nullptr);
    ~CLoginPromptBridge() override;

    // Ends every wait with "no login" and closes the open prompts; later
    // requests are answered "no login" at once.
    void Close();
    // Open prompts (UI thread).
    int OpenPromptCount() const;

    // IAuthPrompt, on a connection thread.
    bool AskLogin(const QString &site, const QString &url, QString &user, QString &password,
                  const std::atomic<bool> *pCancel) override;

private:
    struct REQUEST;
    struct CORE;
    // Runs on the UI thread what the connection threads handed over. Called by
    // name, so no object made on a connection thread is read without the lock.
    Q_INVOKABLE void ProcessPending();
    void Show(const std::shared_ptr<REQUEST> &request);
    void CloseRequest(const std::shared_ptr<REQUEST> &request);

    ILoginPromptFactory &m_prompts;
    std::shared_ptr<CORE> m_core;
};
