#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// Conversions between UTF-16 text (QString) and 8-bit text. The "ANSI" and "OEM"
// code pages of the original design are UTF-8 here, in all three programs.
// Invalid input never empties a text: a lone surrogate or an ill-formed UTF-8
// sequence becomes U+FFFD (one per maximal ill-formed subsequence).

// UTF-8 codec used by the routines below; exposed for callers that need bytes
// without the heap-buffer conventions.
QByteArray EncodeUtf8(const QChar *text, qsizetype length);
QString DecodeUtf8(const char *bytes, qsizetype count);

// The text up to its first zero character as UTF-8 with a terminating zero byte
// in a new buffer; returns the byte count including that zero (1 for an empty
// text), 0 with nothing allocated on failure. `length` is not used.
int ConvertWideToUTF8(const QString &text, int length, std::unique_ptr<char[]> &out);

// The first `length` characters (all of the text up to its first zero when
// `length` is negative; never beyond its end) as 8-bit text, followed by two zero
// bytes; returns the byte count including one zero. A length of 0 returns 0 and
// allocates nothing, even for a non-empty text.
int ConvertWideToOem(const QString &text, int length, std::unique_ptr<char[]> &out);

// Null bytes or a count of 0: returns 0 and leaves `out` as it is. Otherwise
// decodes `count` bytes (up to the first zero byte when `count` is negative),
// sets `out` to the text up to its first zero character and returns the number
// of UTF-16 units the whole count decoded to.
int ConvertAnsiToWide(const char *bytes, int count, QString &out);
int ConvertUTF8ToWide(const char *bytes, int count, QString &out);
