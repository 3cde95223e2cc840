/*
 * Decides whether a downloaded file itself or only its folder is opened. OpenTarget lets folders
 * through and asks IsRunnable about the rest; there the executable bit, the suffix and the MIME
 * type are tried in turn, and one hit is enough. Nothing is kept between calls.
 */
#include "core/DownloadOpenRule.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

// Types by name and by content; a type that inherits one of these counts too.
const char *const kRunnableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-shellscript",
    "application/x-executable-script",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-perl",
    "text/x-perl",
    "application/x-python",
    "text/x-python",
    "text/x-python3",
    "application/x-ruby",
    "application/x-java-archive",
    "application/vnd.appimage",
    "application/vnd.debian.binary-package",
    "application/x-deb",
    "application/x-rpm",
    "application/x-redhat-package-manager",
    "application/vnd.flatpak",
    "application/vnd.flatpak.ref",
    "application/vnd.snap",
    "application/x-snap",
};

// Names the desktop may run whatever their content says.
const char *const kRunnableSuffixes[] = {
    "desktop",  "sh",  "bash", "zsh", "csh", "ksh", "fish", "py",  "pl",  "rb",   "run",     "bin",
    "appimage", "jar", "exe",  "msi", "com", "bat", "cmd",  "deb", "rpm", "snap", "flatpak", "flatpakref",
};

// Only the part after the last dot counts: "photo.jpg.EXE" gives "exe". The suffix is lower-cased,
// so table entries must be lower case.
bool HasRunnableSuffix(const QFileInfo &info)
{
    const QString suffix = info.suffix().toLower();
    for (const char *runnable : kRunnableSuffixes) {
        if (suffix == QLatin1String(runnable))
            return true;
    }
    return false;
}

// inherits() also accepts the type itself, so exact matches and derived types need one test.
bool IsRunnableType(const QMimeType &type)
{
    for (const char *runnable : kRunnableTypes) {
        if (type.inherits(QLatin1String(runnable)))
            return true;
    }
    return false;
}

} // namespace

bool CDownloadOpenRule::IsRunnable(const QString &path)
{
    const QFileInfo info(path);
    // Directories usually carry the executable bit too, hence isFile(). These tests come first
    // because they do not read the file's content.
    if ((info.isFile() && info.isExecutable()) || HasRunnableSuffix(info))
        return true;
    const QMimeDatabase db;
    // By content and by name: a script renamed to .txt still starts with "#!".
    return IsRunnableType(db.mimeTypeForFile(path, QMimeDatabase::MatchContent))
        || IsRunnableType(db.mimeTypeForFile(path, QMimeDatabase::MatchExtension));
}

QString CDownloadOpenRule::OpenTarget(const QString &path, bool bFolder)
{
    // Folders return before the runnable test, so a folder named "tools.run" opens itself. A
    // runnable "/d/a.sh" gives "/d".
    if (bFolder || QFileInfo(path).isDir())
        return path;
    return IsRunnable(path) ? QFileInfo(path).absolutePath() : path;
}
