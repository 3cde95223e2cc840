#pragma once

#include "support/ServerProcess.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

namespace quarn::test {

// A real vsftpd on a free loopback port, in the foreground, from a configuration
// in a temporary folder. Root() is "/" for every login (anonymous and the local
// user are both kept inside it). Logins:
//   anonymous (or "ftp") with any e-mail-shaped password, except
//   BannedPassword(), which vsftpd refuses with 530 after PASS;
//   LocalUser() with any password (PAM's root check stands in for a password
//   database, so it needs the test to run as root: HasLocalUser());
//   any other user name is refused with 530 after USER.
// Passive and active data connections, SIZE and REST are on.
class VsftpdServer
{
public:
    VsftpdServer();
    ~VsftpdServer();

    // vsftpd.conf lines added before Start(), e.g. "anon_max_rate=20000".
    void SetExtraConfiguration(const QString &text) { m_extra = text; }
    bool Start();
    void Stop();

    uint16_t Port() const { return m_port; }
    QString Root() const { return m_dir.path() + QStringLiteral("/root"); }
    // "ftp://127.0.0.1:<port>" + path
    QString Url(const QString &path) const;
    QString Error() const { return m_error; }
    // vsftpd's protocol log: every command and reply.
    QString Log() const;

    // A file under Root(), readable by the logins; folders are made.
    bool WriteFile(const QString &relativePath, const QByteArray &data) const;

    static bool HasLocalUser();
    static QString LocalUser() { return QStringLiteral("daemon"); }
    static QString BannedPassword() { return QStringLiteral("banned@example.com"); }

private:
    QString Configuration() const;

    QTemporaryDir m_dir;
    ServerProcess m_process;
    uint16_t m_port = 0;
    QString m_error;
    QString m_extra;
};

} // namespace quarn::test
