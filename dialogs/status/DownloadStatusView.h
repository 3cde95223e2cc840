#pragma once

#include "store/DownloadItem.h"

#include <QString>

// What the download status window shows for one record, worked out without
// widgets so the tables can be tested on their own.
struct DOWNLOAD_STATUS_VIEW
{
    // What the progress bar does with a refresh.
    enum BarAction { BarUnchanged, BarFramedText, BarPercent };

    int nPercent = 0;
    QString strCaption; // "<p>% - name" or "Completed - name"
    QString strPath, strFolder, strName;
    QString strBytes; // "received / size"
    QString strStatus;
    QString strTimeLeft;
    QString strSpeed; // per second while connecting or downloading, else "-"
    BarAction nBar = BarUnchanged;
    unsigned int nBarTextID = 0; // language text of a framed bar
    int nBarMode = 0;            // CQNProgressBar mode of a percentage bar
    bool bOpenEnabled = false;
    bool bResumeEnabled = false;
    bool bStopEnabled = false;
};

// 100 x received / size, a size of 0 counted as 1, at most 100, truncated.
int DownloadStatusPercent(int64_t nReceived, int64_t nSize);

DOWNLOAD_STATUS_VIEW BuildDownloadStatusView(const DOWNLOAD_ITEM &item);

// A window closes by itself when its download has just completed, it was not
// completed when the window opened, and the user asked for it.
bool ShouldCloseStatusOnCompletion(int32_t nStatusNow, int32_t nStatusAtOpen, bool bCloseOnCompletion);
