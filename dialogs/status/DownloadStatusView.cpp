/*
 * Turns a download record into the texts, bar action and button states of the status window,
 * without touching a widget. BuildDownloadStatusView() works out the percentage first, because
 * both the caption and SetBar() use it. SetBar() and SetButtons() then fill in the choices that
 * depend on the status, starting from the view's defaults.
 */
#include "dialogs/status/DownloadStatusView.h"

#include "util/CheckedFormat.h"
#include "util/LanguageText.h"
#include "util/PathNames.h"
#include "util/TextFormat.h"

#include <algorithm>
#include <utility>

namespace {

constexpr unsigned int kCaptionRunning = 210;   // "%d%% - "
constexpr unsigned int kCaptionCompleted = 211; // "Completed - "
constexpr unsigned int kBarConnecting = 212;
constexpr unsigned int kBarStream = 249;
constexpr unsigned int kBarQueued = 255;
constexpr unsigned int kBarFailed = 256;
constexpr unsigned int kBarNotStarted = 258;
constexpr unsigned int kBarNoResume = 279;
constexpr int kModeGrey = 2;
constexpr int kModeSkin = 3;

void SetBar(DOWNLOAD_STATUS_VIEW &view, const DOWNLOAD_ITEM &item)
{
    // Full percentage is tested before the status, so it wins over the framed texts below. A
    // stream with size 0 and 5000 bytes received counts as 100 percent; if it cannot be resumed,
    // it shows the stream text even while its status is downloading.
    if (view.nPercent == 100) {
        if (item.CanbeResumed) {
            view.nBar = DOWNLOAD_STATUS_VIEW::BarPercent;
            view.nBarMode = kModeSkin;
        } else {
            view.nBar = DOWNLOAD_STATUS_VIEW::BarFramedText;
            view.nBarTextID = item.IsStreaming ? kBarStream : kBarNoResume;
        }
        return;
    }
    // The statuses that show a text in a frame instead of a bar.
    constexpr std::pair<int32_t, unsigned int> kFramedTexts[] = {{STATUS_FAILED, kBarFailed},
                                                                 {STATUS_CONNECTING, kBarConnecting},
                                                                 {STATUS_QUEUED, kBarQueued},
                                                                 {STATUS_NOT_STARTED, kBarNotStarted}};
    for (const auto &[status, textID] : kFramedTexts) {
        if (item.Status == status) {
            view.nBar = DOWNLOAD_STATUS_VIEW::BarFramedText;
            view.nBarTextID = textID;
            return;
        }
    }
    switch (item.Status) {
    case STATUS_STOPPED:
        view.nBar = DOWNLOAD_STATUS_VIEW::BarPercent;
        view.nBarMode = kModeGrey;
        break;
    case STATUS_DOWNLOADING:
        view.nBar = DOWNLOAD_STATUS_VIEW::BarPercent;
        view.nBarMode = kModeSkin;
        break;
    // A completed record below 100 percent lands here, as it has neither a framed text nor a case
    // above.
    default:
        view.nBar = DOWNLOAD_STATUS_VIEW::BarUnchanged;
        break;
    }
}

// Sets exactly one flag and clears none, so it relies on a fresh view with all three false.
void SetButtons(DOWNLOAD_STATUS_VIEW &view, int32_t nStatus)
{
    switch (nStatus) {
    case STATUS_COMPLETED:
        view.bOpenEnabled = true;
        break;
    case STATUS_QUEUED:
    case STATUS_CONNECTING:
    case STATUS_DOWNLOADING:
        view.bStopEnabled = true;
        break;
    // Stopped, failed and not started downloads come here, as does a status without a case above.
    default:
        view.bResumeEnabled = true;
        break;
    }
}

} // namespace

int DownloadStatusPercent(int64_t nReceived, int64_t nSize)
{
    // Nothing received is 0 percent whatever the size, and a negative count is treated the same.
    if (nReceived <= 0)
        return 0;
    const int64_t size = std::max<int64_t>(nSize, 1);
    // received can be far above a wrong size: compare before multiplying.
    if (nReceived >= size)
        return 100;
    // The floating-point product avoids the overflow that a large count times 100 would cause in
    // 64-bit integers. The cast truncates: 999 of 1000 gives 99.
    return static_cast<int>(static_cast<long double>(nReceived) * 100 / size);
}

DOWNLOAD_STATUS_VIEW BuildDownloadStatusView(const DOWNLOAD_ITEM &item)
{
    DOWNLOAD_STATUS_VIEW view;
    view.nPercent = DownloadStatusPercent(item.TotalBytesReceived, item.Size);
    view.strPath = item.FileName;
    SplitPath(item.FileName, view.strFolder, view.strName);
    view.strBytes = FormatByteSize(item.TotalBytesReceived, false) + QStringLiteral(" / ")
        + FormatByteSize(item.Size, false);
    view.strStatus = GetStatusText(item.Status, item.StopReason);
    // Capped before the cast to a signed type: 4294967295 becomes 2147483647 instead of -1.
    view.strTimeLeft = FormatDuration(static_cast<qint32>(std::min<uint32_t>(item.TimeLeft, INT32_MAX)));
    const bool running = item.Status == STATUS_CONNECTING || item.Status == STATUS_DOWNLOADING;
    view.strSpeed = running && item.Speed != 0 ? FormatByteSize(item.Speed, true) : QStringLiteral("-");
    // For 420 of 1000 bytes of a.zip the running caption is "42% - a.zip"; every status but
    // completed uses this form.
    view.strCaption =
        (item.Status == STATUS_COMPLETED ? FormatLanguageString(kCaptionCompleted, {})
                                         : FormatLanguageString(kCaptionRunning, {view.nPercent}))
        + view.strName;
    SetBar(view, item);
    SetButtons(view, item.Status);
    return view;
}

bool ShouldCloseStatusOnCompletion(int32_t nStatusNow, int32_t nStatusAtOpen, bool bCloseOnCompletion)
{
    return nStatusNow == STATUS_COMPLETED && nStatusAtOpen != STATUS_COMPLETED && bCloseOnCompletion;
}
