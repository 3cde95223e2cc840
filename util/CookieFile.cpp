/*
 * Passes a cookie from one process to another through a small private file that is used once. The
 * writing side stores each UTF-16 unit low byte first under a random name. The reading side first
 * settles from the path text alone that the file lies directly in the runtime folder, then opens
 * that folder and reaches the file by name relative to it. Every refusal comes before the unlink,
 * so a refused file stays where it is.
 */
#include "util/CookieFile.h"

#include <QByteArray>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The file name inside runtimeDir, or empty when the path is not directly in it.
QString NameInFolder(const QString &path, const QString &runtimeDir)
{
    // The slash belongs to the prefix: with the folder "/run/u", the path "/run/u2/x" does not
    // match.
    if (runtimeDir.isEmpty() || !path.startsWith(runtimeDir + QLatin1Char('/')))
        return {};
    const QString name = path.mid(runtimeDir.size() + 1);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return {};
    return name;
}

bool ReadAll(int fd, qint64 size, QByteArray *out)
{
    out->resize(qsizetype(size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = read(fd, out->data() + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the size fstat gave, so a file that shrank meanwhile
        // counts as a failure.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
} // namespace

bool CCookieFile::ReadAndDelete(const QString &path, const QString &runtimeDir, QString *cookie, QString *why)
{
    const QString name = NameInFolder(path, runtimeDir);
    if (name.isEmpty()) {
        *why = QStringLiteral("not a file of the runtime folder");
        return false;
    }
    const int dir = open(runtimeDir.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        *why = QStringLiteral("runtime folder cannot be opened");
        return false;
    }
    const QByteArray nameBytes = name.toUtf8();
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting on a
    // FIFO that has no writer.
    const int fd = openat(dir, nameBytes.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat info
    {
    };
    // The checks look at the open descriptor, so they hold for the very file that is read, even if
    // its name is given to another one meanwhile.
    bool ok = fd >= 0 && fstat(fd, &info) == 0;
    if (!ok)
        *why = QStringLiteral("cannot be opened (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
    else if (!S_ISREG(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 07777) != 0600) {
        *why = QStringLiteral("not a private regular file of this user");
        ok = false;
    } else if (info.st_size > kMaxBytes) {
        *why = QStringLiteral("larger than a cookie");
        ok = false;
    }
    QByteArray bytes;
    if (ok && !ReadAll(fd, info.st_size, &bytes)) {
        *why = QStringLiteral("cannot be read");
        ok = false;
    }
    if (fd >= 0)
        close(fd);
    if (ok) {
        unlinkat(dir, nameBytes.constData(), 0);
        *cookie = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    }
    close(dir);
    return ok;
}

QString CCookieFile::Write(const QString &runtimeDir, const QString &cookie)
{
    if (runtimeDir.isEmpty())
        return {};
    // mkostemp writes the chosen name over the X's in this array, which then serves as the path to
    // return or to unlink.
    QByteArray path = (runtimeDir + QStringLiteral("/cookie-XXXXXX")).toUtf8();
    const int fd = mkostemp(path.data(), O_CLOEXEC); // 0600, a name nobody else chose
    if (fd < 0)
        return {};
    QByteArray bytes;
    for (const QChar c : cookie) {
        // Shifting makes the byte order independent of the machine: U+20AC is stored as AC 20.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // close runs here only after a complete write, and its failure counts as a failed write. The
    // close below covers the short write, so the descriptor is closed once on either path.
    const bool ok = done == bytes.size() && close(fd) == 0;
    if (!ok) {
        if (done != bytes.size())
            close(fd);
        unlink(path.constData());
        return {};
    }
    return QString::fromUtf8(path);
}
