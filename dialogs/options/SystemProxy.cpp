/*
 * Collects the desktop's proxy settings into one text and picks a single protocol's host and port
 * out of such a text. ProxyText asks the environment first and the KDE file only if that yields
 * nothing, passing values through HostPortOf to reduce them to a host and optional port. Parse is
 * the reading side and works on the text alone.
 */
#include "dialogs/options/SystemProxy.h"

#include "platform/Folders.h"

#include <QSettings>
#include <QStringList>
#include <QUrl>

namespace {

// The order of the names is the order of preference. A variable holding only blanks counts as
// unset, so the next name is tried.
QString FirstSet(const CSystemProxy::Environment &environment, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString value = environment(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// KDE writes "http://host port" or "http://host:port".
QString KdeHostPort(const QString &value)
{
    const QStringList parts = value.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    const QString hostPort = CSystemProxy::HostPortOf(parts[0]);
    if (hostPort.isEmpty() || parts.size() < 2 || hostPort.contains(QLatin1Char(':')))
        return hostPort;
    return hostPort + QLatin1Char(':') + parts[1];
}

} // namespace

QString CSystemProxy::HostPortOf(const QString &value)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return QString();
    const QUrl url =
        QUrl::fromUserInput(text.contains(QStringLiteral("://")) ? text : QStringLiteral("http://") + text);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}

QString CSystemProxy::ProxyText(const Environment &environment, const QString &kdeConfigFile)
{
    QString http =
        HostPortOf(FirstSet(environment, {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}));
    QString ftp = HostPortOf(FirstSet(environment, {"ftp_proxy", "FTP_PROXY"}));
    const QString all = HostPortOf(FirstSet(environment, {"all_proxy", "ALL_PROXY"}));
    // One usable variable is enough to leave the KDE file unread, so the two sources are not
    // mixed.
    if (http.isEmpty() && ftp.isEmpty() && all.isEmpty() && !kdeConfigFile.isEmpty()) {
        QSettings kde(kdeConfigFile, QSettings::IniFormat);
        kde.beginGroup(QStringLiteral("Proxy Settings"));
        if (kde.value(QStringLiteral("ProxyType")).toInt() == 1) { // proxies set by hand
            http = KdeHostPort(kde.value(QStringLiteral("httpProxy")).toString());
            if (http.isEmpty())
                http = KdeHostPort(kde.value(QStringLiteral("httpsProxy")).toString());
            ftp = KdeHostPort(kde.value(QStringLiteral("ftpProxy")).toString());
        }
    }
    // The proxy for all protocols is used only when neither specific one is set, and it goes out
    // without a prefix.
    if (http.isEmpty() && ftp.isEmpty())
        return all;
    QStringList parts;
    if (!http.isEmpty())
        parts << QStringLiteral("http=") + http;
    if (!ftp.isEmpty())
        parts << QStringLiteral("ftp=") + ftp;
    return parts.join(QLatin1Char(';'));
}

QString CSystemProxy::SystemProxyText()
{
    return ProxyText([](const char *name) { return qEnvironmentVariable(name); },
                     platform::Folders::ConfigHome() + QStringLiteral("/kioslaverc"));
}

CSystemProxy::COPY CSystemProxy::Parse(const QString &text, const QString &keyword, uint32_t defaultPort)
{
    COPY copy;
    if (text.isEmpty())
        return copy;
    // The text is lowered and the search is case-sensitive, so the keyword must be given in lower
    // case.
    QString part = text.toLower();
    const qsizetype at = part.indexOf(keyword);
    if (at >= 0) {
        // From "http=proxy:3128;ftp=files" the keyword "ftp=" leaves "files", which has no colon
        // and so gets defaultPort. An entry with nothing after its keyword counts as not found.
        part = part.mid(at + keyword.size()).section(QLatin1Char(';'), 0, 0);
        if (part.isEmpty())
            return copy;
    }
    copy.bFound = true;
    const qsizetype colon = part.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        copy.strHost = part;
        copy.nPort = defaultPort;
        return copy;
    }
    copy.strHost = part.left(colon);
    bool ok = false;
    const uint port = part.mid(colon + 1).toUInt(&ok, 10);
    // A port that is not a number becomes 0, while the copy still counts as found.
    copy.nPort = ok ? port : 0;
    return copy;
}
