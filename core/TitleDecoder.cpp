/*
 * Turns encoded video titles back into text. Both decoders are static and keep no state between
 * calls. One passes the whole value through Base64 and reads the bytes as UTF-16; the other walks
 * the text with one index, lets the lead byte choose the sequence length, and reads the following
 * bytes at fixed offsets from that index.
 */
#include "core/TitleDecoder.h"

#include "store/Base64.h"

namespace {
constexpr char16_t kReplacement = 0xFFFD;

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return 0; // not a digit: counts as 0, as it always has
}

// The byte whose two digits start at index i.
int ByteAt(const QString &text, qsizetype i)
{
    return HexValue(text[i]) * 16 + HexValue(text[i + 1]);
}

// The four-byte form carries 21 bits, up to 0x1FFFFF, which is more than Unicode has, so the range
// is tested first. Codes above 0xFFFF become a surrogate pair.
void AppendCodePoint(QString &out, char32_t code)
{
    if (code > 0x10FFFF)
        out.append(QChar(kReplacement));
    else
        out.append(QString::fromUcs4(&code, 1));
}
} // namespace

QString CTitleDecoder::FromWchar(const QString &value)
{
    const QByteArray text = value.toLatin1();
    QByteArray bytes;
    if (Base64Decode(&bytes, text.constData(), size_t(text.size())) < 0)
        return {};
    // The length counts 16-bit units, so the division drops an odd last byte.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

QString CTitleDecoder::FromUtf8(const QString &value)
{
    QString text = value;
    while (text.endsWith(QLatin1Char('"')))
        text.chop(1);
    const qsizetype n = text.size();
    QString out;
    qsizetype i = 0;
    while (i < n) {
        if (text[i] != QLatin1Char('%')) {
            out.append(text[i]);
            ++i;
            continue;
        }
        // Two digits must follow the "%". Here and in the longer forms below, stopping keeps what
        // was decoded so far.
        if (i >= n - 2)
            break;
        const int b = ByteAt(text, i + 1);
        if (b <= 126) {
            out.append(QChar(char16_t(b)));
            i += 3;
        } else if (b >= 192 && b <= 223) {
            if (i >= n - 5)
                break;
            const int c1 = ByteAt(text, i + 4);
            // "%C3%A9" gives (195 - 192) * 64 + (169 - 128) = 233, the letter é.
            out.append(QChar(char16_t((b - 192) * 64 + (c1 - 128))));
            i += 6;
        } else if (b >= 224 && b <= 239) {
            if (i >= n - 8)
                break;
            const int c1 = ByteAt(text, i + 4), c2 = ByteAt(text, i + 7);
            // "%E2%82%AC" gives 0x2000 | 0x80 | 0x2C = 0x20AC, the euro sign.
            out.append(QChar(char16_t((b & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F))));
            i += 9;
        } else if (b >= 240 && b <= 247) {
            if (i >= n - 11)
                break;
            const int c1 = ByteAt(text, i + 4), c2 = ByteAt(text, i + 7), c3 = ByteAt(text, i + 10);
            AppendCodePoint(out,
                            char32_t((b & 0x07) << 18 | (c1 & 0x3F) << 12 | (c2 & 0x3F) << 6 | (c3 & 0x3F)));
            i += 12;
        } else if (b >= 248 && b <= 251) {
            if (i >= n - 14)
                break;
            out.append(QChar(kReplacement)); // five-byte forms have no UTF-16 form
            i += 15;
        } else if (b >= 252 && b <= 253) {
            if (i >= n - 17)
                break;
            out.append(QChar(kReplacement));
            i += 18;
        } else {
            ++i; // no lead byte: its digits follow as plain characters
        }
    }
    return out;
}
