#pragma once

#include "core/list/ListRow.h"
#include "store/DownloadItem.h"

#include <QString>
#include <cstdint>

// The rules of the properties pane, without widgets.

// Which of the pane's controls a download's status allows.
struct STATUS_ENABLES
{
    bool bConnectionsReadOnly = false;
    bool bSpinEnabled = true;
    bool bPriorityEnabled = false;
    // The file name is changed only while no job holds a target of its own
    // and no finished file sits under the old name.
    bool bFileNameEditable = false;
};
STATUS_ENABLES EnablesForStatus(int32_t nStatus);

// What resuming and streaming allow: the remark (text id, 0 none), whether the
// connection count is forced to 1, and whether it can be changed at all.
struct RESUME_RULE
{
    unsigned int nRemarkTextID = 0;
    bool bForceOneConnection = false;
    bool bConnectionsEnabled = true;
};
RESUME_RULE ResumeRuleFor(const DOWNLOAD_ITEM &item);

// What the progress bar shows.
struct PROGRESS_VIEW
{
    enum Kind { Keep = 0, Text = 1, Bar = 2 };
    Kind nKind = Keep;
    QString strText; // Text
    int nMode = 0;   // Bar: CQNProgressBar mode (2 grey, 3 skin)
    int nPercent = 0;
};
PROGRESS_VIEW ProgressViewFor(const DOWNLOAD_ITEM &item);

// A connection count typed by the user: 1 to 10, else false.
bool ParseConnectionCount(const QString &text, uint32_t &nCount);

// A file name the user typed for a download: an absolute path whose folder
// exists and whose last part is a usable name.
bool IsAcceptableFileName(const QString &path);
