#include "util/TextFormat.h"

#include "util/LanguageText.h"

namespace {

// Language text ids of the download statuses 0 to 7 and of the stop reasons
// 1 to 5 of a failed download.
constexpr unsigned kStatusTextIds[] = {159, 156, 155, 157, 136, 325, 158, 154};
constexpr unsigned kStopReasonTextIds[] = {271, 270, 272, 273, 274};

} // namespace

QString FormatByteSize(qint64 count, bool perSecond)
{
    constexpr qint64 kKB = 1024, kMB = 1024 * kKB, kGB = 1024 * kMB;
    QString text;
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
    return QString::asprintf("%ld:%02ld:%02ld", long(seconds / 3600),
                             long((seconds % 3600) / 60), long(seconds % 60));
}

QString GetStatusText(int status, int stopReason)
{
    if (status < 0 || status > 7)
        return QString();
    QString text = CLanguageText::Load(kStatusTextIds[status]);
    if (status == 0 && stopReason >= 1 && stopReason <= 5)
        text += CLanguageText::Load(kStopReasonTextIds[stopReason - 1]);
    return text;
}

void TrimLeftChars(QString &text, const QString &set)
{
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
