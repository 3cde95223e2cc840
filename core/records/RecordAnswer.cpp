#include "core/records/RecordAnswer.h"

#include "core/DownloadAdder.h"

CRecordAnswer::CRecordAnswer(Give give, Waits waits)
    : m_give(std::move(give))
    , m_waits(std::move(waits))
{
}

void CRecordAnswer::Answer(bool taken)
{
    if (m_answered)
        return;
    m_answered = true;
    if (m_give)
        m_give(taken);
}

bool CRecordAnswer::SenderWaits() const
{
    return !m_waits || m_waits();
}

int CRecordAnswer::AddAndAnswer(bool silent, const std::function<int()> &add)
{
    if (!silent)
        Answer(true);
    const int result = add();
    // Already listed is stored once; only a download that could not be stored is refused.
    Answer(result != CDownloadAdder::ADD_FAILED);
    return result;
}
