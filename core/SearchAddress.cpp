/*
 * Builds search addresses from a portal, a fixed path and an escaped query. SearchBaseAddress
 * already contains the "?", so both query builders start with "&" and are appended to it. They
 * differ only in the order of their two parameters.
 */
#include "core/SearchAddress.h"

#include "store/Settings.h"
#include "util/RegistryRoutines.h"
#include "util/URLNames.h"

QString SearchPortal()
{
    // The default stands when the registry key cannot be opened.
    QString portal = kDefaultSearchPortal;
    platform::HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        == platform::ERROR_SUCCESS) {
        RegReadString(key, kSearchPortalValue, portal, kDefaultSearchPortal);
        platform::RegCloseKey(key);
    }
    portal = portal.trimmed();
    // Trailing slashes go because the base address adds its own: "host//" becomes "host", then
    // "host/search/".
    while (portal.endsWith(QLatin1Char('/')))
        portal.chop(1);
    return portal;
}

QString SearchBaseAddress(const QString &portal)
{
    return portal + QStringLiteral("/search/?r=qndm");
}

QString TrimBlanks(const QString &text)
{
    // Cuts spaces only, unlike trimmed(), so tabs stay; a text of spaces gives an empty one.
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

QString EncodeSearchText(const QString &text)
{
    QString escaped = text;
    EscapeQueryText(escaped);
    return PercentEncodeUtf8(escaped);
}

QString CaptionSearchQuery(const QString &text, int searchType)
{
    // Types 0 and 1 are sent as t=1 and t=2; others give an empty query.
    if (searchType != 0 && searchType != 1)
        return {};
    return QStringLiteral("&q=") + EncodeSearchText(text) + QStringLiteral("&t=")
        + QString::number(searchType + 1);
}

QString WebSearchQuery(const QString &text, int searchType)
{
    if (searchType != 0 && searchType != 1)
        return {};
    return QStringLiteral("&t=") + QString::number(searchType + 1) + QStringLiteral("&q=")
        + EncodeSearchText(text);
}
