#include "util/RawFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenFlags(quint32 mode, bool writeThrough)
{
    switch (mode) {
    case FILE_MODE_READ:
    case FILE_MODE_READ_SHARED:
        return O_RDONLY;
    case FILE_MODE_CREATE:
        // Emptied after the open, and only when it holds data (see Open).
        return O_WRONLY | O_CREAT | (writeThrough ? O_DSYNC : 0);
    case FILE_MODE_APPEND:
        return O_WRONLY | O_CREAT | (writeThrough ? O_DSYNC : 0);
    case FILE_MODE_READWRITE:
        return O_RDWR | O_CREAT;
    default:
        return -1;
    }
}

bool CanRead(quint32 mode)
{
    return mode == FILE_MODE_READ || mode == FILE_MODE_READ_SHARED || mode == FILE_MODE_READWRITE;
}

} // namespace

int CRawFile::Open(const QString &path, quint32 mode, bool randomAccess, bool writeThrough)
{
    Close();
    const bool hinted = mode == FILE_MODE_READ || mode == FILE_MODE_CREATE || mode == FILE_MODE_APPEND;
    const int flags = OpenFlags(mode, hinted && writeThrough);
    if (flags < 0 || path.isEmpty())
        return 0;

    // O_NONBLOCK only for the open itself: a FIFO in place of the file would
    // otherwise block until a writer came; it is refused below instead.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return 0;
    }
    // Emptying an already empty file changes nothing but costs much on ext4:
    // any truncation to zero marks the file, and its close then starts the
    // write-back of everything written since, which stalls the closing thread
    // and every later sync on the file system. A download's temporary file is
    // reserved empty just before it is opened here.
    if (mode == FILE_MODE_CREATE && st.st_size != 0 && ftruncate(fd, 0) != 0) {
        ::close(fd);
        return 0;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    posix_fadvise(fd, 0, 0, hinted && randomAccess ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
    if (mode == FILE_MODE_APPEND && lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return 0;
    }
    m_hFile = fd;
    m_nMode = mode;
    m_strPath = path;
    return 1;
}

quint32 CRawFile::Read(void *buffer, quint32 count)
{
    m_nBytesRead = 0;
    m_bLastResult = 0;
    if (!IsOpen() || !CanRead(m_nMode) || !buffer || count == 0)
        return 0;
    auto *bytes = static_cast<char *>(buffer);
    // A regular file delivers everything up to its end; keep going after a
    // short read or a signal.
    while (m_nBytesRead < count) {
        const ssize_t got = ::read(m_hFile, bytes + m_nBytesRead, count - m_nBytesRead);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return 0;
        if (got == 0)
            break;
        m_nBytesRead += quint32(got);
    }
    m_bLastResult = 1;
    return m_nBytesRead;
}

quint32 CRawFile::Write(const void *buffer, quint32 count)
{
    m_nBytesWritten = 0;
    m_bLastResult = 0;
    if (!IsOpen() || !buffer || count == 0 || m_nMode == FILE_MODE_READ || m_nMode == FILE_MODE_READ_SHARED)
        return 0;
    const auto *bytes = static_cast<const char *>(buffer);
    while (m_nBytesWritten < count) {
        const ssize_t put = ::write(m_hFile, bytes + m_nBytesWritten, count - m_nBytesWritten);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return m_nBytesWritten; // ENOSPC, EIO, EFBIG: the caller sees the shortfall
        m_nBytesWritten += quint32(put);
    }
    m_bLastResult = 1;
    return m_nBytesWritten;
}

quint32 CRawFile::WriteAt(qint64 offset, const void *buffer, quint32 count) const
{
    if (!IsOpen() || !buffer || count == 0 || offset < 0 || m_nMode == FILE_MODE_READ
        || m_nMode == FILE_MODE_READ_SHARED)
        return 0;
    const auto *bytes = static_cast<const char *>(buffer);
    quint32 written = 0;
    while (written < count) {
        const ssize_t put = ::pwrite(m_hFile, bytes + written, count - written, off_t(offset) + written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return written;
        written += quint32(put);
    }
    return written;
}

quint32 CRawFile::ReadAt(qint64 offset, void *buffer, quint32 count) const
{
    if (!IsOpen() || !CanRead(m_nMode) || !buffer || count == 0 || offset < 0)
        return 0;
    auto *bytes = static_cast<char *>(buffer);
    quint32 got = 0;
    while (got < count) {
        const ssize_t n = ::pread(m_hFile, bytes + got, count - got, off_t(offset) + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 0;
        if (n == 0)
            break;
        got += quint32(n);
    }
    return got;
}

int CRawFile::Seek(qint64 offset, int method)
{
    if (!IsOpen())
        return 0;
    const int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
    if (method != FILE_BEGIN && method != FILE_CURRENT && method != FILE_END)
        return 0;
    return lseek(m_hFile, offset, whence) >= 0 ? 1 : 0;
}

qint64 CRawFile::GetPosition() const
{
    return IsOpen() ? lseek(m_hFile, 0, SEEK_CUR) : -1;
}

qint64 CRawFile::GetSize() const
{
    struct stat st;
    return IsOpen() && fstat(m_hFile, &st) == 0 ? qint64(st.st_size) : -1;
}

int CRawFile::SetEndOfFile()
{
    if (!IsOpen() || m_nMode == FILE_MODE_READ || m_nMode == FILE_MODE_READ_SHARED)
        return 0;
    const off_t position = lseek(m_hFile, 0, SEEK_CUR);
    return position >= 0 && ftruncate(m_hFile, position) == 0 ? 1 : 0;
}

int CRawFile::Flush()
{
    return IsOpen() && fdatasync(m_hFile) == 0 ? 1 : 0;
}

int CRawFile::Close()
{
    if (m_hFile >= 0)
        ::close(m_hFile);
    m_hFile = -1;
    m_nMode = 0;
    m_nBytesRead = m_nBytesWritten = 0;
    m_bLastResult = 0;
    m_strPath.clear();
    return 1;
}
