#pragma once

#include "core/LoginPromptFactory.h"

#include <QObject>
#include <QPointer>

class CAccountStore;
class QDialog;
class QWidget;

// The login prompts as the login-prompt bridge opens them: the "Authentication
// required" dialog over the site accounts, window-modal on the main window.
class CAuthPromptFactory : public QObject, public ILoginPromptFactory
{
    Q_OBJECT
public:
    // The window the prompts belong to, and the accounts they pick from.
    void SetParentWindow(QWidget *window) { m_parent = window; }
    void SetAccounts(CAccountStore *accounts, std::function<void()> save);

    // ILoginPromptFactory
    QObject *OpenPrompt(const LOGIN_PROMPT &prompt, ANSWER answer) override;
    void DismissPrompt(QObject *prompt) override;

signals:
    // A prompt was opened (tests answer it).
    void promptOpened(QDialog *prompt);

private:
    QPointer<QWidget> m_parent;
    CAccountStore *m_accounts = nullptr;
    std::function<void()> m_saveAccounts;
};
