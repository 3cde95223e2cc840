#pragma once

#include "core/records/RecordAnswer.h"
#include "util/BlockingQueue.h"
#include "util/CopyDataCommand.h"

#include <QByteArray>
#include <QObject>
#include <deque>
#include <functional>

// A main window's queue of command records: each record pushed is followed by
// one posted call that carries out the record at the head, so records run in
// arrival order, one per call, never inside the sender's call. A record whose
// modal dialog runs a nested event loop keeps the later ones queued until it
// is done. Each record is traced (command, kind and a digest of its bytes,
// never its texts) under the owning window's name. A record whose sender waits
// for the outcome carries its answer; when that sender has given up by the
// time the record's turn comes, the record is dropped, as the sender already
// told its caller that nothing was taken.
class CCommandRecordQueue : public QObject
{
    Q_OBJECT
public:
    // Carries out a record; gives its answer (when it has not, "taken" follows).
    using Execute = std::function<void(const COPYDATA_COMMAND &, CRecordAnswer &)>;

    // owner: the window's class name for the trace lines.
    CCommandRecordQueue(const char *owner, Execute execute, QObject *parent = nullptr);
    ~CCommandRecordQueue() override;

    // Takes at most one record's 20,488 bytes of the block (a shorter one is
    // read as filled with zero bytes) and posts its execution.
    bool Queue(const QByteArray &block, CRecordAnswer answer = {});
    // UM_PROCESS_COPYDATA: carries out the record at the head of the queue.
    void ProcessCopyData();
    void SetExecute(Execute execute) { m_execute = std::move(execute); }
    // While held, records are taken and kept in order but not carried out:
    // what they need (the download service) is not started yet. Releasing
    // carries out what waited, one per posted call.
    void Hold(bool held);

private:
    const char *m_owner;
    Execute m_execute;
    CBlockingQueue m_queue;
    std::deque<CRecordAnswer> m_answers; // one per queued record, in the same order
    bool m_executing = false;
    bool m_held = false;
    int m_deferred = 0;
};
