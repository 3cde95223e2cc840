/*
 * Table tests for the two functions that decide how a list view reacts to a change notice.
 * DecideRowAction takes the view's kind and id plus a ROW_NOTICE and answers whether the row is
 * appended, refreshed, removed or left alone. RowTraceLine takes the same input together with that
 * answer and gives the trace line to write, if there is one. Both are called on plain values, so
 * covering another combination takes just another table row.
 */
#include "core/list/ListColumns.h"
#include "core/list/ListRowRules.h"
#include "store/DownloadItem.h"
#include "store/NotifyRecord.h"

#include <gtest/gtest.h>

namespace {

using A = RowAction;

// One notice shown to one view. viewId is read according to viewKind: the number of a status view,
// a category id or the number of a finished period.
struct RuleCase
{
    const char *what;
    int32_t viewKind;
    int32_t viewId;
    uint32_t kind;
    // Whether the view already has a row for the download; this separates Append from Refresh, and
    // Remove from None.
    bool listed;
    // The delete rows use -1, so their outcome cannot rest on a real status.
    int32_t status;
    uint32_t catID;
    // Matters when a download completes in a finished view: with true it is appended, with false
    // it is ignored.
    bool inPeriod;
    RowAction expected;
};

constexpr uint32_t INS = NOTIFY_URLINSERT;
constexpr uint32_t DEL = NOTIFY_URLDELETE;
constexpr uint32_t UPD = NOTIFY_URLUPDATE;
constexpr uint32_t STS = NOTIFY_STATUSUPDATE;
constexpr int32_t ST = LISTMODE_STATUS;
constexpr int32_t CAT = LISTMODE_CATEGORY;
constexpr int32_t FIN = LISTMODE_FINISHED;

// Status views compare the new status with what they show: view 2 removes a listed row on
// STATUS_COMPLETED and appends an unlisted one on STATUS_QUEUED. Category views compare the
// category: in view 4 an update carrying category 4 appends an unlisted row, and one carrying 3
// removes a listed row. A status change there refreshes a listed row but does not add a missing
// one, so a download enters by insert or update.
const RuleCase kCases[] = {
    // Status view 0 takes every new download and every status change.
    {"all: insert", ST, 0, INS, false, STATUS_NOT_STARTED, 0, false, A::Append},
    {"all: insert already listed", ST, 0, INS, true, STATUS_NOT_STARTED, 0, false, A::None},
    {"all: status of an unlisted one", ST, 0, STS, false, STATUS_QUEUED, 0, false, A::Append},
    {"all: status of a listed one", ST, 0, STS, true, STATUS_QUEUED, 0, false, A::Refresh},
    {"all: fields", ST, 0, UPD, true, STATUS_QUEUED, 0, false, A::Refresh},
    {"all: fields of an unlisted one", ST, 0, UPD, false, STATUS_QUEUED, 0, false, A::None},
    {"all: delete", ST, 0, DEL, true, -1, 0, false, A::Remove},
    {"all: delete unlisted", ST, 0, DEL, false, -1, 0, false, A::None},
    // Completed view.
    {"completed: insert", ST, 1, INS, false, STATUS_NOT_STARTED, 0, false, A::None},
    {"completed: completes", ST, 1, STS, false, STATUS_COMPLETED, 0, false, A::Append},
    {"completed: queued again", ST, 1, STS, true, STATUS_QUEUED, 0, false, A::Remove},
    // Not completed.
    {"incomplete: insert", ST, 2, INS, false, STATUS_NOT_STARTED, 0, false, A::Append},
    {"incomplete: completes", ST, 2, STS, true, STATUS_COMPLETED, 0, false, A::Remove},
    {"incomplete: re-downloaded", ST, 2, STS, false, STATUS_QUEUED, 0, false, A::Append},
    // Running.
    {"running: insert", ST, 3, INS, false, STATUS_NOT_STARTED, 0, false, A::None},
    {"running: connects", ST, 3, STS, false, STATUS_CONNECTING, 0, false, A::Append},
    {"running: downloads", ST, 3, STS, true, STATUS_DOWNLOADING, 0, false, A::Refresh},
    {"running: completes", ST, 3, STS, true, STATUS_COMPLETED, 0, false, A::Remove},
    // Single-status views.
    {"queued: queued", ST, 4, STS, false, STATUS_QUEUED, 0, false, A::Append},
    {"queued: connects", ST, 4, STS, true, STATUS_CONNECTING, 0, false, A::Remove},
    {"failed: fails", ST, 5, STS, false, STATUS_FAILED, 0, false, A::Append},
    {"failed: queued again", ST, 5, STS, true, STATUS_QUEUED, 0, false, A::Remove},
    {"stopped: stops", ST, 6, STS, false, STATUS_STOPPED, 0, false, A::Append},
    {"not started: insert not started", ST, 7, INS, false, STATUS_NOT_STARTED, 0, false, A::Append},
    {"not started: insert queued", ST, 7, INS, false, STATUS_QUEUED, 0, false, A::None},
    {"not started: queued", ST, 7, STS, true, STATUS_QUEUED, 0, false, A::Remove},
    // The scheduled view follows its status like the others.
    {"scheduled: insert scheduled", ST, 8, INS, false, STATUS_SCHEDULED, 0, false, A::Append},
    {"scheduled: insert not started", ST, 8, INS, false, STATUS_NOT_STARTED, 0, false, A::None},
    {"scheduled: becomes scheduled", ST, 8, STS, false, STATUS_SCHEDULED, 0, false, A::Append},
    {"scheduled: starts", ST, 8, STS, true, STATUS_QUEUED, 0, false, A::Remove},
    {"unknown status view", ST, 9, STS, false, STATUS_QUEUED, 0, false, A::None},
    // Category views follow the notice's category.
    {"category: insert of ours", CAT, 4, INS, false, STATUS_NOT_STARTED, 4, false, A::Append},
    {"category: insert of another", CAT, 4, INS, false, STATUS_NOT_STARTED, 3, false, A::None},
    {"category: moved in", CAT, 4, UPD, false, STATUS_STOPPED, 4, false, A::Append},
    {"category: moved out", CAT, 4, UPD, true, STATUS_STOPPED, 3, false, A::Remove},
    {"category: fields of ours", CAT, 4, UPD, true, STATUS_STOPPED, 4, false, A::Refresh},
    {"category: status of ours", CAT, 4, STS, true, STATUS_QUEUED, 4, false, A::Refresh},
    {"category: status of an unlisted one", CAT, 4, STS, false, STATUS_QUEUED, 4, false, A::None},
    {"category: delete", CAT, 4, DEL, true, -1, 4, false, A::Remove},
    // Finished views: only a completion within the period adds.
    {"finished all: insert", FIN, 0, INS, false, STATUS_NOT_STARTED, 0, false, A::None},
    {"finished all: queued", FIN, 0, STS, false, STATUS_QUEUED, 0, false, A::None},
    {"finished all: completes", FIN, 0, STS, false, STATUS_COMPLETED, 0, true, A::Append},
    {"finished day: completes", FIN, 1, STS, false, STATUS_COMPLETED, 0, true, A::Append},
    {"finished week: insert", FIN, 2, INS, false, STATUS_NOT_STARTED, 0, false, A::None},
    {"finished week: stops", FIN, 2, STS, false, STATUS_STOPPED, 0, false, A::None},
    {"finished week: completes", FIN, 2, STS, false, STATUS_COMPLETED, 0, true, A::Append},
    {"finished month: starts running", FIN, 3, STS, false, STATUS_DOWNLOADING, 0, false, A::None},
    {"finished month: completed outside", FIN, 3, STS, false, STATUS_COMPLETED, 0, false, A::None},
    {"finished: re-downloaded", FIN, 3, STS, true, STATUS_QUEUED, 0, false, A::Remove},
    {"finished: fields", FIN, 1, UPD, true, STATUS_COMPLETED, 0, true, A::Refresh},
    {"finished: delete", FIN, 1, DEL, true, -1, 0, false, A::Remove},
};

TEST(ListRowRules, EveryNoticeKindAgainstEveryViewKind)
{
    for (const RuleCase &c : kCases) {
        ROW_NOTICE notice;
        notice.nKind = c.kind;
        notice.bListed = c.listed;
        notice.nStatus = c.status;
        notice.nCatID = c.catID;
        notice.bCompletedInPeriod = c.inPeriod;
        // The actions are compared as int so that a failure prints plain numbers.
        EXPECT_EQ(static_cast<int>(c.expected),
                  static_cast<int>(DecideRowAction(c.viewKind, c.viewId, notice)))
            << c.what;
    }
}

TEST(ListRowRules, OtherNoticeKindsChangeNothing)
{
    // Naming the element type converts each value to uint32_t, whatever type the NOTIFY constants
    // have; a bare braced list compiles only if all its types agree.
    for (uint32_t kind : std::initializer_list<uint32_t> {0u, NOTIFY_PROGRESS, NOTIFY_CATEGORYDELETE,
                                                          NOTIFY_SELECTION, 99u}) {
        for (int32_t viewKind : std::initializer_list<int32_t> {ST, CAT, FIN}) {
            ROW_NOTICE notice;
            notice.nKind = kind;
            // A listed row with a completed status leaves room for a refresh or a removal, so None
            // here is owed to the notice kind.
            notice.bListed = true;
            notice.nStatus = STATUS_COMPLETED;
            EXPECT_EQ(static_cast<int>(A::None), static_cast<int>(DecideRowAction(viewKind, 0, notice)))
                << "kind " << kind << " view kind " << viewKind;
        }
    }
}

// The row updates' trace lines: which notice in which view writes which line.
TEST(ListRowRules, TraceLinesOfTheRowUpdates)
{
    // A queued insert writes urlinsert-1 in a status view but nothing in a category view. The
    // category lines are for a delete or status change of the shown category when the download has
    // no row. statusupdate-2 goes with an append in status view 0, whereas 3, 4 and 5 are written
    // when a listed row is told the status its view already shows; the stopped and not-started
    // views share 4.
    const struct
    {
        const char *what;
        int32_t viewKind, viewId;
        uint32_t kind;
        bool listed;
        int32_t status;
        uint32_t catID;
        const char *line; // null: none
    } cases[] = {
        {"insert queued into a status view", ST, 2, INS, false, STATUS_QUEUED, 0, "urlinsert-1"},
        {"insert not started", ST, 0, INS, false, STATUS_NOT_STARTED, 0, nullptr},
        {"insert queued into a category", CAT, 4, INS, false, STATUS_QUEUED, 4, nullptr},
        {"delete of the shown category, unlisted", CAT, 4, DEL, false, -1, 4, "urldelete-1"},
        {"delete of the shown category, listed", CAT, 4, DEL, true, -1, 4, nullptr},
        {"delete of another category", CAT, 4, DEL, false, -1, 3, nullptr},
        {"status of the shown category, unlisted", CAT, 4, STS, false, STATUS_QUEUED, 4, "statusupdate-1"},
        {"status view 0 appends", ST, 0, STS, false, STATUS_QUEUED, 0, "statusupdate-2"},
        {"status view 0 refreshes", ST, 0, STS, true, STATUS_QUEUED, 0, nullptr},
        {"queued view told queued", ST, 4, STS, true, STATUS_QUEUED, 0, "statusupdate-3"},
        {"stopped view told stopped", ST, 6, STS, true, STATUS_STOPPED, 0, "statusupdate-4"},
        {"not-started view told not started", ST, 7, STS, true, STATUS_NOT_STARTED, 0, "statusupdate-4"},
        {"failed view told failed", ST, 5, STS, true, STATUS_FAILED, 0, "statusupdate-5"},
        {"failed view gets a new failure", ST, 5, STS, false, STATUS_FAILED, 0, nullptr},
        {"running view told downloading", ST, 3, STS, true, STATUS_DOWNLOADING, 0, nullptr},
        {"finished view", FIN, 0, STS, false, STATUS_QUEUED, 0, nullptr},
        {"fields", ST, 0, UPD, true, STATUS_QUEUED, 0, nullptr},
    };
    for (const auto &c : cases) {
        ROW_NOTICE notice;
        notice.nKind = c.kind;
        notice.bListed = c.listed;
        notice.nStatus = c.status;
        notice.nCatID = c.catID;
        // The action is computed here rather than listed in the table, so these results also
        // depend on DecideRowAction: a new failure in the failed view is appended and writes no
        // line, while one already listed gives statusupdate-5.
        const char *line =
            RowTraceLine(c.viewKind, c.viewId, notice, DecideRowAction(c.viewKind, c.viewId, notice));
        // The table holds just the part that varies; the shared prefix and the line ending are
        // added here. Null on either side becomes an empty string, so two absent lines compare
        // equal and std::string is not built from a null pointer.
        const std::string expected =
            c.line ? std::string("CListService::HandleNotification_") + c.line + "\r\n" : "";
        EXPECT_EQ(line ? std::string(line) : std::string(), expected) << c.what;
    }
}

} // namespace
