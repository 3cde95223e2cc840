#pragma once

#include "util/RecordLoadSink.h"
#include "util/RecordScan.h"

#include <cstdint>
#include <memory>
#include <vector>

class CRawFile;

// A record database file read window by window (a run of whole blocks) on
// worker threads, each record parsed there through the sink's Parse, and the
// windows handed to the loading thread in file order. What depends on the
// records before (the free list, claimed blocks, repeated identifiers, the
// index) stays with the loading thread (CRecordDatabase::LoadAll).
//
// The workers are ThreadLib threads that share the scan's state with it. The
// loading thread scans a window itself when no worker has taken it yet, so the
// scan also runs without workers, and never waits for a thread to start.
class CParallelRecordScan
{
public:
    // One block of a window.
    struct BLOCK
    {
        DB_BLOCK_HEADER header;
        uint32_t nHeaderBytes = 0; // 0: the block could not be read
        uint32_t nRecord = 0;      // a record's first block: its place in RECORDS
    };
    struct RECORD
    {
        CRecordScan::RECORD scanned;
        std::unique_ptr<IRecordLoadSink::CProduct> product;
    };
    struct WINDOW
    {
        uint32_t nFirstOffset = 0;
        // Up to the first unreadable block, which ends the window.
        std::vector<BLOCK> blocks;
        std::vector<RECORD> records;
    };

    // The blocks from nFrom to the end of the file. The file and the sink
    // must outlive the scan; the workers are gone when the destructor returns.
    CParallelRecordScan(const CRawFile &file, const DB_FILE_LAYOUT &layout, uint32_t nFrom,
                        IRecordLoadSink &sink, uint32_t nWorkers);
    ~CParallelRecordScan();
    CParallelRecordScan(const CParallelRecordScan &) = delete;
    CParallelRecordScan &operator=(const CParallelRecordScan &) = delete;

    // The next window, once scanned; null after the last. The window before
    // it is freed (products taken from it stay the caller's).
    WINDOW *Next();

    // The workers one load starts: a few, and fewer on a small machine.
    static uint32_t WorkerCount();

private:
    struct STATE;
    static quint32 WorkerThread(void *argument);
    void StartWorkers(uint32_t nWorkers);

    std::shared_ptr<STATE> m_state;
    uint32_t m_next = 0; // the next window for the loading thread
};
