/*
 * Independent decisions for the notifier: each function works only from its arguments and hands
 * back a sound, texts, arguments or a message number for the caller to act on.
 */
#include "core/NotifierRules.h"

#include "core/NotifierMessages.h"
#include "store/NotifyRecord.h"
#include "util/PathNames.h"
#include "util/TextFormat.h"

#include <algorithm>

QString NotifierSoundFor(const SOUNDS_OPTIONS &sounds, uint32_t nKind, int32_t nValue)
{
    // Worked out first because insert notices and the not-started status both use it.
    const QString added = sounds.DownloadAddedSndEn ? sounds.DownloadAdded : QString();
    if (nKind == NOTIFY_URLINSERT)
        return added;
    if (nKind != NOTIFY_STATUSUPDATE)
        return QString();
    switch (nValue) {
    case STATUS_COMPLETED:
        return sounds.DownloadCompletedSndEn ? sounds.DownloadComplete : QString();
    case STATUS_FAILED:
        return sounds.DownloadFailedSndEn ? sounds.DownloadFailed : QString();
    case STATUS_NOT_STARTED:
        return added;
    case STATUS_CONNECTING:
        return sounds.DownloadStartedSndEn ? sounds.DownloadStarted : QString();
    default:
        return QString();
    }
}

NOTICE_TEXTS CompletionNoticeTexts(const DOWNLOAD_ITEM &item)
{
    NOTICE_TEXTS texts;
    texts.strSize = FormatByteSize(item.Size, false);
    // Capped before the cast, since an unsigned 3000000000 would not fit the signed type.
    texts.strDuration = FormatDuration(static_cast<qint32>(std::min<uint32_t>(item.Elapsed, INT32_MAX)));
    // Whole-number division: size 1000 over elapsed 3 gives 333. The test on Elapsed also keeps a
    // zero out of the divisor.
    const int64_t speed = item.Size != 0 && item.Elapsed != 0 ? item.Size / item.Elapsed : item.Size;
    texts.strSpeed = FormatByteSize(speed, true);
    SplitPath(item.FileName, texts.strFolder, texts.strName);
    return texts;
}

namespace {

QStringList SplitParameters(const QString &text)
{
    QStringList out;
    QString current;
    bool quoted = false;
    // Records that an argument has begun, even an empty one: -a "b c" "" gives three arguments,
    // the last empty, while several blanks in a row add none.
    bool any = false;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && ch.isSpace()) {
            if (any)
                out << current;
            current.clear();
            any = false;
        } else {
            current += ch;
            any = true;
        }
    }
    // The last argument has no blank after it to end it. An unclosed quote also ends here, with
    // its blanks kept.
    if (any)
        out << current;
    return out;
}

} // namespace

QStringList VirusScanArguments(const QString &strParam, const QString &strPath)
{
    static const QString token = QStringLiteral("%file%");
    // Split before the path goes in, so blanks or quotes in the path cannot break it into several
    // arguments.
    QStringList args = SplitParameters(strParam);
    for (QString &arg : args) {
        const qsizetype at = arg.indexOf(token, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            arg.replace(at, token.size(), strPath);
            // Later tokens stay as they are, and a path that itself contains the token is not
            // searched again.
            return args;
        }
    }
    args << strPath;
    return args;
}

uint32_t AllDoneMessage(size_t nActive, size_t nWaiting, const COMPLETION_OPTIONS &completion)
{
    if (nActive != 0 || nWaiting != 0)
        return 0;
    if (completion.ShutdownComputer)
        return UM_SHUTDOWN_COMPUTER;
    return completion.ShutdownQuarn ? uint32_t(UM_EXIT_APP) : 0u;
}
