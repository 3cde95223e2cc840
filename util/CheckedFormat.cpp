/*
 * Fills a printf-style text from typed arguments without handing the text itself to snprintf.
 * FormatChecked walks the text, ParseConversion reads each conversion, Fits compares it with the
 * next argument's kind, and Render builds a new specifier from the parsed parts. One mismatch
 * discards the whole result, and FormatLanguageString then moves on to its next fallback.
 */
#include "util/CheckedFormat.h"

#include "util/EnglishText.h"
#include "util/LanguageText.h"

#include <cstdio>

namespace {

constexpr int kMaxField = 99;

struct CONVERSION
{
    QByteArray flags;
    // -1 means not given, which differs from 0: "%.0f" prints no decimals, "%f" prints six.
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Reads one conversion after a '%' at `pos`; moves pos behind it. False for
// anything this formatter does not take.
bool ParseConversion(const QString &format, qsizetype &pos, CONVERSION &out)
{
    const qsizetype n = format.size();
    while (pos < n && QStringLiteral("-+ #0").contains(format[pos]))
        out.flags.append(format[pos++].toLatin1());
    auto readNumber = [&](int &value) {
        // isDigit also accepts digits of other scripts, which all lie above '9', so the second
        // test leaves only 0 to 9. Without a digit the value stays as it was.
        if (pos >= n || !format[pos].isDigit() || format[pos].unicode() > '9')
            return;
        value = 0;
        while (pos < n && format[pos].unicode() >= '0' && format[pos].unicode() <= '9') {
            // Clamping after each digit keeps a long run from overflowing int: "12345" goes 1, 12,
            // 100, 100, 100 and is then rejected by the limit check.
            value = value * 10 + (format[pos++].unicode() - '0');
            if (value > kMaxField)
                value = kMaxField + 1;
        }
    };
    readNumber(out.width);
    if (pos < n && format[pos] == QLatin1Char('.')) {
        ++pos;
        // A "." without digits means precision 0, as in C.
        out.precision = 0;
        readNumber(out.precision);
    }
    if (out.width > kMaxField || out.precision > kMaxField)
        return false;
    // Length prefixes only say how wide the C argument was; the value here
    // always has its full width.
    if (format.mid(pos, 3) == QLatin1String("I64"))
        pos += 3;
    else
        while (pos < n && QStringLiteral("hlLqjzt").contains(format[pos]))
            ++pos;
    if (pos >= n)
        return false;
    const QChar c = format[pos++];
    if (c.unicode() > 127 || !QStringLiteral("diuxXofeEgGsS").contains(c))
        return false;
    out.conversion = static_cast<char>(c.unicode());
    return true;
}

bool Fits(char conversion, FORMAT_ARG::Kind kind)
{
    switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return kind == FORMAT_ARG::Integer || kind == FORMAT_ARG::Unsigned;
    case 'f':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        return kind == FORMAT_ARG::Real;
    // Only s and S get here, since ParseConversion admits no other letters.
    default:
        return kind == FORMAT_ARG::Text;
    }
}

QString Render(const CONVERSION &c, const FORMAT_ARG &arg)
{
    QByteArray conversionText = "%" + c.flags;
    if (c.width >= 0)
        conversionText += QByteArray::number(c.width);
    if (c.precision >= 0)
        conversionText += "." + QByteArray::number(c.precision);
    if (c.conversion == 's' || c.conversion == 'S') {
        // Texts are cut and padded by QString, so width and precision count UTF-16 units, not
        // bytes. "%-5.2s" with "abc" gives "ab" and three blanks; a text longer than the width is
        // not cut by it.
        QString text = arg.strValue;
        if (c.precision >= 0)
            text.truncate(c.precision);
        const int width = qMax(c.width, 0);
        return c.flags.contains('-') ? text.leftJustified(width) : text.rightJustified(width);
    }
    char buffer[256];
    if (Fits(c.conversion, FORMAT_ARG::Real)) {
        conversionText += c.conversion;
        std::snprintf(buffer, sizeof buffer, conversionText.constData(), arg.dValue);
    } else if (c.conversion == 'd' || c.conversion == 'i') {
        // The value is always 64 bits wide, so the specifier must say so whatever prefix the text
        // had: "%5d" becomes "%5lld".
        conversionText += "lld";
        std::snprintf(buffer, sizeof buffer, conversionText.constData(), static_cast<long long>(arg.nValue));
    } else {
        conversionText += "ll";
        conversionText += c.conversion;
        std::snprintf(buffer, sizeof buffer, conversionText.constData(),
                      static_cast<unsigned long long>(arg.nValue));
    }
    return QString::fromLatin1(buffer);
}

} // namespace

std::optional<QString> FormatChecked(const QString &format, const std::vector<FORMAT_ARG> &args)
{
    QString out;
    size_t used = 0;
    for (qsizetype pos = 0; pos < format.size();) {
        const QChar ch = format[pos++];
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        // Handled before parsing because "%%" uses up no argument.
        if (pos < format.size() && format[pos] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++pos;
            continue;
        }
        CONVERSION c;
        // The order matters: the count is checked before args[used] is read, and the kind before
        // Render picks the member to print.
        if (!ParseConversion(format, pos, c) || used >= args.size() || !Fits(c.conversion, args[used].nKind))
            return std::nullopt;
        out += Render(c, args[used++]);
    }
    if (used != args.size())
        return std::nullopt;
    return out;
}

QString FormatLanguageString(unsigned int nID, const std::vector<FORMAT_ARG> &args)
{
    const QString text = CLanguageText::Load(nID);
    if (auto filled = FormatChecked(text, args))
        return *filled;
    if (auto english = FormatChecked(CEnglishText().LoadString(nID), args))
        return *english;
    return text;
}
