#include "platform/InetSession.h"

#include "platform/HttpWire.h"

#include <QList>
#include <cstdlib>
#include <mutex>
#include <openssl/ssl.h>

namespace platform {

namespace {

QByteArray Env(const char *lower, const char *upper)
{
    const char *value = std::getenv(lower);
    if ((value == nullptr || *value == '\0') && upper != nullptr)
        value = std::getenv(upper);
    return value ? QByteArray(value) : QByteArray();
}

// no_proxy: comma- or blank-separated host names or domain suffixes ("example.com"
// and ".example.com" both cover "www.example.com"), "*" for every host. A port
// given with an entry is ignored.
bool Exempt(const QByteArray &host, const QByteArray &noProxy)
{
    QByteArray list = noProxy;
    list.replace(' ', ',');
    for (QByteArray entry : list.split(',')) {
        entry = entry.trimmed().toLower();
        if (entry.isEmpty())
            continue;
        if (entry == "*")
            return true;
        if (entry.startsWith('[')) {
            const qsizetype close = entry.indexOf(']');
            entry = entry.mid(1, close > 0 ? close - 1 : -1);
        } else if (entry.count(':') == 1) {
            entry = entry.left(entry.indexOf(':'));
        }
        while (entry.startsWith('.'))
            entry.remove(0, 1);
        if (host == entry || host.endsWith("." + entry))
            return true;
    }
    return false;
}

} // namespace

InetSession::InetSession(const QString &agent)
    : m_agent(agent)
{
}

std::optional<InetSession::Proxy> InetSession::ProxyFor(const QUrl &url)
{
    const bool secure = url.scheme() == QLatin1String("https");
    // Only the lower-case http_proxy is honoured for plain http: the upper-case
    // name can be set by a CGI environment from a request header.
    const QByteArray setting = secure ? Env("https_proxy", "HTTPS_PROXY") : Env("http_proxy", nullptr);
    if (setting.isEmpty())
        return std::nullopt;
    const QByteArray host = url.host().toLower().toUtf8();
    if (Exempt(host, Env("no_proxy", "NO_PROXY")))
        return std::nullopt;

    QUrl proxyUrl = QUrl::fromEncoded(setting.contains("://") ? setting : "http://" + setting);
    if (!proxyUrl.isValid() || proxyUrl.host().isEmpty())
        return std::nullopt;
    Proxy proxy;
    proxy.host = proxyUrl.host().toUtf8();
    proxy.port = uint16_t(proxyUrl.port(proxyUrl.scheme() == QLatin1String("https") ? 443 : 80));
    if (!proxyUrl.userName().isEmpty()) {
        proxy.authorization = HttpWire::BasicCredentials(proxyUrl.userName(), proxyUrl.password());
    }
    return proxy;
}

SSL_CTX *InetSession::TlsContext()
{
    static std::once_flag once;
    static SSL_CTX *context = nullptr;
    std::call_once(once, [] {
        SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
        if (ctx == nullptr)
            return;
        if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1
            || SSL_CTX_set_default_verify_paths(ctx) != 1) {
            SSL_CTX_free(ctx);
            return;
        }
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        // Servers often close without close_notify; the HTTP framing (length,
        // last chunk) decides whether a body is complete.
        SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
        SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
        context = ctx;
    });
    return context;
}

} // namespace platform
