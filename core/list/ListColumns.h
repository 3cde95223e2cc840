#pragma once

#include "store/ListColumns.h"

#include <cstdint>

// The column count for int loops and checks.
inline constexpr int kListColumnCount = static_cast<int>(LIST_COLUMN_COUNT);

// View kinds of the list and the status views' ids.
enum ListMode : int32_t { LISTMODE_STATUS = 0, LISTMODE_CATEGORY = 1, LISTMODE_FINISHED = 2 };

enum StatusView : int32_t {
    STATUSVIEW_ALL = 0,
    STATUSVIEW_COMPLETED = 1,
    STATUSVIEW_INCOMPLETE = 2,
    STATUSVIEW_RUNNING = 3,
    STATUSVIEW_QUEUED = 4,
    STATUSVIEW_FAILED = 5,
    STATUSVIEW_STOPPED = 6,
    STATUSVIEW_NOT_STARTED = 7,
    STATUSVIEW_SCHEDULED = 8,
};

// The column table of the download list: heading text id, default width and
// how the cell text is aligned.
enum ListAlign : int { LISTALIGN_LEFT = 0, LISTALIGN_CENTRE = 1, LISTALIGN_RIGHT = 2 };

struct LIST_COLUMN_INFO
{
    unsigned int nTextID;
    int nWidth;
    ListAlign nAlign;
};

inline constexpr LIST_COLUMN_INFO kListColumns[LIST_COLUMN_COUNT] = {
    {223, 25, LISTALIGN_LEFT},   {220, 240, LISTALIGN_LEFT},  {224, 90, LISTALIGN_LEFT},
    {225, 80, LISTALIGN_CENTRE}, {226, 80, LISTALIGN_RIGHT},  {227, 80, LISTALIGN_RIGHT},
    {228, 70, LISTALIGN_CENTRE}, {229, 50, LISTALIGN_CENTRE}, {230, 114, LISTALIGN_CENTRE},
    {231, 65, LISTALIGN_CENTRE}, {232, 65, LISTALIGN_CENTRE}, {233, 50, LISTALIGN_CENTRE},
    {221, 600, LISTALIGN_LEFT},
};
