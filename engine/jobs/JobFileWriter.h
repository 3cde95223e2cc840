#pragma once

#include "util/RawFile.h"

#include <QString>
#include <cstdint>
#include <mutex>

// The temporary file of a running download, shared by its connection threads.
// A positioned writer puts every write at the offset it names (pwrite: one
// system call, no shared file pointer); otherwise writes append. Every call
// holds the writer alone. Write returns the count written, so a caller can
// tell a short write (full disk) and never count such cells done.
class CJobFileWriter
{
public:
    // mode: FILE_MODE_CREATE or FILE_MODE_APPEND; 1 when open.
    int Open(const QString &path, uint32_t mode, bool positioned);
    // A write that falls short leaves its errno in *pError (ENOSPC: the disk is full).
    uint32_t Write(uint64_t offset, const void *data, uint32_t length, int *pError = nullptr);
    // Puts every byte written so far on the disk (fdatasync). It does not hold
    // the writer, so writes go on meanwhile; only those that returned before
    // the call are covered. Not at the same time as Open or Close. True when done.
    bool Sync();
    void Close();
    bool IsOpen();

private:
    std::mutex m_lock;
    CRawFile m_file;
    uint32_t m_positioned = 0;
};
