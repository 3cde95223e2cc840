#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// One argument of a printf-style language text: the program says what kind of
// value it passes, so a translated format can be checked against it before use.
struct FORMAT_ARG
{
    enum Kind { Integer, Unsigned, Real, Text };

    FORMAT_ARG(int value)
        : nKind(Integer)
        , nValue(value)
    {
    }
    FORMAT_ARG(long value)
        : nKind(Integer)
        , nValue(value)
    {
    }
    FORMAT_ARG(long long value)
        : nKind(Integer)
        , nValue(value)
    {
    }
    FORMAT_ARG(unsigned value)
        : nKind(Unsigned)
        , nValue(static_cast<int64_t>(value))
    {
    }
    FORMAT_ARG(unsigned long value)
        : nKind(Unsigned)
        , nValue(static_cast<int64_t>(value))
    {
    }
    FORMAT_ARG(unsigned long long value)
        : nKind(Unsigned)
        , nValue(static_cast<int64_t>(value))
    {
    }
    FORMAT_ARG(double value)
        : nKind(Real)
        , dValue(value)
    {
    }
    FORMAT_ARG(const QString &value)
        : nKind(Text)
        , strValue(value)
    {
    }
    FORMAT_ARG(const char *value)
        : nKind(Text)
        , strValue(QString::fromUtf8(value))
    {
    }

    Kind nKind;
    int64_t nValue = 0;
    double dValue = 0;
    QString strValue;
};

// Fills a printf-style format (flags, width, precision and the length prefixes
// h, l, ll, I64, L are understood) with the arguments, in order. The format
// must use exactly the arguments given, each with a conversion of its kind:
// d/i for a signed integer (an unsigned one is accepted too), u/x/X/o for an
// integer, f/e/g/E/G for a real, s/S for a text (c is not supported); "%%" is
// a percent sign. Anything else (a wrong kind, too few or too many
// conversions, "*" widths, "%n", a lone "%" at the end) gives no text.
// Widths and precisions are limited to 99, so no format can ask for a huge text.
std::optional<QString> FormatChecked(const QString &format, const std::vector<FORMAT_ARG> &args);

// The language text with that id filled as above. A translation whose format
// does not fit the arguments falls back to the built-in English text; when
// that does not fit either, the text is shown as it stands, so a broken
// translation reads oddly but never crashes or prints memory.
QString FormatLanguageString(unsigned int nID, const std::vector<FORMAT_ARG> &args);
