#pragma once

#include <cstdint>

// What a store notice does to the rows of the shown view.
enum class RowAction { None, Append, Remove, Refresh };

// One notice as the row rules see it: its kind, whether the download is
// listed, its category and status after the change (read from the store), the
// notice's category, and whether it completed within the finished view's
// period.
struct ROW_NOTICE
{
    uint32_t nKind = 0; // NOTIFY_URLINSERT ... NOTIFY_STATUSUPDATE
    bool bListed = false;
    int32_t nStatus = -1; // the download's status (the new one for a status change)
    uint32_t nCatID = 0;  // the notice's category
    bool bCompletedInPeriod = false;
};

// The row rules of the list: which view a download belongs to after a change.
// Status views follow the download's status (view 0 takes every download);
// category views the notice's category; finished views take a download when
// it completes within their period and drop it when it leaves the completed
// state, and nothing else adds to them.
RowAction DecideRowAction(int32_t nViewKind, int32_t nViewId, const ROW_NOTICE &notice);

// True when a download of that status belongs to the status view.
bool StatusViewHolds(int32_t nViewId, int32_t nStatus);

// The trace line a row update writes ("CListService::HandleNotification_...-n"),
// or null: an insert of a status other than not-started in a status view; a
// delete or status change of the shown category naming an unlisted download;
// status view 0 appending a download on a status change; the queued, the
// stopped or not-started, and the failed view told a status they already show
// for a listed download.
const char *RowTraceLine(int32_t nViewKind, int32_t nViewId, const ROW_NOTICE &notice, RowAction action);
