/*
 * Holds a single-instance lock as an exclusive flock on an open file. Acquire opens the file,
 * checks what it got, locks it and only then stores the descriptor in m_fd; an earlier exit leaves
 * m_fd at -1. Release closes the descriptor, and both the destructor and a new Acquire go through
 * it.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
QString SystemError(const QString &what, int error)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(error)));
}
} // namespace

InstanceLock::~InstanceLock()
{
    Release();
}

InstanceLock::Result InstanceLock::Acquire(const QString &runtimeDir)
{
    // Flock treats separate opens as rivals even within one process, so without this a second
    // Acquire on the same object would get HeldByOther from its own lock.
    Release();
    m_error.clear();
    if (runtimeDir.isEmpty()) {
        m_error = QStringLiteral("the runtime folder is missing, owned by another user or open to others");
        return Result::Failed;
    }
    const QString path = runtimeDir + QLatin1Char('/') + QLatin1String(kLockFileName);
    const int fd = open(path.toUtf8().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = SystemError(QStringLiteral("cannot open %1").arg(path), errno);
        return Result::Failed;
    }
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
        m_error = QStringLiteral("%1 is not a file of this user").arg(path);
        close(fd);
        return Result::Failed;
    }
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            return Result::HeldByOther;
        m_error = SystemError(QStringLiteral("cannot lock %1").arg(path), error);
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

void InstanceLock::Release()
{
    if (m_fd >= 0) {
        close(m_fd); // closing the last descriptor drops the flock
        m_fd = -1;
    }
}

} // namespace platform
