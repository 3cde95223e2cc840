#pragma once

#include "engine/jobs/AuthPrompt.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class CAccountStore;
class QDialog;
class QWidget;

// The engine's login prompt on the windows' side. A connection thread that
// meets a login request posts it to the UI thread and waits in short slices,
// checking its cancel flag: the UI thread opens the prompt window-modal (never
// a nested loop per request, so several prompts can be open at once) and
// answers when it closes. A stop of the download ends the wait and closes the
// prompt; Close() (exit) ends every wait. The UI thread never waits for a
// connection thread here. Passwords are never traced.
//
// It must outlive every job that may ask it: the owner of the document keeps
// it until the document has closed.
class CLoginPromptBridge : public QObject, public IAuthPrompt
{
    Q_OBJECT
public:
    // The wait slice of a connection thread.
    static constexpr int kWaitSliceMs = 100;

    explicit CLoginPromptBridge(QObject *parent = nullptr);
    ~CLoginPromptBridge() override;

    // The window the prompts belong to, and the accounts they pick from.
    void SetParentWindow(QWidget *window) { m_pParent = window; }
    void SetAccounts(CAccountStore *accounts, std::function<void()> save);
    // Ends every wait with "no login" and closes the open prompts; later
    // requests are answered "no login" at once.
    void Close();
    // Open prompts (UI thread).
    int OpenPromptCount() const;

    // IAuthPrompt, on a connection thread.
    bool AskLogin(const QString &site, const QString &url, QString &user, QString &password,
                  const std::atomic<bool> *pCancel) override;

signals:
    // A prompt was opened (tests answer it).
    void promptOpened(QDialog *prompt);

private:
    struct REQUEST;
    struct CORE;
    void Show(const std::shared_ptr<REQUEST> &request);
    void CloseRequest(const std::shared_ptr<REQUEST> &request);

    std::shared_ptr<CORE> m_core;
    QPointer<QWidget> m_pParent;
    CAccountStore *m_pAccounts = nullptr;
    std::function<void()> m_saveAccounts;
};
