/*
 * Turns a document domain into a host, a cache file name and two candidate addresses, and gets a
 * site's icon from the cache file or the network. FetchFavicon ties the parts together: it tries
 * the cached bytes, then the fetcher passed in, and sends both through DecodeIcon, so stored and
 * downloaded data meet the same limits. HttpFetch is the network fetcher with the signature
 * FetchFavicon expects.
 */
#include "browser/FaviconCache.h"

#include "platform/Folders.h"
#include "platform/InetRequest.h"
#include "platform/InetSession.h"
#include "platform/TraceSink.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace {

bool IsHostName(const QString &host)
{
    // A trailing dot passes, but a port does not: the ':' of "example.com:8080" fails the
    // character test below, so such a domain has no icon. Capitals fail too, which is why
    // HostOfDomain lower-cases first.
    if (host.isEmpty() || host.size() > 253 || host.startsWith(QLatin1Char('.'))
        || host.contains(QLatin1String("..")))
        return false;
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

QString CFaviconCache::GetFaviconCacheFolder()
{
    const QString base = platform::Folders::CacheHome();
    if (base.isEmpty())
        return QString();
    // The closing slash is part of the result, because the file name is appended to it directly.
    const QString folder = base + QStringLiteral("/Quarn/Cache/icon/");
    if (!platform::Folders::CreatePath(folder) || !QFileInfo(folder).isDir())
        return QString();
    return folder;
}

QString CFaviconCache::HostOfDomain(const QString &domain)
{
    QString host = domain.trimmed().toLower();
    for (const char *scheme : {"http://", "https://"}) {
        if (host.startsWith(QLatin1String(scheme))) {
            host = host.mid(static_cast<qsizetype>(qstrlen(scheme)));
            break;
        }
    }
    const qsizetype end = host.indexOf(QLatin1Char('/'));
    if (end >= 0)
        host.truncate(end);
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    return IsHostName(host) ? host : QString();
}

QString CFaviconCache::CacheFileName(const QString &host)
{
    // The name is always 64 hex digits plus the suffix, so no character of the host reaches the
    // path. Both addresses of a host share this one file.
    return QString::fromLatin1(QCryptographicHash::hash(host.toUtf8(), QCryptographicHash::Sha256).toHex())
        + QStringLiteral(".ico");
}

QStringList CFaviconCache::IconAddresses(const QString &host)
{
    return {QStringLiteral("http://www.") + host + QStringLiteral("/favicon.ico"),
            QStringLiteral("http://") + host + QStringLiteral("/favicon.ico")};
}

QImage CFaviconCache::DecodeIcon(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxIconBytes)
        return QImage();
    QByteArray data(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The bytes decide the format, and the list below then keeps out other formats that installed
    // Qt image plugins could read.
    reader.setDecideFormatFromContent(true);
    static const QByteArrayList kFormats = {"ico", "cur", "png", "gif", "bmp", "jpeg", "jpg"};
    if (!kFormats.contains(reader.format().toLower()))
        return QImage();
    // The header's size bounds what decoding may allocate; no size, no decoding.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxIconSide || size.height() > kMaxIconSide)
        return QImage();
    QImage image;
    // The decoded picture is measured again, since the check above saw only what the header
    // declared.
    if (!reader.read(&image) || image.width() > kMaxIconSide || image.height() > kMaxIconSide)
        return QImage();
    return image;
}

bool CFaviconCache::HttpFetch(const QString &url, QByteArray &body)
{
    // One session is shared by all calls; C++ makes its first construction safe between threads.
    static const platform::InetSession session(QStringLiteral("Quarn Download Manager"));
    platform::InetRequest request(session);
    platform::InetRequest::Options options;
    options.connectTimeoutSec = 15;
    options.readTimeoutSec = 15;
    if (!request.Open(url, options) || request.Status() != 200)
        return false;
    // A declared length over the limit ends the fetch before the body is read. The loop still
    // counts, because the length may be absent or wrong.
    if (request.ContentLength() && *request.ContentLength() > static_cast<quint64>(kMaxIconBytes))
        return false;
    body.clear();
    char chunk[8192];
    for (;;) {
        const qint64 got = request.Read(chunk, sizeof chunk);
        // Zero and negative results both end the loop; AtEnd tells a complete body from one that
        // broke off.
        if (got <= 0)
            return request.AtEnd();
        // Tested before appending, so the body never grows past 65,536 bytes.
        if (body.size() + got > kMaxIconBytes)
            return false;
        body.append(chunk, static_cast<qsizetype>(got));
    }
}

QImage CFaviconCache::FetchFavicon(const QString &url, const QString &cacheFile, const Fetcher &fetch)
{
    if (!cacheFile.isEmpty()) {
        QFile cached(cacheFile);
        // A file that is missing, too large or not a picture is no error: the fetch goes on and a
        // good download replaces it.
        if (cached.open(QIODevice::ReadOnly) && cached.size() <= kMaxIconBytes) {
            const QImage image = DecodeIcon(cached.readAll());
            if (!image.isNull())
                return image;
        }
    }
    QByteArray body;
    if (!fetch || !fetch(url, body))
        return QImage();
    QImage image = DecodeIcon(body);
    if (image.isNull()) {
        platform::TraceSink::Write(QStringLiteral("CQNBrowserView::FetchFavicon-1\r\n"));
        return QImage();
    }
    if (!cacheFile.isEmpty()) {
        QSaveFile file(cacheFile);
        // QSaveFile puts the new file in place only at commit, so a failed write leaves the
        // earlier one. The failure is only traced, and the caller still gets the picture.
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
            platform::TraceSink::Write(QStringLiteral("CQNBrowserView::FetchFavicon-2\r\n"));
    }
    return image;
}
