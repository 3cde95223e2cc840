#pragma once

#include "engine/JobTaskInfo.h"

#include <cstdint>

class CDownloadStore;

// Copies a stored download into a task: names, size, URL, login, comment,
// cookie, block state (deep), received bytes, elapsed time, connection count,
// recording limit, priority, stream flag, and length-known from
// "CanbeResumed". 1; 0 with the task untouched when the store has no such id.
// The producer then copies the retry settings (RetryCount, RetryForever).
uint32_t FillTaskFromStore(JOB_TASK_INFO &task, CDownloadStore &store, uint32_t urlID);
