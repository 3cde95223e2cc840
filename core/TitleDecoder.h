#pragma once

#include <QString>

// Decoders of the suggested video titles on the command line.
class CTitleDecoder
{
public:
    // "TITLE-WCHAR": Base64 of UTF-16 little-endian text; empty when the Base64
    // is not valid.
    static QString FromWchar(const QString &value);

    // "TITLE-UTF8": percent-encoded UTF-8 with trailing double quotes removed.
    // Byte sequences are read by their lead byte at fixed places; the "%" signs
    // between their digits are not tested; a "%" too close to the end stops the
    // decoding. Hex digits count in either case.
    static QString FromUtf8(const QString &value);
};
