#include "core/list/ListRowRules.h"

#include "core/list/ListColumns.h"
#include "store/DownloadItem.h"
#include "store/NotifyRecord.h"

bool StatusViewHolds(int32_t nViewId, int32_t nStatus)
{
    switch (nViewId) {
    case STATUSVIEW_ALL:
        return true;
    case STATUSVIEW_COMPLETED:
        return nStatus == STATUS_COMPLETED;
    case STATUSVIEW_INCOMPLETE:
        return nStatus != STATUS_COMPLETED;
    case STATUSVIEW_RUNNING:
        return nStatus == STATUS_CONNECTING || nStatus == STATUS_DOWNLOADING;
    case STATUSVIEW_QUEUED:
        return nStatus == STATUS_QUEUED;
    case STATUSVIEW_FAILED:
        return nStatus == STATUS_FAILED;
    case STATUSVIEW_STOPPED:
        return nStatus == STATUS_STOPPED;
    case STATUSVIEW_NOT_STARTED:
        return nStatus == STATUS_NOT_STARTED;
    case STATUSVIEW_SCHEDULED:
        return nStatus == STATUS_SCHEDULED;
    default:
        return false;
    }
}

namespace {

RowAction Membership(bool listed, bool belongs)
{
    if (listed)
        return belongs ? RowAction::Refresh : RowAction::Remove;
    return belongs ? RowAction::Append : RowAction::None;
}

RowAction StatusViewRule(int32_t nViewId, const ROW_NOTICE &n)
{
    switch (n.nKind) {
    case NOTIFY_URLINSERT:
        return !n.bListed && StatusViewHolds(nViewId, n.nStatus) ? RowAction::Append : RowAction::None;
    case NOTIFY_URLUPDATE:
        return n.bListed ? RowAction::Refresh : RowAction::None;
    case NOTIFY_STATUSUPDATE:
        return Membership(n.bListed, StatusViewHolds(nViewId, n.nStatus));
    default:
        return RowAction::None;
    }
}

RowAction CategoryViewRule(int32_t nViewId, const ROW_NOTICE &n)
{
    const bool ours = n.nCatID == static_cast<uint32_t>(nViewId);
    switch (n.nKind) {
    case NOTIFY_URLINSERT:
        return ours && !n.bListed ? RowAction::Append : RowAction::None;
    case NOTIFY_URLUPDATE:
        return Membership(n.bListed, ours);
    case NOTIFY_STATUSUPDATE:
        return n.bListed ? RowAction::Refresh : RowAction::None;
    default:
        return RowAction::None;
    }
}

RowAction FinishedViewRule(const ROW_NOTICE &n)
{
    switch (n.nKind) {
    case NOTIFY_URLUPDATE:
        return n.bListed ? RowAction::Refresh : RowAction::None;
    case NOTIFY_STATUSUPDATE:
        if (n.bListed)
            return n.nStatus == STATUS_COMPLETED ? RowAction::Refresh : RowAction::Remove;
        return n.nStatus == STATUS_COMPLETED && n.bCompletedInPeriod ? RowAction::Append : RowAction::None;
    default:
        return RowAction::None;
    }
}

} // namespace

RowAction DecideRowAction(int32_t nViewKind, int32_t nViewId, const ROW_NOTICE &notice)
{
    // A deleted download leaves every view it is listed in.
    if (notice.nKind == NOTIFY_URLDELETE)
        return notice.bListed ? RowAction::Remove : RowAction::None;
    switch (nViewKind) {
    case LISTMODE_STATUS:
        return StatusViewRule(nViewId, notice);
    case LISTMODE_CATEGORY:
        return CategoryViewRule(nViewId, notice);
    case LISTMODE_FINISHED:
        return FinishedViewRule(notice);
    default:
        return RowAction::None;
    }
}

const char *RowTraceLine(int32_t nViewKind, int32_t nViewId, const ROW_NOTICE &notice, RowAction action)
{
    const bool ourCategory =
        nViewKind == LISTMODE_CATEGORY && notice.nCatID == static_cast<uint32_t>(nViewId);
    switch (notice.nKind) {
    case NOTIFY_URLINSERT:
        if (nViewKind == LISTMODE_STATUS && notice.nStatus != STATUS_NOT_STARTED)
            return "CListService::HandleNotification_urlinsert-1\r\n";
        return nullptr;
    case NOTIFY_URLDELETE:
        return ourCategory && !notice.bListed ? "CListService::HandleNotification_urldelete-1\r\n" : nullptr;
    case NOTIFY_STATUSUPDATE:
        if (ourCategory && !notice.bListed)
            return "CListService::HandleNotification_statusupdate-1\r\n";
        if (nViewKind != LISTMODE_STATUS)
            return nullptr;
        if (nViewId == STATUSVIEW_ALL && action == RowAction::Append)
            return "CListService::HandleNotification_statusupdate-2\r\n";
        if (!notice.bListed || !StatusViewHolds(nViewId, notice.nStatus))
            return nullptr;
        switch (nViewId) {
        case STATUSVIEW_QUEUED:
            return "CListService::HandleNotification_statusupdate-3\r\n";
        case STATUSVIEW_STOPPED:
        case STATUSVIEW_NOT_STARTED:
            return "CListService::HandleNotification_statusupdate-4\r\n";
        case STATUSVIEW_FAILED:
            return "CListService::HandleNotification_statusupdate-5\r\n";
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}
