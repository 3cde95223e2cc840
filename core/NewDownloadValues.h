#pragma once

#include <QString>
#include <cstdint>

// The working values of the new-download dialog: what the caller fills before
// the dialog runs and what OK hands back. Without the dialog shown they are the
// values a silent add starts from.
struct NEW_DOWNLOAD_VALUES
{
    QString strURL;
    QString strFileName;
    QString strFolder; // empty after OK: the caller takes "DownloadDir"
    QString strComment;
    uint32_t nCategoryID = 0; // 0: none
    bool bLogin = false;
    QString strUserName;
    QString strPassword;        // never traced
    uint32_t nConnections = 0;  // 1-10; 0 before the dialog: "ConcurrentConnections"
    uint32_t nPriority = 2;     // 0-4, 5 = not set
    uint32_t nStartSetting = 1; // 1 start now, 2 add only, 3 schedule
    // The streaming values.
    uint32_t bLiveStopOnConnectLost = 1;
    bool bRecordingLimit = false;
    uint32_t nRecordingMinutes = 10; // 1-10
    // Re-download: the address cannot be changed and the caller's category and
    // folder stay.
    bool bReadOnlyURL = false;
};
