#include "util/ParallelRecordScan.h"

#include "util/ThreadLib.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// A window is what a worker takes at a time: 128 blocks of the download file.
// Fewer, larger windows mean fewer hand-overs between the threads.
constexpr uint32_t kWindowBytes = 1024 * 1024;
constexpr uint32_t kMostWorkers = 4;
// Windows scanned ahead of the loading thread, per worker. The records parsed
// ahead are kept anyway, yet what carries them to the loading thread is freed
// there: a bounded lead keeps those holes few, so the workers' next records
// fill them instead of new memory.
constexpr uint32_t kWindowsAhead = 4;

} // namespace

// Shared by the scan and its workers; each window belongs to the thread that
// took it until it is marked done.
struct CParallelRecordScan::STATE
{
    enum : uint8_t { WINDOW_FREE, WINDOW_TAKEN, WINDOW_DONE, WINDOW_GIVEN_BACK };

    // The worker's (or the loading thread's) own reader and bag.
    struct CONTEXT
    {
        CONTEXT(const CRawFile &file, const DB_FILE_LAYOUT &layout)
            : scan(file, layout)
        {
        }
        CRecordScan scan;
        CPropertyBag bag;
    };

    // What a worker thread gets: its share of the state and its context.
    struct ARGUMENT
    {
        std::shared_ptr<STATE> state;
        uint32_t nContext;
    };

    STATE(const CRawFile &f, const DB_FILE_LAYOUT &l, IRecordLoadSink &s)
        : file(f)
        , layout(l)
        , sink(s)
    {
    }
    void Scan(uint32_t nWindow, uint32_t nContext);

    const CRawFile &file;
    const DB_FILE_LAYOUT layout;
    IRecordLoadSink &sink;
    uint32_t nFrom = 0;
    uint32_t nBlocksPerWindow = 1;
    std::vector<WINDOW> windows;
    std::vector<std::unique_ptr<CONTEXT>> contexts; // the workers', then the loading thread's

    // Each side is woken only when it waits: a wake-up is a system call.
    std::mutex lock;
    std::condition_variable workerWake; // room to scan ahead, or stop
    std::condition_variable loaderWake; // the window waited for is done, or a worker left
    std::vector<uint8_t> status;        // WINDOW_*, by window
    uint32_t nTaken = 0;                // windows before it are taken
    uint32_t nHandedOut = 0;            // windows before it went to the loading thread
    uint32_t nAhead = 1;                // how far nTaken may run ahead of nHandedOut
    uint32_t nIdleWorkers = 0;          // waiting for room
    uint32_t nAwaited = UINT32_MAX;     // the window the loading thread waits for
    uint32_t nRunning = 0;              // workers inside their routine
    bool bStop = false;
};

void CParallelRecordScan::STATE::Scan(uint32_t nWindow, uint32_t nContext)
{
    CONTEXT &context = *contexts[nContext];
    WINDOW &window = windows[nWindow];
    window.nFirstOffset = nFrom + nWindow * nBlocksPerWindow * layout.nBlockSize;
    window.blocks.clear();
    window.records.clear();
    for (uint32_t i = 0; i < nBlocksPerWindow; ++i) {
        const uint32_t nOffset = window.nFirstOffset + i * layout.nBlockSize;
        if (nOffset >= layout.nFileSize || nOffset > UINT32_MAX - layout.nBlockSize)
            break;
        BLOCK &block = window.blocks.emplace_back();
        block.nHeaderBytes = context.scan.ReadHeader(nOffset, block.header);
        if (block.nHeaderBytes == 0)
            break; // the load ends here
        if (block.header.nInUse == 0 || block.header.nFirst == 0)
            continue;
        block.nRecord = uint32_t(window.records.size());
        RECORD &record = window.records.emplace_back();
        context.scan.ReadRecord(nOffset, block.header, context.bag, record.scanned);
        if (record.scanned.pFault == nullptr)
            record.product = sink.Parse(nContext, context.bag);
    }
}

uint32_t CParallelRecordScan::WorkerCount()
{
    const int nCores = QThread::idealThreadCount();
    return nCores <= 1 ? 0 : std::min<uint32_t>(kMostWorkers, uint32_t(nCores - 1));
}

CParallelRecordScan::CParallelRecordScan(const CRawFile &file, const DB_FILE_LAYOUT &layout, uint32_t nFrom,
                                         IRecordLoadSink &sink, uint32_t nWorkers)
    : m_state(std::make_shared<STATE>(file, layout, sink))
{
    STATE &state = *m_state;
    state.nFrom = nFrom;
    state.nBlocksPerWindow = std::max<uint32_t>(1, kWindowBytes / layout.nBlockSize);
    const uint64_t nWindowSize = uint64_t(state.nBlocksPerWindow) * layout.nBlockSize;
    const uint32_t nWindows = nFrom >= layout.nFileSize
        ? 0
        : uint32_t((uint64_t(layout.nFileSize - nFrom) + nWindowSize - 1) / nWindowSize);
    state.windows.resize(nWindows);
    state.status.assign(nWindows, STATE::WINDOW_FREE);
    nWorkers = std::min(nWorkers, nWindows);
    state.nAhead = std::max<uint32_t>(1, nWorkers * kWindowsAhead);
    for (uint32_t i = 0; i <= nWorkers; ++i)
        state.contexts.push_back(std::make_unique<STATE::CONTEXT>(file, layout));
    StartWorkers(nWorkers);
}

CParallelRecordScan::~CParallelRecordScan()
{
    std::unique_lock<std::mutex> hold(m_state->lock);
    m_state->bStop = true;
    m_state->workerWake.notify_all();
    m_state->loaderWake.wait(hold, [this] { return m_state->nRunning == 0; });
    // Products of windows never handed out go here, on the loading thread.
    m_state->windows.clear();
}

void CParallelRecordScan::StartWorkers(uint32_t nWorkers)
{
    for (uint32_t i = 0; i < nWorkers; ++i) {
        auto *argument = new STATE::ARGUMENT {m_state, i};
        const quint32 thread = ThreadLib::CreateThread(&WorkerThread, argument);
        if (thread == 0) {
            delete argument;
            return; // the loading thread scans what no worker takes
        }
        ThreadLib::SetThreadName(thread, QStringLiteral("CParallelRecordScan"));
        {
            std::lock_guard<std::mutex> hold(m_state->lock);
            ++m_state->nRunning;
        }
        if (!ThreadLib::ResumeThread(thread)) {
            // A thread never resumed ends without running its routine: the
            // argument stays ours.
            std::lock_guard<std::mutex> hold(m_state->lock);
            --m_state->nRunning;
            delete argument;
            return;
        }
    }
}

quint32 CParallelRecordScan::WorkerThread(void *argument)
{
    const std::unique_ptr<STATE::ARGUMENT> own(static_cast<STATE::ARGUMENT *>(argument));
    STATE &state = *own->state;
    std::unique_lock<std::mutex> hold(state.lock);
    for (;;) {
        while (!state.bStop && state.nTaken >= state.nHandedOut + state.nAhead
               && state.nTaken < state.windows.size()) {
            ++state.nIdleWorkers;
            state.workerWake.wait(hold);
            --state.nIdleWorkers;
        }
        if (state.bStop || state.nTaken >= state.windows.size())
            break;
        const uint32_t nWindow = state.nTaken++;
        state.status[nWindow] = STATE::WINDOW_TAKEN;
        hold.unlock();
        uint8_t nDone = STATE::WINDOW_DONE;
        try {
            state.Scan(nWindow, own->nContext);
        } catch (const std::exception &) {
            // Out of memory, most likely: the loading thread scans the window
            // again and meets the failure itself, as a load on one thread would.
            nDone = STATE::WINDOW_GIVEN_BACK;
        }
        hold.lock();
        state.status[nWindow] = nDone;
        if (state.nAwaited == nWindow)
            state.loaderWake.notify_one();
        if (nDone == STATE::WINDOW_GIVEN_BACK)
            break;
    }
    --state.nRunning;
    state.loaderWake.notify_one();
    return 0;
}

CParallelRecordScan::WINDOW *CParallelRecordScan::Next()
{
    STATE &state = *m_state;
    if (m_next > 0)
        state.windows[m_next - 1] = WINDOW {};
    if (m_next >= state.windows.size())
        return nullptr;
    const uint32_t nWindow = m_next++;
    std::unique_lock<std::mutex> hold(state.lock);
    state.nHandedOut = m_next;
    if (state.nIdleWorkers > 0)
        state.workerWake.notify_one(); // room for one more window ahead
    if (state.nTaken == nWindow) {
        state.nTaken++; // no worker has it: scanning beats waiting
    } else {
        state.nAwaited = nWindow;
        state.loaderWake.wait(hold, [&] { return state.status[nWindow] >= STATE::WINDOW_DONE; });
        state.nAwaited = UINT32_MAX;
        if (state.status[nWindow] == STATE::WINDOW_DONE)
            return &state.windows[nWindow];
    }
    state.status[nWindow] = STATE::WINDOW_TAKEN;
    hold.unlock();
    state.Scan(nWindow, uint32_t(state.contexts.size() - 1));
    return &state.windows[nWindow];
}
