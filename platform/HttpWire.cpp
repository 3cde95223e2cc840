/*
 * Reads and builds the small text pieces of HTTP: chunk sizes, status lines, credentials, redirect
 * targets and request targets. The functions keep no state between calls and do no network work.
 * For a redirect they fit together: StatusCode and ClassifyStatus recognise it, ResolveLocation
 * makes the new address absolute, SplitAddress divides it into origin and target, and the two
 * MayFollow functions decide whether login and cookies go along. Paths are handled as text, and
 * only the origin is parsed by QUrl, so the server's own spelling survives.
 */
#include "platform/HttpWire.h"

#include <algorithm>

namespace platform {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A reference that begins with a scheme ("name:"): absolute.
bool HasScheme(const QString &reference)
{
    const qsizetype colon = reference.indexOf(u':');
    // The name must start with an ASCII letter and hold only letters, digits, "+", "-" and "." up
    // to the colon. So a/b:c is relative, while localhost:80 counts as having a scheme.
    if (colon <= 0 || !reference[0].isLetter() || reference[0].unicode() > 0x7F)
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const char16_t c = reference[i].unicode();
        const bool ascii = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!ascii && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

// The "." and ".." segments of a path taken out, by RFC 3986's steps on
// the text itself, so what the server wrote keeps its bytes.
QString RemoveDotSegments(QString in)
{
    // Finished segments move from in to out until in is empty. For /a/b/../c, out grows to /a/b,
    // the ".." cuts it back to /a, and the last segment makes it /a/c.
    QString out;
    // Without a slash in out, lastIndexOf gives -1 and the limit of 0 empties it, so a ".." above
    // the root is simply dropped: /../x gives /x.
    const auto dropLast = [&out] { out.truncate(std::max<qsizetype>(0, out.lastIndexOf(u'/'))); };
    while (!in.isEmpty()) {
        if (in.startsWith(QLatin1String("../"))) {
            in.remove(0, 3);
        } else if (in.startsWith(QLatin1String("./"))) {
            in.remove(0, 2);
        } else if (in.startsWith(QLatin1String("/./"))) {
            in.remove(0, 2);
        } else if (in == QLatin1String("/.")) {
            in = QStringLiteral("/");
        } else if (in.startsWith(QLatin1String("/../"))) {
            // Three of the four characters go; the slash that remains starts the next segment.
            in.remove(0, 3);
            dropLast();
        } else if (in == QLatin1String("/..")) {
            in = QStringLiteral("/");
            dropLast();
        } else if (in == QLatin1String(".") || in == QLatin1String("..")) {
            in.clear();
        } else {
            // The search starts at 1 to pass over the segment's own leading slash. Empty segments
            // are kept, so a//b stays as it is.
            qsizetype next = in.indexOf(u'/', 1);
            if (next < 0)
                next = in.size();
            out += in.left(next);
            in.remove(0, next);
        }
    }
    return out;
}

} // namespace

// Reads the hexadecimal size, allows blanks around it and ignores an extension after ";": "1A
// ;x=1" gives 26. The line must come without its line ending, since a carriage return is refused
// like any other stray character. size is changed only on success.
bool HttpWire::ParseChunkSize(const QByteArray &line, uint64_t &size)
{
    qsizetype at = 0;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    const qsizetype first = at;
    while (at < line.size() && std::isxdigit(static_cast<unsigned char>(line[at])))
        ++at;
    const qsizetype digits = at - first;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    // The digit limit is applied before the conversion, so an overlong number is refused by its
    // length, leading zeros included.
    if (digits == 0 || digits > kMaxChunkSizeDigits || (at < line.size() && line[at] != ';'))
        return false;
    bool ok = false;
    const uint64_t value = line.mid(first, digits).toULongLong(&ok, 16);
    if (!ok)
        return false;
    size = value;
    return true;
}

QByteArray HttpWire::BasicCredentials(const QString &user, const QString &password)
{
    // The receiver splits at the first colon, so a user name cannot hold one, though a password
    // can. User a with password b gives "Basic YTpi".
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

bool HttpWire::IsRedirect(int status)
{
    return (status >= 301 && status <= 303) || status == 307 || status == 308;
}

// Gives the three-digit code, or -1 for a line of another shape: "HTTP/1.1 200 OK" gives 200, and
// the reason text may be missing.
int HttpWire::StatusCode(const QByteArray &line)
{
    // Servers differ in the version word, not in the place of the code.
    const qsizetype blank = line.indexOf(' ');
    if (blank <= 0 || !line.startsWith("HTTP/"))
        return -1;
    qsizetype at = blank;
    while (at < line.size() && line[at] == ' ')
        ++at;
    if (at + 3 > line.size())
        return -1;
    int code = 0;
    for (qsizetype i = at; i < at + 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return -1;
        code = code * 10 + (line[i] - '0');
    }
    // A blank or the end must follow the third digit; otherwise 2000 would pass as 200.
    if (at + 3 < line.size() && !IsBlank(line[at + 3]))
        return -1;
    return code;
}

HttpWire::Status HttpWire::ClassifyStatus(int status, bool redirectsFollowed)
{
    if (status >= 100 && status <= 199)
        return Status::Interim;
    if (status >= 200 && status <= 206)
        return Status::Accepted;
    // redirectsFollowed matters only for the codes IsRedirect accepts; the other 3xx codes listed
    // below are Unsupported either way.
    if (IsRedirect(status))
        return redirectsFollowed ? Status::Unsupported : Status::Redirect;
    switch (status) {
    case 300:
    case 304:
    case 305:
    case 306:
        return Status::Unsupported;
    case 401:
        return Status::AuthRequired;
    case 404:
        return Status::NotFound;
    case 407:
        return Status::ProxyAuthRequired;
    case 400:
    case 402:
    case 403:
    case 405:
    case 406:
        return Status::ClientError;
    default:
        break;
    }
    // The switch has already taken 401, 404 and 407. Codes outside the listed ranges, such as 207,
    // 429 or 506, end as Failed, and so does the -1 from StatusCode.
    if (status >= 408 && status <= 417)
        return Status::ClientError;
    if (status >= 500 && status <= 505)
        return Status::ServerError;
    return Status::Failed;
}

// Any scheme other than https and ftp, an empty one included, gets 80.
int HttpWire::DefaultPort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return 443;
    return scheme == QLatin1String("ftp") ? 21 : 80;
}

bool HttpWire::SameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(DefaultPort(a)) == b.port(DefaultPort(b));
}

bool HttpWire::LoginMayFollow(const QUrl &from, const QUrl &to)
{
    // Two addresses without a host could compare as the same origin, so this test must come first.
    if (from.host().isEmpty())
        return false;
    if (SameOrigin(from, to))
        return true;
    const bool upgrade = from.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        && to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return upgrade && from.host().compare(to.host(), Qt::CaseInsensitive) == 0 && from.port(80) == 80
        && to.port(443) == 443;
}

// Unlike LoginMayFollow, this ignores ports. The host must stay the same, and a cookie from an
// https address may not go on to one without https.
bool HttpWire::CookieMayFollow(const QUrl &from, const QUrl &to)
{
    const bool fromSecure = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const bool toSecure = to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return !from.host().isEmpty() && from.host().compare(to.host(), Qt::CaseInsensitive) == 0
        && (toSecure || !fromSecure);
}

QString HttpWire::ResolveLocation(const QString &base, const QString &location)
{
    if (HasScheme(location))
        return location;
    const qsizetype schemeEnd = base.indexOf(QLatin1String("://"));
    if (schemeEnd <= 0)
        return location;
    // A location starting with "//" brings its own host and takes only the scheme, colon included,
    // from the base.
    if (location.startsWith(QLatin1String("//")))
        return base.left(schemeEnd + 1) + location;
    qsizetype pathStart = schemeEnd + 3;
    while (pathStart < base.size() && base[pathStart] != u'/' && base[pathStart] != u'?'
           && base[pathStart] != u'#')
        ++pathStart;
    const QString origin = base.left(pathStart);
    QString rest = base.mid(pathStart);
    // The base's fragment is dropped in every case, while its query is kept only for an empty
    // location or one that is just a fragment.
    rest.truncate(rest.indexOf(u'#') < 0 ? rest.size() : rest.indexOf(u'#'));
    const qsizetype queryAt = rest.indexOf(u'?');
    const QString basePath = queryAt < 0 ? rest : rest.left(queryAt);
    if (location.isEmpty() || location.startsWith(u'#'))
        return origin + rest + location;
    if (location.startsWith(u'?'))
        return origin + (basePath.isEmpty() ? QStringLiteral("/") : basePath) + location;
    // Only the part before the first "?" or "#" is a path; a "../" after that is data and must
    // stay untouched.
    const qsizetype end = std::min(location.indexOf(u'?') < 0 ? location.size() : location.indexOf(u'?'),
                                   location.indexOf(u'#') < 0 ? location.size() : location.indexOf(u'#'));
    QString path = location.left(end);
    if (!path.startsWith(u'/'))
        path = basePath.left(basePath.lastIndexOf(u'/') + 1) + path;
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    return origin + RemoveDotSegments(path) + location.mid(end);
}

bool HttpWire::SplitAddress(const QString &url, QUrl &origin, QByteArray &target)
{
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    if (schemeEnd <= 0)
        return false;
    qsizetype end = schemeEnd + 3;
    while (end < url.size() && url[end] != u'/' && url[end] != u'?' && url[end] != u'#')
        ++end;
    origin = QUrl(url.left(end), QUrl::StrictMode);
    if (!origin.isValid() || origin.host().isEmpty())
        return false;
    // The fragment is for the client alone and is not part of a request.
    qsizetype fragment = url.indexOf(u'#', end);
    if (fragment < 0)
        fragment = url.size();
    target = RequestTarget(url.mid(end, fragment - end));
    if (!target.startsWith('/'))
        target.prepend('/');
    return true;
}

// Encodes blanks, control characters, quotes and non-ASCII bytes, so none of them can break up the
// request line. An existing "%" is kept, which saves earlier escapes from being encoded twice: "a
// b%20" becomes "a%20b%20".
QByteArray HttpWire::RequestTarget(const QString &pathAndQuery)
{
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = pathAndQuery.toUtf8();
    QByteArray target;
    target.reserve(bytes.size());
    for (const char c : bytes) {
        // char may be signed; without the cast, bytes above 0x7F could be negative and index
        // outside kHex.
        const auto byte = uchar(c);
        if (byte > 0x20 && byte < 0x7F && byte != '"') {
            target += char(byte);
        } else {
            target += '%';
            target += kHex[byte >> 4];
            target += kHex[byte & 0xF];
        }
    }
    return target;
}

} // namespace platform
