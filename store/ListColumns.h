#pragma once

#include <cstdint>

// The download list's columns, in their order on screen. The list service
// gives the cell texts by these, the list model shows them, and the header
// keeps its layout by them.
enum LIST_COLUMN : uint32_t {
    LIST_COLUMN_ICON = 0, // no text: the download's icon
    LIST_COLUMN_FILE_NAME = 1,
    LIST_COLUMN_PROGRESS = 2, // no text: the progress bar
    LIST_COLUMN_STATUS = 3,
    LIST_COLUMN_SIZE = 4,
    LIST_COLUMN_RECEIVED = 5,
    LIST_COLUMN_SPEED = 6,
    LIST_COLUMN_PRIORITY = 7,
    LIST_COLUMN_CREATED = 8, // the list starts sorted by it
    LIST_COLUMN_ELAPSED = 9,
    LIST_COLUMN_TIME_LEFT = 10,
    LIST_COLUMN_RETRIES = 11,
    LIST_COLUMN_URL = 12,
    LIST_COLUMN_COUNT = 13,
};

// The keys the list sorts by, as the store computes them: three by text
// (CDownloadStore::GetSortStrings), the others by an unsigned 64-bit number
// (CDownloadStore::GetSortKeys).
enum SORT_KIND : uint32_t {
    SORT_FILE_NAME = 0, // text: the whole file name
    SORT_PROGRESS = 1,  // received per million of the size
    SORT_STATUS = 2,
    SORT_SIZE = 3,
    SORT_RECEIVED = 4,
    SORT_SPEED = 5,
    SORT_PRIORITY = 6,
    SORT_CREATED = 7, // text: the creation date "%Y/%m/%d %H:%M:%S" (local)
    SORT_ELAPSED = 8,
    SORT_TIME_LEFT = 9,
    SORT_RETRIES = 10, // always 0: the retry figures do not order the list
    SORT_URL = 11,     // text: the current URL
    SORT_KIND_COUNT = 12,
};

// The icon column sorts by the file name like the name column; every later
// column has the key of the same name, one number lower.
constexpr SORT_KIND SortKindOfColumn(LIST_COLUMN column)
{
    return column <= LIST_COLUMN_FILE_NAME ? SORT_FILE_NAME : static_cast<SORT_KIND>(column - 1);
}

constexpr bool IsTextSortKind(SORT_KIND kind)
{
    return kind == SORT_FILE_NAME || kind == SORT_CREATED || kind == SORT_URL;
}
