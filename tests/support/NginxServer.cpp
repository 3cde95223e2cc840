/*
 * Runs a real nginx on a loopback port with its configuration, logs and temporary files in a
 * folder of its own. Settings such as UseTls only store text; Start turns them into nginx.conf
 * through Configuration, so they must be made before it. Start hands the launch to m_process and
 * takes the pid file as the sign that nginx is listening. Files written under Root() are what the
 * server delivers.
 */
#include "support/NginxServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace quarn::test {

NginxServer::NginxServer()
{
    QDir().mkpath(Root());
    // These names must match the temp paths in Configuration, where client_body uses the folder
    // "body".
    for (const char *sub : {"body", "proxy", "fastcgi", "uwsgi", "scgi"})
        QDir().mkpath(Dir() + "/temp/" + sub);
}

NginxServer::~NginxServer()
{
    Stop();
}

void NginxServer::UseTls(const TestCa &ca, TestCa::Kind kind, const QString &serverText)
{
    // Url looks for this word to choose https.
    m_listenParameters = QStringLiteral("ssl");
    // The certificate lines go before the caller's own text, all inside the server block. Earlier
    // server text is replaced.
    m_serverText = QStringLiteral("ssl_certificate %1;\nssl_certificate_key %2;\n")
                       .arg(ca.CertFile(kind), ca.KeyFile(kind))
        + serverText;
}

QString NginxServer::Configuration() const
{
    const QString dir = Dir();
    QString text;
    // Keeps nginx in the foreground as a single process, so the process that was started is the
    // one that serves.
    text += "daemon off;\nmaster_process off;\nworker_processes 1;\n";
    text += "pid " + dir + "/nginx.pid;\n";
    text += "error_log " + dir + "/error.log info;\n";
    text += "events { worker_connections 64; }\n";
    text += "http {\n";
    if (m_logFormat.isEmpty()) {
        text += "  access_log " + dir + "/access.log;\n";
    } else {
        text += "  log_format test '" + m_logFormat + "';\n";
        text += "  access_log " + dir + "/access.log test;\n";
    }
    // Without these lines nginx would use its built-in temp folders, which a normal user often
    // cannot write.
    for (const char *sub : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        const QString folder = QString::fromLatin1(sub) == "client_body" ? "body" : sub;
        text += QStringLiteral("  %1_temp_path %2/temp/%3;\n").arg(sub, dir, folder);
    }
    text += "  types { text/html html; text/plain txt; application/octet-stream bin; }\n";
    text += "  default_type application/octet-stream;\n";
    text += "  sendfile on;\n  keepalive_timeout 5;\n";
    text += "  server {\n";
    text += QStringLiteral("    listen 127.0.0.1:%1 %2;\n").arg(m_port).arg(m_listenParameters);
    text += "    server_name localhost;\n";
    text += "    root " + Root() + ";\n";
    text += m_serverText + "\n";
    text += "  }\n";
    // Placed after the server block but still inside http, so it can hold further server blocks.
    text += m_httpText + "\n";
    text += "}\n";
    return text;
}

bool NginxServer::Start()
{
    Stop();
    const QString program = ServerProcess::FindProgram("nginx");
    if (program.isEmpty()) {
        m_error = "nginx is not installed (dev.sh installs nginx-light)";
        return false;
    }
    const QString config = Dir() + "/nginx.conf";
    const QStringList arguments {"-p", Dir() + "/", "-c", config, "-e", Dir() + "/error.log"};
    // Stores the port as well as writing it into the text, so Url names the port nginx was last
    // configured with.
    const auto configurationFor = [this](uint16_t port) {
        m_port = port;
        return Configuration();
    };
    // nginx writes its pid file only once its listening sockets are bound.
    const QString pidFile = Dir() + "/nginx.pid";
    // A pid file left from an earlier run would make the check below succeed before the new nginx
    // is bound.
    QFile::remove(pidFile);
    const auto bound = [pidFile] { return QFile::exists(pidFile); };
    if (m_process.StartOnFreePort(program, arguments, config, configurationFor, Dir() + "/nginx.out", m_error,
                                  bound))
        return true;
    // nginx's own log usually names the reason, such as a bad directive, so it is added to the
    // error text.
    QFile log(Dir() + "/error.log");
    if (log.open(QIODevice::ReadOnly))
        m_error += QString::fromLocal8Bit(log.readAll());
    return false;
}

void NginxServer::Stop()
{
    m_process.Stop();
}

QString NginxServer::Url(const QString &path) const
{
    // Compares whole words, so "ssl" is found among several listen parameters but not inside a
    // longer word.
    const bool tls = m_listenParameters.split(' ', Qt::SkipEmptyParts).contains("ssl");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls ? "https" : "http").arg(m_port).arg(path);
}

bool NginxServer::WriteFile(const QString &relativePath, const QByteArray &data) const
{
    const QString path = Root() + '/' + relativePath;
    // Missing subfolders are created, so relativePath may be nested.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

bool NginxServer::WriteSparseFile(const QString &relativePath, uint64_t size, const QByteArray &tail) const
{
    // Otherwise size - tail.size() below would wrap around.
    if (static_cast<uint64_t>(tail.size()) > size)
        return false;
    const QString path = Root() + '/' + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Extends the file without writing data: the gap reads as zeros and takes little disk space
    // where the file system supports holes. With size 1000 and a 10-byte tail, the tail is written
    // at offset 990.
    bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (ok && !tail.isEmpty())
        ok = pwrite(fd, tail.constData(), tail.size(), static_cast<off_t>(size - tail.size())) == tail.size();
    close(fd);
    return ok;
}

QString NginxServer::WritePasswordFile(const QString &name, const QString &user,
                                       const QString &password) const
{
    const QString path = Dir() + '/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // The {PLAIN} prefix tells nginx that the password is stored unhashed.
    file.write((user + ":{PLAIN}" + password + "\n").toUtf8());
    return path;
}

} // namespace quarn::test
