#pragma once

#include "engine/update/UpdateCheck.h"

#include <QString>
#include <cstdint>
#include <memory>

// Runs one update check on a registry thread and hands its answer to a window
// on the window's own thread. The download window's silent check and the
// update dialog both start it; each decides what an answer or a failure shows.
class CUpdateCheckWorker
{
public:
    // Starts the check with this install's id, the system's description and
    // the download count. The answer is posted to window `nWindowId` as
    // `nMessage`: with an UPDATE_REPLY payload when the server answered,
    // without a payload when the check failed. A window that is gone drops it.
    // The caller keeps `check` to cancel it; a stop of the thread cancels it
    // too. False when no thread could be made (nothing will be posted).
    static bool Start(const std::shared_ptr<CUpdateCheck> &check, const UPDATE_CHECK_SETTINGS &settings,
                      quint32 nDownloads, uint32_t nWindowId, uint32_t nMessage,
                      const QString &strThreadName);
};
