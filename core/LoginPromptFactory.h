#pragma once

#include <QString>
#include <functional>

class QObject;

// What a login prompt shows: the site, the address, and the login the
// download has so far.
struct LOGIN_PROMPT
{
    QString strSite;
    QString strURL;
    QString strUser;
    QString strPassword;
};

// The windows' side of the login prompts: the dialog, its parent window and
// the accounts it picks from. The login-prompt bridge opens its prompts
// through it on the UI thread.
class ILoginPromptFactory
{
public:
    // OK or not, and the login entered.
    using ANSWER = std::function<void(bool bOK, const QString &user, const QString &password)>;

    virtual ~ILoginPromptFactory() = default;

    // Opens a prompt window-modal (no nested event loop) and calls `answer`
    // once when it closes. The prompt deletes itself after closing.
    virtual QObject *OpenPrompt(const LOGIN_PROMPT &prompt, ANSWER answer) = 0;
    // Closes an open prompt as cancelled.
    virtual void DismissPrompt(QObject *prompt) = 0;
};
