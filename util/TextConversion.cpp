/*
 * Converts between UTF-16 and UTF-8, with one encoder and one decoder doing the work for all the
 * Convert routines. Those routines decide how much of the input counts, where zero characters end
 * it and what the returned length includes. On the way to bytes, the result is copied into a new
 * heap buffer, and the caller's pointer is replaced only once that allocation has succeeded, so a
 * failure leaves its old buffer in place.
 */
#include "util/TextConversion.h"

#include <cstring>
#include <new>

namespace {

constexpr char16_t kReplacement = 0xfffd;

// Writes the code point's UTF-8 bytes at p; the position after them.
char *PutCodePoint(char *p, char32_t cp)
{
    // The lead byte takes the top bits and each following byte six more. For U+20AC the third
    // branch writes 0xe0 | 2, 0x80 | 0x02 and 0x80 | 0x2c, which is E2 82 AC.
    if (cp < 0x80) {
        *p++ = char(cp);
    } else if (cp < 0x800) {
        *p++ = char(0xc0 | (cp >> 6));
        *p++ = char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        *p++ = char(0xe0 | (cp >> 12));
        *p++ = char(0x80 | ((cp >> 6) & 0x3f));
        *p++ = char(0x80 | (cp & 0x3f));
    } else {
        *p++ = char(0xf0 | (cp >> 18));
        *p++ = char(0x80 | ((cp >> 12) & 0x3f));
        *p++ = char(0x80 | ((cp >> 6) & 0x3f));
        *p++ = char(0x80 | (cp & 0x3f));
    }
    return p;
}

qsizetype UpToZero(const QString &text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text.size() : zero;
}

// A new buffer holding `bytes` and `zeros` zero bytes; null when out of memory.
std::unique_ptr<char[]> HeapCopy(const QByteArray &bytes, int zeros)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(bytes.size()) + size_t(zeros)]);
    if (buffer) {
        std::memcpy(buffer.get(), bytes.constData(), size_t(bytes.size()));
        std::memset(buffer.get() + bytes.size(), 0, size_t(zeros));
    }
    return buffer;
}

int Decode(const char *bytes, int count, QString &out)
{
    if (!bytes || count == 0)
        return 0;
    // A negative count requires a terminating zero byte, because strlen reads until it finds one.
    const qsizetype n = count < 0 ? qsizetype(std::strlen(bytes)) : qsizetype(count);
    const QString text = DecodeUtf8(bytes, n);
    const qsizetype zero = text.indexOf(QChar(0));
    out = zero < 0 ? text : text.left(zero);
    // This is the length before the cut at the zero: five bytes "ab", zero, "cd" return 5 while
    // `out` holds "ab".
    return int(text.size());
}

} // namespace

QByteArray EncodeUtf8(const QChar *text, qsizetype length)
{
    // Written straight into the array (three bytes at most per unit): stores
    // encode every text of every record this way.
    QByteArray out(length * 3, Qt::Uninitialized);
    char *const pStart = out.data();
    char *p = pStart;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            *p++ = char(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < length && text[i + 1].isLowSurrogate()) {
            // A pair takes four bytes for two units, within the six reserved for them. The extra
            // increment skips the low half, which would otherwise be encoded again as a lone
            // surrogate.
            p = PutCodePoint(p, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else {
            p = PutCodePoint(p, QChar::isSurrogate(unit) ? kReplacement : unit);
        }
    }
    out.truncate(p - pStart);
    return out;
}

QString DecodeUtf8(const char *bytes, qsizetype count)
{
    const auto *s = reinterpret_cast<const uchar *>(bytes);
    QString out;
    // No sequence yields more units than it has bytes (four bytes give two units at most), so this
    // capacity is enough for the whole text.
    out.reserve(count);
    qsizetype i = 0;
    while (i < count) {
        const uchar lead = s[i];
        if (lead < 0x80) {
            out += QChar(lead);
            ++i;
            continue;
        }
        // Length and the range allowed for the second byte, which rules out
        // overlong forms, surrogates and code points above U+10FFFF.
        int length = 0;
        uchar low = 0x80, high = 0xbf;
        char32_t cp = 0;
        // C0 and C1 are left out because they could only start overlong forms of values below
        // 0x80.
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            cp = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            cp = lead & 0x0f;
            // E0 followed by 80 to 9F would encode a value below U+0800, which fits in two bytes.
            if (lead == 0xe0)
                low = 0xa0;
            // ED followed by A0 or more would encode a surrogate, from U+D800 on.
            if (lead == 0xed)
                high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xf0)
                low = 0x90;
            if (lead == 0xf4)
                high = 0x8f;
        } else {
            out += QChar(kReplacement);
            ++i;
            continue;
        }
        int taken = 1;
        // A byte that doesn't fit ends the sequence without being consumed, so it is judged afresh
        // as a lead byte. E2 82 41 therefore gives one U+FFFD and then "A".
        while (taken < length && i + taken < count) {
            const uchar next = s[i + taken];
            if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xbf))
                break;
            cp = (cp << 6) | (next & 0x3f);
            ++taken;
        }
        if (taken < length) {
            out += QChar(kReplacement); // the maximal ill-formed part becomes one U+FFFD
        } else if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        // At least the lead byte has been taken, so the loop always advances, even on ill-formed
        // input.
        i += taken;
    }
    return out;
}

int ConvertWideToUTF8(const QString &text, int /*length*/, std::unique_ptr<char[]> &out)
{
    const QByteArray bytes = EncodeUtf8(text.constData(), UpToZero(text));
    std::unique_ptr<char[]> buffer = HeapCopy(bytes, 1);
    if (!buffer)
        return 0;
    out = std::move(buffer);
    return int(bytes.size() + 1);
}

int ConvertWideToOem(const QString &text, int length, std::unique_ptr<char[]> &out)
{
    if (length == 0)
        return 0;
    // A positive length counts UTF-16 units and doesn't stop at a zero character. If it ends
    // between the halves of a surrogate pair, the high half is encoded as U+FFFD.
    const qsizetype count = length < 0 ? UpToZero(text) : qMin<qsizetype>(length, text.size());
    const QByteArray bytes = EncodeUtf8(text.constData(), count);
    std::unique_ptr<char[]> buffer = HeapCopy(bytes, 2);
    if (!buffer)
        return 0;
    out = std::move(buffer);
    // For "abc" the buffer has five bytes and the result is 4.
    return int(bytes.size() + 1);
}

int ConvertAnsiToWide(const char *bytes, int count, QString &out)
{
    return Decode(bytes, count, out);
}
int ConvertUTF8ToWide(const char *bytes, int count, QString &out)
{
    return Decode(bytes, count, out);
}
