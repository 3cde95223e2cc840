#include "engine/jobs/JobFileWriter.h"

#include <cerrno>
#include <cstdint>

int CJobFileWriter::Open(const QString &path, uint32_t mode, bool positioned)
{
    std::lock_guard hold(m_lock);
    m_positioned = positioned ? 1 : 0;
    return m_file.Open(path, mode);
}

uint32_t CJobFileWriter::Write(uint64_t offset, const void *data, uint32_t length, int *pError)
{
    // One writer at a time: the file system serialises buffered writes to one
    // file anyway, and connections that wait for it inside the kernel spin.
    std::lock_guard hold(m_lock);
    errno = 0;
    uint32_t written = 0;
    if (m_positioned)
        written = offset > uint64_t(INT64_MAX) ? 0 : m_file.WriteAt(qint64(offset), data, length);
    else
        written = m_file.Write(data, length);
    if (written != length && pError != nullptr)
        *pError = errno;
    return written;
}

bool CJobFileWriter::Sync()
{
    // A sync of many dirty megabytes takes long: the writers must not wait for it.
    return m_file.Flush() == 1;
}

void CJobFileWriter::Close()
{
    std::lock_guard hold(m_lock);
    m_file.Close();
}

bool CJobFileWriter::IsOpen()
{
    std::lock_guard hold(m_lock);
    return m_file.IsOpen();
}
