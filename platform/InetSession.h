#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>

typedef struct ssl_ctx_st SSL_CTX;

namespace platform {

// The root of the HTTP/TLS layer: the agent name sent with every request, the
// process-wide TLS client context and the proxy configuration of the
// environment. One InetSession may serve any number of requests on any threads;
// it holds no per-request state.
class InetSession
{
public:
    // An HTTP proxy to use for one request, taken from the environment.
    struct Proxy
    {
        QByteArray host;
        uint16_t port = 0;
        QByteArray authorization; // "Basic ..." from the proxy URL's userinfo, or empty
    };

    explicit InetSession(const QString &agent);

    const QString &Agent() const { return m_agent; }

    // The proxy for a URL from https_proxy/HTTPS_PROXY (https) or http_proxy
    // (http), unless no_proxy/NO_PROXY exempts its host. Nothing when none applies.
    static std::optional<Proxy> ProxyFor(const QUrl &url);

    // The shared client context: peer verification against the default trust
    // store (SSL_CERT_FILE / SSL_CERT_DIR), TLS 1.2 or later. Built once on first
    // use, read-only afterwards; null when OpenSSL could not build it.
    static SSL_CTX *TlsContext();

private:
    QString m_agent;
};

} // namespace platform
