#pragma once

#include "util/ByteBuffer.h"
#include "util/SystemTime.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>

class CLocalTimeConverter;

// Status values of a download.
enum : int32_t {
    STATUS_FAILED = 0,
    STATUS_STOPPED = 1,
    STATUS_COMPLETED = 2,
    STATUS_QUEUED = 3,
    STATUS_NOT_STARTED = 4,
    STATUS_SCHEDULED = 5,
    STATUS_CONNECTING = 6,
    STATUS_DOWNLOADING = 7,
};

// One download: where it comes from, where it goes, its state and progress.
// Times are seconds since 1970 UTC, 0 = not set. Copies are deep (the block
// state is a byte buffer of its own).
struct DOWNLOAD_ITEM
{
    uint32_t URLID = 0;
    uint32_t CatID = 0;
    QString URLorg;
    QString URL;
    int32_t StartState = -1; // memory only
    int32_t Status = -1;
    int32_t Priority = 5; // 0-4, 5 = not set
    QString FileName;
    QString TempFileName;
    int64_t Size = 0;
    QString Comment;
    uint32_t SplitDownloadNum = 1;
    QString UserName;
    QString Passwd;
    QString Cookie;
    int64_t CreatDate = 0;
    int64_t StartDate = 0;
    int64_t CompleteDate = 0;
    uint32_t IsStreaming = 0;
    uint32_t CanbeResumed = 1;
    uint32_t ServerSupportResume = 1;
    uint32_t LiveStopOnConnectLost = 1;
    uint32_t ExpectedRecordingMinutes = 0;
    uint32_t StopReason = 0; // memory only
    CByteBuffer BlockInfo;
    uint32_t Speed = 0;    // memory only
    uint32_t TimeLeft = 0; // memory only
    int64_t TotalBytesReceived = 0;
    uint32_t Elapsed = 0;
    uint32_t RetriesUsed = 0; // memory only
    uint32_t RetryLimit = 0;  // memory only; 0 = retry without limit
};

// True when the text, lower-cased, starts with "http://", "https://" or "ftp://".
bool IsDownloadURL(const QString &text);
// The same for a text's UTF-8 bytes.
bool IsDownloadURL(QByteArrayView utf8);

// The status as the list shows it: text 159 followed directly by the reason's
// text for a failed download (reasons 1-6), else the status's own text.
QString GetStatusText(int32_t nStatus, uint32_t nStopReason);

// Stored times are local calendar times. A time that cannot be converted is
// written as 16 zero bytes (false).
bool TimeToStoredTime(int64_t nTime, SYSTEMTIME &out);
// 1 and the time (0 for a year before 1900); 0 for a field out of range or a
// time that cannot be represented (before 1970 or after the year 3000). The
// local time is converted with the system deciding on daylight saving, so a
// time in the repeated autumn hour may come back one hour off. A loader of many
// records passes a converter, which gives the same times without reading the
// zone again for each.
int StoredTimeToTime(const SYSTEMTIME &in, int64_t &out, CLocalTimeConverter *pConverter = nullptr);
