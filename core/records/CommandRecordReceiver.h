#pragma once

#include "core/records/CommandRecordQueue.h"
#include "platform/WindowChannelServer.h"
#include "util/CopyDataCommand.h"

#include <QObject>
#include <functional>
#include <vector>

// The receiver of the messages other processes send the main program (a
// second start, the native-messaging host, the launcher): it listens on the
// window channel for the browser main window, which owns it, from start-up to
// exit, also while that window is hidden. A record is checked against the side
// it needs (CQuarnApp::SwitchForCommandRecord) as it arrives; when the
// download side is then shown the record goes to that side's queue, else into
// this window's queue, executed one per posted UM_PROCESS_COPYDATA, first in
// first out.
class CCommandRecordReceiver : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 UM_PROCESS_COPYDATA = 0x0400 + 14;

    struct HOOKS
    {
        std::function<void(const COPYDATA_COMMAND &)> switchForRecord;
        std::function<void()> bringToFront;
        // Hands a received record (at most 20,488 bytes) to the download side
        // when that side is shown: true when it took it.
        std::function<bool(const QByteArray &, CRecordAnswer &)> forwardRecord;
        // Carries out one record of this window's queue on the UI thread.
        CCommandRecordQueue::Execute executeRecord;
        // The records of the program's own command line.
        std::function<std::vector<COPYDATA_COMMAND>()> commandLineRecords;
    };

    explicit CCommandRecordReceiver(HOOKS hooks, QObject *parent = nullptr);
    ~CCommandRecordReceiver() override;

    // Listens on "<runtime folder>/<window class>.sock"; false with the reason.
    bool Listen(QString *why);

    // Takes one message from another process; its result is the answer the
    // sender gets: for WM_COPYDATA kAnswerTaken, or kAnswerRefused for a
    // hand-over whose address no download can be made of (not queued); 1 for
    // UM_BRING_TO_FRONT. A hand-over that adds a download is answered later,
    // once its download was stored (kAnswerRefused when it could not be) or
    // its new-download dialog opened.
    quint64 OnWindowMessage(quint32 message, const QByteArray &payload);

    // UM_PROCESS_COPYDATA: executes the record at the head of the queue.
    void ProcessCopyData() { m_queue.ProcessCopyData(); }

    // The start-up hand-over of the program's own command line into this
    // window's queue.
    void ProcessCommandLine();
    // Queues a record of this process for this window.
    bool QueueRecord(const QByteArray &record) { return m_queue.Queue(record); }
    // Records are answered and kept, not carried out, until the download service runs.
    void HoldRecords(bool held) { m_queue.Hold(held); }

    // Hooks set after the windows and the document exist.
    void SetExecuteHooks(CCommandRecordQueue::Execute execute,
                         std::function<std::vector<COPYDATA_COMMAND>()> commandLine);
    void SetForwardHook(std::function<bool(const QByteArray &, CRecordAnswer &)> forward)
    {
        m_hooks.forwardRecord = std::move(forward);
    }

private:
    // The answer of the message being handled: later for a hand-over that adds
    // a download, when the channel can defer it.
    CRecordAnswer AnswerFor(const COPYDATA_COMMAND &record);

    HOOKS m_hooks;
    platform::WindowChannelServer m_server;
    CCommandRecordQueue m_queue;
};
