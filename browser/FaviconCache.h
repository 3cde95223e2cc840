#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

// The per-user cache of site icons and the fetch of a site's "favicon.ico".
// Icons come from the program's own HTTP client, at most kMaxIconBytes each,
// and are decoded only when their header declares at most kMaxIconSide pixels
// a side, so neither a huge download nor a picture that would decode into a
// huge image is ever taken. Cache files are named after a hash of the site's
// host, never after anything a server sends, and are written whole (temporary
// file and rename) and only when they hold a picture.
class CFaviconCache
{
public:
    static constexpr qint64 kMaxIconBytes = 64 * 1024;
    static constexpr int kMaxIconSide = 256;

    // Gets an address's body into `body`; false when the fetch failed or the
    // body was larger than kMaxIconBytes. Runs on the fetch thread.
    using Fetcher = std::function<bool(const QString &url, QByteArray &body)>;

    // $XDG_CACHE_HOME/Quarn/Cache/icon/, created (0700) when missing; empty
    // when it cannot be made, and then nothing is cached.
    static QString GetFaviconCacheFolder();
    // The site of a document domain: a leading "http://" or "https://" and a
    // leading "www." label removed, lower-cased; empty when what is left is not
    // a host name (letters, digits, '-' and '.').
    static QString HostOfDomain(const QString &domain);
    // The cache file name of a host: hex SHA-256 of the host + ".ico".
    static QString CacheFileName(const QString &host);
    // The two addresses tried, in order: the "www." host, then the host.
    static QStringList IconAddresses(const QString &host);
    // The first picture of an icon file (ico, png, gif, bmp or jpeg); a null
    // image for anything else, for a file over the byte limit and for a
    // picture whose declared size is over the side limit.
    static QImage DecodeIcon(const QByteArray &bytes);
    // The program's HTTP client with the byte limit.
    static bool HttpFetch(const QString &url, QByteArray &body);

    // Reads the icon of `url` from `cacheFile` when that holds a picture, else
    // fetches it and, when it is a picture and a cache file is named, stores it.
    // A null image when neither gives one.
    static QImage FetchFavicon(const QString &url, const QString &cacheFile, const Fetcher &fetch);
};
