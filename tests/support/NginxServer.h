#pragma once

#include "support/ServerProcess.h"
#include "support/TestCa.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

namespace quarn::test {

// A real nginx on a free loopback port, started from a configuration written into
// a temporary folder (nothing under /etc or /var is read or written). Files are
// served from Root(). Callers add what their case needs before Start():
//   SetServerText  directives inside the one server block (locations, auth,
//                  ssl_certificate lines);
//   SetListenParameters  words after "listen 127.0.0.1:<port>", e.g. "ssl";
//   SetHttpText    text inside the http block after the server block (more
//                  server blocks).
// Paths inside those texts can use Dir(), the temporary folder.
class NginxServer
{
public:
    NginxServer();
    ~NginxServer();

    void SetServerText(const QString &text) { m_serverText = text; }
    void SetListenParameters(const QString &text) { m_listenParameters = text; }
    void SetHttpText(const QString &text) { m_httpText = text; }
    // The line format of access.log (nginx log_format text, e.g. "$status
    // $http_range"); the default is nginx's combined format.
    void SetLogFormat(const QString &format) { m_logFormat = format; }
    // Listens with TLS, presenting the test CA's certificate of that kind;
    // serverText follows the certificate lines in the server block.
    void UseTls(const TestCa &ca, TestCa::Kind kind, const QString &serverText = QString());

    // Writes the configuration and starts nginx; retries on a fresh port when the
    // chosen one was taken meanwhile. On failure Error() says why.
    bool Start();
    void Stop();

    uint16_t Port() const { return m_port; }
    QString Dir() const { return m_dir.path(); }
    QString Root() const { return m_dir.path() + QStringLiteral("/www"); }
    // "http://127.0.0.1:<port>" + path ("https" when listening with ssl).
    QString Url(const QString &path) const;
    QString Error() const { return m_error; }

    // Helpers for content under Root(); relative paths, folders are made.
    bool WriteFile(const QString &relativePath, const QByteArray &data) const;
    // A file of the given size with the tail bytes at its very end and holes
    // before them, so a file above 4 GiB costs no disk space.
    bool WriteSparseFile(const QString &relativePath, uint64_t size, const QByteArray &tail) const;
    // An htpasswd file in Dir() with one plain-text entry; returns its path.
    QString WritePasswordFile(const QString &name, const QString &user, const QString &password) const;

private:
    QString Configuration() const;

    QTemporaryDir m_dir;
    ServerProcess m_process;
    uint16_t m_port = 0;
    QString m_serverText;
    QString m_listenParameters;
    QString m_httpText;
    QString m_logFormat;
    QString m_error;
};

} // namespace quarn::test
