#pragma once

#include "support/ServerProcess.h"

#include <QString>
#include <QTemporaryDir>
#include <cstdint>

namespace quarn::test {

// A real tinyproxy on a free loopback port, run in the foreground from a
// configuration in a temporary folder. With SetLogin it demands Basic proxy
// authorisation (407 without it).
class TinyProxy
{
public:
    TinyProxy() = default;
    ~TinyProxy();

    void SetLogin(const QString &user, const QString &password);
    bool Start();
    void Stop();

    uint16_t Port() const { return m_port; }
    QString Dir() const { return m_dir.path(); }
    // The proxy's own log (one line per request at level Info).
    QString Log() const;
    QString Error() const { return m_error; }

private:
    QString Configuration() const;

    QTemporaryDir m_dir;
    ServerProcess m_process;
    uint16_t m_port = 0;
    QString m_user;
    QString m_password;
    QString m_error;
};

} // namespace quarn::test
