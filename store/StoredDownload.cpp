/*
 * Packs a DOWNLOAD_ITEM into a smaller form and unpacks it again. The figures are copied member by
 * member, the two URLs go into ListTexts, and the remaining texts share one heap block. Assign
 * turns the texts into bytes and SetTexts lays them out, while Bytes finds one text again from the
 * stored ends. Expand rebuilds the full item, and ExpandListFields hands over only what a list
 * needs.
 */
#include "store/StoredDownload.h"

#include <QByteArray>
#include <cstring>

namespace {

// The text block holds the texts from TEMPFILENAME on; the two before it are
// the list's shared texts.
constexpr uint32_t kFirstBlockText = CStoredDownload::TEMPFILENAME;
static_assert(CStoredDownload::URLORG < kFirstBlockText && CStoredDownload::URL < kFirstBlockText
                  && kFirstBlockText == 2,
              "only URLorg and URL live outside the text block");
// Size of the table at the front of the block, with one end per block text. Ends count from the
// first text byte, not from the block's start: texts of 3, 0 and 5 bytes give the ends 3, 3 and 8.
constexpr size_t kEndsSize = (CStoredDownload::TEXT_COUNT - kFirstBlockText) * sizeof(uint32_t);

const DOWNLOAD_ITEM &NewItem()
{
    static const DOWNLOAD_ITEM item {};
    return item;
}

} // namespace

CStoredDownload::CStoredDownload()
{
    AssignFigures(NewItem());
}

CStoredDownload::CStoredDownload(const DOWNLOAD_ITEM &item)
{
    Assign(item);
}

// A figure added here must also be added to Expand, or it is lost on the way back.
void CStoredDownload::AssignFigures(const DOWNLOAD_ITEM &item)
{
    URLID = item.URLID;
    CatID = item.CatID;
    StartState = item.StartState;
    Status = item.Status;
    Priority = item.Priority;
    FileName = item.FileName;
    Size = item.Size;
    SplitDownloadNum = item.SplitDownloadNum;
    CreatDate = item.CreatDate;
    StartDate = item.StartDate;
    CompleteDate = item.CompleteDate;
    IsStreaming = item.IsStreaming;
    CanbeResumed = item.CanbeResumed;
    ServerSupportResume = item.ServerSupportResume;
    LiveStopOnConnectLost = item.LiveStopOnConnectLost;
    ExpectedRecordingMinutes = item.ExpectedRecordingMinutes;
    StopReason = item.StopReason;
    Speed = item.Speed;
    TimeLeft = item.TimeLeft;
    TotalBytesReceived = item.TotalBytesReceived;
    Elapsed = item.Elapsed;
    RetriesUsed = item.RetriesUsed;
    RetryLimit = item.RetryLimit;
}

void CStoredDownload::Assign(const DOWNLOAD_ITEM &item)
{
    AssignFigures(item);
    // The order must match the Text enum, because the index serves as the enum value below; the
    // assertion checks only the count.
    const QString *const texts[] = {&item.URLorg,   &item.URL,    &item.TempFileName, &item.Comment,
                                    &item.UserName, &item.Passwd, &item.Cookie};
    static_assert(sizeof texts / sizeof texts[0] == BLOCKINFO, "every text but the block state");
    // Owns the encoded bytes that the views in bytes point to, so it must live until SetTexts
    // returns.
    std::array<QByteArray, BLOCKINFO> utf8;
    TextBytes bytes;
    for (uint32_t t = 0; t < BLOCKINFO; ++t) {
        utf8[t] = texts[t]->toUtf8();
        bytes[t] = utf8[t];
    }
    // The block state is binary, so it is viewed directly in the item and not encoded as UTF-8.
    bytes[BLOCKINFO] = QByteArrayView(reinterpret_cast<const char *>(item.BlockInfo.GetData()),
                                      static_cast<qsizetype>(item.BlockInfo.GetSize()));
    SetTexts(bytes);
}

void CStoredDownload::Expand(DOWNLOAD_ITEM &item) const
{
    item.URLID = URLID;
    item.CatID = CatID;
    item.StartState = StartState;
    item.Status = Status;
    item.Priority = Priority;
    item.FileName = FileName;
    item.Size = Size;
    item.SplitDownloadNum = SplitDownloadNum;
    item.CreatDate = CreatDate;
    item.StartDate = StartDate;
    item.CompleteDate = CompleteDate;
    item.IsStreaming = IsStreaming;
    item.CanbeResumed = CanbeResumed;
    item.ServerSupportResume = ServerSupportResume;
    item.LiveStopOnConnectLost = LiveStopOnConnectLost;
    item.ExpectedRecordingMinutes = ExpectedRecordingMinutes;
    item.StopReason = StopReason;
    item.Speed = Speed;
    item.TimeLeft = TimeLeft;
    item.TotalBytesReceived = TotalBytesReceived;
    item.Elapsed = Elapsed;
    item.RetriesUsed = RetriesUsed;
    item.RetryLimit = RetryLimit;

    // URL must be filled before URLorg, which may take its text from it.
    item.URL = GetText(URL);
    item.URLorg = ListTexts.OrgIsURL() ? item.URL : GetText(URLORG); // one shared text, as loading made it
    item.TempFileName = GetText(TEMPFILENAME);
    item.Comment = GetText(COMMENT);
    item.UserName = GetText(USERNAME);
    item.Passwd = GetText(PASSWD);
    item.Cookie = GetText(COOKIE);
    // The item may hold block state from an earlier use, so an empty text frees it instead of
    // leaving it.
    const QByteArrayView blocks = Bytes(BLOCKINFO);
    if (blocks.isEmpty())
        item.BlockInfo.Free();
    else
        item.BlockInfo.Assign(blocks.data(), static_cast<uint32_t>(blocks.size()));
}

// The shared texts are passed on without decoding, and the text block is not touched.
void CStoredDownload::ExpandListFields(DOWNLOAD_LIST_FIELDS &fields) const
{
    fields.Size = Size;
    fields.TotalBytesReceived = TotalBytesReceived;
    fields.CreatDate = CreatDate;
    fields.CompleteDate = CompleteDate;
    fields.URLID = URLID;
    fields.CatID = CatID;
    fields.Status = Status;
    fields.StopReason = StopReason;
    fields.Priority = Priority;
    fields.Speed = Speed;
    fields.Elapsed = Elapsed;
    fields.TimeLeft = TimeLeft;
    fields.RetriesUsed = RetriesUsed;
    fields.RetryLimit = RetryLimit;
    fields.CanbeResumed = CanbeResumed;
    fields.IsStreaming = IsStreaming;
    fields.ServerSupportResume = ServerSupportResume;
    fields.FileName = FileName;
    fields.Texts = ListTexts;
}

void CStoredDownload::SetTexts(const TextBytes &texts)
{
    // If this stays 0 no block is allocated, and Bytes then reports each block text as empty.
    size_t nTotal = 0;
    for (uint32_t t = kFirstBlockText; t < TEXT_COUNT; ++t)
        nTotal += static_cast<size_t>(texts[t].size());
    // Built aside first: the views may point into the blocks being replaced.
    CListTexts listTexts(texts[URLORG], texts[URL]);
    std::unique_ptr<char[]> block;
    if (nTotal != 0) {
        // A text block holds a few KiB at most (the file's records are far smaller
        // than 4 GiB), so u32 ends are enough.
        block.reset(new char[kEndsSize + nTotal]);
        char *pBytes = block.get() + kEndsSize;
        uint32_t nEnd = 0;
        for (uint32_t t = kFirstBlockText; t < TEXT_COUNT; ++t) {
            // An empty view may carry a null pointer, which memcpy must not be given even for zero
            // bytes.
            if (!texts[t].isEmpty())
                std::memcpy(pBytes + nEnd, texts[t].data(), static_cast<size_t>(texts[t].size()));
            nEnd += static_cast<uint32_t>(texts[t].size());
            // Stored even for an empty text, which then repeats the previous end.
            std::memcpy(block.get() + (t - kFirstBlockText) * sizeof(uint32_t), &nEnd, sizeof nEnd);
        }
    }
    // Replaced only once everything is built, so a failed allocation leaves the old texts in
    // place.
    ListTexts = std::move(listTexts);
    TextBlock = std::move(block);
}

// The view points into this object's storage and has no terminating zero; a view of a block text
// is dangling once SetTexts replaces the block.
QByteArrayView CStoredDownload::Bytes(Text nText) const
{
    if (nText == URLORG)
        return ListTexts.URLorgBytes();
    if (nText == URL)
        return ListTexts.URLBytes();
    if (TextBlock == nullptr || nText >= TEXT_COUNT)
        return {};
    // Cannot wrap below zero, because URLORG and URL have already returned above.
    const uint32_t nIndex = nText - kFirstBlockText;
    uint32_t nStart = 0;
    uint32_t nEnd = 0;
    // A text starts where the one before it ends, and the first starts at 0. With the ends 3, 3
    // and 8, index 2 starts at 3 and is 5 bytes long.
    if (nIndex > 0)
        std::memcpy(&nStart, TextBlock.get() + (nIndex - 1) * sizeof(uint32_t), sizeof nStart);
    std::memcpy(&nEnd, TextBlock.get() + nIndex * sizeof(uint32_t), sizeof nEnd);
    return QByteArrayView(TextBlock.get() + kEndsSize + nStart, static_cast<qsizetype>(nEnd - nStart));
}
