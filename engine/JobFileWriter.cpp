/*
 * Wraps a file so that several threads can share it: each call holds one lock, which keeps a
 * write's seek and its data together.
 */
#include "engine/JobFileWriter.h"

int CJobFileWriter::Open(const QString &path, uint32_t mode, bool positioned)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_bPositioned = positioned ? 1 : 0;
    return m_file.Open(path, mode);
}

uint32_t CJobFileWriter::Write(uint64_t offset, const void *data, uint32_t length)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_file.IsOpen())
        return 0;
    // Offsets above INT64_MAX would turn negative in the cast. Without positioning the offset is
    // ignored.
    if (m_bPositioned && (offset > uint64_t(INT64_MAX) || !m_file.Seek(qint64(offset), FILE_BEGIN)))
        return 0;
    return m_file.Write(data, length);
}

void CJobFileWriter::Close()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_file.Close();
}

bool CJobFileWriter::IsOpen()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_file.IsOpen();
}
