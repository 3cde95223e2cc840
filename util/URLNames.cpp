/*
 * Works on URLs as plain strings, searching for slashes and markers instead of parsing them.
 * Download names are cut from the percent-decoded last segment, watch pages are rewritten in
 * place, and two independent encoders prepare text for URLs. The functions share only the constant
 * fallback name, so they can be called in any order.
 */
#include "util/URLNames.h"

#include "util/URLString.h"

namespace {

const QString kIndexName = QStringLiteral("index.html");

} // namespace

void GetFileNameFromURL(const QString &url, QString &name)
{
    const bool endsWithSlash = url.endsWith(QLatin1Char('/'));
    QString decoded = url;
    UnescapeURLPathUTF8(decoded);
    if (endsWithSlash || decoded.isEmpty()) {
        name = kIndexName;
        return;
    }
    // Scheme "//" and the "/" that ends the host must all be there.
    const qsizetype first = decoded.indexOf(QLatin1Char('/'));
    const qsizetype second = first < 0 ? -1 : decoded.indexOf(QLatin1Char('/'), first + 1);
    const qsizetype third = second < 0 ? -1 : decoded.indexOf(QLatin1Char('/'), second + 1);
    if (third < 0) {
        name = kIndexName;
        return;
    }
    QString result = decoded.mid(decoded.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype query = result.indexOf(QLatin1Char('?'));
    if (query >= 0)
        result.truncate(query);
    // A decoded "%2e%2e" or a bare query must not become a name that means a
    // folder, or no name at all.
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        result = kIndexName;
    if (!result.contains(QLatin1Char('.')) && decoded.contains(QLatin1String("mms://"), Qt::CaseInsensitive))
        result += QStringLiteral(".asf");
    name = result;
}

// Each search starts after the previous hit; after a miss the next one starts
// at the beginning again.
QString GetURLRoot(const QString &url)
{
    qsizetype hit = -1;
    for (int i = 0; i < 3; ++i)
        hit = url.indexOf(QLatin1Char('/'), hit + 1);
    return hit < 0 ? QString() : url.left(hit + 1);
}

int NormalizeWatchURL(QString &url, const QString &siteHost)
{
    const QString watchMarker = QStringLiteral("://") + siteHost + QStringLiteral("/watch");
    const QString directMarker = QStringLiteral("http://") + siteHost + QStringLiteral("/get_video");
    if (url.contains(watchMarker)) {
        if (url.contains(QLatin1String("https")))
            url = QStringLiteral("http") + url.mid(url.indexOf(QLatin1Char(':')));
        const qsizetype hash = url.indexOf(QLatin1Char('#'));
        if (hash >= 0) {
            const qsizetype rest =
                (hash + 1 < url.size() && url[hash + 1] == QLatin1Char('!')) ? hash + 2 : hash + 1;
            url = url.left(hash) + QLatin1Char('?') + url.mid(rest);
        }
    }
    if (!url.contains(watchMarker) && !url.contains(directMarker))
        return 0;
    // A direct-video URL skips the block above, so its "#v=" and "#!v=" forms are rewritten here.
    url.replace(QLatin1String("#v="), QLatin1String("?v="));
    url.replace(QLatin1String("#!v="), QLatin1String("?v="));
    return 1;
}

bool URLHasVideoSiteDomain(const QString &url, const QString &domain)
{
    // An empty domain would leave only "/" to look for and match nearly every URL, so it is
    // refused first.
    return !domain.isEmpty() && url.contains(domain + QLatin1Char('/'));
}

void EscapeQueryChars(QString &text)
{
    // "%" must go first, or the "%" of the other escapes would be escaped again. The blank goes
    // last, or its "+" would turn into "%2B". "a+b c" becomes "a%2Bb+c".
    text.replace(QLatin1String("%"), QLatin1String("%25"));
    text.replace(QLatin1String("#"), QLatin1String("%23"));
    text.replace(QLatin1String("&"), QLatin1String("%26"));
    text.replace(QLatin1String("+"), QLatin1String("%2B"));
    text.replace(QLatin1String("="), QLatin1String("%3D"));
    text.replace(QLatin1String("?"), QLatin1String("%3F"));
    text.replace(QLatin1String(" "), QLatin1String("+"));
}

QString PercentEncodeUtf8(const QString &text)
{
    QString out;
    // Only a starting size: a three-byte character takes nine output characters for one unit, and
    // the string then grows.
    out.reserve(text.size() * 3);
    auto appendByte = [&out](unsigned byte) { out += QString::asprintf("%%%02X", byte & 0xFF); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        if (cp < 0x80) {
            if (cp == u'=')
                out += QStringLiteral("%3D");
            else
                out += text[i];
            continue;
        }
        // The low half is consumed with the high one, so the loop does not meet it again as a lone
        // surrogate.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(cp))
            cp = 0xFFFD;
        if (cp < 0x800) {
            appendByte(0xC0 | (cp >> 6));
            appendByte(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // The lead byte takes the top four bits and two more bytes take six each: U+20AC gives
            // E2, 82, AC, written "%E2%82%AC".
            appendByte(0xE0 | (cp >> 12));
            appendByte(0x80 | ((cp >> 6) & 0x3F));
            appendByte(0x80 | (cp & 0x3F));
        } else {
            appendByte(0xF0 | (cp >> 18));
            appendByte(0x80 | ((cp >> 12) & 0x3F));
            appendByte(0x80 | ((cp >> 6) & 0x3F));
            appendByte(0x80 | (cp & 0x3F));
        }
    }
    return out;
}
