#pragma once

#include <QString>
#include <QtGlobal>

// "%d Bytes" for counts below 1024 and for negative counts, then "%.2f KB",
// "%.2f MB" and "%.2f GB" from 1024, 1,048,576 and 1,073,741,824 on;
// "/sec" appended for a speed.
QString FormatByteSize(qint64 count, bool perSecond);

// "h:mm:ss" ("%ld:%02ld:%02ld" with truncating division).
QString FormatDuration(qint32 seconds);

// Remove the leading (trailing) run of characters that belong to `set`;
// nothing when the set is empty.
void TrimLeftChars(QString &text, const QString &set);
void TrimRightChars(QString &text, const QString &set);

// True when the text holds a blank.
bool ContainsBlank(const QString &text);
