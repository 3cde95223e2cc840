#include "platform/HttpWire.h"

namespace platform {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

bool HttpWire::ParseChunkSize(const QByteArray &line, quint64 &size)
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
    if (digits == 0 || digits > kMaxChunkSizeDigits || (at < line.size() && line[at] != ';'))
        return false;
    bool ok = false;
    const quint64 value = line.mid(first, digits).toULongLong(&ok, 16);
    if (!ok)
        return false;
    size = value;
    return true;
}

QByteArray HttpWire::BasicCredentials(const QString &user, const QString &password)
{
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

bool HttpWire::IsRedirect(int status)
{
    return (status >= 301 && status <= 303) || status == 307 || status == 308;
}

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
    if (status >= 408 && status <= 417)
        return Status::ClientError;
    if (status >= 500 && status <= 505)
        return Status::ServerError;
    return Status::Failed;
}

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

QByteArray HttpWire::RequestTarget(const QString &pathAndQuery)
{
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = pathAndQuery.toUtf8();
    QByteArray target;
    target.reserve(bytes.size());
    for (const char c : bytes) {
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
