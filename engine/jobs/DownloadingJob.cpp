#include "engine/jobs/DownloadingJob.h"

#include "engine/jobs/JobTimer.h"
#include "engine/jobs/NetTask.h"
#include "engine/net/FTP.h"
#include "engine/net/HTTP.h"
#include "engine/net/HTTPS.h"
#include "engine/net/ProxySettings.h"
#include "platform/TraceSink.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "util/FileRoutines.h"
#include "util/PathNames.h"
#include "util/ThreadLib.h"
#include "util/URLNames.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sys/statvfs.h>
#include <vector>

using platform::TraceSink;

namespace {

// The file system has no room left for the file (or the user's quota is used up).
bool IsNoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

CDownloadingJob::CDownloadingJob(uint32_t urlID, uint32_t priority, JOB_TASK_INFO *task,
                                 const Services &services, EndNotice onEnd, std::weak_ptr<IJobHost> host)
    : m_dwURLID(urlID)
    , m_dwPriority(priority)
    , m_pTask(task ? task : new JOB_TASK_INFO)
    , m_services(services)
    , m_host(std::move(host))
    , m_onEnd(std::move(onEnd))
{
    m_connections.reserve(17);
}

CDownloadingJob::~CDownloadingJob()
{
    if (m_dwTimerID != 0)
        CJobTimer::Instance().KillTimer(m_dwTimerID);
    m_writer.Close();
    delete m_pTask;
}

uint32_t CDownloadingJob::LaunchConnection(NET_TASK *connection)
{
    const uint32_t id = ThreadLib::CreateThreadEx(&CDownloadingJob::NetTaskThreadFunc, connection, kStackKiB);
    if (id == 0)
        return 0;
    connection->m_threadID = id;
    ThreadLib::SetThreadName(id, QStringLiteral("CDownloadingJobNetTaskThread"));
    if (ThreadLib::ResumeThread(id) != 1) {
        ThreadLib::TerminateThread(id); // never resumed: ends without running
        return 0;
    }
    return id;
}

NET_TASK *CDownloadingJob::StartConnectionLocked(bool first)
{
    auto *connection = new NET_TASK(shared_from_this(), first);
    // The new thread needs the job lock for everything it does with the
    // table, so it finds itself entered there before it acts.
    const uint32_t id = LaunchConnection(connection);
    if (id == 0) {
        delete connection;
        return nullptr;
    }
    m_connections.insert(id, connection);
    return connection;
}

int CDownloadingJob::Start()
{
    Hold hold(m_lock);
    m_dwElapsed = m_pTask->m_dwElapsed;
    if (m_bEnded)
        return 0;
    if (m_dwTimerID == 0) {
        std::weak_ptr<CDownloadingJob> weak = weak_from_this();
        m_dwTimerID = CJobTimer::Instance().SetTimer(m_dwTimerPeriod, m_dwURLID, [weak](uint32_t) {
            if (auto job = weak.lock())
                job->OnTimer();
        });
    }
    if (StartConnectionLocked(true) == nullptr) {
        // The timer's first tick is a period away; it cannot be running now.
        if (m_dwTimerID != 0)
            CJobTimer::Instance().KillTimer(m_dwTimerID);
        m_dwTimerID = 0;
        return 0;
    }
    return 1;
}

void CDownloadingJob::OnTimer()
{
    {
        Hold hold(m_lock);
        if (m_bEnded)
            return; // a late tick
        // A stop that came just before a connection began to open was undone
        // by that open; closing again keeps a stop from waiting out a time-out.
        for (NET_TASK *connection : std::as_const(m_connections))
            if (connection->IsCancelled())
                connection->CloseProtocol();
        // A stopping job has no figures to report, and the service that
        // stopped it may be shutting down.
        if (m_bStopping)
            return;
    }
    uint32_t stop = 0;
    if (std::shared_ptr<IJobHost> host = m_host.lock()) {
        host->OnJobTick(*this, stop);
        if (stop)
            host->StopJob(*this);
    } else {
        UpdateStatistics(stop);
        if (stop)
            Stop(false);
    }
}

void CDownloadingJob::StopAllLocked()
{
    for (NET_TASK *connection : std::as_const(m_connections))
        connection->Stop();
}

void CDownloadingJob::Stop(bool requeue)
{
    Hold hold(m_lock);
    if (m_bStopping || m_bEnded)
        return;
    m_bStopping = true;
    m_bRequeue = requeue;
    // A download whose blocks are all done finishes on its own.
    if (!m_allocator.IsComplete())
        StopAllLocked();
}

void CDownloadingJob::FailDownload(uint32_t reason)
{
    Hold hold(m_lock);
    if (!m_bFailed) {
        m_bFailed = true;
        m_dwFailReason = reason;
    }
    m_bStopping = true;
    m_bRequeue = false;
    StopAllLocked();
}

bool CDownloadingJob::IsStopping() const
{
    Hold hold(m_lock);
    return m_bStopping || m_bEnded;
}

bool CDownloadingJob::WantsRequeue() const
{
    Hold hold(m_lock);
    return m_bRequeue && !m_bCompleted && !m_bFailed;
}

uint32_t CDownloadingJob::GetConnectionCount() const
{
    Hold hold(m_lock);
    return uint32_t(m_connections.size());
}

uint32_t CDownloadingJob::CountConnections(uint32_t state) const
{
    Hold hold(m_lock);
    return CountStateLocked(state);
}

uint32_t CDownloadingJob::CountStateLocked(uint32_t state) const
{
    uint32_t count = 0;
    for (const NET_TASK *connection : m_connections)
        count += connection->GetState() == state ? 1 : 0;
    return count;
}

JOB_TASK_INFO *CDownloadingJob::TakeTask()
{
    Hold hold(m_lock);
    JOB_TASK_INFO *task = m_pTask;
    m_pTask = nullptr;
    return task;
}

int CDownloadingJob::StopThread(uint32_t threadID)
{
    NET_TASK *connection = m_connections.value(threadID, nullptr);
    if (connection == nullptr) {
        TraceSink::WriteF("CDownloadingJob::StopThread-1\r\n");
        return 0;
    }
    connection->SetState(NET_TASK_STOPPING);
    connection->Stop();
    return 1;
}

int CDownloadingJob::AddNetTask(uint32_t threadID)
{
    Hold hold(m_lock);
    if (m_bStopping || m_bEnded)
        return 0;
    NET_TASK *connection = m_connections.value(threadID, nullptr);
    if (connection == nullptr || !connection->SetState(NET_TASK_RUNNING))
        return 0;
    if (m_pTask->m_dwLengthKnown && !m_pTask->m_dwIsStreaming) {
        const uint32_t live = uint32_t(m_connections.size()) - CountStateLocked(NET_TASK_STOPPING);
        if (live < m_pTask->m_dwSplitDownloadNum)
            StartConnectionLocked(false);
    }
    return 1;
}

void CDownloadingJob::SetSplitCount(uint32_t connections)
{
    Hold hold(m_lock);
    if (m_bStopping || m_bEnded || connections == 0 || m_pTask == nullptr)
        return;
    const uint32_t current = m_pTask->m_dwSplitDownloadNum;
    if (connections == current)
        return;
    const bool blockMode = m_pTask->m_dwLengthKnown && !m_pTask->m_dwIsStreaming;
    if (blockMode && connections > current) {
        m_pTask->m_dwSplitDownloadNum = connections;
        // A connection still on its way adds the next one itself once it is
        // open; a server without ranges keeps its single connection.
        if (CountStateLocked(NET_TASK_NEW) == 0 && m_pTask->m_dwServerSupportResume)
            StartConnectionLocked(false);
        return;
    }
    m_pTask->m_dwSplitDownloadNum = connections;
    // The surplus goes in the order: not yet connected, reconnecting, running;
    // within a state the newest first.
    std::vector<NET_TASK *> order;
    for (uint32_t state : {NET_TASK_NEW, NET_TASK_RECONNECTING, NET_TASK_RUNNING}) {
        std::vector<NET_TASK *> group;
        for (NET_TASK *connection : std::as_const(m_connections))
            if (connection->GetState() == state)
                group.push_back(connection);
        std::sort(group.begin(), group.end(),
                  [](const NET_TASK *a, const NET_TASK *b) { return a->m_threadID > b->m_threadID; });
        order.insert(order.end(), group.begin(), group.end());
    }
    for (size_t live = order.size(), i = 0; live > connections && i < order.size(); --live, ++i)
        StopThread(order[i]->m_threadID);
}

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void CDownloadingJob::SaveStateWhenDue()
{
    if (SteadyMs() < m_nextSaveMs.load(std::memory_order_relaxed) || m_bSaving.exchange(true))
        return;
    SaveState();
    m_nextSaveMs = SteadyMs() + m_dwSaveIntervalMs;
    m_bSaving = false;
}

void CDownloadingJob::SaveState()
{
    if (m_services.pStore == nullptr || m_allocator.IsComplete())
        return;
    // The map is read first: every cell it counts was written before, so the
    // sync that follows has put it on the disk before the record claims it,
    // and a power cut cannot leave a claim without its bytes.
    CByteBuffer blockInfo;
    JOB_PROGRESS progress = GetProgress();
    if (m_allocator.SaveBlockInfo(blockInfo, &progress.nReceived) != 1 || !m_writer.Sync()) {
        TraceSink::WriteF("CDownloadingJob::SaveState-not saved\r\n");
        return;
    }
    m_services.pStore->SaveResumeState(m_dwURLID, blockInfo, progress);
}

uint64_t CDownloadingJob::GetSize() const
{
    Hold hold(m_lock);
    return m_ullSize;
}

JOB_PROGRESS CDownloadingJob::GetProgress() const
{
    Hold hold(m_lock);
    JOB_PROGRESS progress;
    progress.nReceived = m_ullReceived;
    progress.nSpeed = m_dwSpeed;
    progress.nElapsed = m_dwElapsed;
    progress.nSecondsLeft = m_dwTimeLeft;
    progress.nRetriesUsed = m_dwRetriesUsed;
    if (m_pTask != nullptr)
        progress.nRetryLimit = m_pTask->m_dwRetryForever ? 0 : m_pTask->m_dwRetryCount;
    return progress;
}

void CDownloadingJob::UpdateStatistics(uint32_t &stop)
{
    stop = 0;
    {
        Hold hold(m_lock);
        if (m_bStopping || m_bEnded || m_pTask == nullptr)
            return;
        ++m_dwElapsed;
        m_dwSamples[2] = m_dwSamples[1];
        m_dwSamples[1] = m_dwSamples[0];
        m_dwSamples[0] = m_dwBytesThisSecond;
        m_dwSpeed = uint32_t((uint64_t(m_dwSamples[0]) + m_dwSamples[1] + m_dwSamples[2]) / 3);
        m_dwBytesThisSecond = 0;
        // At speed 0 the last estimate stays.
        if (m_dwSpeed != 0 && m_ullReceived != 0) {
            if (m_ullSize != 0 && m_ullSize > m_ullReceived) {
                const unsigned __int128 left =
                    (unsigned __int128)(m_ullSize - m_ullReceived) * m_dwElapsed / m_ullReceived;
                m_dwTimeLeft = left > UINT32_MAX ? UINT32_MAX : uint32_t(left);
            } else {
                m_dwTimeLeft = 0;
            }
        }
        const uint32_t minutes = m_pTask->m_dwExpectedRecordingMinutes;
        if (!m_pTask->m_dwLengthKnown && m_pTask->m_dwIsStreaming && minutes != 0
            && uint64_t(m_dwElapsed) >= uint64_t(minutes) * 60)
            stop = 1;
    }
    const JOB_PROGRESS progress = GetProgress();
    if (m_services.pStore != nullptr)
        m_services.pStore->UpdateProgress(m_dwURLID, progress);
}

bool CDownloadingJob::AddReceivedBytes(uint64_t offset, const void *data, uint32_t length)
{
    if (length == 0)
        return true;
    // Counted only once they are on disk: a full disk must never pass for data.
    int error = 0;
    if (m_writer.Write(offset, data, length, &error) != length) {
        TraceSink::WriteF("CDownloadingJob::AddReceivedBytes-write failed at %llu (%d)\r\n",
                          static_cast<unsigned long long>(offset), error);
        FailDownload(IsNoRoom(error) ? STOP_REASON_DISK_FULL : STOP_REASON_NONE);
        return false;
    }
    Hold hold(m_lock);
    m_ullReceived += length;
    m_dwBytesThisSecond += length;
    m_dwRetriesUsed = 0; // progress: the failures so far were not in a row
    return true;
}

uint32_t CDownloadingJob::ProtocolKindOf(const QString &url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    const QString scheme = colon < 0 ? QString() : url.left(colon);
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        return PROTOCOL_KIND_HTTP;
    if (scheme.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0)
        return PROTOCOL_KIND_FTP;
    if (scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return PROTOCOL_KIND_HTTPS;
    return PROTOCOL_KIND_UNKNOWN;
}

uint32_t CDownloadingJob::GetProtocolKind()
{
    const uint32_t kind = m_dwProtocolKind.load();
    if (kind != PROTOCOL_KIND_UNKNOWN)
        return kind;
    const uint32_t fromURL = m_pTask ? ProtocolKindOf(m_pTask->m_strURL) : uint32_t(PROTOCOL_KIND_UNKNOWN);
    m_dwProtocolKind = fromURL;
    return fromURL;
}

int CDownloadingJob::CreateProtocol(NET_TASK *connection)
{
    CGenericProtocol *protocol = nullptr;
    switch (GetProtocolKind()) {
    case PROTOCOL_KIND_HTTP: {
        auto *http = new CHTTP;
        if (m_services.pSettings != nullptr)
            http->SetUserAgent(m_services.pSettings->GetConnection().UserAgentString);
        protocol = http;
        break;
    }
    case PROTOCOL_KIND_FTP:
        protocol = new CFTP;
        break;
    case PROTOCOL_KIND_HTTPS:
        protocol = new CHTTPS;
        break;
    default:
        return 0;
    }
    return connection->SetProtocol(protocol);
}

void CDownloadingJob::BuildProxySettings(PROXY_SETTINGS &proxy) const
{
    proxy = m_services.pSettings ? ProxySettingsFrom(m_services.pSettings->GetProxy()) : PROXY_SETTINGS();
}

uint64_t CDownloadingJob::FreeSpaceFor(const QString &path) const
{
    struct statvfs info
    {
    };
    const QByteArray folder = QFile::encodeName(GetDirectoryPart(path));
    if (folder.isEmpty() || statvfs(folder.constData(), &info) != 0)
        return UINT64_MAX; // unknown: the writes will tell
    return uint64_t(info.f_bavail) * info.f_frsize;
}

int CDownloadingJob::PrepareFile(uint32_t bNew, uint32_t lengthKnown, uint32_t stream, uint32_t cellSize,
                                 uint32_t cellsPerBlock)
{
    JOB_TASK_INFO &task = *m_pTask;
    if (task.m_strFileName.isEmpty() && m_services.pSettings != nullptr) {
        // No target given: the URL's name in the download folder.
        QString name;
        GetFileNameFromURL(task.m_strURL, name);
        MakeValidFileName(name);
        JoinPath(task.m_strFileName, m_services.pSettings->GetCompletion().DownloadDir, name);
    }
    if (!task.m_strFileName.startsWith(QLatin1Char('/'))) {
        // Never a file relative to wherever the program happens to run.
        TraceSink::WriteF("CDownloadingJob::PrepareFile-no folder for the file\r\n");
        return 0;
    }
    bool chose = false;
    if (task.m_strTempFileName.isEmpty()) {
        QString fileName, tempName;
        CreateDirectoryPath(GetDirectoryPart(task.m_strFileName));
        MakeUniqueDownloadNames(task.m_strFileName, fileName, tempName);
        task.m_strFileName = fileName;
        task.m_strTempFileName = tempName;
        chose = true;
    }
    const QString &temp = task.m_strTempFileName;
    const uint64_t size = lengthKnown ? task.m_ullSize : 0;
    const bool blockMode = lengthKnown && !stream;
    const bool resuming = lengthKnown && !bNew && !stream && FileExists(temp);
    // Sizes come from the server: refuse what the block map cannot number or
    // the disk cannot hold, before anything is built for them.
    const uint64_t blockBytes = uint64_t(cellSize) * cellsPerBlock;
    if (blockMode && (blockBytes == 0 || (size / blockBytes + 1) * cellsPerBlock > 0xFFFFFFFFull)) {
        TraceSink::WriteF("CDownloadingJob::PrepareFile-size beyond the block map\r\n");
        return 0;
    }
    if (lengthKnown && !resuming && size > FreeSpaceFor(temp)) {
        TraceSink::WriteF("CDownloadingJob::PrepareFile-no room for %llu bytes\r\n",
                          static_cast<unsigned long long>(size));
        FailDownload(STOP_REASON_DISK_FULL);
        return 0;
    }
    uint64_t received = 0;
    bool freshMap = blockMode;

    if (resuming) {
        if (!m_writer.Open(temp, FILE_MODE_APPEND, true))
            return FailOnOpen();
        // A missing, damaged or foreign state gets a fresh map: the file is
        // fetched again rather than trusted or left waiting.
        if (m_allocator.Init(size, task.m_dwStartOffset, task.m_BlockInfo) == 1) {
            freshMap = false;
            // What the restored map holds: a record written while the
            // download ran may count bytes its block state does not claim.
            received = m_allocator.GetDoneBytes();
        }
    } else {
        // The file grows with what arrives: a length the server only announced
        // never reaches the disk, and an existing file starts empty.
        CreateDirectoryPath(GetDirectoryPart(temp));
        if (!m_writer.Open(temp, FILE_MODE_CREATE, lengthKnown != 0))
            return FailOnOpen();
    }
    if (freshMap
        && !m_allocator.InitRange(size, task.m_dwStartOffset, cellSize, cellsPerBlock, task.m_dwBlockMode)) {
        TraceSink::WriteF("CDownloadingJob::PrepareFile-no block map\r\n");
        m_writer.Close();
        return 0;
    }
    if (resuming) {
        const uint64_t done = m_allocator.GetDoneBytes();
        if (size > done && size - done > FreeSpaceFor(temp)) {
            TraceSink::WriteF("CDownloadingJob::PrepareFile-no room for %llu bytes\r\n",
                              static_cast<unsigned long long>(size - done));
            m_writer.Close();
            FailDownload(STOP_REASON_DISK_FULL);
            return 0;
        }
    }
    {
        Hold hold(m_lock);
        m_ullReceived = received;
        m_dwBytesThisSecond = 0;
        if (lengthKnown)
            m_ullSize = size;
    }
    if (blockMode)
        m_nextSaveMs = SteadyMs() + m_dwSaveIntervalMs;
    if (chose && m_services.pStore != nullptr)
        m_services.pStore->SetFileNames(m_dwURLID, task.m_strFileName, 1, task.m_strTempFileName);
    return 1;
}

namespace {

// Moves the finished temporary file onto its final name. MakeUniqueFileName
// reserved that name as an empty file of ours, which rename(2) replaces; a
// name that holds data is never replaced. Across file systems the data is
// copied and the temporary file deleted. On failure the temporary file stays.
bool MoveIntoPlace(const QString &temp, const QString &target)
{
    // The reservation is dropped before the move: renaming over an existing
    // file makes ext4 write the whole new file back at once, which stalls the
    // completing thread for a second per few hundred MiB. RenameFile refuses a
    // name that another process took meanwhile; the caller then picks anew.
    if (FileExists(target)) {
        if (GetFileLength64(target) != 0) {
            errno = EEXIST; // never replace data; the caller picks another name
            return false;
        }
        RemoveFile(target);
    }
    return RenameFile(temp, target) == 1;
}

} // namespace

bool CDownloadingJob::CompleteDownload()
{
    JOB_TASK_INFO &task = *m_pTask;
    QString target = task.m_strFileName;
    DOWNLOAD_ITEM item;
    if (m_services.pStore != nullptr && m_services.pStore->GetItem(m_dwURLID, item)
        && !item.FileName.isEmpty())
        target = item.FileName;
    const JOB_PROGRESS now = GetProgress();
    if (task.m_dwLengthKnown && task.m_dwIsStreaming && now.nReceived < m_ullSize)
        SetFileLength(task.m_strTempFileName, now.nReceived);
    QString finalName;
    bool moved = false;
    // A name taken between the reservation's removal and the move gets the
    // next free one; a few rounds bound it.
    for (int attempt = 0; attempt < 4 && !moved; ++attempt) {
        MakeUniqueFileName(finalName, target);
        moved = MoveIntoPlace(task.m_strTempFileName, finalName);
        if (!moved && errno != EEXIST)
            break;
    }
    if (!moved) {
        TraceSink::WriteF("CDownloadingJob::CompleteDownload-move failed (%d)\r\n", errno);
        return false;
    }
    JOB_PROGRESS progress;
    progress.nReceived = now.nReceived;
    progress.nElapsed = now.nElapsed;
    task.m_strFileName = finalName;
    task.m_strTempFileName.clear();
    if (m_services.pStore != nullptr)
        m_services.pStore->CompleteItem(m_dwURLID, &progress, finalName);
    return true;
}

bool CDownloadingJob::DropTemporaryFile(bool evenWithData)
{
    JOB_TASK_INFO &task = *m_pTask;
    const QString temp = task.m_strTempFileName;
    if (temp.isEmpty() || !FileExists(temp) || (!evenWithData && GetFileLength64(temp) != 0))
        return false;
    if (RemoveFile(temp) != 1)
        return false;
    task.m_strTempFileName.clear();
    // The name is free again: a later run picks its names anew.
    DOWNLOAD_ITEM item;
    if (m_services.pStore != nullptr && m_services.pStore->GetItem(m_dwURLID, item)
        && item.TempFileName == temp)
        m_services.pStore->SetFileNames(m_dwURLID, item.FileName, 1, QString());
    return true;
}

void CDownloadingJob::EndFailed(uint32_t reason, bool unfinished, bool synced)
{
    {
        Hold hold(m_lock);
        m_bFailed = true;
        m_bRequeue = false;
    }
    JOB_TASK_INFO &task = *m_pTask;
    CDownloadStore *store = m_services.pStore;
    const bool prepared = m_bFirstSucceeded.load(); // this run's file and map
    JOB_PROGRESS progress;
    progress.nElapsed = GetProgress().nElapsed;
    // Without a length a later run fetches from the first byte: the part
    // fetched now can never be resumed and would only keep the disk full.
    if (prepared && unfinished && !task.m_dwLengthKnown && DropTemporaryFile(true)) {
        task.m_ullTotalBytesReceived = 0;
        if (store != nullptr)
            store->SetFailed(m_dwURLID, reason, CByteBuffer(), &progress);
        return;
    }
    if (DropTemporaryFile(false)) {
        // Not a byte landed: nothing to resume either.
        task.m_BlockInfo.Free();
        task.m_ullTotalBytesReceived = 0;
        if (store != nullptr)
            store->SetFailed(m_dwURLID, reason, CByteBuffer(), &progress);
        return;
    }
    // The cells on disk are kept like a stop's, so that Start continues where
    // the download failed (a full disk, a server gone). A map whose every
    // block is done saves nothing; a sync that failed leaves the last state
    // that was known to be on disk.
    CByteBuffer blockInfo;
    uint64_t done = 0;
    if (prepared && synced && task.m_dwLengthKnown && !task.m_dwIsStreaming && !m_allocator.IsComplete()
        && m_allocator.SaveBlockInfo(blockInfo, &done) == 1) {
        task.m_BlockInfo = blockInfo;
        task.m_ullTotalBytesReceived = done;
        task.m_dwElapsed = progress.nElapsed;
        progress.nReceived = done;
        if (store != nullptr)
            store->SetFailed(m_dwURLID, reason, blockInfo, &progress);
        return;
    }
    if (store != nullptr)
        store->SetFailed(m_dwURLID, reason);
}

int CDownloadingJob::FailOnOpen()
{
    const int error = errno;
    TraceSink::WriteF("CDownloadingJob::PrepareFile-cannot open the file (%d)\r\n", error);
    if (IsNoRoom(error))
        FailDownload(STOP_REASON_DISK_FULL);
    return 0;
}

void CDownloadingJob::EndJob()
{
    // A stop or a failure saves the block state below: its cells go to the
    // disk first.
    bool synced = false;
    if (m_pTask->m_dwLengthKnown && !m_pTask->m_dwIsStreaming && m_allocator.GetBlockCount() != 0
        && !m_allocator.IsComplete())
        synced = m_writer.Sync();
    m_writer.Close();
    uint32_t timer = 0;
    bool failed = false;
    uint32_t reason = 0;
    {
        Hold hold(m_lock);
        timer = m_dwTimerID;
        m_dwTimerID = 0;
        failed = m_bFailed;
        reason = m_dwFailReason;
    }
    if (timer != 0)
        CJobTimer::Instance().KillTimer(timer);

    JOB_TASK_INFO &task = *m_pTask;
    const bool lengthKnown = task.m_dwLengthKnown != 0;
    const bool stream = task.m_dwIsStreaming != 0;
    const bool firstOK = m_bFirstSucceeded.load();
    const JOB_PROGRESS progress = GetProgress();
    CDownloadStore *store = m_services.pStore;

    // Never complete what was not fetched: the first connection must have
    // got through and every write must have landed.
    bool success = false;
    if (!failed && firstOK) {
        if (lengthKnown && !stream)
            success = m_allocator.IsComplete() == 1;
        else if (!lengthKnown)
            success = true;
        else
            success = progress.nReceived == m_ullSize;
    }
    if (success) {
        if (CompleteDownload()) {
            Hold hold(m_lock);
            m_bCompleted = true;
            return;
        }
        // The data stays in the temporary file.
        EndFailed(STOP_REASON_NONE, false, synced);
        return;
    }
    if (!failed && !m_bFirstCancelled && (m_bProbeFailed || m_dwFailureReported)) {
        failed = true;
        reason = m_dwFailureReason;
    }
    if (!failed && firstOK && lengthKnown && stream)
        failed = true; // a stream of known length that ended short
    if (failed) {
        EndFailed(reason, true, synced);
        return;
    }

    // Stopped: keep the state to resume from, in the store and in the task.
    CByteBuffer blockInfo = task.m_BlockInfo;
    JOB_PROGRESS stopped;
    stopped.nReceived = task.m_ullTotalBytesReceived;
    stopped.nElapsed = progress.nElapsed;
    stopped.nSecondsLeft = progress.nSecondsLeft;
    if (firstOK) {
        blockInfo.Free();
        m_allocator.SaveBlockInfo(blockInfo);
        stopped.nReceived = progress.nReceived;
        task.m_BlockInfo = blockInfo;
        task.m_ullTotalBytesReceived = progress.nReceived;
    }
    task.m_dwElapsed = progress.nElapsed;
    if (store != nullptr)
        store->StopItem(m_dwURLID, blockInfo, &stopped);
}
