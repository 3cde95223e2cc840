/*
 * Carries out what is asked for selected downloads: starting, priority, category and redownload
 * run on the caller's thread, while open, stop, remove and delete are queued for one worker
 * thread. QueueListOp pairs a request with a copy of the general settings and starts a worker if
 * none runs; the worker takes requests in order, passes them to Run and ends when the queue is
 * empty. Both sides share a Core through shared pointers, with one mutex for queue, worker and
 * host and another for the service and the delete progress sink. Run reports back by posting to
 * the host.
 */
#include "core/list/ListOperations.h"

#include "core/DownloadAdder.h"
#include "core/QueueDownloads.h"
#include "engine/jobs/DownloadService.h"
#include "platform/TraceSink.h"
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
        // An unknown record counts as failed and also clears allResume, so it rules out Start for
        // the whole selection.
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
    // The three blocks run from weakest to strongest, and a later one overwrites the earlier. A
    // completed and a stopped download together offer Start only if both can resume, and no Open;
    // one downloading entry added leaves Stop on and turns Start and Remove off, while Delete
    // stays on.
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

// Selected keeps the order of the rows, while the other picks go from the last row to the first.
// With rows 7 stopped, 8 completed and 9 failed, Selected gives 7, 9 and All gives 9, 7. Scheduled
// downloads are taken by Selected alone, and a row with id 0 is passed over.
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
    // Links in the folders are resolved on both sides, so two spellings of one folder match, while
    // a subfolder does not. canonicalPath is empty for a folder that does not exist, and two empty
    // results must not count as equal.
    const QString folder = QDir(target.absolutePath()).canonicalPath();
    const QString parent = QDir(file.absolutePath()).canonicalPath();
    return !folder.isEmpty() && folder == parent;
}

// What the worker uses. It holds its own share of the store, so the owner may
// stop waiting for it at close; the service, the delete-progress sink and the
// host belong to the windows and the document and are let go at close under
// their lock, so a worker that runs on touches none of them again.
struct CListOperations::Core : IDeleteProgressSink
{
    std::shared_ptr<CDownloadStore> store;
    CSettings *pSettings = nullptr;
    // The interval and the limit hold for one download at a time: with these values WaitForEnd
    // gives a job 30 seconds and looks about four times a second.
    uint32_t nPollMs = 250;
    uint32_t nLimitMs = 30000;

    std::mutex lock;
    std::condition_variable idle;
    // A request with the settings it runs with, read when it was made: the
    // worker never reads the settings, which may be gone when it runs.
    std::deque<std::pair<LIST_OP_REQUEST, GENERAL_OPTIONS>> queue;
    uint32_t dwWorker = 0; // the running worker, 0 when none
    bool bClosing = false;
    IListOpHost *pHost = nullptr;

    // Held for each call into the service or the sink (lock order: `lock`
    // first), so letting go of them waits for one call at most.
    std::mutex useLock;
    CDownloadService *pService = nullptr;
    IDeleteProgressSink *pDeleteSink = nullptr;

    void Run(const LIST_OP_REQUEST &request, const GENERAL_OPTIONS &general);
    void RemoveOne(uint32_t id, bool bDelete, const GENERAL_OPTIONS &general);
    void WaitForEnd(uint32_t id);
    void DeleteFile(const DOWNLOAD_ITEM &item, const QString &path, bool shred);
    IListOpHost *Host()
    {
        std::lock_guard<std::mutex> hold(lock);
        return pHost;
    }
    template <typename F> void WithService(F &&use)
    {
        // The mutex stays held while `use` runs, so `use` must not come back to WithService, LetGo
        // or the sink calls on this thread; a std::mutex cannot be locked twice.
        std::lock_guard<std::mutex> hold(useLock);
        if (pService)
            use(*pService);
    }
    void LetGo()
    {
        std::lock_guard<std::mutex> hold(useLock);
        pService = nullptr;
        pDeleteSink = nullptr;
    }
    void ShowProgressDialog(quint64 fileSize) override
    {
        std::lock_guard<std::mutex> hold(useLock);
        if (pDeleteSink)
            pDeleteSink->ShowProgressDialog(fileSize);
    }
    void CloseProgressDialog() override
    {
        std::lock_guard<std::mutex> hold(useLock);
        if (pDeleteSink)
            pDeleteSink->CloseProgressDialog();
    }
};

namespace {

// How long the owner waits at close for the worker to finish what was asked.
constexpr auto kCloseWait = std::chrono::seconds(10);

quint32 ListOpThreadFunc(void *argument)
{
    // Takes over the heap copy of the shared pointer made by StartWorkerLocked, which keeps the
    // Core alive after its owner is gone.
    const std::unique_ptr<std::shared_ptr<CListOperations::Core>> held(
        static_cast<std::shared_ptr<CListOperations::Core> *>(argument));
    CListOperations::Core &core = **held;
    for (;;) {
        std::pair<LIST_OP_REQUEST, GENERAL_OPTIONS> next;
        {
            // The worker ends only with the queue empty, under the same lock
            // the submitter pushes under: no request is left behind.
            std::lock_guard<std::mutex> hold(core.lock);
            if (core.queue.empty()) {
                core.dwWorker = 0;
                core.idle.notify_all();
                return 1;
            }
            next = std::move(core.queue.front());
            core.queue.pop_front();
        }
        core.Run(next.first, next.second);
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
    while (store->GetItem(id, item) && !IsEndedStatus(item.Status)) {
        {
            std::unique_lock<std::mutex> hold(lock);
            if (bClosing || std::chrono::steady_clock::now() >= deadline)
                return; // the record goes anyway; nothing is left waiting
            // Waiting on `idle` rather than sleeping lets the destructor's notify cut the pause
            // short. The end of a job is not signalled here, so the loop reads the status from the
            // store again after each pause.
            idle.wait_for(hold, std::chrono::milliseconds(nPollMs), [this] { return bClosing; });
        }
    }
}

void CListOperations::Core::DeleteFile(const DOWNLOAD_ITEM &item, const QString &path, bool shred)
{
    if (IsOwnDownloadFile(item, path))
        DeleteDownloadFile(path, shred, this);
}

void CListOperations::Core::RemoveOne(uint32_t id, bool bDelete, const GENERAL_OPTIONS &general)
{
    // The stop comes first and the wait after it, so that the job has ended when its record and
    // file go; past the limit they go regardless.
    WithService([id](CDownloadService &service) { service.StopDownloadingJob(id); });
    WaitForEnd(id);
    DOWNLOAD_ITEM item;
    // Read again after the wait to get the final status and file names, and before DeleteItem,
    // since the file steps below work from this copy.
    const bool known = store->GetItem(id, item) != 0;
    if (IListOpHost *host = Host())
        host->PostCloseStatusWindow(id);
    store->DeleteItem(id);
    if (!known)
        return;
    const bool shred = general.DeleteShredFile != 0;
    // An unfinished download loses its partial file under both Remove and Delete. A finished file
    // goes only under Delete, and then only with DeleteRemovesFile set.
    if (item.Status != STATUS_COMPLETED)
        DeleteFile(item, item.TempFileName, shred);
    else if (bDelete && general.DeleteRemovesFile != 0)
        DeleteFile(item, item.FileName, shred);
}

void CListOperations::Core::Run(const LIST_OP_REQUEST &request, const GENERAL_OPTIONS &general)
{
    switch (request.nKind) {
    case LISTOP_OPEN: {
        DOWNLOAD_ITEM item;
        for (uint32_t id : request.ids) {
            if (store->GetItem(id, item) && item.Status == STATUS_COMPLETED)
                if (IListOpHost *host = Host())
                    host->PostOpenFile(item.FileName);
        }
        break;
    }
    case LISTOP_STOP:
        WithService([&request](CDownloadService &service) { service.StopDownloadingJobs(request.ids); });
        if (IListOpHost *host = Host())
            host->PostReselectRows(request.nFirstRow, request.nLastRow);
        break;
    case LISTOP_REMOVE:
    case LISTOP_DELETE: {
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

// The service may be null, in which case its steps are skipped. The settings are kept by pointer
// and must outlive this object.
CListOperations::CListOperations(std::shared_ptr<CDownloadStore> store, CDownloadService *pService,
                                 CSettings &settings)
    : m_core(std::make_shared<Core>())
{
    m_core->store = std::move(store);
    m_core->pService = pService;
    m_core->pSettings = &settings;
}

CListOperations::~CListOperations()
{
    std::unique_lock<std::mutex> hold(m_core->lock);
    m_core->bClosing = true;
    m_core->pHost = nullptr;
    m_core->idle.notify_all();
    // The worker finishes what was asked (without waiting for jobs now) and
    // ends. A long shred may outlast the wait: the worker then runs on with
    // its own share of the store and no longer reaches the service or the sink.
    if (!m_core->idle.wait_for(hold, kCloseWait, [this] { return m_core->dwWorker == 0; }))
        platform::TraceSink::Write(QStringLiteral("CListOperations::~CListOperations-1\r\n"));
    // LetGo may have to wait for a service or sink call to return, and `lock` is not held through
    // that, as the worker needs it to fetch its next request.
    hold.unlock();
    m_core->LetGo();
}

void CListOperations::SetHost(IListOpHost *pHost)
{
    std::lock_guard<std::mutex> hold(m_core->lock);
    m_core->pHost = pHost;
}

void CListOperations::SetDeleteProgressSink(IDeleteProgressSink *pSink)
{
    std::lock_guard<std::mutex> hold(m_core->useLock);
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
    int queued = 0;
    // Runs on the caller's thread with the service held for the whole batch. Without a service the
    // result is 0.
    m_core->WithService([&](CDownloadService &service) {
        queued = QueueStoredDownloads(*m_core->store, service, *m_core->pSettings, ids);
    });
    return queued;
}

int CListOperations::ResumeStopped()
{
    std::vector<uint32_t> ids;
    m_core->store->GetURLIDsByStatus(STATUS_STOPPED, ids);
    return StartDownloads(ids);
}

bool CListOperations::QueueListOp(LIST_OP_REQUEST request)
{
    if (request.ids.empty())
        return false;
    const GENERAL_OPTIONS general = m_core->pSettings->GetGeneral();
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        m_core->queue.emplace_back(std::move(request), general);
        if (m_core->dwWorker != 0)
            return true; // the running worker takes it next
        if (StartWorkerLocked())
            return true;
        // No worker means the queue held nothing else, since a worker ends only when it is empty,
        // so the back is this very request. It is taken out again so that a later worker does not
        // run it a second time.
        request = std::move(m_core->queue.back().first);
        m_core->queue.pop_back();
    }
    // No thread: work it off here rather than lose it.
    m_core->Run(request, general);
    // True here means the request has already been run, with the caller's thread blocked for it.
    // The lock had to be free by then, since Run takes it again in Host() and WaitForEnd.
    return true;
}

// The caller must hold `lock`. The new thread needs the same lock before it can clear dwWorker, so
// even a fast worker cannot finish before its id is stored here.
bool CListOperations::StartWorkerLocked()
{
    // The thread takes a bare pointer, so the shared pointer is put on the heap; the unique_ptr
    // frees it on the paths where no worker takes it over.
    auto argument = std::make_unique<std::shared_ptr<Core>>(m_core);
    const uint32_t thread = ThreadLib::CreateThread(&ListOpThreadFunc, argument.get());
    if (thread == 0)
        return false;
    m_core->dwWorker = thread;
    if (ThreadLib::ResumeThread(thread)) {
        argument.release(); // the worker owns its share now
        return true;
    }
    // Never resumed, it ends without running its routine: the argument stays
    // ours, and the caller works the request off itself.
    ThreadLib::TerminateThread(thread);
    m_core->dwWorker = 0;
    return false;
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
        if (!m_core->store->GetItem(id, item))
            continue;
        // The store is changed first and the status it returns decides the rest: a queued download
        // also has a job waiting in the service, which must be moved from the old priority to the
        // new one.
        const int32_t status = m_core->store->SetPriority(id, nPriority, old);
        if (status == STATUS_QUEUED)
            m_core->WithService([&](CDownloadService &service) {
                service.ModifyWaitingJobPriority(id, static_cast<uint32_t>(old),
                                                 static_cast<uint32_t>(nPriority));
            });
    }
}

void CListOperations::MoveToCategory(const std::vector<uint32_t> &ids, uint32_t nCatID)
{
    for (uint32_t id : ids)
        m_core->store->SetCategory(id, nCatID);
}

QString CListOperations::FolderToOpen(uint32_t nFirstSelectedID)
{
    DOWNLOAD_ITEM item;
    // An id of 0, an unknown record or a name without a folder falls through to the download
    // folder from the settings.
    if (nFirstSelectedID != 0 && m_core->store->GetItem(nFirstSelectedID, item) && !item.FileName.isEmpty()) {
        QString folder;
        QString name;
        SplitPath(item.FileName, folder, name);
        if (!folder.isEmpty())
            return folder;
    }
    return m_core->pSettings->GetCompletion().DownloadDir;
}

bool CListOperations::Redownload(uint32_t nURLID, DOWNLOAD_ITEM record, uint32_t nStartChoice, bool bEdited,
                                 bool bDeleteOld)
{
    DOWNLOAD_ITEM old;
    if (!m_core->store->GetItem(nURLID, old) || old.Status != STATUS_COMPLETED)
        return false;
    if (bDeleteOld) {
        const GENERAL_OPTIONS general = m_core->pSettings->GetGeneral();
        // The name comes from the stored record, since the one passed in may have been edited to
        // name another file.
        m_core->DeleteFile(old, old.FileName, general.DeleteShredFile != 0);
    }
    record.URLID = nURLID;
    record.StartState = CDownloadAdder::StatusForStartSetting(nStartChoice);
    record.Status = record.StartState;
    if (!m_core->store->ResetForRedownload(nURLID, record, bEdited ? 1 : 0))
        return false;
    // Only choice 1 starts the download now; any other leaves it in the state that
    // StatusForStartSetting gave.
    if (nStartChoice == 1)
        StartDownloads({nURLID});
    return true;
}
