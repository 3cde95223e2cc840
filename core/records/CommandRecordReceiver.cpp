/*
 * Turns messages from the window channel into queued command records and gives their senders an
 * answer. OnWindowMessage decodes a record, refuses a bad address at once, lets the program switch
 * sides, and then offers the record to the forward hook before its own queue. Records of the
 * program's own command line enter that queue through ProcessCommandLine, with no sender waiting.
 * Hooks may be set after construction, so each is tested before it is called.
 */
#include "core/records/CommandRecordReceiver.h"

#include "core/records/CommandRecordProcessor.h"
#include "platform/Folders.h"
#include "platform/TraceSink.h"
#include "platform/WindowChannel.h"

// The callbacks of the server and the queue read m_hooks, which is declared before both and so is
// built first and destroyed last.
CCommandRecordReceiver::CCommandRecordReceiver(HOOKS hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_server(QString::fromLatin1(kQuarnWindowTitle),
               [this](quint32 message, quint64, quint64, const QByteArray &payload) {
                   return OnWindowMessage(message, payload);
               })
    , m_queue("CQNBrowserMainFrame", [this](const COPYDATA_COMMAND &record, CRecordAnswer &answer) {
        if (m_hooks.executeRecord)
            m_hooks.executeRecord(record, answer);
    })
{
}

CCommandRecordReceiver::~CCommandRecordReceiver()
{
    // Closed while the queue and the hooks still exist, as an arriving message uses both.
    m_server.Close();
}

bool CCommandRecordReceiver::Listen(QString *why)
{
    const QString runtime = platform::Folders::RuntimeDir();
    if (runtime.isEmpty()) {
        *why = QStringLiteral("the runtime folder is missing, owned by another user or open to others");
        return false;
    }
    if (m_server.Listen(platform::WindowChannel::SocketPath(runtime, QString::fromLatin1(kQuarnWindowClass))))
        return true;
    *why = m_server.ErrorText();
    return false;
}

quint64 CCommandRecordReceiver::OnWindowMessage(quint32 message, const QByteArray &payload)
{
    if (message == platform::UM_BRING_TO_FRONT) {
        if (m_hooks.bringToFront)
            m_hooks.bringToFront();
        return 1;
    }
    uint64_t tag = 0;
    QByteArray block;
    if (message != platform::WM_COPYDATA || !platform::WindowChannel::DecodeCopyData(payload, &tag, &block))
        return 0;
    // The sender's bytes are copied, at most one record's worth; a shorter block
    // is filled with zero bytes when it is read.
    const QByteArray copy = block.left(qsizetype(COPYDATA_COMMAND::kSize));
    const COPYDATA_COMMAND record = COPYDATA_COMMAND::Decode(copy);
    // Checked before the switch below, so a refused record does not change the side shown.
    if (CCommandRecordProcessor::IsRefusedHandOver(record)) {
        // Told to the sender now, instead of a message box that would hold
        // the records behind it.
        platform::TraceSink::WriteF("CCommandRecordReceiver::OnWindowMessage-1-%u-%u\r\n",
                                    unsigned(record.dwCommand), unsigned(record.dwKind));
        return COPYDATA_COMMAND::kAnswerRefused;
    }
    if (m_hooks.switchForRecord)
        m_hooks.switchForRecord(record);
    CRecordAnswer answer = AnswerFor(record);
    // The hook gets the answer by reference and may move it away only when it returns true;
    // otherwise the queue needs it.
    if (!(m_hooks.forwardRecord && m_hooks.forwardRecord(copy, answer)))
        m_queue.Queue(copy, std::move(answer));
    return COPYDATA_COMMAND::kAnswerTaken; // not sent when the answer was deferred
}

CRecordAnswer CCommandRecordReceiver::AnswerFor(const COPYDATA_COMMAND &record)
{
    QString url, name;
    // Nothing is deferred for a record that adds no download; its sender gets kAnswerTaken from
    // OnWindowMessage at once.
    if (!CCommandRecordProcessor::DownloadAddress(record, url, name) || url.isEmpty())
        return {};
    const quint64 token = m_server.DeferAnswer();
    if (token == 0)
        return {}; // not from the channel: nobody waits
    return CRecordAnswer(
        [this, token](bool taken) {
            m_server.Answer(token, taken ? COPYDATA_COMMAND::kAnswerTaken : COPYDATA_COMMAND::kAnswerRefused);
        },
        [this, token] { return m_server.SenderWaits(token); });
}

void CCommandRecordReceiver::SetExecuteHooks(CCommandRecordQueue::Execute execute,
                                             std::function<std::vector<COPYDATA_COMMAND>()> commandLine)
{
    // The queue's callback looks this hook up at each call, so it also serves records queued
    // before it was set.
    m_hooks.executeRecord = std::move(execute);
    m_hooks.commandLineRecords = std::move(commandLine);
}

void CCommandRecordReceiver::ProcessCommandLine()
{
    platform::TraceSink::Write(QStringLiteral("CQNBrowserMainFrame::ProcessCommandLine-0\r\n"));
    if (!m_hooks.commandLineRecords)
        return;
    for (const COPYDATA_COMMAND &record : m_hooks.commandLineRecords())
        m_queue.Queue(record.Encode());
}
