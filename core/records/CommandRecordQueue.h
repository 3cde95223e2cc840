#pragma once

#include "util/BlockingQueue.h"
#include "util/CopyDataCommand.h"

#include <QByteArray>
#include <QObject>
#include <functional>

// A main window's queue of command records: each record pushed is followed by
// one posted call that carries out the record at the head, so records run in
// arrival order, one per call, never inside the sender's call. A record whose
// modal dialog runs a nested event loop keeps the later ones queued until it
// is done. Each record is traced (command, kind and a digest of its bytes,
// never its texts) under the owning window's name.
class CCommandRecordQueue : public QObject
{
    Q_OBJECT
public:
    using Execute = std::function<void(const COPYDATA_COMMAND &)>;

    // owner: the window's class name for the trace lines.
    CCommandRecordQueue(const char *owner, Execute execute, QObject *parent = nullptr);
    ~CCommandRecordQueue() override;

    // Takes at most one record's 20,488 bytes of the block (a shorter one is
    // read as filled with zero bytes) and posts its execution.
    bool Queue(const QByteArray &block);
    // UM_PROCESS_COPYDATA: carries out the record at the head of the queue.
    void ProcessCopyData();

private:
    const char *m_owner;
    Execute m_execute;
    CBlockingQueue m_queue;
    bool m_bExecuting = false;
    int m_nDeferred = 0;
};
