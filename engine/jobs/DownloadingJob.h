#pragma once

#include "engine/jobs/DownloadJobFactory.h"
#include "engine/jobs/JobFileWriter.h"
#include "engine/jobs/JobTaskInfo.h"
#include "engine/jobs/NewBlockAllocator.h"
#include "engine/jobs/ServiceJob.h"
#include "engine/net/GenericProtocol.h"
#include "store/NotifyRecord.h"
#include "util/SemaphoreLock.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

class CAccountStore;
class CDownloadStore;
class CSettings;
class IAuthPrompt;
class ICategoryFolderSource;
class IPageResolver;
struct NET_TASK;

// Failure reasons a job hands to the store (the failed status's reason).
enum : uint32_t {
    STOP_REASON_NONE = 0,        // retries used up, or no reason given
    STOP_REASON_NOT_FOUND = 1,   // not found, client/server error, unsupported status
    STOP_REASON_CONNECT = 2,     // no connection after all retries
    STOP_REASON_LOGIN = 3,       // the login prompt was cancelled or refused
    STOP_REASON_PROXY = 4,       // the proxy could not be reached
    STOP_REASON_PROXY_LOGIN = 5, // the proxy refused its login
    STOP_REASON_DISK_FULL = 6,   // no room left for the file
};

// One running download: its connection threads ("CDownloadingJobNetTaskThread",
// one per connection, each with its NET_TASK), its block map, its temporary
// file and its figures. The first connection probes the server and prepares
// the file; further connections are added one at a time as each connects; the
// thread that leaves the connection table last ends the job (completed,
// failed or stopped in the store) and calls the end notice once.
//
// Ownership: the job is shared; the service's table holds it and so does
// every NET_TASK, so the last thread can still return through the job after
// the end notice took it out of the table. After the notice no thread reads
// or writes the job's state.
//
// Locks, in order: the service's table lock (the service calls the
// IServiceJob operations under it), the job lock (flags, connection table,
// counters, split count), then the allocator's lock or the writer's lock,
// then the store's locks. The job never calls the service or waits for the
// timer while it holds its own lock.
class CDownloadingJob : public IServiceJob, public std::enable_shared_from_this<CDownloadingJob>
{
public:
    using EndNotice = IDownloadJobFactory::EndNotice;

    // What a job uses besides its task. The store and the settings are
    // required; the rest may be null (no prompt or accounts: a login request
    // fails the download; no resolver: no video sites; no categories: no
    // category rule).
    struct Services
    {
        CDownloadStore *pStore = nullptr;
        const CSettings *pSettings = nullptr;
        IAuthPrompt *pPrompt = nullptr;
        CAccountStore *pAccounts = nullptr;
        IPageResolver *pResolver = nullptr;
        ICategoryFolderSource *pCategories = nullptr;
    };

    static constexpr uint32_t kCellSize = 4096;
    static constexpr uint32_t kCellsPerBlock = 16;
    static constexpr uint32_t kMaxRedirects = 20;
    static constexpr uint32_t kMaxLoginPrompts = 3;
    static constexpr uint32_t kSequentialTimeout = 5000;    // seconds, as the sequential reads use
    static constexpr uint32_t kMaxChunk = 16 * 1024 * 1024; // larger chunk sizes end the body
    static constexpr uint32_t kStackKiB = 1024;
    static constexpr uint32_t kSkipPiece = 64 * 1024; // bytes read past at a time when a reopen starts over
    // How often a running download writes its resume state to the store: a
    // crash or power cut costs at most this much of the download.
    static constexpr uint32_t kStateSaveIntervalMs = 30000;

    // Takes the task (deleted with the job unless taken back). Without a host
    // (or once it is gone) the timer drives the job directly.
    CDownloadingJob(uint32_t urlID, uint32_t priority, JOB_TASK_INFO *task, const Services &services,
                    EndNotice onEnd, std::weak_ptr<IJobHost> host = {});
    ~CDownloadingJob() override;
    CDownloadingJob(const CDownloadingJob &) = delete;
    CDownloadingJob &operator=(const CDownloadingJob &) = delete;

    // IServiceJob.
    uint32_t GetURLID() const override { return m_dwURLID; }
    uint32_t GetPriority() const override { return m_dwPriority; }
    int Start() override;
    void Stop(bool requeue) override;
    bool IsStopping() const override;
    bool WantsRequeue() const override;
    void SetSplitCount(uint32_t connections) override;
    uint32_t GetConnectionCount() const override;
    void UpdateStatistics(uint32_t &stop) override;
    JOB_TASK_INFO *TakeTask() override;

    // Called with the job lock held: that connection stops (state 3). 0 for
    // an unknown thread.
    int StopThread(uint32_t threadID);
    // A connection thread whose connection is open: it becomes running and,
    // while fewer connections exist than wanted, starts the next one. 0 when
    // the job is stopping or ended, or the state could not change.
    int AddNetTask(uint32_t threadID);
    // Writes the bytes (at the offset when the file is positioned) and counts
    // them. False, and the download failed, when the write failed or fell short.
    bool AddReceivedBytes(uint64_t offset, const void *data, uint32_t length);
    // 0 HTTP, 1 FTP, 2 HTTPS from the stored kind or the URL's scheme; 3 for
    // any other scheme.
    uint32_t GetProtocolKind();
    static uint32_t ProtocolKindOf(const QString &url);
    int CreateProtocol(NET_TASK *connection);
    int PrepareFile(uint32_t bNew, uint32_t lengthKnown, uint32_t stream, uint32_t cellSize,
                    uint32_t cellsPerBlock);
    void BuildProxySettings(PROXY_SETTINGS &proxy) const;
    int ProbeServer(NET_TASK *connection, const PROXY_SETTINGS &proxy, uint32_t &failureReported,
                    uint32_t &failureReason);

    static uint32_t NetTaskThreadFunc(void *argument);

    // Another interval for the running saves of the resume state (tests);
    // before Start.
    void SetStateSaveInterval(uint32_t milliseconds) { m_dwSaveIntervalMs = milliseconds; }

    // Figures as the next progress report would give them.
    JOB_PROGRESS GetProgress() const;
    // The task while the job owns it; for tests and the end of the job.
    const JOB_TASK_INFO *GetTask() const { return m_pTask; }
    // Connection states in the table (tests).
    uint32_t CountConnections(uint32_t state) const;

protected:
    // Creates, names and resumes the thread of a connection; its registry id,
    // 0 when it could not be started. Tests replace it to watch the ramp-up.
    virtual uint32_t LaunchConnection(NET_TASK *connection);
    // Called with the job lock held: a new connection thread in the table.
    NET_TASK *StartConnectionLocked(bool first);

private:
    using Hold = CLockGuard;
    struct Probe;
    struct Connection;

    // Connection thread.
    void RunConnection(NET_TASK *task, Connection &c);
    void BlockLoop(NET_TASK *task, Connection &c);
    void SequentialRead(NET_TASK *task);
    int ReadBlockCells(NET_TASK *task, int block, BLOCK_ENTRY *entry, uint8_t *buffer);
    int Util_Reconnect(NET_TASK *task, Connection &c, uint64_t offset, uint64_t end);
    // An attempt that brought no new cell: counts against the retry limit and
    // waits the retry delay. False when the limit is used up (the download
    // then fails with `reason`) or the connection was stopped.
    bool RetryAfterFailure(NET_TASK *task, uint32_t reason);
    // A request from an offset was answered with data from elsewhere: the
    // server takes no ranges, for this download from now on.
    void LearnNoRanges();
    uint64_t GetSize() const;
    // Writes the resume state to the store when the interval has passed since
    // the last save; one connection saves at a time, the others go on.
    void SaveStateWhenDue();
    void SaveState();
    // Reads and drops the bytes before `offset` of an answer from the first byte.
    bool SkipTo(NET_TASK *task, uint64_t offset);
    bool ReportProbe(NET_TASK *task);
    uint64_t BlockOffset(int block, const BLOCK_ENTRY *entry);
    void GiveBack(int block);
    void WakeAll();
    // The download cannot go on: the end reports it failed with `reason`.
    void FailDownload(uint32_t reason);
    void StopAllLocked();
    uint32_t CountStateLocked(uint32_t state) const;

    // Probe steps.
    int OpenLoop(NET_TASK *task, Probe &p);
    bool ApplyRedirect(NET_TASK *task, Probe &p, const QString &location);
    // 1 when a login is in place for another attempt at the site that asked
    // (the task's URL): that site's stored account the first time (unless it
    // is the login just refused), then the prompt, at most kMaxLoginPrompts
    // times in one probe. Only a login for the download's own site is stored
    // with the download.
    int ShowLoginDialog(NET_TASK *connection, Probe &p);
    // The task's login becomes this one, for the site of the task's URL.
    void UseLogin(Probe &p, const QString &user, const QString &password);
    bool SwitchScheme(NET_TASK *task, const QString &url);
    int ResolvePage(NET_TASK *task, Probe &p, int useWinINet);
    int PrepareAfterOpen(Probe &p);
    void ApplyCategoryRule();
    void SetTargetName(QString name);

    // End of the job.
    void EndJob();
    bool CompleteDownload();
    // Ends the job failed with `reason`. `unfinished`: it failed while
    // fetching, not when moving the finished file into place.
    void EndFailed(uint32_t reason, bool unfinished, bool synced);
    // Removes the temporary file (only an empty one unless `evenWithData`)
    // and its name from the download; true when removed.
    bool DropTemporaryFile(bool evenWithData);
    // A temporary file that cannot be opened: 0, and the download fails for
    // want of room when that was the cause.
    int FailOnOpen();
    void OnTimer();

    uint64_t FreeSpaceFor(const QString &path) const;

    mutable CSemaphoreLock m_lock {CSemaphoreLock::kOpen};
    bool m_bEnded = false;
    bool m_bStopping = false;
    bool m_bRequeue = false;
    bool m_bCompleted = false;
    const uint32_t m_dwURLID;
    const uint32_t m_dwPriority;
    QHash<uint32_t, NET_TASK *> m_connections;
    CNewBlockAllocator m_allocator;
    JOB_TASK_INFO *m_pTask;
    CJobFileWriter m_writer;
    std::atomic<uint32_t> m_dwProtocolKind {PROTOCOL_KIND_UNKNOWN};
    uint32_t m_dwTimerID = 0;
    static constexpr uint32_t m_dwTimerPeriod = 1000;

    // Counters (job lock).
    uint64_t m_ullReceived = 0;
    uint32_t m_dwElapsed = 0;
    uint32_t m_dwSpeed = 0;
    uint32_t m_dwSamples[3] = {0, 0, 0};
    uint32_t m_dwBytesThisSecond = 0;
    uint64_t m_ullSize = 0;
    uint32_t m_dwTimeLeft = 0;
    // Failed attempts in a row without a new cell: the probe's failed opens,
    // then every connection's; a written cell starts the count again.
    uint32_t m_dwRetriesUsed = 0;

    // The first connection's results (written by it, read by the end).
    bool m_bProbeFailed = false;
    uint32_t m_dwFailureReported = 0;
    uint32_t m_dwFailureReason = 0;
    bool m_bFirstCancelled = false;
    std::atomic<bool> m_bFirstSucceeded {false};
    // A connection met what ends the download as failed (job lock).
    bool m_bFailed = false;
    uint32_t m_dwFailReason = 0;
    // How the body of a sequential read comes (first connection only).
    bool m_bChunked = false;
    // The server answered a range with data from elsewhere: the first
    // connection alone goes on, reopening from the first byte.
    std::atomic<bool> m_bNoRanges {false};
    // Running saves of the resume state: when the next is due (steady clock,
    // ms; never before the file is prepared) and whether one is under way.
    uint32_t m_dwSaveIntervalMs = kStateSaveIntervalMs;
    std::atomic<int64_t> m_nextSaveMs {INT64_MAX};
    std::atomic<bool> m_bSaving {false};

    Services m_services;
    const std::weak_ptr<IJobHost> m_host;
    EndNotice m_onEnd;
};
