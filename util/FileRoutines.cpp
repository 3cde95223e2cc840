/*
 * Wraps POSIX file calls so that they report 1 or 0 instead of raising. Paths are converted to
 * native bytes just before a system call, while the routines for lengths and wiping work through
 * CRawFile. Renaming tries the strictest method first and falls back to a hard link or a copy,
 * depending on errno. Wiping ends in RemoveFile, once the zeros have been flushed.
 */
#include "util/FileRoutines.h"

#include "util/RawFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

// Copies a regular file to a new name that must not exist, then deletes the
// original: a move across file systems. On any failure the copy goes and the
// original stays.
int CopyThenDelete(const QByteArray &from, const QByteArray &to)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO before the check for a regular file can
    // reject it.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return 0;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return 0;
    }
    // O_EXCL fails on an existing target, so the unlink at the end removes the copy made here and
    // not an earlier file.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return 0;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero is the end of the file; a negative count is a read error.
            ok = got == 0;
            break;
        }
        // write may take less than it is given: if 40,000 of 65,536 bytes go out, the next turn
        // writes the other 25,536.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // The calls stand before "&& ok" so that they run even after a failure; otherwise the
    // descriptor would stay open. fsync puts the copy on the disk before the original is deleted.
    ok = fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    // When the original cannot be deleted, the copy goes instead, so the file does not end up
    // under both names.
    if (ok && ::unlink(from.constData()) == 0)
        return 1;
    ::unlink(to.constData());
    return 0;
}

} // namespace

int FileExists(const QString &path)
{
    struct stat st;
    // lstat does not follow links, so a link whose target is missing still counts as existing.
    return !path.isEmpty() && lstat(Native(path).constData(), &st) == 0 ? 1 : 0;
}

int CreateEmptyFile(const QString &path)
{
    if (path.isEmpty())
        return 0;
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    futimens(fd, nullptr); // now, also on a file system that keeps old times
    ::close(fd);
    return 1;
}

void GetDirectoryPart(QString &out, const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a", while "/a" gives an empty text, just as a path without a slash does.
    out = slash < 0 ? QString() : path.left(slash);
}

QString GetDirectoryPart(const QString &path)
{
    QString out;
    GetDirectoryPart(out, path);
    return out;
}

int RemoveFile(const QString &path)
{
    return !path.isEmpty() && ::unlink(Native(path).constData()) == 0 ? 1 : 0;
}

int RenameFile(const QString &oldPath, const QString &newPath)
{
    if (oldPath.isEmpty() || newPath.isEmpty())
        return 0;
    const QByteArray from = Native(oldPath), to = Native(newPath);
    // rename(2) would replace an existing target; this one refuses.
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 1;
    // An existing target gives EEXIST, which lands in the default case and fails without trying a
    // fallback.
    switch (errno) {
    case EINVAL:
    case ENOSYS:
        // A file system without the flag: link refuses an existing target too.
        if (::link(from.constData(), to.constData()) != 0)
            return errno == EXDEV ? CopyThenDelete(from, to) : 0;
        // Between link and unlink the file has both names; if the old one cannot be removed, the
        // new one is taken back.
        if (::unlink(from.constData()) == 0)
            return 1;
        ::unlink(to.constData());
        return 0;
    case EXDEV:
        return CopyThenDelete(from, to);
    default:
        return 0;
    }
}

quint64 GetFileLength64(const QString &path)
{
    CRawFile file;
    if (!file.Open(path, FILE_MODE_READ))
        return 0;
    // A failed size query gives 0 too, so callers cannot tell it from an empty file.
    const qint64 size = file.GetSize();
    return size > 0 ? quint64(size) : 0;
}

quint32 GetFileLength(const QString &path)
{
    // A file of 5 GiB gives 1,073,741,824, the length of 1 GiB.
    return quint32(GetFileLength64(path));
}

namespace {
int OpenWithLength(const QString &path, quint32 mode, quint64 length)
{
    // Seek takes a signed offset; a larger length would become negative in the cast.
    if (length > quint64(std::numeric_limits<qint64>::max()))
        return 0;
    CRawFile file;
    return file.Open(path, mode) && file.Seek(qint64(length), FILE_BEGIN) && file.SetEndOfFile() ? 1 : 0;
}
} // namespace

int SetFileLength(const QString &path, quint64 length)
{
    return OpenWithLength(path, FILE_MODE_APPEND, length);
}

int CreateFileWithLength(const QString &path, quint64 length)
{
    return OpenWithLength(path, FILE_MODE_CREATE, length);
}

int WipeAndDeleteFile(const QString &path)
{
    return WipeAndDeleteFile(path, {});
}

int WipeAndDeleteFile(const QString &path, const std::function<bool(quint32 size)> &beforeBlock)
{
    CRawFile file;
    if (!file.Open(path, FILE_MODE_READWRITE))
        return 0;
    // The whole length: a 32-bit one would leave everything past 4 GiB.
    const qint64 size = file.GetSize();
    if (size < 0)
        return 0;
    static const char zeros[1024] = {};
    bool ok = true;
    for (qint64 done = 0; ok && done < size;) {
        // A file of 2,500 bytes is written as blocks of 1,024, 1,024 and 452.
        const quint32 block = quint32(std::min<qint64>(sizeof zeros, size - done));
        ok = (!beforeBlock || beforeBlock(block)) && file.Write(zeros, block) == block;
        done += block;
    }
    // The zeros must reach the disk before the name goes, or the old data
    // may be all that was ever stored there.
    ok = ok && file.Flush();
    file.Close();
    if (!ok)
        return 0;
    return RemoveFile(path);
}

void CreateDirectoryPath(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString folder = path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
    if (folder.isEmpty() || FileExists(folder))
        return;
    // Recursion climbs until it meets an existing name or an empty parent, then creates folders on
    // the way back: for "/a/b/c" with only "/a" present, first "/a/b" and then "/a/b/c".
    const QString parent = GetDirectoryPart(folder);
    if (!parent.isEmpty())
        CreateDirectoryPath(parent);
    ::mkdir(Native(folder).constData(), 0777);
}
