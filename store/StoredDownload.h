#pragma once

#include "store/DownloadItem.h"
#include "store/DownloadListFields.h"
#include "store/ListTexts.h"

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

// A download as the store keeps it in memory: the figures as a DOWNLOAD_ITEM has
// them, the texts and the block state as UTF-8 bytes in blocks of their own.
// A long list is mostly texts, and UTF-8 (as the file holds them) takes half of
// what UTF-16 strings with their headers take. The store hands out and changes
// DOWNLOAD_ITEMs expanded from it and takes the changed item back with Assign.
//
// The file name stays a QString: the list sorts by it most, and a shared string
// is handed out without a text made per download for every sort. The address
// and the original address are a block of their own that list rows share.
//
// Texts keep what UTF-8 can hold: a text with a lone UTF-16 surrogate comes back
// with U+FFFD in its place, as it would after writing and loading the file.
// No locks inside: the store's reader/writer locks guard it.
class CStoredDownload
{
public:
    enum Text : uint32_t {
        URLORG,
        URL,
        TEMPFILENAME,
        COMMENT,
        USERNAME,
        PASSWD,
        COOKIE,
        BLOCKINFO,
        TEXT_COUNT
    };
    using TextBytes = std::array<QByteArrayView, TEXT_COUNT>;

    // The figures of a new DOWNLOAD_ITEM and no texts.
    CStoredDownload();
    explicit CStoredDownload(const DOWNLOAD_ITEM &item);
    CStoredDownload(const CStoredDownload &) = delete;
    CStoredDownload &operator=(const CStoredDownload &) = delete;

    // Takes every field of the download.
    void Assign(const DOWNLOAD_ITEM &item);
    // Every field of the download, the texts decoded.
    void Expand(DOWNLOAD_ITEM &item) const;
    // What the download list shows: the figures and only its three texts.
    void ExpandListFields(DOWNLOAD_LIST_FIELDS &fields) const;
    // Sets every text at once (UTF-8 bytes without a terminating zero); the
    // views may point anywhere, the bytes are copied.
    void SetTexts(const TextBytes &texts);
    QByteArrayView Bytes(Text nText) const;
    QString GetText(Text nText) const { return QString::fromUtf8(Bytes(nText)); }

    // The figures, named as in DOWNLOAD_ITEM.
    uint32_t URLID;
    uint32_t CatID;
    int32_t StartState;
    int32_t Status;
    int32_t Priority;
    QString FileName;
    int64_t Size;
    uint32_t SplitDownloadNum;
    int64_t CreatDate;
    int64_t StartDate;
    int64_t CompleteDate;
    uint32_t IsStreaming;
    uint32_t CanbeResumed;
    uint32_t ServerSupportResume;
    uint32_t LiveStopOnConnectLost;
    uint32_t ExpectedRecordingMinutes;
    uint32_t StopReason;
    uint32_t Speed;
    uint32_t TimeLeft;
    int64_t TotalBytesReceived;
    uint32_t Elapsed;
    uint32_t RetriesUsed;
    uint32_t RetryLimit;

private:
    void AssignFigures(const DOWNLOAD_ITEM &item);

    // URLorg and URL, handed to the list as they are.
    CListTexts ListTexts;
    // The texts from TEMPFILENAME on: one u32 end each (offsets past each
    // text's last byte, counted from the first text byte), then the bytes;
    // null when all of them are empty.
    std::unique_ptr<char[]> TextBlock;
};
