#include "core/list/ListRow.h"

#include "core/list/ListColumns.h"
#include "util/PathNames.h"
#include "util/TextFormat.h"

#include <QDateTime>
#include <QFileInfo>

LIST_ROW LIST_ROW::FromItem(const DOWNLOAD_ITEM &item)
{
    LIST_ROW row;
    row.URLID = item.URLID;
    row.CatID = item.CatID;
    row.Status = item.Status;
    row.StopReason = item.StopReason;
    row.Priority = item.Priority;
    row.Size = item.Size;
    row.TotalBytesReceived = item.TotalBytesReceived;
    row.Speed = item.Speed;
    row.Elapsed = item.Elapsed;
    row.TimeLeft = item.TimeLeft;
    row.RetriesUsed = item.RetriesUsed;
    row.RetryLimit = item.RetryLimit;
    row.CreatDate = item.CreatDate;
    row.CompleteDate = item.CompleteDate;
    row.CanbeResumed = item.CanbeResumed;
    row.IsStreaming = item.IsStreaming;
    row.ServerSupportResume = item.ServerSupportResume;
    row.FileName = item.FileName;
    row.Texts = CListTexts::FromStrings(item.URLorg, item.URL);
    row.LookUpFile();
    return row;
}

void LIST_ROW::LookUpFile()
{
    bFileExists = HasFile() && QFileInfo::exists(FileName);
}

namespace {

QString FileNamePart(const QString &path)
{
    QString folder;
    QString name = path;
    SplitPath(path, folder, name);
    return name;
}

QString FormatDate(int64_t seconds)
{
    if (seconds <= 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

} // namespace

QString FormatListCell(const LIST_ROW &row, int column)
{
    switch (column) {
    case LIST_COLUMN_FILE_NAME:
        return FileNamePart(row.FileName);
    case LIST_COLUMN_STATUS:
        return GetStatusText(row.Status, row.StopReason);
    case LIST_COLUMN_SIZE:
        return FormatByteSize(row.Size, false);
    case LIST_COLUMN_RECEIVED:
        return FormatByteSize(row.TotalBytesReceived, false);
    case LIST_COLUMN_SPEED:
        if ((row.Status == STATUS_CONNECTING || row.Status == STATUS_DOWNLOADING) && row.Speed != 0)
            return FormatByteSize(row.Speed, true);
        return {};
    case LIST_COLUMN_PRIORITY:
        return row.Priority >= 0 && row.Priority <= 4 ? QString::number(row.Priority + 1) : QString();
    case LIST_COLUMN_CREATED:
        return FormatDate(row.CreatDate);
    case LIST_COLUMN_ELAPSED:
        return FormatDuration(static_cast<qint32>(row.Elapsed));
    case LIST_COLUMN_TIME_LEFT:
        return FormatDuration(static_cast<qint32>(row.TimeLeft));
    case LIST_COLUMN_RETRIES:
        return row.RetryLimit != 0 ? QStringLiteral("%1/%2").arg(row.RetriesUsed).arg(row.RetryLimit)
                                   : QString();
    case LIST_COLUMN_URL:
        return row.Texts.URL();
    default:
        return {};
    }
}

std::vector<LIST_ROW> TypicalListRows()
{
    const int64_t created = QDateTime(QDate(2026, 12, 28), QTime(22, 58, 58)).toSecsSinceEpoch();
    std::vector<LIST_ROW> rows;
    for (int32_t status = STATUS_FAILED; status <= STATUS_DOWNLOADING; ++status) {
        LIST_ROW row;
        row.Status = status;
        row.Size = 888LL * 1024 * 1024 + 900 * 1024;               // "888.88 MB"
        row.TotalBytesReceived = 444LL * 1024 * 1024 + 900 * 1024; // "444.88 MB"
        row.Speed = 888 * 1024 + 900;                              // "888.88 KB/sec"
        row.CreatDate = created;
        row.Elapsed = 38 * 3600 + 58 * 60 + 58;
        row.TimeLeft = row.Elapsed;
        row.RetriesUsed = 8;
        row.RetryLimit = 88;
        row.Priority = 4;
        rows.push_back(std::move(row));
    }
    return rows;
}

uint32_t ChangedListColumns(const LIST_ROW &before, const LIST_ROW &after)
{
    uint32_t changed = 0;
    if (before.Status != after.Status || before.bFileExists != after.bFileExists
        || before.FileName != after.FileName)
        changed |= 1u << LIST_COLUMN_ICON;
    if (before.Status != after.Status
        || ProgressPercent(before.TotalBytesReceived, before.Size)
            != ProgressPercent(after.TotalBytesReceived, after.Size))
        changed |= 1u << LIST_COLUMN_PROGRESS;
    for (int column = LIST_COLUMN_FILE_NAME; column < static_cast<int>(LIST_COLUMN_COUNT); ++column) {
        if (column != LIST_COLUMN_PROGRESS && FormatListCell(before, column) != FormatListCell(after, column))
            changed |= 1u << column;
    }
    return changed;
}

int ProgressPercent(int64_t received, int64_t size)
{
    const int64_t whole = size > 0 ? size : 1;
    if (received <= 0)
        return 0;
    if (received >= whole)
        return 100;
    return static_cast<int>(static_cast<__int128>(received) * 100 / whole);
}
