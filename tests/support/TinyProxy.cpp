/*
 * Runs a tinyproxy process on a configuration generated in the temporary folder. Start() gives
 * StartOnFreePort a callback that stores the offered port and then builds the text from it, so
 * Port() and the configuration agree. The login is read while that text is built, so SetLogin has
 * to come before Start().
 */
#include "support/TinyProxy.h"

#include <QFile>
#include <unistd.h>

namespace quarn::test {

TinyProxy::~TinyProxy()
{
    Stop();
}

void TinyProxy::SetLogin(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

QString TinyProxy::Configuration() const
{
    QString text;
    text += QStringLiteral("Port %1\n").arg(m_port);
    text += "Listen 127.0.0.1\n";
    text += "Timeout 30\n";
    text += "MaxClients 20\n";
    text += "Allow 127.0.0.1\n";
    text += "LogLevel Info\n";
    text += "LogFile \"" + Dir() + "/tinyproxy.log\"\n";
    text += "PidFile \"" + Dir() + "/tinyproxy.pid\"\n";
    if (geteuid() == 0) {
        // As root tinyproxy would switch to its own account; stay root, as the test
        // owns the temporary folder.
        text += "User root\nGroup root\n";
    }
    // An empty user name leaves the line out, so the proxy then asks for no login, whatever the
    // password holds.
    if (!m_user.isEmpty())
        text += "BasicAuth " + m_user + " " + m_password + "\n";
    return text;
}

bool TinyProxy::Start()
{
    Stop();
    const QString program = ServerProcess::FindProgram("tinyproxy");
    if (program.isEmpty()) {
        m_error = "tinyproxy is not installed (dev.sh installs it)";
        return false;
    }
    const QString config = Dir() + "/tinyproxy.conf";
    const auto configurationFor = [this](uint16_t port) {
        m_port = port;
        return Configuration();
    };
    if (m_process.StartOnFreePort(program, {"-d", "-c", config}, config, configurationFor,
                                  Dir() + "/tinyproxy.out", m_error))
        return true;
    // The proxy's own log follows the error text, so a failed start also shows what tinyproxy
    // wrote; without a log file this adds nothing.
    m_error += Log();
    return false;
}

void TinyProxy::Stop()
{
    m_process.Stop();
}

QString TinyProxy::Log() const
{
    QFile file(Dir() + "/tinyproxy.log");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

} // namespace quarn::test
