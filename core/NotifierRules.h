#pragma once

#include "core/NotifierSlide.h"
#include "store/DownloadItem.h"
#include "store/Settings.h"

#include <QStringList>
#include <cstdint>

// The notifier's decisions, without windows.

// The sound file for a store notice (kind and value of NOTIFY_RECORD), when its
// switch is on: a new download (insert notice) plays the added sound, whatever
// status it starts in; a new status plays completed, failed, added (not
// started) or started (connecting); empty otherwise.
QString NotifierSoundFor(const SOUNDS_OPTIONS &sounds, uint32_t nKind, int32_t nValue);

// The texts of a completion notice: the file's name and folder, its size, the
// time taken and the average speed (size / elapsed, or the size itself when
// either is 0).
NOTICE_TEXTS CompletionNoticeTexts(const DOWNLOAD_ITEM &item);

// The virus scanner's arguments (after the program itself) for a finished
// file, never through a shell: the settings' parameters are split at blanks
// (double quotes group), the first "%file%" (any case) is replaced by the path
// inside its argument, and without one the path is appended as the last
// argument. The path is always exactly one argument, whatever it holds.
QStringList VirusScanArguments(const QString &strParam, const QString &strPath);

// After a finished download: nothing is running or waiting any more. The
// message to post to the owner (UM_SHUTDOWN_COMPUTER wins over UM_EXIT_APP),
// or 0.
uint32_t AllDoneMessage(size_t nActive, size_t nWaiting, const COMPLETION_OPTIONS &completion);
