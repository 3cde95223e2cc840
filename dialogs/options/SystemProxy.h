#pragma once

#include <QString>
#include <functional>

// "Copy the system's proxy" of the proxy page. The system's proxy comes as one
// text in the form "http=host:port;ftp=host:port" or "host:port" (one proxy
// for every protocol), built from what this desktop offers without extra
// libraries: the environment (http_proxy, HTTPS_PROXY, ...), else KDE's
// kioslaverc when it names proxies by hand. no_proxy has no place on the page.
class CSystemProxy
{
public:
    struct COPY
    {
        bool bFound = false; // false: text 286 is shown and nothing changes
        QString strHost;
        uint32_t nPort = 0;
    };

    // Reads an environment variable; tests give their own.
    using Environment = std::function<QString(const char *name)>;

    static QString ProxyText(const Environment &environment, const QString &kdeConfigFile);
    // The program's sources: the process environment and
    // $XDG_CONFIG_HOME/kioslaverc.
    static QString SystemProxyText();

    // Picks the proxy of one protocol ("http=" or "ftp=") out of the text.
    static COPY Parse(const QString &text, const QString &keyword, uint32_t defaultPort);

    // "host:port" of a proxy variable's value (a URL or host[:port]); empty
    // when it names no host.
    static QString HostPortOf(const QString &value);
};
