/*
 * Turns the bytes of a frame into a typed request by searching its text for keywords, without a
 * JSON parser. Parse takes the kind from between "type:" and the first "||", then lets FieldFrom
 * cut out the values that kind needs; the title of a single download also passes through
 * percent-decoding and character replacement. The functions share no state, and a field that is
 * missing leads to a default or an empty value, not to an error.
 */
#include "nativehost/NativeRequest.h"

#include "util/TextConversion.h"

#include <cstring>

namespace {
const QString kBars = QStringLiteral("||");

// The value at p: the text from p up to the first "||" at or after p; empty
// when no "||" follows.
QString ValueAt(const QString &text, qsizetype p)
{
    const qsizetype end = text.indexOf(kBars, p);
    return end < 0 ? QString() : text.mid(p, end - p);
}

// The value after the first keyword at or after `from`; *found tells whether
// the keyword was there, *valueEnd where its closing "||" is (-1 without one).
QString FieldFrom(const QString &text, const QString &keyword, qsizetype from, bool *found,
                  qsizetype *valueEnd = nullptr)
{
    const qsizetype at = from <= text.size() ? text.indexOf(keyword, from) : -1;
    *found = at >= 0;
    // Set before the early return, so the caller gets a defined value when the keyword is missing
    // too.
    if (valueEnd)
        *valueEnd = -1;
    if (at < 0)
        return {};
    const qsizetype start = at + keyword.size();
    if (valueEnd)
        *valueEnd = text.indexOf(kBars, start);
    // A keyword without a closing "||" counts as found but has an empty value, which then replaces
    // the caller's default.
    return ValueAt(text, start);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Callers use this negative value as the test for "not a hexadecimal digit".
    return -1;
}

// File names reach the receiver after the last '|', and blanks are not kept in
// a single download's name.
QString SingleFileName(const QString &title)
{
    // Decoding comes first so that escaped blanks and bars are replaced as well: "a%7Cb%20c"
    // becomes "a|b c" and then "a_b_c".
    QString name = PercentDecode(title);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    name.replace(QLatin1Char('|'), QLatin1Char('_'));
    return name;
}
} // namespace

QString NATIVE_REQUEST::TextOfFrame(const QByteArray &frame)
{
    const qsizetype zero = frame.indexOf('\0');
    return DecodeUtf8(frame.constData(), zero < 0 ? frame.size() : zero);
}

bool NATIVE_REQUEST::IsBarePing(const QString &text)
{
    return text == QStringLiteral("\"ping\"");
}

NATIVE_REQUEST NATIVE_REQUEST::Parse(const QString &text)
{
    NATIVE_REQUEST request;
    if (text.isEmpty())
        return request;
    const qsizetype typeAt = text.indexOf(QStringLiteral("type:"));
    const qsizetype bars = text.indexOf(kBars);
    QString kind;
    // For "type:download||" the keyword is at 0 and the bars at 13, so 13 - 0 - 5 = 8 characters
    // are taken. Bars that stand before the kind leave it empty, and the request stays Ignored.
    if (typeAt >= 0 && bars >= typeAt + 5)
        kind = text.mid(typeAt + 5, bars - typeAt - 5);
    const qsizetype afterKind = bars + 2; // 1 when there is no "||" at all

    if (kind == QStringLiteral("ping")) {
        request.kind = Ping;
    } else if (kind == QStringLiteral("download")) {
        QString url;
        // These defaults stand only when the keyword itself is missing.
        QString title = QStringLiteral("Unknow File Name");
        QString extension = QStringLiteral("mp4");
        bool found = false;
        qsizetype urlEnd = -1;
        qsizetype next = afterKind;
        const QString urlValue = FieldFrom(text, QStringLiteral("url:"), afterKind, &found, &urlEnd);
        if (found) {
            url = urlValue;
            // The title is looked for behind the address, so "title:" inside the address is not
            // taken for the field. An address without closing bars sends the search back to near
            // the start.
            next = urlEnd < 0 ? 1 : urlEnd + 2;
        }
        const QString titleValue = FieldFrom(text, QStringLiteral("title:"), next, &found);
        if (found)
            title = titleValue;
        // Searched from the start of the text, so this field may stand before or after the others.
        const QString extensionValue = FieldFrom(text, QStringLiteral("extension:"), 0, &found);
        if (found)
            extension = extensionValue;
        request.kind = Download;
        request.RequestMode = REQUEST_MODE_SINGLE;
        // An address u with the title "My%20Clip" and no extension field gives "u||My_Clip.mp4".
        request.RequestText = url + kBars + SingleFileName(title) + QLatin1Char('.') + extension;
    } else if (kind == QStringLiteral("batchDownload")) {
        bool found = false;
        request.kind = BatchDownload;
        request.RequestMode = REQUEST_MODE_BATCH;
        // Without a "data:" field the text stays empty, which the batch reader later refuses as
        // not being JSON.
        request.RequestText = FieldFrom(text, QStringLiteral("data:"), afterKind, &found);
    }
    return request;
}

QString PercentDecode(const QString &text)
{
    const QByteArray in = text.toUtf8();
    const qsizetype n = in.size();
    QByteArray out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        if (i + 2 < n && in[i] == '%' && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. Bytes are gathered first and decoded
            // together at the end, because a character such as "%C3%A9" is complete only with both
            // of its bytes.
            out.append(char(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2])));
            i += 3;
        } else {
            out.append(in[i]);
            ++i;
        }
    }
    return UTF8ToWide(out.constData());
}

QString UTF8ToWide(const char *bytes)
{
    return bytes ? DecodeUtf8(bytes, qsizetype(strlen(bytes))) : QString();
}
