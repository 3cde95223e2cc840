#pragma once

#include <QByteArray>
#include <QString>

// RequestMode of a request that reaches the main program.
constexpr int REQUEST_MODE_SINGLE = 1;
constexpr int REQUEST_MODE_BATCH = 2;

// What the add-on asked for, read from its request text: fields "type:",
// "url:", "title:", "extension:" and "data:", each value ended by "||".
struct NATIVE_REQUEST
{
    enum Kind {
        Ignored, // empty, no "type:", or a kind this host does not serve: no reply
        Ping,
        Download,
        BatchDownload,
    };

    Kind kind = Ignored;
    int RequestMode = 0;
    // Single: URL "||" name "." extension. Batch: the JSON array text.
    QString RequestText;

    // The request text of a frame: its bytes up to the first zero byte, as UTF-8.
    static QString TextOfFrame(const QByteArray &frame);
    // The bare JSON string "ping" (six characters with the quotes).
    static bool IsBarePing(const QString &text);
    static NATIVE_REQUEST Parse(const QString &text);
};

// Decodes %XX escapes byte by byte on the UTF-8 form of the text; a '%' without
// two hexadecimal digits after it is copied. The bytes are then read as UTF-8 up
// to the first zero byte, so "%00" ends the text.
QString PercentDecode(const QString &text);
// Zero-terminated UTF-8 to UTF-16.
QString UTF8ToWide(const char *bytes);
