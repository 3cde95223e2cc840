#include "core/list/ListOperations.h"

#include "core/QueueDownloads.h"
#include "engine/jobs/DownloadService.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "util/DeleteDownloadFile.h"
#include "util/PathNames.h"
#include "util/ThreadLib.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/stat.h>

COMMAND_STATES ComputeCommandStates(const std::vector<SELECTED_DOWNLOAD> &selection)
{
    COMMAND_STATES states;
    if (selection.empty())
        return states;
    bool anyFinished = false;
    bool anyInactive = false;
    bool anyActive = false;
    bool allResume = true;
    for (const SELECTED_DOWNLOAD &d : selection) {
        const int32_t s = d.bKnown ? d.nStatus : STATUS_FAILED;
        if (!d.bKnown || s == STATUS_FAILED || s == STATUS_STOPPED || s == STATUS_NOT_STARTED
            || s == STATUS_SCHEDULED)
            anyInactive = true;
        else if (s == STATUS_COMPLETED)
            anyFinished = true;
        else if (s == STATUS_QUEUED || s == STATUS_CONNECTING || s == STATUS_DOWNLOADING)
            anyActive = true;
        else
            anyInactive = true;
        if (!d.bKnown || !d.bServerSupportResume)
            allResume = false;
    }
    states.bCopy = states.bDelete = states.bStatus = true;
    if (anyFinished) {
        states.bOpen = true;
        states.bStart = false;
        states.bStop = false;
        states.bRedownload = selection.size() == 1;
        states.bRemove = true;
    }
    if (anyInactive) {
        states.bOpen = false;
        states.bStart = allResume;
        states.bStop = false;
        states.bRedownload = false;
        states.bRemove = true;
    }
    if (anyActive) {
        states.bOpen = false;
        states.bStart = false;
        states.bStop = true;
        states.bRedownload = false;
        states.bRemove = false;
    }
    return states;
}

std::vector<uint32_t> PickStartIDs(const std::vector<std::pair<uint32_t, int32_t>> &rows, StartPick pick)
{
    std::vector<uint32_t> ids;
    auto takes = [pick](int32_t s) {
        switch (pick) {
        case StartPick::Selected:
            return s == STATUS_FAILED || s == STATUS_STOPPED || s == STATUS_NOT_STARTED
                || s == STATUS_SCHEDULED;
        case StartPick::All:
            return s == STATUS_FAILED || s == STATUS_STOPPED || s == STATUS_NOT_STARTED;
        case StartPick::NotStarted:
            return s == STATUS_NOT_STARTED;
        }
        return false;
    };
    if (pick == StartPick::Selected) {
        for (const auto &row : rows) {
            if (row.first != 0 && takes(row.second))
                ids.push_back(row.first);
        }
    } else {
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (it->first != 0 && takes(it->second))
                ids.push_back(it->first);
        }
    }
    return ids;
}

bool IsOwnDownloadFile(const DOWNLOAD_ITEM &item, const QString &path)
{
    if (path.isEmpty() || item.FileName.isEmpty())
        return false;
    const QFileInfo target(item.FileName);
    const QFileInfo file(path);
    if (!target.isAbsolute() || !file.isAbsolute())
        return false;
    // The name itself must not lead elsewhere: no "..", no link.
    if (file.fileName() == QLatin1String(".") || file.fileName() == QLatin1String("..")
        || path.contains(QLatin1String("/../")) || path.endsWith(QLatin1String("/..")))
        return false;
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const QString folder = QDir(target.absolutePath()).canonicalPath();
    const QString parent = QDir(file.absolutePath()).canonicalPath();
    return !folder.isEmpty() && folder == parent;
}

struct CListOperations::Core
{
    CDownloadStore *pStore = nullptr;
    CDownloadService *pService = nullptr;
    CSettings *pSettings = nullptr;
    IListOpHost *pHost = nullptr;
    IDeleteProgressSink *pDeleteSink = nullptr;
    uint32_t nPollMs = 250;
    uint32_t nLimitMs = 30000;

    std::mutex lock;
    std::condition_variable idle;
    std::deque<LIST_OP_REQUEST> queue;
    uint32_t dwWorker = 0; // the running worker, 0 when none
    bool bClosing = false;

    void Run(const LIST_OP_REQUEST &request);
    void RemoveOne(uint32_t id, bool bDelete, const GENERAL_OPTIONS &general);
    void WaitForEnd(uint32_t id);
    void DeleteFile(const DOWNLOAD_ITEM &item, const QString &path, bool shred);
    IListOpHost *Host()
    {
        std::lock_guard<std::mutex> hold(lock);
        return pHost;
    }
};

namespace {

struct WorkerArgs
{
    std::shared_ptr<CListOperations::Core> core;
};

quint32 ListOpThreadFunc(void *argument)
{
    std::unique_ptr<WorkerArgs> args(static_cast<WorkerArgs *>(argument));
    CListOperations::Core &core = *args->core;
    for (;;) {
        LIST_OP_REQUEST request;
        {
            // The worker ends only with the queue empty, under the same lock
            // the submitter pushes under: no request is left behind.
            std::lock_guard<std::mutex> hold(core.lock);
            if (core.queue.empty()) {
                core.dwWorker = 0;
                core.idle.notify_all();
                return 1;
            }
            request = std::move(core.queue.front());
            core.queue.pop_front();
        }
        core.Run(request);
    }
}

bool IsEndedStatus(int32_t s)
{
    return s == STATUS_FAILED || s == STATUS_STOPPED || s == STATUS_COMPLETED || s == STATUS_NOT_STARTED
        || s == STATUS_SCHEDULED;
}

} // namespace

void CListOperations::Core::WaitForEnd(uint32_t id)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nLimitMs);
    DOWNLOAD_ITEM item;
    while (pStore->GetItem(id, item) && !IsEndedStatus(item.Status)) {
        {
            std::unique_lock<std::mutex> hold(lock);
            if (bClosing || std::chrono::steady_clock::now() >= deadline)
                return; // the record goes anyway; nothing is left waiting
            idle.wait_for(hold, std::chrono::milliseconds(nPollMs), [this] { return bClosing; });
        }
    }
}

void CListOperations::Core::DeleteFile(const DOWNLOAD_ITEM &item, const QString &path, bool shred)
{
    if (IsOwnDownloadFile(item, path))
        DeleteDownloadFile(path, shred, pDeleteSink);
}

void CListOperations::Core::RemoveOne(uint32_t id, bool bDelete, const GENERAL_OPTIONS &general)
{
    if (pService)
        pService->StopDownloadingJob(id);
    WaitForEnd(id);
    DOWNLOAD_ITEM item;
    const bool known = pStore->GetItem(id, item) != 0;
    if (IListOpHost *host = Host())
        host->PostCloseStatusWindow(id);
    pStore->DeleteItem(id);
    if (!known)
        return;
    const bool shred = general.DeleteShredFile != 0;
    if (item.Status != STATUS_COMPLETED)
        DeleteFile(item, item.TempFileName, shred);
    else if (bDelete && general.DeleteRemovesFile != 0)
        DeleteFile(item, item.FileName, shred);
}

void CListOperations::Core::Run(const LIST_OP_REQUEST &request)
{
    switch (request.nKind) {
    case LISTOP_OPEN: {
        DOWNLOAD_ITEM item;
        for (uint32_t id : request.ids) {
            if (pStore->GetItem(id, item) && item.Status == STATUS_COMPLETED)
                if (IListOpHost *host = Host())
                    host->PostOpenFile(item.FileName);
        }
        break;
    }
    case LISTOP_STOP:
        if (pService)
            pService->StopDownloadingJobs(request.ids);
        if (IListOpHost *host = Host())
            host->PostReselectRows(request.nFirstRow, request.nLastRow);
        break;
    case LISTOP_REMOVE:
    case LISTOP_DELETE: {
        const GENERAL_OPTIONS general = pSettings->GetGeneral();
        for (uint32_t id : request.ids) {
            if (id != 0)
                RemoveOne(id, request.nKind == LISTOP_DELETE, general);
        }
        // Once for the whole request: the row after the removed ones.
        if (IListOpHost *host = Host())
            host->PostReselectRows(request.nLastRow, request.nLastRow);
        break;
    }
    default:
        break;
    }
}

CListOperations::CListOperations(CDownloadStore &store, CDownloadService *pService, CSettings &settings)
    : m_core(std::make_shared<Core>())
{
    m_core->pStore = &store;
    m_core->pService = pService;
    m_core->pSettings = &settings;
}

CListOperations::~CListOperations()
{
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        m_core->bClosing = true;
        m_core->pHost = nullptr;
        m_core->idle.notify_all();
    }
    // The worker finishes what was asked (without waiting for jobs now) and
    // ends; the store and service it uses belong to the document, which
    // outlives the list.
    std::unique_lock<std::mutex> hold(m_core->lock);
    m_core->idle.wait(hold, [this] { return m_core->dwWorker == 0; });
}

void CListOperations::SetHost(IListOpHost *pHost)
{
    std::lock_guard<std::mutex> hold(m_core->lock);
    m_core->pHost = pHost;
}

void CListOperations::SetDeleteProgressSink(IDeleteProgressSink *pSink)
{
    std::lock_guard<std::mutex> hold(m_core->lock);
    m_core->pDeleteSink = pSink;
}

void CListOperations::SetStopWait(uint32_t pollMs, uint32_t limitMs)
{
    std::lock_guard<std::mutex> hold(m_core->lock);
    m_core->nPollMs = pollMs;
    m_core->nLimitMs = limitMs;
}

int CListOperations::StartDownloads(const std::vector<uint32_t> &ids)
{
    if (!m_core->pService)
        return 0;
    return QueueStoredDownloads(*m_core->pStore, *m_core->pService, *m_core->pSettings, ids);
}

int CListOperations::ResumeStopped()
{
    std::vector<uint32_t> ids;
    m_core->pStore->GetURLIDsByStatus(STATUS_STOPPED, ids);
    return StartDownloads(ids);
}

bool CListOperations::QueueListOp(LIST_OP_REQUEST request)
{
    if (request.ids.empty())
        return false;
    std::lock_guard<std::mutex> hold(m_core->lock);
    m_core->queue.push_back(std::move(request));
    if (m_core->dwWorker != 0)
        return true; // the running worker takes it next
    auto *args = new WorkerArgs {m_core};
    const uint32_t thread = ThreadLib::CreateThread(&ListOpThreadFunc, args);
    if (thread == 0) {
        delete args;
        // No thread: work it off here rather than lose it.
        LIST_OP_REQUEST now = std::move(m_core->queue.back());
        m_core->queue.pop_back();
        m_core->lock.unlock();
        m_core->Run(now);
        m_core->lock.lock();
        return true;
    }
    m_core->dwWorker = thread;
    if (!ThreadLib::ResumeThread(thread)) {
        m_core->dwWorker = 0;
        delete args;
    }
    return true;
}

bool CListOperations::WaitIdle(uint32_t limitMs)
{
    std::unique_lock<std::mutex> hold(m_core->lock);
    return m_core->idle.wait_for(hold, std::chrono::milliseconds(limitMs),
                                 [this] { return m_core->dwWorker == 0 && m_core->queue.empty(); });
}

void CListOperations::SetPriority(const std::vector<uint32_t> &ids, int32_t nPriority)
{
    for (uint32_t id : ids) {
        int32_t old = 5;
        DOWNLOAD_ITEM item;
        if (!m_core->pStore->GetItem(id, item))
            continue;
        const int32_t status = m_core->pStore->SetPriority(id, nPriority, old);
        if (status == STATUS_QUEUED && m_core->pService)
            m_core->pService->ModifyWaitingJobPriority(id, static_cast<uint32_t>(old),
                                                       static_cast<uint32_t>(nPriority));
    }
}

void CListOperations::MoveToCategory(const std::vector<uint32_t> &ids, uint32_t nCatID)
{
    for (uint32_t id : ids)
        m_core->pStore->SetCategory(id, nCatID);
}

QString CListOperations::FolderToOpen(uint32_t nFirstSelectedID)
{
    DOWNLOAD_ITEM item;
    if (nFirstSelectedID != 0 && m_core->pStore->GetItem(nFirstSelectedID, item)
        && !item.FileName.isEmpty()) {
        QString folder;
        QString name;
        SplitPath(item.FileName, folder, name);
        if (!folder.isEmpty())
            return folder;
    }
    return m_core->pSettings->GetCompletion().DownloadDir;
}

int32_t CListOperations::StatusForStartChoice(uint32_t nStartChoice)
{
    switch (nStartChoice) {
    case 1:
        return STATUS_QUEUED;
    case 3:
        return STATUS_SCHEDULED;
    default:
        return STATUS_NOT_STARTED;
    }
}

bool CListOperations::Redownload(uint32_t nURLID, DOWNLOAD_ITEM record, uint32_t nStartChoice, bool bEdited,
                                 bool bDeleteOld)
{
    DOWNLOAD_ITEM old;
    if (!m_core->pStore->GetItem(nURLID, old) || old.Status != STATUS_COMPLETED)
        return false;
    if (bDeleteOld) {
        const GENERAL_OPTIONS general = m_core->pSettings->GetGeneral();
        m_core->DeleteFile(old, old.FileName, general.DeleteShredFile != 0);
    }
    record.URLID = nURLID;
    record.StartState = StatusForStartChoice(nStartChoice);
    record.Status = record.StartState;
    if (!m_core->pStore->ResetForRedownload(nURLID, record, bEdited ? 1 : 0))
        return false;
    if (nStartChoice == 1)
        StartDownloads({nURLID});
    return true;
}
