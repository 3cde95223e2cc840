/*
 * Formats byte counts and durations for display, and trims or tests text by character.
 */
#include "util/TextFormat.h"

QString FormatByteSize(qint64 count, bool perSecond)
{
    constexpr qint64 kKB = 1024, kMB = 1024 * kKB, kGB = 1024 * kMB;
    QString text;
    // The unit is chosen before rounding: 1536 gives "1.50 KB", and 1,048,575 still counts as KB
    // and prints as "1024.00 KB".
    if (count < kKB)
        text = QStringLiteral("%1 Bytes").arg(count);
    else if (count < kMB)
        text = QString::asprintf("%.2f KB", double(count) / double(kKB));
    else if (count < kGB)
        text = QString::asprintf("%.2f MB", double(count) / double(kMB));
    else
        text = QString::asprintf("%.2f GB", double(count) / double(kGB));
    if (perSecond)
        text += QStringLiteral("/sec");
    return text;
}

QString FormatDuration(qint32 seconds)
{
    // 3725 seconds give "1:02:05"; hours are not wrapped into days.
    return QString::asprintf("%ld:%02ld:%02ld", long(seconds / 3600), long((seconds % 3600) / 60),
                             long(seconds % 60));
}

void TrimLeftChars(QString &text, const QString &set)
{
    // The run is measured first and removed in one step, so the remaining text shifts only once.
    qsizetype i = 0;
    while (i < text.size() && set.contains(text[i]))
        ++i;
    text.remove(0, i);
}

void TrimRightChars(QString &text, const QString &set)
{
    qsizetype end = text.size();
    while (end > 0 && set.contains(text[end - 1]))
        --end;
    text.truncate(end);
}

bool ContainsBlank(const QString &text)
{
    return text.contains(QLatin1Char(' '));
}
