/*
 * Decides whether a path may be handed to the desktop's handler or only its folder.
 * OpenDownloadedFile asks DownloadOpenTarget, which relies on IsRunnableFile.
 */
#include "dialogs/notifier/OpenDownloadedFile.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace {

const char *const kRunnableTypes[] = {
    "application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
    "application/x-shellscript", "application/x-desktop", "application/x-msdownload",
    "application/x-perl", "application/x-python", "application/x-ruby", "text/x-python",
    "text/x-perl", "application/x-java-archive", "application/x-ms-dos-executable",
};

} // namespace

bool IsRunnableFile(const QString &path)
{
    // The cheap tests come first: an execute permission or the .desktop ending, in any case,
    // settles it without a type lookup.
    const QFileInfo info(path);
    if (info.isExecutable() || path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        return true;
    const QMimeDatabase db;
    // By content and name: a script renamed to .txt still starts with "#!".
    for (const QMimeType &type : {db.mimeTypeForFile(info), db.mimeTypeForFile(path, QMimeDatabase::MatchExtension)}) {
        // inherits also catches types derived from a listed one.
        for (const char *runnable : kRunnableTypes)
            if (type.inherits(QString::fromLatin1(runnable)))
                return true;
    }
    return false;
}

QString DownloadOpenTarget(const QString &path)
{
    return IsRunnableFile(path) ? QFileInfo(path).absolutePath() : path;
}

bool OpenDownloadedFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // fromLocalFile keeps characters such as # and ? as part of the file name instead of reading
    // them as URL syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(DownloadOpenTarget(path)));
}
