/*
 * Holds the text rules that turn raw page attributes into download addresses and file names, and
 * that sort those names by type. A link passes through AddressOf first and its result through
 * FileNameOf; for object elements, ObjectSource first digs the raw value out of the markup. The
 * functions keep no state between calls, and most report "nothing usable" as empty text, so
 * callers test for empty instead of catching errors.
 */
#include "core/leech/LinkRules.h"

#include "platform/HttpWire.h"
#include "store/DownloadItem.h"
#include "util/PathNames.h"
#include "util/URLString.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

struct FILTER
{
    unsigned int nTextID;
    const char *extensions;
};

// The file-type filters in the order the links page lists them.
constexpr FILTER kFilters[CLinkRules::kFilterCount] = {
    {463, ""},
    {173, "gif jpg jpeg bmp png tif tiff crw emf wmf psd psp tga xpm"},
    {171, "mp3 mid wav aif wma"},
    {172, "wmv asf mov mpg mpeg qt plj rm rmvb avi flv on2 flh swf mp4"},
    {170, "exe msi"},
    {464, "zip rar tgz taz cab mim arj ace bin gz z lzh tar iso"},
};

// Text such as "mailto:x" matches, while "d/a:b" does not, because a '/' before the colon cannot
// be part of a scheme.
bool HasScheme(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
    return scheme.match(text).hasMatch();
}

// The authority of "scheme://authority/...", empty when there is none.
QString AuthorityOf(const QString &url)
{
    const qsizetype slashes = url.indexOf(QLatin1String("://"));
    if (slashes <= 0)
        return {};
    const qsizetype start = slashes + 3;
    qsizetype end = url.size();
    for (QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = url.indexOf(stop, start);
        if (at >= 0 && at < end)
            end = at;
    }
    return url.mid(start, end - start);
}

} // namespace

bool CLinkRules::SplitPageURL(const QString &pageURL, QString &host, QString &base)
{
    host.clear();
    base.clear();
    const qsizetype slashes = pageURL.indexOf(QLatin1String("://"));
    if (slashes <= 0)
        return false;
    const qsizetype hostStart = slashes + 3;
    qsizetype pathStart = pageURL.indexOf(QLatin1Char('/'), hostStart);
    const QString path = pathStart < 0 ? QStringLiteral("/") : pageURL.mid(pathStart);
    host = pageURL.mid(hostStart, pathStart < 0 ? -1 : pathStart - hostStart);
    if (host.isEmpty())
        return false;
    // The folder of the page: its path up to the last '/' before any query.
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    const QString plainPath = query < 0 ? path : path.left(query);
    base = pageURL.left(hostStart) + host + plainPath.left(plainPath.lastIndexOf(QLatin1Char('/')) + 1);
    return true;
}

QString CLinkRules::AddressOf(const QString &rawValue, const QString &documentBase)
{
    QString value = rawValue.trimmed();
    if (value.isEmpty())
        return {};
    QString address;
    if (HasScheme(value)) {
        address = value;
    } else {
        const QUrl base(documentBase, QUrl::TolerantMode);
        const QUrl resolved = base.resolved(QUrl(value, QUrl::TolerantMode));
        if (!resolved.isValid())
            return {};
        address = resolved.toString(QUrl::FullyEncoded);
    }
    const qsizetype fragment = address.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        address.truncate(fragment);
    while (address.endsWith(QLatin1String("//")))
        address.chop(1);
    if (!IsDownloadURL(address) || AuthorityOf(address).isEmpty())
        return {};
    return address;
}

QString CLinkRules::ObjectSource(const QString &innerMarkup)
{
    const qsizetype src = innerMarkup.indexOf(QLatin1String("src="), 0, Qt::CaseInsensitive);
    if (src < 0)
        return {};
    const qsizetype start = src + 5; // past "src=" and its opening quote
    // Markup holding src="a.swf" gives a.swf; without a closing double quote the result is empty.
    const qsizetype end = innerMarkup.indexOf(QLatin1Char('"'), start);
    if (end < 0)
        return {};
    return innerMarkup.mid(start, end - start).trimmed();
}

QString CLinkRules::FileNameOf(const QString &address)
{
    // The cuts are made on the raw text, before decoding, so an escaped slash or question mark is
    // not taken for a separator.
    QString name = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype query = name.indexOf(QLatin1Char('?'));
    if (query >= 0)
        name.truncate(query);
    if (name.isEmpty())
        return {};
    // Decoded as UTF-8 (the program's text encoding) and then made a plain
    // name: a page must not be able to name "../../.bashrc" through escapes.
    name = CURLString::UnescapeUTF8(name.toUtf8());
    if (name.isEmpty())
        return {};
    MakeValidFileName(name);
    return name;
}

unsigned int CLinkRules::FilterTextId(int filter)
{
    // An index out of range gets the label of filter 0, in line with MatchesFilter, which then
    // shows everything.
    return filter >= 0 && filter < kFilterCount ? kFilters[filter].nTextID : kFilters[0].nTextID;
}

QStringList CLinkRules::FilterExtensions(int filter)
{
    if (filter <= 0 || filter >= kFilterCount)
        return {};
    return QString::fromLatin1(kFilters[filter].extensions).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool CLinkRules::MatchesFilter(int filter, const QString &fileName)
{
    if (filter <= 0 || filter >= kFilterCount)
        return true;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // "a.tar.gz" is judged by "gz" and so shows under filter 5. "a." has an empty extension, which
    // matches nothing because the lists are split without empty parts.
    const QString extension = fileName.mid(dot + 1);
    return FilterExtensions(filter).contains(extension, Qt::CaseInsensitive);
}

bool CLinkRules::SameOrigin(const QString &a, const QString &b)
{
    const QUrl first(a), second(b);
    // The host test keeps two addresses that both lack a host from counting as one origin.
    return !first.host().isEmpty() && platform::HttpWire::SameOrigin(first, second);
}
