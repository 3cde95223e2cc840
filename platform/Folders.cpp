/*
 * Works out the program's folders from the environment and the running executable, and creates
 * folders on request. The data, cache and configuration paths are only computed, through
 * XdgFolder, without touching the disk; RuntimeDir and CreatePath make folders and check what is
 * really there. The program folder set by SetProgramDir is the one piece of shared state, guarded
 * by its mutex.
 */
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
std::mutex g_programDirMutex;
QString g_programDir;

// An empty or relative value counts as unset. With HOME=/home/a and no XDG_CACHE_HOME, the cache
// folder is /home/a/.cache.
QString XdgFolder(const char *variable, const char *fallbackUnderHome)
{
    const char *value = std::getenv(variable);
    if (value && value[0] == '/')
        return QString::fromUtf8(value);
    const char *home = std::getenv("HOME");
    return QString::fromUtf8(home ? home : "/") + QLatin1Char('/') + QLatin1String(fallbackUnderHome);
}
} // namespace

QString Folders::DataHome()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}
QString Folders::CacheHome()
{
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}
QString Folders::ConfigHome()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

QString Folders::RuntimeDirPath()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    return (runtime && runtime[0] == '/') ? QString::fromUtf8(runtime) + QStringLiteral("/quarn")
                                          : QStringLiteral("/tmp/quarn-%1").arg(getuid());
}

QString Folders::RuntimeDir()
{
    const QString folder = RuntimeDirPath();
    const QByteArray path = folder.toUtf8();
    // An existing entry is no error here; the checks below decide whether it can be used.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link at this path is refused even when it leads
    // to a folder.
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    // 0077 picks out the rights of group and others: mode 0700 leaves 0 and passes, 0750 leaves
    // 0050 and is refused.
    if (info.st_uid != getuid() || (info.st_mode & 0077) != 0)
        return {};
    return folder;
}

QString Folders::ProgramDir()
{
    {
        std::lock_guard guard(g_programDirMutex);
        if (!g_programDir.isEmpty())
            return g_programDir;
    }
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return QDir::currentPath();
    return QFileInfo(QString::fromUtf8(buffer, int(n))).absolutePath();
}

// An empty folder ends the override, and ProgramDir goes back to the executable's own folder.
void Folders::SetProgramDir(const QString &folder)
{
    std::lock_guard guard(g_programDirMutex);
    g_programDir = folder;
}

// folder must be absolute, since each step is built from the root: /a/b/c tries /a, /a/b and
// /a/b/c. Folders that already exist keep their mode, and the process's umask can narrow the mode
// of new ones.
bool Folders::CreatePath(const QString &folder, unsigned mode)
{
    if (folder.isEmpty())
        return false;
    const QStringList parts = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray bytes = path.toUtf8();
        if (mkdir(bytes.constData(), mode) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info
    {
    };
    // mkdir also reports EEXIST for a plain file, so the final path is checked to be a folder; a
    // link to one is accepted.
    return stat(folder.toUtf8().constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace platform
