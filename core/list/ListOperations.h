#pragma once

#include "store/DownloadItem.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CDownloadService;
class CDownloadStore;
class CSettings;
class IDeleteProgressSink;

// The enable state of the eight command groups that follow the selection.
struct COMMAND_STATES
{
    bool bOpen = false;       // 32877
    bool bCopy = false;       // 32834
    bool bStart = false;      // 195, 32829
    bool bStop = false;       // 196, 32830
    bool bRedownload = false; // 32896
    bool bRemove = false;     // 32898
    bool bDelete = false;     // 32833
    bool bStatus = false;     // 32864, 32889
    bool operator==(const COMMAND_STATES &) const = default;
};

// One selected download as the command rules see it; `bKnown` false for a
// record that cannot be read.
struct SELECTED_DOWNLOAD
{
    bool bKnown = true;
    int32_t nStatus = STATUS_NOT_STARTED;
    bool bServerSupportResume = true;
};

COMMAND_STATES ComputeCommandStates(const std::vector<SELECTED_DOWNLOAD> &selection);

// Which downloads a start takes: the selected ones in statuses 0, 1, 4 and 5
// in row order; for "all" those in 0, 1 and 4 from the last row to the first;
// for "not started" status 4 only, from the last row to the first.
enum class StartPick { Selected, All, NotStarted };
std::vector<uint32_t> PickStartIDs(const std::vector<std::pair<uint32_t, int32_t>> &rows, StartPick pick);

// Kinds of list operations run on the worker.
enum : uint32_t { LISTOP_OPEN = 0, LISTOP_STOP = 1, LISTOP_REMOVE = 3, LISTOP_DELETE = 4 };

struct LIST_OP_REQUEST
{
    uint32_t nKind = LISTOP_STOP;
    int32_t nFirstRow = -1;
    int32_t nLastRow = -1;
    std::vector<uint32_t> ids;
};

// What the list operations' worker asks of the windows; every call may come
// from the worker thread and must only post.
class IListOpHost
{
public:
    virtual ~IListOpHost() = default;
    virtual void PostReselectRows(int32_t nFirst, int32_t nLast) = 0;
    virtual void PostCloseStatusWindow(uint32_t nURLID) = 0;
    virtual void PostOpenFile(const QString &path) = 0;
};

// Whether a path names the download's own file: a plain file (not a link)
// directly inside the folder of the download's target. Deleting is refused
// for anything else, so a damaged or hostile record cannot delete elsewhere.
bool IsOwnDownloadFile(const DOWNLOAD_ITEM &item, const QString &path);

// Starting, stopping, removing, deleting and opening downloads, without
// widgets. Blocking work (stopping jobs and waiting for them, deleting
// files) runs on one worker thread at a time; a request made while it runs
// waits behind it in the queue and is never dropped.
class CListOperations
{
public:
    // The worker shares the store; the service and the settings must outlive
    // this object (the document's do).
    CListOperations(std::shared_ptr<CDownloadStore> store, CDownloadService *pService, CSettings &settings);
    // Waits up to 10 s for the worker to work off what was asked; a worker
    // still running then goes on alone with its share of the store.
    ~CListOperations();
    CListOperations(const CListOperations &) = delete;
    CListOperations &operator=(const CListOperations &) = delete;

    void SetHost(IListOpHost *pHost);
    void SetDeleteProgressSink(IDeleteProgressSink *pSink);
    // The remove/delete wait for a job to end: poll interval and limit.
    void SetStopWait(uint32_t pollMs, uint32_t limitMs);

    // Builds a task for each id and queues them in one call; the number queued.
    int StartDownloads(const std::vector<uint32_t> &ids);
    // Every stopped download of the store, listed or not.
    int ResumeStopped();
    // Queues a request for the worker; false for an empty id list.
    bool QueueListOp(LIST_OP_REQUEST request);
    // Waits until the worker has worked off every request (tests, exit).
    bool WaitIdle(uint32_t limitMs);
    // Priority 0-5 for each id; queued downloads move in the waiting lists.
    void SetPriority(const std::vector<uint32_t> &ids, int32_t nPriority);
    void MoveToCategory(const std::vector<uint32_t> &ids, uint32_t nCatID);
    // The folder to open: the first download's folder, else the download folder.
    QString FolderToOpen(uint32_t nFirstSelectedID);

    // Download again, the part without dialogs: the finished download `id`
    // gets `record` (StartState and Status from the start choice) and, for
    // start choice 1, is queued. The old file is deleted first when
    // `bDeleteOld`. False when the download is not finished.
    bool Redownload(uint32_t nURLID, DOWNLOAD_ITEM record, uint32_t nStartChoice, bool bEdited,
                    bool bDeleteOld);

    struct Core;

private:
    // Starts the worker; caller holds Core::lock. False when none could run.
    bool StartWorkerLocked();

    std::shared_ptr<Core> m_core;
};
