/*
 * Escapes and unescapes URL text with one table of reserved characters, and applies this to the
 * part of a URL after its last slash. Escape and Unescape mirror each other through that table,
 * while UnescapeUTF8 ignores it and decodes every valid escape as a byte. The two path functions
 * split the URL, convert the tail and join it to the untouched root.
 */
#include "util/URLString.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Upper-case digits only: the form Escape writes.
int UpperHexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

CURLString::CURLString()
{
    m_reserved = QStringLiteral("%=\"<>\\^[]`+$,@:;/!#?&'");
    for (char16_t c = 0x01; c <= 0x20; ++c)
        m_reserved.append(QChar(c));
    // No reserved character exceeds 0xFF, which is why Escape needs just two hex digits.
    // Characters above that are copied as they are.
    for (char16_t c = 0x7C; c <= 0xFF; ++c)
        m_reserved.append(QChar(c));
}

CURLString::~CURLString() = default;

bool CURLString::IsReserved(QChar c) const
{
    // U+0000 is never reserved: Escape copies it, and Unescape leaves "%00" as text.
    return c.unicode() != 0 && m_reserved.contains(c);
}

// One pass is the same as one replace-all pass per reserved character with "%"
// first: the digits that an escape inserts are never reserved themselves.
QString CURLString::Escape(const QString &text) const
{
    QString out;
    out.reserve(text.size() * 3);
    for (QChar c : text) {
        if (IsReserved(c)) {
            const char16_t u = c.unicode();
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(kHexDigits[(u >> 4) & 0xF]));
            out.append(QLatin1Char(kHexDigits[u & 0xF]));
        } else {
            out.append(c);
        }
    }
    return out;
}

QString CURLString::Unescape(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 2 < text.size()) {
            const int hi = UpperHexValue(text[i + 1]);
            const int lo = UpperHexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                const QChar decoded(char16_t(hi * 16 + lo));
                // Undoes only what Escape can have written: "%20" becomes a blank, but "%41"
                // stays, because "A" is not reserved.
                if (IsReserved(decoded)) {
                    out.append(decoded);
                    i += 2;
                    continue;
                }
            }
        }
        out.append(text[i]);
    }
    return out;
}

QString CURLString::UnescapeUTF8(const QByteArray &text)
{
    // Bytes are gathered first and decoded together, since one character may span several escapes:
    // "%C3%A9" is a single "é".
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.append(text[i]);
    }
    // The result ends at the first zero byte, so "a%00b" gives "a".
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

void SplitURLAtLastSlash(const QString &url, QString &root, QString &tail)
{
    if (url.isEmpty() || url.endsWith(QLatin1Char('/'))) {
        root = url;
        tail.clear();
        return;
    }
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    // Without any slash the index is -1, which makes the root empty and the tail the whole text.
    root = url.left(slash + 1);
    tail = url.mid(slash + 1);
}

void EscapeURLPath(QString &url)
{
    // Not to be applied twice: "%" is itself reserved, so "%20" in the tail would become "%2520".
    QString root, tail;
    SplitURLAtLastSlash(url, root, tail);
    if (!tail.isEmpty())
        url = root + CURLString().Escape(tail);
}

void UnescapeURLPathUTF8(QString &url)
{
    QString root, tail;
    SplitURLAtLastSlash(url, root, tail);
    if (!tail.isEmpty())
        url = root + CURLString::UnescapeUTF8(tail.toUtf8());
}
