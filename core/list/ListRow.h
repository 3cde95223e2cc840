#pragma once

#include "store/DownloadItem.h"
#include "store/DownloadListFields.h"

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

// The display fields of one download as the list shows them, copied from the
// store when the row is fetched or changed, so that drawing never reads the
// store.
struct LIST_ROW : DOWNLOAD_LIST_FIELDS
{
    LIST_ROW() = default;
    // Takes the fields as a store listing handed them out; the file is not
    // looked up (LookUpFile).
    explicit LIST_ROW(DOWNLOAD_LIST_FIELDS &&fields)
        : DOWNLOAD_LIST_FIELDS(std::move(fields))
    {
    }

    // Whether the finished file exists, looked up when the row is read, so
    // drawing never touches the disk.
    bool bFileExists = false;

    static LIST_ROW FromItem(const DOWNLOAD_ITEM &item);
    // Only a completed download with a file name has a file to look up.
    bool HasFile() const { return Status == STATUS_COMPLETED && !FileName.isEmpty(); }
    // Sets bFileExists.
    void LookUpFile();
};

// The text of a cell (empty for the icon and progress columns and for a column
// outside the table).
QString FormatListCell(const LIST_ROW &row, int column);

// Rows as a list typically shows them: one of each status, hundreds of
// megabytes received at hundreds of kilobytes a second, a date and times with
// two-digit fields. The list's default column widths are measured on their
// cell texts, so that an ordinary row shows whole in any language.
std::vector<LIST_ROW> TypicalListRows();

// The columns (bit n: column n) whose cells draw differently for `after` than
// for `before`: the texts compared, the icon by status and file, the bar by
// status and percentage.
uint32_t ChangedListColumns(const LIST_ROW &before, const LIST_ROW &after);

// The percentage the progress cell shows: received / size (a size of 0 counts
// as 1), capped at 100, truncated.
int ProgressPercent(int64_t received, int64_t size);
