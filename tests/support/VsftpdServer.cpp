/*
 * Runs a vsftpd process over a temporary folder that holds its configuration, login lists, log and
 * served files. The constructor lays out the folders, and Start() writes the lists and then has
 * the configuration built for the port it is offered. Extra configuration has to be set before
 * Start(), while WriteFile needs only the folders and works before or after it.
 */
#include "support/VsftpdServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn::test {

namespace {

// Replaces the file's content with the text as UTF-8; false when the file cannot be opened or the
// write reports an error.
bool WriteText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

} // namespace

VsftpdServer::VsftpdServer()
{
    // vsftpd drops to the login's account before it reads files: the folders on
    // the way must be open to it. Nothing in them is secret.
    chmod(m_dir.path().toLocal8Bit().constData(), 0755);
    QDir().mkpath(Root());
    chmod(Root().toLocal8Bit().constData(), 0755);
    // Configuration() names this folder as secure_chroot_dir, which vsftpd expects to exist and be
    // empty, so put no files here.
    QDir().mkpath(m_dir.path() + "/empty");
}

VsftpdServer::~VsftpdServer()
{
    Stop();
}

bool VsftpdServer::HasLocalUser()
{
    return geteuid() == 0;
}

QString VsftpdServer::Configuration() const
{
    const QString dir = m_dir.path();
    QString text;
    text += "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n";
    text += QStringLiteral("listen_port=%1\n").arg(m_port);
    text += "background=NO\n";
    text += "anonymous_enable=YES\nanon_root=" + Root() + "\n";
    text += "deny_email_enable=YES\nbanned_email_file=" + dir + "/banned\n";
    // With userlist_deny=NO the list names who may log in, so a user missing from it is refused
    // before a password is asked for.
    text += "userlist_enable=YES\nuserlist_deny=NO\nuserlist_file=" + dir + "/users\n";
    text += "secure_chroot_dir=" + dir + "/empty\n";
    text += "connect_from_port_20=NO\nport_enable=YES\npasv_enable=YES\n";
    text += "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n";
    text += "delay_failed_login=0\nmax_login_fails=100\n";
    text += "xferlog_enable=YES\nlog_ftp_protocol=YES\nvsftpd_log_file=" + dir + "/vsftpd.log\n";
    if (HasLocalUser()) {
        // pam_rootok in the runuser service lets the root-run server accept the
        // local login without a password database the test cannot write.
        text += "local_enable=YES\npam_service_name=runuser\n";
        // Gives the local login the same "/" as anonymous_root gives the anonymous one, so a test
        // can use the same paths with both.
        text += "local_root=" + Root() + "\nchroot_local_user=YES\n";
    } else {
        // Without root vsftpd cannot change accounts, so it keeps the one that launched it and
        // offers anonymous logins only.
        text += "local_enable=NO\nrun_as_launching_user=YES\n";
    }
    return text + m_extra + "\n";
}

bool VsftpdServer::Start()
{
    Stop();
    const QString program = ServerProcess::FindProgram("vsftpd");
    if (program.isEmpty()) {
        m_error = "vsftpd is not installed (dev.sh installs it)";
        return false;
    }
    const QString dir = m_dir.path();
    if (!WriteText(dir + "/banned", BannedPassword() + "\n")
        || !WriteText(dir + "/users", "anonymous\nftp\n" + LocalUser() + "\n")) {
        m_error = "cannot write the login lists";
        return false;
    }
    const QString config = dir + "/vsftpd.conf";
    const auto configurationFor = [this](uint16_t port) {
        // The port is stored first because Configuration() reads m_port for listen_port.
        m_port = port;
        return Configuration();
    };
    return m_process.StartOnFreePort(program, {config}, config, configurationFor, dir + "/vsftpd.out",
                                     m_error);
}

void VsftpdServer::Stop()
{
    m_process.Stop();
}

QString VsftpdServer::Url(const QString &path) const
{
    return QStringLiteral("ftp://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QString VsftpdServer::Log() const
{
    QFile file(m_dir.path() + "/vsftpd.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

bool VsftpdServer::WriteFile(const QString &relativePath, const QByteArray &data) const
{
    const QString path = Root() + '/' + relativePath;
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    // Opens each folder from the file's own up to, but not including, Root(), which the
    // constructor has opened. For "a/b/f.txt" that is a/b, then a.
    for (QString walk = folder; walk.startsWith(Root()) && walk != Root();
         walk = QFileInfo(walk).absolutePath())
        chmod(walk.toLocal8Bit().constData(), 0755);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return false;
    file.close();
    return chmod(path.toLocal8Bit().constData(), 0644) == 0;
}

} // namespace quarn::test
