#include "app/CommandRecordReceiver.h"

#include "platform/Folders.h"
#include "platform/TraceSink.h"
#include "platform/WindowChannel.h"

#include <QCryptographicHash>
#include <QMetaObject>

CCommandRecordReceiver::CCommandRecordReceiver(HOOKS hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_server(QString::fromLatin1(kQuarnWindowTitle),
               [this](quint32 message, quint64, quint64, const QByteArray &payload) {
                   return OnWindowMessage(message, payload);
               })
{
    m_queue.Open();
}

CCommandRecordReceiver::~CCommandRecordReceiver()
{
    m_server.Close();
    m_queue.Close(); // frees the records nobody executed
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
    quint64 tag = 0;
    QByteArray block;
    if (message != platform::WM_COPYDATA || !platform::WindowChannel::DecodeCopyData(payload, &tag, &block))
        return 0;
    // The sender's bytes are copied, at most one record's worth; a shorter block
    // is filled with zero bytes when it is read.
    const QByteArray copy = block.left(qsizetype(COPYDATA_COMMAND::kSize));
    if (m_hooks.switchForRecord)
        m_hooks.switchForRecord(COPYDATA_COMMAND::Decode(copy));
    QueueRecord(copy);
    return 0;
}

bool CCommandRecordReceiver::QueueRecord(const QByteArray &record)
{
    auto *buffer = new CByteBuffer;
    if (!buffer->Assign(record.constData(), quint32(record.size())) || !m_queue.Push(buffer)) {
        delete buffer;
        return false;
    }
    // One posted call per record, so records run in arrival order, one each.
    QMetaObject::invokeMethod(this, &CCommandRecordReceiver::ProcessCopyData, Qt::QueuedConnection);
    return true;
}

void CCommandRecordReceiver::SetExecuteHooks(std::function<void(const COPYDATA_COMMAND &)> execute,
                                             std::function<std::vector<COPYDATA_COMMAND>()> commandLine)
{
    m_hooks.executeRecord = std::move(execute);
    m_hooks.commandLineRecords = std::move(commandLine);
}

void CCommandRecordReceiver::ProcessCopyData()
{
    // A record whose dialog runs a nested event loop keeps the next records
    // queued until it is done; each then gets its own posted call again.
    if (m_bExecuting) {
        ++m_nDeferred;
        return;
    }
    CByteBuffer *buffer = m_queue.TryPop();
    if (!buffer)
        return;
    const COPYDATA_COMMAND record =
        COPYDATA_COMMAND::Decode(reinterpret_cast<const char *>(buffer->GetData()), buffer->GetSize());
    delete buffer;
    // A digest, not the texts: they may carry a cookie or a login.
    const QByteArray digest = QCryptographicHash::hash(record.Encode(), QCryptographicHash::Sha256).toHex();
    platform::TraceSink::WriteF("CQNBrowserMainFrame::ProcessCopyData-%u-%u-%s\r\n",
                                unsigned(record.dwCommand), unsigned(record.dwKind), digest.constData());
    if (m_hooks.executeRecord) {
        m_bExecuting = true;
        m_hooks.executeRecord(record);
        m_bExecuting = false;
    }
    for (; m_nDeferred > 0; --m_nDeferred)
        QMetaObject::invokeMethod(this, &CCommandRecordReceiver::ProcessCopyData, Qt::QueuedConnection);
}

void CCommandRecordReceiver::ProcessCommandLine()
{
    platform::TraceSink::Write(QStringLiteral("CQNBrowserMainFrame::ProcessCommandLine-0\r\n"));
    if (!m_hooks.commandLineRecords)
        return;
    for (const COPYDATA_COMMAND &record : m_hooks.commandLineRecords())
        QueueRecord(record.Encode());
}
