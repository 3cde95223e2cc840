#pragma once

#include <QString>
#include <atomic>

// The login prompt a connection thread asks for when a server wants a login.
// The windows implement it by showing the prompt on the GUI thread while the
// connection thread waits; tests answer it directly. An implementation must
// return early with false once *pCancel turns true (the download was stopped),
// so a stop never waits on a user.
class IAuthPrompt
{
public:
    virtual ~IAuthPrompt() = default;
    // site: scheme, host and "/"; user and password in/out. True on OK.
    virtual bool AskLogin(const QString &site, const QString &url, QString &user, QString &password,
                          const std::atomic<bool> *pCancel) = 0;
};
