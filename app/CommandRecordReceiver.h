#pragma once

#include "platform/WindowChannelServer.h"
#include "util/BlockingQueue.h"
#include "util/CopyDataCommand.h"

#include <QObject>
#include <functional>
#include <vector>

// The hidden receiver of the messages other processes send the main program
// (a second start, the native-messaging host, the launcher): it listens on the
// window channel for the browser main window, which owns it, from start-up to
// exit, also while that window is hidden. A record is checked against the side
// it needs (CQuarnApp::SwitchForCommandRecord) as it arrives, copied into the
// queue, and executed one per posted UM_PROCESS_COPYDATA, first in first out.
// Each record is traced (command, kind, digest of its bytes) and handed to the
// download side's processor.
class CCommandRecordReceiver : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 UM_PROCESS_COPYDATA = 0x0400 + 14;

    struct HOOKS
    {
        std::function<void(const COPYDATA_COMMAND &)> switchForRecord;
        std::function<void()> bringToFront;
        // Carries out one record on the UI thread.
        std::function<void(const COPYDATA_COMMAND &)> executeRecord;
        // The records of the program's own command line.
        std::function<std::vector<COPYDATA_COMMAND>()> commandLineRecords;
    };

    explicit CCommandRecordReceiver(HOOKS hooks, QObject *parent = nullptr);
    ~CCommandRecordReceiver() override;

    // Listens on "<runtime folder>/<window class>.sock"; false with the reason.
    bool Listen(QString *why);

    // Takes one message from another process; its result is the answer the
    // sender gets: 0 for WM_COPYDATA, 1 for UM_BRING_TO_FRONT.
    quint64 OnWindowMessage(quint32 message, const QByteArray &payload);

    // UM_PROCESS_COPYDATA: executes the record at the head of the queue.
    void ProcessCopyData();

    // The start-up hand-over of the program's own command line.
    void ProcessCommandLine();

    // Hooks set after the windows and the document exist.
    void SetExecuteHooks(std::function<void(const COPYDATA_COMMAND &)> execute,
                         std::function<std::vector<COPYDATA_COMMAND>()> commandLine);

private:
    bool QueueRecord(const QByteArray &record);

    HOOKS m_hooks;
    platform::WindowChannelServer m_server;
    CBlockingQueue m_queue;
    bool m_bExecuting = false;
    int m_nDeferred = 0;
};
