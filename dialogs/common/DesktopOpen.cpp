/*
 * Hands local paths and web addresses to the desktop's default handlers, refusing empty paths and
 * addresses that aren't http or https.
 */
#include "dialogs/common/DesktopOpen.h"

#include "core/DownloadOpenRule.h"

#include <QDesktopServices>
#include <QUrl>

bool CDesktopOpen::IsWebAddress(const QString &address)
{
    // Strict mode rejects malformed text instead of repairing it; the host test also refuses
    // "http:" alone.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QString CDesktopOpen::JoinFolderAndName(const QString &folder, const QString &name)
{
    // Exactly one slash joins the parts: "/data//" and "/a.zip" give "/data/a.zip", and the folder
    // "/" gives "/a.zip".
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
    return QDesktopServices::openUrl(QUrl::fromLocalFile(CDownloadOpenRule::OpenTarget(path, bFolder)));
}

bool CDesktopOpen::OpenWebAddress(const QString &address)
{
    return IsWebAddress(address) && QDesktopServices::openUrl(QUrl(address));
}
