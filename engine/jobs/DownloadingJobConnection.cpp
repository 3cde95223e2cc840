// The connection threads of a downloading job: the block loop, the reading of
// a block cell by cell, reopening at the first missing cell, and sequential
// reading for bodies without a known length.
#include "engine/jobs/DownloadingJob.h"

#include "engine/jobs/NetTask.h"
#include "engine/net/HTTP.h"
#include "platform/TraceSink.h"
#include "store/DownloadStore.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using platform::TraceSink;

struct CDownloadingJob::Connection
{
    bool counted = false;
    bool firstRead = false;
    uint32_t newCells = 0; // cells this connection wrote since it was (re)opened
    PROXY_SETTINGS proxy;
};

namespace {

bool IsOpenSuccess(int result, uint64_t length)
{
    return result >= 0 || result < PROTO_UNSUPPORTED_STATUS
        || (result == PROTO_SERVER_FILENAME && length > 0);
}

} // namespace

uint32_t CDownloadingJob::NetTaskThreadFunc(void *argument)
{
    auto *task = static_cast<NET_TASK *>(argument);
    // Holds the job until this thread is done with it, also after the end
    // notice took it out of the service.
    std::shared_ptr<CDownloadingJob> job = task->m_job;
    Connection c;
    job->RunConnection(task, c);

    bool last = false;
    {
        Hold hold(job->m_lock);
        const bool known = job->m_connections.remove(task->m_threadID) > 0;
        if (!known || job->m_connections.isEmpty()) {
            last = known && !job->m_bEnded;
            job->m_bEnded = true;
        }
    }
    if (last) {
        job->EndJob();
        EndNotice notice = job->m_onEnd;
        if (notice)
            notice(job.get()); // from here on the job belongs to the service
    }
    delete task;
    return 1;
}

bool CDownloadingJob::ReportProbe(NET_TASK *task)
{
    JOB_TASK_INFO &t = *m_pTask;
    CDownloadStore *store = m_services.pStore;
    if (store != nullptr)
        store->SetServerSupportResume(m_dwURLID, t.m_dwServerSupportResume);
    if (!t.m_dwServerSupportResume) {
        // One connection from now on, for this run and later ones. A stopped
        // job leaves the service alone: it may be shutting down.
        std::shared_ptr<IJobHost> host = m_host.lock();
        if (host && !task->IsCancelled())
            host->SetJobConnections(*this, 1);
        else
            SetSplitCount(1);
        if (store != nullptr)
            store->SetSplitDownloadNum(m_dwURLID, 1);
    }
    if (store != nullptr) {
        store->SetDownloading(m_dwURLID);
        if (t.m_dwLengthKnown)
            store->SetSize(m_dwURLID, int64_t(t.m_ullSize), t.m_dwIsStreaming);
        else
            store->SetStreamInfo(m_dwURLID, 0, t.m_dwIsStreaming, t.m_dwExpectedRecordingMinutes);
    }
    return AddNetTask(task->m_threadID) == 1;
}

void CDownloadingJob::RunConnection(NET_TASK *task, Connection &c)
{
    if (!CreateProtocol(task)) {
        if (task->m_first) {
            // A scheme no client speaks: a failure, not a stop.
            m_bFirstCancelled = task->IsCancelled();
            m_bProbeFailed = true;
            m_dwFailureReported = 1;
            m_dwFailureReason = STOP_REASON_NONE;
        }
        return;
    }
    BuildProxySettings(c.proxy);
    if (task->m_first) {
        if (m_services.pStore != nullptr)
            m_services.pStore->SetConnecting(m_dwURLID);
        uint32_t reported = 0, reason = 0;
        const int probed = ProbeServer(task, c.proxy, reported, reason);
        m_dwFailureReported = reported;
        m_dwFailureReason = reason;
        m_bFirstCancelled = task->IsCancelled();
        if (probed != 1) {
            m_bProbeFailed = true;
            return;
        }
        m_bFirstSucceeded = true;
        c.firstRead = true;
        if (!ReportProbe(task))
            return;
        c.counted = true;
        if (m_pTask->m_dwLengthKnown && !m_pTask->m_dwIsStreaming)
            BlockLoop(task, c);
        else
            SequentialRead(task);
        return;
    }
    BlockLoop(task, c);
}

void CDownloadingJob::WakeAll()
{
    Hold hold(m_lock);
    for (NET_TASK *connection : std::as_const(m_connections))
        connection->Wake();
}

void CDownloadingJob::GiveBack(int block)
{
    m_allocator.UnassignBlock(block);
    // A connection waiting for work takes it at once.
    WakeAll();
}

uint64_t CDownloadingJob::BlockOffset(int block, const BLOCK_ENTRY *entry)
{
    return uint64_t(m_allocator.GetStartOffset()) + uint64_t(uint32_t(block)) * m_allocator.GetBlockSize()
        + uint64_t(entry->nDoneCells.load()) * m_allocator.GetCellSize();
}

void CDownloadingJob::BlockLoop(NET_TASK *task, Connection &c)
{
    // A block's worth: the cells that arrived together are written at once.
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(m_allocator.GetBlockSize());
    BLOCK_ENTRY *entry = nullptr;
    int wanted = -1;
    int block = m_allocator.GetNextBlock(-1, -1, &entry);
    for (;;) {
        if (block < 0) {
            if (task->IsCancelled())
                return;
            if (m_allocator.IsComplete()) {
                // The others may be waiting for a block: nothing is left.
                WakeAll();
                return;
            }
            // Every remaining block is in other hands: wait and ask again.
            task->CloseProtocol();
            c.firstRead = false;
            wanted = -1;
            if (task->Sleep(500))
                return;
            block = m_allocator.GetNextBlock(-1, -1, &entry);
            continue;
        }
        // The open connection stands right at this block only when it is the
        // one after the block just read and nothing of it is done yet.
        const bool continues = block == wanted && entry->nDoneCells.load() == 0;
        if (!continues) {
            const uint64_t offset = BlockOffset(block, entry);
            if (!(c.firstRead && offset == m_allocator.GetStartOffset())
                && !Util_Reconnect(task, c, offset, 0)) {
                GiveBack(block);
                return;
            }
        }
        c.firstRead = false;
        for (;;) {
            const uint32_t before = entry->nDoneCells.load();
            const int read = ReadBlockCells(task, block, entry, buffer.get());
            c.newCells += entry->nDoneCells.load() - before;
            if (read)
                break;
            // A connection that brought no new cell is a failed attempt; one
            // that did reopens at once.
            if (task->IsCancelled() || (c.newCells == 0 && !RetryAfterFailure(task, STOP_REASON_NONE))
                || !Util_Reconnect(task, c, BlockOffset(block, entry), 0)) {
                GiveBack(block);
                return;
            }
        }
        wanted = block + 1;
        block = m_allocator.GetNextBlock(block, wanted, &entry);
    }
}

int CDownloadingJob::ReadBlockCells(NET_TASK *task, int block, BLOCK_ENTRY *entry, uint8_t *buffer)
{
    CGenericProtocol *protocol = task->GetProtocol();
    const uint32_t cellSize = m_allocator.GetCellSize();
    const uint32_t cells = CNewBlockAllocator::CellsOf(entry->nLength, cellSize);
    const uint64_t blockStart =
        uint64_t(m_allocator.GetStartOffset()) + uint64_t(uint32_t(block)) * m_allocator.GetBlockSize();
    // Bytes read beyond the last written cell: the start of the next one,
    // kept at the front of the buffer until the rest of it arrives.
    uint32_t held = 0;
    for (uint32_t done = entry->nDoneCells.load(); done < cells;) {
        const uint32_t at = done * cellSize;
        const uint32_t left = entry->nLength - at;      // the block's missing bytes
        const uint32_t next = std::min(cellSize, left); // the next cell (the last may be short)
        // Waits for the rest of one cell only; whatever else has arrived with
        // it comes along, up to the end of the block.
        const uint32_t got =
            protocol->ReadSome(buffer + held, next - held, left - held, m_pTask->m_dwReadTimeout);
        if (got == 0 || got > left - held)
            return 0; // the cells written so far stay counted
        held += got;
        const uint32_t whole = held == left ? cells - done : held / cellSize;
        const uint32_t bytes = held == left ? left : whole * cellSize;
        // One positioned write for the cells that are complete; they count
        // only once it has landed.
        if (!AddReceivedBytes(blockStart + at, buffer, bytes))
            return 0; // the download failed; this connection is cancelled with it
        entry->nDoneCells.fetch_add(whole);
        done += whole;
        held -= bytes;
        if (held > 0)
            std::memmove(buffer, buffer + bytes, held);
        SaveStateWhenDue();
    }
    return 1;
}

int CDownloadingJob::Util_Reconnect(NET_TASK *task, Connection &c, uint64_t offset, uint64_t end)
{
    task->CloseProtocol();
    if (c.counted) {
        Hold hold(m_lock);
        if (m_bStopping || m_bEnded || !task->SetState(NET_TASK_RECONNECTING)) {
            if (!task->IsCancelled())
                TraceSink::WriteF("CDownloadingJob::Util_Reconnect-1\r\n");
            return 0;
        }
    }
    JOB_TASK_INFO &t = *m_pTask;
    CGenericProtocol *protocol = task->GetProtocol();
    const bool httpKind = protocol->GetProtocolKind() != PROTOCOL_KIND_FTP;
    for (;;) {
        if (task->IsCancelled())
            return 0;
        // Without ranges only the first connection goes on: it asks from the
        // first byte and reads past what lies before the offset.
        const bool fromStart = offset > 0 && m_bNoRanges.load();
        if (fromStart && !task->m_first)
            return 0;
        const OPEN_RESULT opened =
            protocol->Open(MakeOpenRequest(t, c.proxy, fromStart ? 0 : offset, fromStart ? 0 : end));
        const int result = opened.Code;
        if (task->IsCancelled())
            return 0;
        // An answer without Content-Range to a request at an offset carries
        // the file from its start: its bytes must not land at the offset.
        const bool opens = IsOpenSuccess(result, opened.Length);
        if (offset > 0 && !fromStart && httpKind && (opened.RangeIgnored || (opens && !opened.Resumable))) {
            protocol->Close();
            LearnNoRanges();
            continue;
        }
        if (opens) {
            // From the start the answer must be the file as it was, or the
            // bytes read past would not be the ones on disk.
            if (!fromStart || (opened.Length == GetSize() && SkipTo(task, offset)))
                break;
        } else {
            switch (result) {
            case PROTO_AUTH_REQUIRED:
                FailDownload(STOP_REASON_LOGIN);
                return 0;
            case PROTO_NOT_FOUND:
            case PROTO_CLIENT_ERROR:
            case PROTO_SERVER_ERROR:
            case PROTO_UNSUPPORTED_STATUS:
                FailDownload(STOP_REASON_NOT_FOUND);
                return 0;
            default:
                break;
            }
        }
        protocol->Close();
        if (!RetryAfterFailure(task, result == PROTO_CONNECT_FAILED ? STOP_REASON_CONNECT : STOP_REASON_NONE))
            return 0;
    }
    c.newCells = 0;
    if (!c.counted) {
        if (AddNetTask(task->m_threadID) != 1)
            return 0;
        c.counted = true;
        return 1;
    }
    Hold hold(m_lock);
    return task->SetState(NET_TASK_RUNNING);
}

void CDownloadingJob::LearnNoRanges()
{
    if (m_bNoRanges.exchange(true))
        return;
    TraceSink::WriteF("CDownloadingJob::LearnNoRanges-a range was answered from elsewhere\r\n");
    {
        // No further connection is started, for this run and later ones; the
        // ones running end as they next need a range.
        Hold hold(m_lock);
        m_pTask->m_dwServerSupportResume = 0;
        m_pTask->m_dwSplitDownloadNum = 1;
    }
    if (m_services.pStore != nullptr) {
        m_services.pStore->SetServerSupportResume(m_dwURLID, 0);
        m_services.pStore->SetSplitDownloadNum(m_dwURLID, 1);
    }
}

bool CDownloadingJob::SkipTo(NET_TASK *task, uint64_t offset)
{
    CGenericProtocol *protocol = task->GetProtocol();
    std::vector<uint8_t> scratch(size_t(std::min<uint64_t>(offset, kSkipPiece)));
    for (uint64_t left = offset; left > 0;) {
        const uint32_t piece = uint32_t(std::min<uint64_t>(left, scratch.size()));
        const uint32_t got = protocol->ReadSome(scratch.data(), 1, piece, m_pTask->m_dwReadTimeout);
        if (got == 0 || got > piece)
            return false;
        left -= got;
    }
    return true;
}

bool CDownloadingJob::RetryAfterFailure(NET_TASK *task, uint32_t reason)
{
    bool usedUp = false;
    {
        Hold hold(m_lock);
        if (m_bStopping || m_bEnded)
            return false;
        ++m_dwRetriesUsed;
        usedUp = !m_pTask->m_dwRetryForever && m_dwRetriesUsed > m_pTask->m_dwRetryCount;
    }
    if (usedUp) {
        TraceSink::WriteF("CDownloadingJob::RetryAfterFailure-retries used up\r\n");
        FailDownload(reason);
        return false;
    }
    return !task->Sleep(m_pTask->m_dwRetryDelay);
}

void CDownloadingJob::SequentialRead(NET_TASK *task)
{
    CGenericProtocol *protocol = task->GetProtocol();
    JOB_TASK_INFO &t = *m_pTask;
    const bool lengthKnown = t.m_dwLengthKnown != 0;
    const uint32_t timeout = kSequentialTimeout;
    std::vector<uint8_t> buffer(kCellSize);

    if (protocol->GetProtocolKind() == PROTOCOL_KIND_HTTP && m_bChunked) {
        auto *http = static_cast<CHTTP *>(protocol);
        for (;;) {
            uint32_t size = 0;
            if (!http->ReadChunkSize(size, timeout) || size == 0 || size > kMaxChunk)
                return;
            buffer.resize(std::max<size_t>(buffer.size(), size));
            if (!http->ReadChunk(buffer.data(), size, timeout))
                return;
            if (!AddReceivedBytes(GetProgress().nReceived, buffer.data(), size))
                return;
        }
    }
    const uint32_t piece = lengthKnown ? (t.m_dwReadSize ? t.m_dwReadSize : kCellSize) : kCellSize;
    buffer.resize(piece);
    for (;;) {
        const uint64_t received = GetProgress().nReceived;
        uint32_t want = piece;
        if (lengthKnown) {
            if (received >= m_ullSize)
                return;
            want = uint32_t(std::min<uint64_t>(piece, m_ullSize - received));
        }
        const uint32_t got = protocol->Read(buffer.data(), want, timeout);
        if (got == 0 || got > want)
            return;
        if (!AddReceivedBytes(received, buffer.data(), got))
            return;
    }
}
