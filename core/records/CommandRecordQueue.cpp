/*
 * Keeps command records in arrival order and carries out one per posted call. Queue stores the
 * bytes in one list and the answer in another and posts ProcessCopyData, which takes the head of
 * each, so the two must grow and shrink in step. A call that comes while a record runs or the
 * queue is held is counted in m_deferred and posted again later.
 */
#include "core/records/CommandRecordQueue.h"

#include "platform/TraceSink.h"

#include <QCryptographicHash>
#include <QMetaObject>

CCommandRecordQueue::CCommandRecordQueue(const char *owner, Execute execute, QObject *parent)
    : QObject(parent)
    , m_owner(owner)
    , m_execute(std::move(execute))
{
    m_queue.Open();
}

CCommandRecordQueue::~CCommandRecordQueue()
{
    m_queue.Close(); // frees the records nobody executed
}

bool CCommandRecordQueue::Queue(const QByteArray &block, CRecordAnswer answer)
{
    const QByteArray record = block.left(qsizetype(COPYDATA_COMMAND::kSize));
    auto *buffer = new CByteBuffer;
    // The buffer belongs to this function until Push succeeds; after that ProcessCopyData deletes
    // it. On failure no answer is stored, which keeps both lists in step.
    if (!buffer->Assign(record.constData(), quint32(record.size())) || !m_queue.Push(buffer)) {
        delete buffer;
        answer.Answer(false);
        return false;
    }
    m_answers.push_back(std::move(answer));
    QMetaObject::invokeMethod(this, &CCommandRecordQueue::ProcessCopyData, Qt::QueuedConnection);
    return true;
}

void CCommandRecordQueue::Hold(bool held)
{
    m_held = held;
    // Released while a record runs, the waiting calls are posted at the end of ProcessCopyData
    // instead.
    if (held || m_executing)
        return;
    for (; m_deferred > 0; --m_deferred)
        QMetaObject::invokeMethod(this, &CCommandRecordQueue::ProcessCopyData, Qt::QueuedConnection);
}

void CCommandRecordQueue::ProcessCopyData()
{
    // A record whose dialog runs a nested event loop keeps the next records
    // queued until it is done; each then gets its own posted call again.
    if (m_executing || m_held) {
        ++m_deferred;
        return;
    }
    CByteBuffer *buffer = m_queue.TryPop();
    if (!buffer)
        return;
    CRecordAnswer answer;
    if (!m_answers.empty()) {
        answer = std::move(m_answers.front());
        m_answers.pop_front();
    }
    const COPYDATA_COMMAND record =
        COPYDATA_COMMAND::Decode(reinterpret_cast<const char *>(buffer->GetData()), buffer->GetSize());
    delete buffer;
    // A digest, not the texts: they may carry a cookie or a login.
    const QByteArray digest = QCryptographicHash::hash(record.Encode(), QCryptographicHash::Sha256).toHex();
    platform::TraceSink::WriteF("%s::ProcessCopyData-%u-%u-%s\r\n", m_owner, unsigned(record.dwCommand),
                                unsigned(record.dwKind), digest.constData());
    if (!answer.SenderWaits()) {
        platform::TraceSink::WriteF("%s::ProcessCopyData-dropped, its sender gave up\r\n", m_owner);
    } else if (m_execute) {
        m_executing = true;
        m_execute(record, answer);
        m_executing = false;
    }
    answer.Answer(true);
    // If the queue was held meanwhile, these calls find m_held set and are counted again.
    for (; m_deferred > 0; --m_deferred)
        QMetaObject::invokeMethod(this, &CCommandRecordQueue::ProcessCopyData, Qt::QueuedConnection);
}
