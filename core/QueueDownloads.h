#pragma once

#include <cstdint>
#include <vector>

class CDownloadService;
class CDownloadStore;
class CSettings;

// The one way the windows queue stored downloads: a task filled from each
// record with the retry settings applied, all handed to the service in one
// call. Ids whose record is gone are skipped. The number queued.
int QueueStoredDownloads(CDownloadStore &store, CDownloadService &service, const CSettings &settings,
                         const std::vector<uint32_t> &ids);
