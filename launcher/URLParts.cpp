/*
 * Cuts the host and file name out of an address by its slashes alone, without checking that it is
 * valid.
 */
#include "launcher/URLParts.h"

QString GetURLHost(const QString &url)
{
    const qsizetype first = url.indexOf(QLatin1Char('/'));
    if (first < 0)
        return {};
    const qsizetype second = url.indexOf(QLatin1Char('/'), first + 1);
    if (second < 0)
        return url.left(first);
    const qsizetype third = url.indexOf(QLatin1Char('/'), second + 1);
    if (third < 0)
        return {};
    return url.mid(second + 1, third - second - 1);
}

QString GetURLFileName(const QString &url)
{
    QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype query = name.indexOf(QLatin1Char('?'));
    if (query >= 0)
        name.truncate(query);
    return name;
}
