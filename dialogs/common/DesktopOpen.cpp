#include "dialogs/common/DesktopOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace {

const char *const kRunnableTypes[] = {
    "application/x-executable", "application/x-sharedlib", "application/x-shellscript",
    "application/x-desktop",    "application/x-ms-dos-executable", "application/x-msdownload",
    "application/x-perl",       "text/x-python", "text/x-python3", "application/x-ruby",
    "application/x-java-archive", "application/vnd.appimage", "application/x-executable-script",
};

const char *const kRunnableSuffixes[] = {
    "desktop", "sh", "bash", "zsh", "csh", "ksh", "py", "pl", "rb", "run", "bin", "appimage", "jar", "exe", "bat", "cmd",
};

} // namespace

bool CDesktopOpen::IsRunnable(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable())
        return true;
    const QString suffix = info.suffix().toLower();
    for (const char *runnable : kRunnableSuffixes) {
        if (suffix == QLatin1String(runnable))
            return true;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    for (const char *runnable : kRunnableTypes) {
        if (type.inherits(QLatin1String(runnable)))
            return true;
    }
    return false;
}

QString CDesktopOpen::ChooseTarget(const QString &path, bool bFolder)
{
    if (bFolder)
        return path;
    if (IsRunnable(path))
        return QFileInfo(path).absolutePath();
    return path;
}

bool CDesktopOpen::IsWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QString CDesktopOpen::JoinFolderAndName(const QString &folder, const QString &name)
{
    QString left = folder;
    while (left.endsWith(QLatin1Char('/')))
        left.chop(1);
    QString right = name;
    while (right.startsWith(QLatin1Char('/')))
        right.remove(0, 1);
    return left + QLatin1Char('/') + right;
}

bool CDesktopOpen::OpenPath(const QString &path, bool bFolder)
{
    if (path.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ChooseTarget(path, bFolder)));
}

bool CDesktopOpen::OpenWebAddress(const QString &address)
{
    return IsWebAddress(address) && QDesktopServices::openUrl(QUrl(address));
}
