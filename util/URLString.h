#pragma once

#include <QByteArray>
#include <QString>

// Percent-escaping of a fixed set of reserved characters, as download
// addresses need it in a request line and as file names are taken back out of
// escaped addresses.
//
// The reserved set: % = " < > \ ^ [ ] ` + $ , @ : ; / ! # ? & ' (in this
// order), U+0001 to U+0020 and U+007C to U+00FF. Characters above U+00FF are
// never reserved, and are escaped by nobody here.
class CURLString
{
public:
    CURLString();
    virtual ~CURLString();

    // Every reserved character becomes "%" and its code as two upper-case
    // hexadecimal digits.
    QString Escape(const QString &text) const;

    // Every escape of a reserved character, written exactly as Escape writes
    // it (upper-case digits), becomes that character. Each escape is decoded
    // once: "%253D" gives "%3D", never "=", so a doubly escaped "/" or ".."
    // cannot slip through. Lower-case escapes and escapes of characters
    // outside the set stay as they are.
    QString Unescape(const QString &text) const;

    // Works on bytes: "%" and two hexadecimal digits of either case become that
    // byte, every other byte stays (also a "%" without two digits after it).
    // The bytes are then read as UTF-8 (invalid sequences give U+FFFD) up to
    // the first zero character, so "%00" ends the text.
    static QString UnescapeUTF8(const QByteArray &text);

    bool IsReserved(QChar c) const;

private:
    QString m_reserved;
};

// For a non-empty URL that does not end with "/": root = the text up to and
// including its last "/", tail = the rest (no "/" gives an empty root and the
// whole URL as tail). Otherwise root = the URL and the tail is empty.
void SplitURLAtLastSlash(const QString &url, QString &root, QString &tail);

// Escapes the last path segment only, so scheme, host and folders stay as they
// are.
void EscapeURLPath(QString &url);

// Decodes the percent escapes of the last path segment as UTF-8.
void UnescapeURLPathUTF8(QString &url);
