#include "browser/FileTypeCatch.h"

#include <QStringList>

bool CFileTypeCatch::HasDownloadScheme(const QString &url)
{
    return url.contains(QLatin1String("http://")) || url.contains(QLatin1String("ftp://"))
        || url.contains(QLatin1String("https://"));
}

QString CFileTypeCatch::ExtensionOf(const QString &url)
{
    const qsizetype dot = url.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? url : url.mid(dot + 1)).toLower();
}

bool CFileTypeCatch::ListHas(const QString &list, const QString &extension)
{
    // An address that ends in a dot has an empty extension.
    if (extension.isEmpty())
        return false;
    const QStringList entries = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        if (entry.compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool CFileTypeCatch::ShouldCatch(const QString &url, const QString &list)
{
    return HasDownloadScheme(url) && ListHas(list, ExtensionOf(url));
}
